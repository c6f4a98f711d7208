/*
 * Edits the participants of one contract in a grid with a detail form, through a query collection
 * whose list, insert, update and delete statements are set here rather than built. SetContratto
 * reopens the list for a contract id and stores it in m_iAvcId. New rows, the pre-execution hook
 * and Controlla all read that id, and -1 makes the frame read-only. The awardee flag keeps three
 * things in step: which award fields are enabled (seguiRiga on a row change,
 * aggiudicatarioCliccato on a click), the tick and "---" drawing in the grid, and the clearing of
 * award values when the flag is removed. The three labels show the subquery totals of the current
 * row.
 */
#include "PuxRPartecAggiudic.h"

#include "KvCollectionModel.h"
#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "AbiULookup.h"
#include "FenUCodici.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"

#include <QColor>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>

namespace {

// The same string goes to SetTableName and is compared with p.TableName in the pre-execution hook.
// If the two differed, the hook would skip every rule.
const QString kTabella = QStringLiteral("TAAG_AVCPAGGIUDIC");
const QString kAggiudic = QStringLiteral("LAAGAGGIUDIC");

// The totals are those of the supplier and the contract's CIG: payment
// orders paid (type 4, state 4), commitments of the current bookkeeping not
// cancelled (type 3, state below 5) and warehouse orders of the current
// bookkeeping not cancelled (state 5).
const QString kLista = QStringLiteral(
    "SELECT aag.iAagId, aag.iAvcId, aag.fAagImpAggiudic, aag.dAagDataInizioLav, aag.dAagDataFineLav, "
    "aag.fAagImpLiquidato, ben.iBenId, ben.sBenRagSoc, ben.sBenPartitaIva, ben.sBenCodFiscale, aag.lAagAggiudic, "
    "CAST(NULL AS INTEGER) AS vuoto, "
    "(SELECT SUM(mov.fMovImpPagato) FROM TMOV_MOVIMENTI mov WHERE mov.iCcdId_cig = avc.iCcdId_cig AND "
    "mov.iBenId = ben.iBenId AND mov.iTpmId = 4 AND mov.iStmvId = 4) AS fImpPagato, "
    "(SELECT SUM(mov.fMovImpTotale) FROM TMOV_MOVIMENTI mov WHERE mov.iCcdId_cig = avc.iCcdId_cig AND "
    "mov.iBenId = ben.iBenId AND mov.iTpmId = 3 AND mov.iCorId = 1 AND mov.iStmvId < 5) AS fImpImpegnato, "
    "(SELECT SUM(oa.fOmgArtImportoUni * oa.fOmgArtQuantita) FROM TOmg_OrdiniMagaz omg INNER JOIN TOmgArt oa ON "
    "omg.iOmgId = oa.iOmgId WHERE omg.iCcdId_cig = avc.iCcdId_cig AND omg.iBenId = ben.iBenId AND "
    "omg.iCorId = 1 AND omg.iStoId <> 5) AS fImpOrdine "
    "FROM TAag_AvcpAggiudic aag INNER JOIN TBen_Beneficiari ben ON (aag.iBenId = ben.iBenId) "
    "INNER JOIN TAvc_Avcp avc ON (aag.iAvcId = avc.iAvcId) WHERE avc.iAvcId = :IAVCID ORDER BY ben.sBenRagSoc");
const QString kInsert = QStringLiteral(
    "INSERT INTO TAAG_AVCPAGGIUDIC (IAAGID, IAVCID, IBENID, LAAGAGGIUDIC, FAAGIMPAGGIUDIC, FAAGIMPLIQUIDATO, "
    "DAAGDATAINIZIOLAV, DAAGDATAFINELAV) VALUES (:KVGENID, :IAVCID, :IBENID, :LAAGAGGIUDIC, :FAAGIMPAGGIUDIC, "
    ":FAAGIMPLIQUIDATO, :DAAGDATAINIZIOLAV, :DAAGDATAFINELAV)");
const QString kUpdate = QStringLiteral(
    "UPDATE TAAG_AVCPAGGIUDIC SET IBENID = :IBENID, LAAGAGGIUDIC = :LAAGAGGIUDIC, FAAGIMPAGGIUDIC = "
    ":FAAGIMPAGGIUDIC, FAAGIMPLIQUIDATO = :FAAGIMPLIQUIDATO, DAAGDATAINIZIOLAV = :DAAGDATAINIZIOLAV, "
    "DAAGDATAFINELAV = :DAAGDATAFINELAV WHERE (IAAGID = :KVCURRID)");
// Deletes go by key only, and the hook returns early for them, so a delete runs no rule, even when
// no contract is set.
const QString kDelete = QStringLiteral("DELETE FROM TAag_AvcpAggiudic WHERE iAagId = :KVCURRID");

// Columns drawn "---" for a participant that is not an awardee.
const QStringList kColonneAggiudic{QStringLiteral("FAAGIMPAGGIUDIC"), QStringLiteral("DAAGDATAINIZIOLAV"),
                                   QStringLiteral("DAAGDATAFINELAV"), QStringLiteral("FAAGIMPLIQUIDATO")};

// Replaces the text of the label the form layout holds for a field, so captions can span several
// lines. If that label is not a QLabel, the caption given to AddDB* stays.
void didascalia(QFormLayout* layout, QWidget* campo, const QString& testo) {
  if (auto* l = qobject_cast<QLabel*>(layout->labelForField(campo))) l->setText(testo);
}

}  // namespace

