/*
 * Data-entry window: a vertical splitter with the contracts frame above (stretch 3) and the
 * participants frame below (stretch 2). The lower frame is kept on the upper frame's current
 * contract by seguiContratto, which every change signal of the contracts collection triggers.
 * FormCreate checks the working institute and year and loads the year's dates into the context.
 * FormShow opens the contracts and syncs the lower frame, and FormClose detaches it before closing
 * the list.
 */
#include "PuxFDatiAvcp.h"

#include "FenUDatabase.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxRPartecAggiudic.h"
#include "PuxRPrevAvcp.h"

#include <QMdiSubWindow>
#include <QSplitter>
#include <QVBoxLayout>

TfmPuxDatiAvcp::TfmPuxDatiAvcp(QWidget* parent) : TfmKvChildDB(parent) {
  setObjectName(QStringLiteral("TfmPuxDatiAvcp"));
  setWindowTitle(QStringLiteral("Inserimento / Integrazione Dati"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  spDati = new QSplitter(Qt::Vertical, this);
  spDati->setObjectName(QStringLiteral("spDati"));
  frPuxPrevAvcp = new TfrPuxPrevAvcp(spDati);
  frPuxPartecAggiudic = new TfrPuxPartecAggiudic(spDati);
  spDati->addWidget(frPuxPrevAvcp);
  spDati->addWidget(frPuxPartecAggiudic);
  spDati->setStretchFactor(0, 3);
  spDati->setStretchFactor(1, 2);
  layout->addWidget(spDati);
  resize(1100, 680);

  TKvQueryCollection* contratti = frPuxPrevAvcp->xqcAvcp;
  // The four signals all lead to seguiContratto; repeated signals for the same contract do
  // nothing, because it returns when the id has not changed.
  connect(contratti, &TKvQueryCollection::currentChanged, this, [this] { seguiContratto(); });
  connect(contratti, &TKvQueryCollection::opened, this, [this] { seguiContratto(); });
  connect(contratti, &TKvQueryCollection::stateChanged, this, [this] { seguiContratto(); });
  connect(contratti, &TKvQueryCollection::rowChanged, this, [this] { seguiContratto(); });
}

TfmPuxDatiAvcp::~TfmPuxDatiAvcp() = default;

void TfmPuxDatiAvcp::seguiContratto() {
  // Guards against re-entry: Locate below moves the current row, which fires currentChanged again
  // while the first call is still running.
  if (m_seguendo) return;
  const int id = frPuxPrevAvcp->IdCorrente();
  const int prima = frPuxPartecAggiudic->Contratto();
  if (id == prima) return;
  m_seguendo = true;
  // A participant typed belongs to the contract it was typed for.
  if (prima >= 0 && !frPuxPartecAggiudic->SalvaInSospeso()) {
    TKvQueryCollection* c = frPuxPrevAvcp->xqcAvcp;
    if (c->GetState() == KvState::Browse) c->Locate(QStringLiteral("IAVCID"), prima);
    m_seguendo = false;
    return;
  }
  frPuxPartecAggiudic->SetContratto(id);
  m_seguendo = false;
}

void TfmPuxDatiAvcp::FormCreate() {
  if (!EsercizioValido(Contesto.DwgId, Contesto.EsercizioFin)) {
    MsgEsercizioNonValido();
    RefuseOpen();
    return;
  }
  const FenDateEsercizio date = LeggiDateEsercizio(Contesto.EsercizioFin, Contesto.DwgId);
  Contesto.InizioEsercizio = date.inizio;
  Contesto.FineEsercizio = date.fine;
}

void TfmPuxDatiAvcp::FormShow() {
  // A failed open is reported and the window refuses to open.
  if (!KvReport(frPuxPrevAvcp->Apri())) return RefuseOpen();
  seguiContratto();
  if (QMdiSubWindow* finestra = SubWindow()) finestra->setWindowState(finestra->windowState() | Qt::WindowMaximized);
}

void TfmPuxDatiAvcp::FormClose() {
  // Detaches the lower frame before the contracts list is closed.
  frPuxPartecAggiudic->SetContratto(-1);
  frPuxPrevAvcp->xqcAvcp->Close();
}
