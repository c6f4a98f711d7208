/*
 * Implements the shared frame for rows that hang below one procedure. The constructor builds the
 * list on the given table and hooks its before-exec callback: every insert, update or delete on
 * that table first passes the subclass's Controlla, and each insert gets IPREID. The save and
 * delete actions go through salva and cancella. ApriPreventivo reopens the list with :IPREID, and
 * each change of current row, reset or state of the list calls the subclass's SeguiRiga.
 */
#include "PuxRDettaglioPreventivo.h"

#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "TKvDBGrid.h"

#include <QColor>

QString TfrPuxDettaglioPreventivo::TestoNessunPreventivo() {
  return QStringLiteral("Attenzione!\nNessun Preventivo selezionato.");
}

TfrPuxDettaglioPreventivo::TfrPuxDettaglioPreventivo(const QString& table, QWidget* parent)
    : TfrKvDBRWGrid(parent), m_tabella(table) {
  m_lista = new TKvQueryCollection(this);
  m_lista->SetAutoBuildSQL(false);
  m_lista->SetTableName(table);
  // Whoever starts the post or the delete, the rules hold.
  m_lista->KvBeforeExec = [this](TKvQueryProp& p) {
    // Only statements on the frame's own table are checked here; statements on any other table
    // pass through unchanged.
    if (p.TableName != m_tabella) return;
    // A delete checks only what perCancellare asks for; inserts and updates check every rule. A
    // refusal stops the statement with its message.
    if (const auto rifiuto = Controlla(p.QueryKind == TKvQueryProp::Delete)) return p.Refuse(rifiuto->testo);
    // Inserts take the procedure id from m_iPreId, the one ApriPreventivo set, not from the row's
    // own fields.
    if (p.QueryKind == TKvQueryProp::Insert) p.FieldValues->Add(QStringLiteral("IPREID"), m_iPreId);
  };
  SetDataSet(m_lista);
  ConfirmDelete = true;
  xacPostExecute = [this] { salva(); };
  xacDeleteExecute = [this] { cancella(); };
  grFrame->SetRowHeight(20);
  grFrame->SetOddRowColor(QColor(0xFF, 0xFF, 0xCC));
  grFrame->SetSelectedColors(QColor(Qt::blue), QColor(Qt::white));
  connect(m_lista, &TKvQueryCollection::currentChanged, this, [this] { SeguiRiga(); });
  connect(m_lista, &TKvQueryCollection::rowsReset, this, [this] { SeguiRiga(); });
  connect(m_lista, &TKvQueryCollection::stateChanged, this, [this] { SeguiRiga(); });
}

TfrPuxDettaglioPreventivo::~TfrPuxDettaglioPreventivo() = default;

void TfrPuxDettaglioPreventivo::ApriPreventivo(int iPreId) {
  // A row still being typed is dropped before the parameter changes; SalvaInSospeso is what stores
  // it beforehand.
  if (editing()) Cancel();
  m_iPreId = iPreId;
  m_lista->Close();
  m_lista->SetParam(QStringLiteral("IPREID"), iPreId);
  KvReport(m_lista->Open());
  SeguiRiga();
}

bool TfrPuxDettaglioPreventivo::inserendo() const {
  return m_lista->GetState() == KvState::Insert;
}

KvStatus TfrPuxDettaglioPreventivo::SalvaInSospeso() {
  if (!editing()) return {};
  CommitTyping();
  // If the row is still in edit after the save, the save refused and has already told the user, so
  // the failure carries an empty text.
  if (SavePending()) return {};
  return KvFail(QString());  // the save has shown why
}

bool TfrPuxDettaglioPreventivo::salva() {
  if (!editing()) return true;
  if (!xdsMain->ValidateControls()) return false;
  // Refusal order: the fields' own checks, then the rules. On a refusal the detail page opens and
  // focus goes to the control of the refused field, when there is one.
  if (const auto rifiuto = Controlla()) {
    KvMessageDlg(rifiuto->testo, TMsgDlgType::mtError, mbOK);
    ShowDetail();
    if (QWidget* campo = ControlOfField(rifiuto->campo)) campo->setFocus();
    return false;
  }
  return PostAndReport();
}

bool TfrPuxDettaglioPreventivo::cancella() {
  // Nothing to delete on a closed or empty list, nor while a row is typed.
  if (!m_lista->Active() || m_lista->IsEmpty() || editing()) return false;
  if (const auto rifiuto = Controlla(true)) {
    KvMessageDlg(rifiuto->testo, TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  // The rules run before the confirmation, so the user is never asked about a delete that would be
  // refused anyway.
  if (!DeleteConfirmed()) return false;
  return KvReport(Delete());
}