QString TfrPuxPartecAggiudic::TestoNessunContratto() {
  return QStringLiteral("Attenzione!\nNessun contratto selezionato: salvare prima il contratto.");
}

TfrPuxPartecAggiudic::TfrPuxPartecAggiudic(QWidget* parent) : TfrKvDBRWGrid(parent) {
  setObjectName(QStringLiteral("frPuxPartecAggiudic"));
  xqcMain = new TKvQueryCollection(this);
  xqcMain->setObjectName(QStringLiteral("xqcMain"));
  xqcMain->SetAutoBuildSQL(false);
  xqcMain->SetTableName(kTabella);
  xqcMain->SetKeyField(QStringLiteral("IAAGID"));
  xqcMain->SetCommandText(kLista);
  xqcMain->SQLInsert() << kInsert;
  xqcMain->SQLUpdate() << kUpdate;
  xqcMain->SQLDelete() << kDelete;
  // A new row starts on the contract shown, with the flag at 0. seguiRiga therefore finds it not
  // awarded and keeps the award fields disabled until the box is ticked.
  xqcMain->OnNewRecord = [this](TKvQueryCollection& c) {
    c.SetFieldValue(QStringLiteral("IAVCID"), m_iAvcId);
    c.SetFieldValue(kAggiudic, 0);
  };
  // Whoever starts the post, the rules hold and the row belongs to the
  // contract shown.
  xqcMain->KvBeforeExec = [this](TKvQueryProp& p) {
    // Deletes and posts to any other table pass unchecked. Every insert or update of this table
    // meets the rules, even one not started by salva.
    if (p.TableName != kTabella || p.QueryKind == TKvQueryProp::Delete) return;
    if (const auto rifiuto = Controlla()) return p.Refuse(rifiuto->testo);
    // On insert the contract id is added from m_iAvcId, so the stored row follows the contract
    // last given to SetContratto.
    if (p.QueryKind == TKvQueryProp::Insert) p.FieldValues->Add(QStringLiteral("IAVCID"), m_iAvcId);
  };
  SetDataSet(xqcMain);
  ConfirmDelete = true;

  xleFornitore = AddDBLookup(QStringLiteral("xleFornitore"), QStringLiteral("IBENID"), QStringLiteral("Fornitore"));
  ImpostaLookupFornitori(*xleFornitore);
  // The grid shows the chosen supplier's data before the row is stored.
  xleFornitore->OnChangeFKValue = [this](TKvDBLookupEdit& l, int, int) {
    // Only while editing: moving between rows must not write list values into a stored row.
    if (!editing()) return;
    for (const char* f : {"SBENRAGSOC", "SBENPARTITAIVA", "SBENCODFISCALE"})
      xqcMain->SetFieldValue(QString::fromLatin1(f), l.ListValue(QString::fromLatin1(f)));
  };
  xckAggiudicatario = AddDBCheck(QStringLiteral("xckAggiudicatario"), kAggiudic, QStringLiteral("Aggiudicatario"));
  laImpegnato = new QLabel(this);
  laImpegnato->setObjectName(QStringLiteral("laImpegnato"));
  laPagato = new QLabel(this);
  laPagato->setObjectName(QStringLiteral("laPagato"));
  laOrdinato = new QLabel(this);
  laOrdinato->setObjectName(QStringLiteral("laOrdinato"));
  // The totals labels are added as rows without captions, above the award fields added next.
  DetailLayout()->addRow(laImpegnato);
  DetailLayout()->addRow(laPagato);
  DetailLayout()->addRow(laOrdinato);

  xdnImpAggiudic = AddDBNumber(QStringLiteral("xdnImpAggiudic"), QStringLiteral("FAAGIMPAGGIUDIC"),
                               QStringLiteral("Importo di aggiudicazione"), 2);
  didascalia(DetailLayout(), xdnImpAggiudic,
             QStringLiteral("Importo di aggiudicazione\n(al lordo degli oneri di sicurezza\ned al netto dell'IVA)"));
  xdnImpLiquidato = AddDBNumber(QStringLiteral("xdnImpLiquidato"), QStringLiteral("FAAGIMPLIQUIDATO"),
                                QStringLiteral("Importo Somme Liquidate"), 2);
  didascalia(DetailLayout(), xdnImpLiquidato,
             QStringLiteral("Importo Somme Liquidate\n(importo complessivo dell'appalto\nal netto dell'IVA)"));
  xddDataInizioLav = AddDBDate(QStringLiteral("xddDataInizioLav"), QStringLiteral("DAAGDATAINIZIOLAV"),
                               QStringLiteral("Data di effettivo inizio lavori"));
  didascalia(DetailLayout(), xddDataInizioLav, QStringLiteral("Data di effettivo inizio lavori\nservizi o forniture"));
  xddDataFineLav = AddDBDate(QStringLiteral("xddDataFineLav"), QStringLiteral("DAAGDATAFINELAV"),
                             QStringLiteral("Data di ultimazione lavori"));
  didascalia(DetailLayout(), xddDataFineLav, QStringLiteral("Data di ultimazione lavori\nservizi o forniture"));

  const auto importo = TKvCollectionModel::FixedFormat(2, true);
  grFrame->SetColumns({{.field = "SBENRAGSOC", .caption = "Beneficiario", .width = 250},
                       {.field = "SBENPARTITAIVA", .caption = "Partita Iva", .width = 110},
                       {.field = "SBENCODFISCALE", .caption = "Codice Fiscale", .width = 130},
                       {.field = "VUOTO", .caption = "Aggiudicatario", .width = 90, .searchable = false,
                        .sortable = false},
                       {.field = "FAAGIMPAGGIUDIC", .caption = "Importo Aggiudicazione", .width = 140,
                        .format = importo},
                       {.field = "DAAGDATAINIZIOLAV", .caption = "Data Inizio Lavori", .width = 110},
                       {.field = "DAAGDATAFINELAV", .caption = "Data Fine Lavori", .width = 110},
                       {.field = "FAAGIMPLIQUIDATO", .caption = "Importo Somme Liquidate", .width = 140,
                        .format = importo}});
  grFrame->SetRowHeight(20);
  grFrame->SetOddRowColor(QColor(0xFF, 0xFF, 0xCC));
  grFrame->SetSelectedColors(QColor(Qt::blue), QColor(Qt::white));
  // The tick image is fetched once, when the lambda is made, and not on every painted cell.
  grFrame->OnDrawColumnCell = [this, spunta = TKvDBGrid::TickImage()](TKvDrawCell& cell) {
    // VUOTO is a NULL column of the query: it holds no data and only gives the tick a place, drawn
    // 30 pixels in from the cell's left.
    if (cell.field == QLatin1String("VUOTO")) {
      if (aggiudicatario(cell.row)) {
        cell.image = spunta;
        cell.imageLeft = 30;
      }
      return;
    }
    // Award columns of a non-awardee row are painted by hand as "---", whatever value is stored
    // there.
    if (!kColonneAggiudic.contains(cell.field) || aggiudicatario(cell.row)) return;
    // Whatever a participant holds there, it is not an award.
    cell.defaultDrawing = false;
    QPainter* p = cell.painter;
    p->save();
    p->fillRect(cell.rect, cell.background);
    p->setFont(cell.font);
    p->setPen(cell.foreground);
    // The text is right-aligned with 2 pixels of margin on the left and 4 on the right.
    p->drawText(cell.rect.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("---"));
    p->restore();
  };
  // clicked is used rather than toggled, so only the clerk's click clears the award values, not a
  // value loaded from a row.
  connect(xckAggiudicatario, &QCheckBox::clicked, this, [this](bool on) { aggiudicatarioCliccato(on); });

  // Posting goes through salva, so a broken rule shows its message and moves the focus to the
  // field before the hook would refuse.
  xacPostExecute = [this] { salva(); };
  // The labels are cleared because seguiRiga returns before setting them in Insert state. Without
  // this they would keep the totals of the row left behind.
  xacInsertExecute = [this] {
    laImpegnato->clear();
    laPagato->clear();
    laOrdinato->clear();
    Insert();
  };
  // Both a data change and a state change refresh the enabled fields and the totals, so the detail
  // follows the grid's current row.
  connect(xdsMain, &TKvDataSource::dataChange, this, [this] { seguiRiga(); });
  connect(xdsMain, &TKvDataSource::stateChange, this, [this] { seguiRiga(); });
  ShowGrid();
  // Called once before any contract is set: with the collection closed, riga is false, the award
  // fields start disabled and the labels show their captions with no amounts.
  seguiRiga();
}

