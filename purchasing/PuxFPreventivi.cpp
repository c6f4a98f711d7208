/*
 * The procedures window: a grid of procedures above tab pages for suppliers, articles and supply
 * conditions. Each page is registered through installa with a setter and a save function.
 * seguiPreventivo follows the procedure list's signals, saves pending page rows before moving on,
 * and then hands every page the current id and lock state inside one transaction. CreaDaRichiesta
 * asks for a date range and runs the request wizard to create a procedure with the chosen
 * articles. FormClose resets the pages to -1 before closing the list.
 */
#include "PuxFPreventivi.h"

#include "FenFSceltaDate.h"
#include "FenUDatabase.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxFWGeneraPrevRic.h"
#include "PuxMPreventivi.h"
#include "PuxRArtPreventivi.h"
#include "PuxRCdfPreventivo.h"
#include "PuxRFornitori.h"
#include "PuxRPreventivi.h"

#include <QLayout>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Each page starts with a margin-less layout holding a placeholder named "segnaposto", which
// installa deletes when the real frame arrives.
QWidget* pagina(QTabWidget* pc, const char* nome, const QString& titolo) {
  auto* p = new QWidget(pc);
  p->setObjectName(QString::fromLatin1(nome));
  auto* layout = new QVBoxLayout(p);
  layout->setContentsMargins(0, 0, 0, 0);
  // Until a frame takes its place.
  auto* segnaposto = new QWidget(p);
  segnaposto->setObjectName(QStringLiteral("segnaposto"));
  layout->addWidget(segnaposto);
  pc->addTab(p, titolo);
  return p;
}

}  // namespace

