/*
 * Hosts the comparison chart frame on its own TdmPuxPrevProspetto. FormCreate refuses to open
 * unless the working institute and year are valid, then stores the year's start and end in the
 * shared Contesto. FormShow shows the grid, then opens the data, refusing to open on failure and
 * maximising only after a successful open; FormClose closes the chart query.
 */
#include "PuxFPrevProspetto.h"

#include "FenUDatabase.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxMPrevProspetto.h"
#include "PuxRPrevProspetto.h"

#include <QMdiSubWindow>
#include <QVBoxLayout>

TfmPuxPrevProspetto::TfmPuxPrevProspetto(QWidget* parent) : TfmKvChildDB(parent) {
  setObjectName(QStringLiteral("TfmPuxPrevProspetto"));
  setWindowTitle(QStringLiteral("Prospetti Comparativi"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  dmPuxPrevProspetto = new TdmPuxPrevProspetto(this);
  frPuxPrevProspetto = new TfrPuxPrevProspetto(*dmPuxPrevProspetto, this);
  layout->addWidget(frPuxPrevProspetto);
  resize(1100, 680);
}

TfmPuxPrevProspetto::~TfmPuxPrevProspetto() = default;

void TfmPuxPrevProspetto::FormCreate() {
  if (!EsercizioValido(Contesto.DwgId, Contesto.EsercizioFin)) {
    MsgEsercizioNonValido();
    RefuseOpen();
    return;
  }
  const FenDateEsercizio date = LeggiDateEsercizio(Contesto.EsercizioFin, Contesto.DwgId);
  Contesto.InizioEsercizio = date.inizio;
  Contesto.FineEsercizio = date.fine;
}

void TfmPuxPrevProspetto::FormShow() {
  frPuxPrevProspetto->ShowGrid();
  // A failed open is reported and the window refuses to open before it is maximised.
  if (!KvReport(frPuxPrevProspetto->Apri())) return RefuseOpen();
  if (QMdiSubWindow* finestra = SubWindow()) finestra->setWindowState(finestra->windowState() | Qt::WindowMaximized);
}

void TfmPuxPrevProspetto::FormClose() {
  dmPuxPrevProspetto->xqcPrevProspetto->Close();
}