TfrPuxPartecAggiudic::~TfrPuxPartecAggiudic() = default;

bool TfrPuxPartecAggiudic::aggiudicatario(int row) const {
  // Row -1 means no row and counts as not awarded. The flag is read from the given grid row, not
  // the current one.
  return row >= 0 && xqcMain->Value(row, xqcMain->FieldIndex(kAggiudic)).toInt() == 1;
}

void TfrPuxPartecAggiudic::SetContratto(int iAvcId) {
  // A row still being typed is cancelled before the list is replaced.
  if (editing()) Cancel();
  m_iAvcId = iAvcId;
  xqcMain->Close();
  xqcMain->SetParam(QStringLiteral("IAVCID"), iAvcId);
  KvReport(xqcMain->Open());
  // Any negative id, not only -1, makes the grid and the supplier lookup read-only.
  const bool sola = iAvcId < 0;
  if (ReadOnly() != sola) SetReadOnly(sola);
  xleFornitore->SetReadOnly(sola);
  seguiRiga();
}

std::optional<TfrPuxPartecAggiudic::Rifiuto> TfrPuxPartecAggiudic::Controlla() const {
  const QString campo = QStringLiteral("IBENID");
  if (m_iAvcId < 0) return Rifiuto{campo, TestoNessunContratto()};
  // The list shows only rows with a supplier: one without would be stored
  // and never seen again.
  const QVariant fornitore = xqcMain->FieldValue(campo);
  // Null and any id of 0 or less count as missing. For example, a lookup cleared to 0 gives the
  // required-field message for "Fornitore".
  if (fornitore.isNull() || fornitore.toInt() <= 0) return Rifiuto{campo, TestoCampoObbligatorio(QStringLiteral("Fornitore"))};
  return std::nullopt;
}

