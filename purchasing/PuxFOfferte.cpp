/*
 * Hosts the offers frame on its own TdmPuxOfferte. FormCreate refuses to open unless the working
 * institute and year are valid, then stores the year's dates in the shared Contesto for other code
 * to read. FormShow opens the frame and refuses on failure before maximising, and FormClose clears
 * the procedure filter and closes both queries.
 */
#include "PuxFOfferte.h"

#include "FenUDatabase.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxMOfferte.h"
#include "PuxROfferte.h"

#include <QMdiSubWindow>
#include <QVBoxLayout>

TfmPuxOfferte::TfmPuxOfferte(QWidget* parent) : TfmKvChildDB(parent) {
  setObjectName(QStringLiteral("TfmPuxOfferte"));
  setWindowTitle(QStringLiteral("Offerte"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  dmPuxOfferte = new TdmPuxOfferte(this);
  frPuxOfferte = new TfrPuxOfferte(*dmPuxOfferte, this);
  layout->addWidget(frPuxOfferte);
  resize(1100, 680);
}

TfmPuxOfferte::~TfmPuxOfferte() = default;

void TfmPuxOfferte::FormCreate() {
  if (!EsercizioValido(Contesto.DwgId, Contesto.EsercizioFin)) {
    MsgEsercizioNonValido();
    RefuseOpen();
    return;
  }
  // The year's start and end are stored in the shared Contesto rather than in the window.
  const FenDateEsercizio date = LeggiDateEsercizio(Contesto.EsercizioFin, Contesto.DwgId);
  Contesto.InizioEsercizio = date.inizio;
  Contesto.FineEsercizio = date.fine;
}

void TfmPuxOfferte::FormShow() {
  if (!KvReport(frPuxOfferte->Apri())) return RefuseOpen();
  if (QMdiSubWindow* finestra = SubWindow()) finestra->setWindowState(finestra->windowState() | Qt::WindowMaximized);
}

void TfmPuxOfferte::FormClose() {
  (void)dmPuxOfferte->FiltraPreventivo(-1);
  dmPuxOfferte->xqcOfferte->Close();
  dmPuxOfferte->xqcDettagli->Close();
}