TfmPuxPreventivi::TfmPuxPreventivi(QWidget* parent) : TfmKvChildDB(parent) {
  setObjectName(QStringLiteral("TfmPuxPreventivi"));
  setWindowTitle(QStringLiteral("Preventivi"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  dmPuxPreventivi = new TdmPuxPreventivi(this);
  spPreventivi = new QSplitter(Qt::Vertical, this);
  spPreventivi->setObjectName(QStringLiteral("spPreventivi"));
  frPuxPreventivi = new TfrPuxPreventivi(*dmPuxPreventivi, spPreventivi);
  pcDettaglio = new QTabWidget(spPreventivi);
  pcDettaglio->setObjectName(QStringLiteral("pcDettaglio"));
  pcDettaglio->setDocumentMode(true);  // flat page buttons
  tsFornitori = pagina(pcDettaglio, "tsFornitori", QStringLiteral("Fornitori"));
  tsArticoli = pagina(pcDettaglio, "tsArticoli", QStringLiteral("Articoli"));
  tsCondizioni = pagina(pcDettaglio, "tsCondizioni", QStringLiteral("Condizioni di Fornitura"));
  frPuxFornitori = InstallaDettaglio(tsFornitori, new TfrPuxFornitori(tsFornitori));
  frArtPreventivi = InstallaDettaglio(tsArticoli, new TfrPuxArtPreventivi(tsArticoli));
  frPuxCdfPreventivo = InstallaDettaglio(tsCondizioni, new TfrPuxCdfPreventivo(tsCondizioni));
  spPreventivi->addWidget(frPuxPreventivi);
  spPreventivi->addWidget(pcDettaglio);
  spPreventivi->setStretchFactor(0, 3);
  spPreventivi->setStretchFactor(1, 2);
  layout->addWidget(spPreventivi);
  resize(1100, 680);

  // The procedures frame calls back into the window to create from requests and to save the pages'
  // rows.
  frPuxPreventivi->CreaDaRichiesta = [this] { CreaDaRichiesta(); };
  frPuxPreventivi->SalvaDettagli = [this] { return salvaDettagli(); };

  TKvQueryCollection* preventivi = dmPuxPreventivi->xqcPreventivi;
  // All four signals lead to seguiPreventivo, but only opened forces a refresh even when the id
  // and lock state are unchanged.
  connect(preventivi, &TKvQueryCollection::currentChanged, this, [this] { seguiPreventivo(false); });
  connect(preventivi, &TKvQueryCollection::opened, this, [this] { seguiPreventivo(true); });
  // (A reset of the rows is always followed by currentChanged or rowChanged:
  // followed once, a page's refusal is told once.)
  connect(preventivi, &TKvQueryCollection::stateChanged, this, [this] { seguiPreventivo(false); });
  connect(preventivi, &TKvQueryCollection::rowChanged, this, [this] { seguiPreventivo(false); });
}

TfmPuxPreventivi::~TfmPuxPreventivi() = default;

// Only the page's direct placeholder is removed. If the list is already open, the new page
// immediately receives the current id and lock state; otherwise it waits for the opened signal.
void TfmPuxPreventivi::installa(QWidget* pagina, QWidget* frame, std::function<void(int, bool)> imposta,
                                std::function<KvStatus()> salva) {
  for (QWidget* segnaposto : pagina->findChildren<QWidget*>(QStringLiteral("segnaposto"), Qt::FindDirectChildrenOnly))
    delete segnaposto;
  frame->setParent(pagina);
  pagina->layout()->addWidget(frame);
  m_dettagli.append({frame, imposta, std::move(salva)});
  if (dmPuxPreventivi->xqcPreventivi->Active()) imposta(m_preventivo, m_bloccato);
}

bool TfmPuxPreventivi::salvaDettagli() {
  // Pages are saved in installation order, and entries without a frame are skipped; the first
  // failure is shown and stops the loop, so later pages stay unsaved and false is returned.
  for (const Dettaglio& d : std::as_const(m_dettagli)) {
    if (!d.frame) continue;
    if (KvStatus salvato = d.salva(); !salvato) {
      KvShowFailure(salvato.failure());
      return false;
    }
  }
  return true;
}

void TfmPuxPreventivi::seguiPreventivo(bool sempre) {
  // m_seguendo blocks re-entry: the Locate below moves the current row and raises signals that
  // lead back here.
  if (m_seguendo) return;
  const int id = dmPuxPreventivi->IdCorrente();
  const bool bloccato = dmPuxPreventivi->BloccatoCorrente();
  // E.g. a stateChanged with the same id and lock state does nothing unless forced.
  if (!sempre && id == m_preventivo && bloccato == m_bloccato) return;
  m_seguendo = true;
  // A row typed in a page belongs to the procedure it was typed for: it is
  // saved before the pages follow another procedure, or the same one locked
  // or freed meanwhile; refused, the list goes back to it and the pages keep
  // the row. (A new procedure asked the pages before it started.)
  TKvQueryCollection* c = dmPuxPreventivi->xqcPreventivi;
  // Saving only happens when both ids are real and the list is browsing. On refusal, m_preventivo
  // and m_bloccato stay as they were, so the next signal tries again.
  if (id >= 0 && m_preventivo >= 0 && c->GetState() == KvState::Browse && !salvaDettagli()) {
    if (id != m_preventivo) c->Locate(QStringLiteral("IPREID"), m_preventivo);
    m_seguendo = false;
    return;
  }
  m_preventivo = id;
  m_bloccato = bloccato;
  {
    // The pages read their rows in one transaction rather than one each.
    QSqlDatabase db = dmPuxPreventivi->Connessione();
    // Only a transaction this code started is committed; if the connection is closed or the
    // transaction is refused, the pages read without one.
    const bool mia = db.isOpen() && db.transaction();
    for (const Dettaglio& d : std::as_const(m_dettagli))
      if (d.frame) d.imposta(id, bloccato);
    if (mia) db.commit();
  }
  m_seguendo = false;
}

void TfmPuxPreventivi::CreaDaRichiesta() {
  // The procedure's and the pages' pending edits must be saved before anything else is asked.
  if (!frPuxPreventivi->SavePending() || !salvaDettagli()) return;
  // The dates are taken as typed.
  TfmFenSceltaDate periodo(this);
  // The range starts at the financial year's bounds, but dates outside it are not refused.
  periodo.SetIntervallo(Contesto.InizioEsercizio, Contesto.FineEsercizio);
  periodo.SetControlloIntervallo(false);
  if (periodo.exec() != QDialog::Accepted) return;
  GenRic = {periodo.Al(), periodo.Dal()};
  TfmPuxFWGeneraPrevRic wizard(this);
  // A failed lookup is reported; with no pending requests, the user is told and the wizard never
  // opens.
  const KvResult<bool> attesa = wizard.RichiesteInAttesa();
  if (!KvReport(attesa)) return;
  if (!*attesa) {
    KvMessageDlg(QStringLiteral("Non ci sono Richieste in attesa."), TMsgDlgType::mtInformation, mbOK);
    return;
  }
  if (wizard.exec() != QDialog::Accepted) return;
  const QList<TArticoloDaRichieste> scelti = wizard.Articoli();
  // The wizard's QList is copied into the vector Nuovo takes; only when Nuovo succeeds does the
  // articles page come forward.
  if (!frPuxPreventivi->Nuovo(std::vector<TArticoloDaRichieste>(scelti.begin(), scelti.end()))) return;
  pcDettaglio->setCurrentWidget(tsArticoli);
}

// Besides the year check shared with the other windows, a new window opens on the suppliers page.
void TfmPuxPreventivi::FormCreate() {
  if (!EsercizioValido(Contesto.DwgId, Contesto.EsercizioFin)) {
    MsgEsercizioNonValido();
    RefuseOpen();
    return;
  }
  const FenDateEsercizio date = LeggiDateEsercizio(Contesto.EsercizioFin, Contesto.DwgId);
  Contesto.InizioEsercizio = date.inizio;
  Contesto.FineEsercizio = date.fine;
  pcDettaglio->setCurrentWidget(tsFornitori);
}

void TfmPuxPreventivi::FormShow() {
  if (!KvReport(frPuxPreventivi->Apri())) return RefuseOpen();
  if (QMdiSubWindow* finestra = SubWindow()) finestra->setWindowState(finestra->windowState() | Qt::WindowMaximized);
}

// Each page is given -1 and unlocked before the list closes, so the pages drop their rows first.
void TfmPuxPreventivi::FormClose() {
  for (const Dettaglio& d : std::as_const(m_dettagli))
    if (d.frame) d.imposta(-1, false);
  dmPuxPreventivi->xqcPreventivi->Close();
}