// Returns true when nothing is being edited. Otherwise the steps are control validation, then the
// rules with message and focus, then the post; each failure stops there and returns false.
bool TfrPuxPartecAggiudic::salva() {
  if (!editing()) return true;
  if (!xdsMain->ValidateControls()) return false;
  if (const auto rifiuto = Controlla()) {
    KvMessageDlg(rifiuto->testo, TMsgDlgType::mtError, mbOK);
    ShowDetail();
    if (QWidget* w = ControlOfField(rifiuto->campo)) w->setFocus();
    return false;
  }
  return PostAndReport();
}

bool TfrPuxPartecAggiudic::SalvaInSospeso() {
  if (!editing()) return true;
  // Pending editor text is committed to the field first, so the save stores what is on screen.
  CommitTyping();
  return SavePending();
}

// The four award fields follow the box at once, in either direction.
void TfrPuxPartecAggiudic::aggiudicatarioCliccato(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(xdnImpAggiudic), static_cast<QWidget*>(xdnImpLiquidato),
                     static_cast<QWidget*>(xddDataInizioLav), static_cast<QWidget*>(xddDataFineLav)})
    w->setEnabled(on);
  // Values are cleared only when the box is unticked during editing. Ticking it keeps whatever the
  // row holds.
  if (on || !editing()) return;
  // A participant that is not an awardee has no award: nothing of an
  // earlier award may be published with it.
  xqcMain->SetFieldValue(QStringLiteral("DAAGDATAINIZIOLAV"), QVariant());
  xqcMain->SetFieldValue(QStringLiteral("DAAGDATAFINELAV"), QVariant());
  // The amounts are set to 0 and the dates to null.
  xqcMain->SetFieldValue(QStringLiteral("FAAGIMPAGGIUDIC"), 0);
  xqcMain->SetFieldValue(QStringLiteral("FAAGIMPLIQUIDATO"), 0);
}

void TfrPuxPartecAggiudic::seguiRiga() {
  // riga is false when the collection is closed or has no rows. Then every award field is disabled
  // and every total is empty.
  const bool riga = xqcMain->Active() && !xqcMain->IsEmpty();
  const bool aggiudic = riga && xqcMain->FieldValue(kAggiudic).toInt() == 1;
  for (QWidget* w : {static_cast<QWidget*>(xdnImpAggiudic), static_cast<QWidget*>(xdnImpLiquidato),
                     static_cast<QWidget*>(xddDataInizioLav), static_cast<QWidget*>(xddDataFineLav)})
    w->setEnabled(aggiudic);
  // While a row is being inserted, the labels stay as xacInsertExecute left them.
  if (xqcMain->GetState() == KvState::Insert) return;
  const auto importo = TKvCollectionModel::FixedFormat(2, true);
  // A null sum, which is what the subqueries give when no movement matches, shows no amount. For
  // example, "Totale pagato: " is left with nothing after it.
  auto totale = [&](const char* campo) {
    const QVariant v = riga ? xqcMain->FieldValue(QString::fromLatin1(campo)) : QVariant();
    return v.isNull() ? QString() : importo(v);
  };
  laImpegnato->setText(QStringLiteral("Totale impegnato: ") + totale("FIMPIMPEGNATO"));
  laPagato->setText(QStringLiteral("Totale pagato: ") + totale("FIMPPAGATO"));
  laOrdinato->setText(QStringLiteral("Totale ordine al netto dell'iva: ") + totale("FIMPORDINE"));
}
