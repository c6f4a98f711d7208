/*
 * Keeps the signatories of the working institute. A data module owns one query over the signatures
 * joined to their qualification, opened for Contesto.DwgId, and a grid frame edits its rows
 * through lookup, text and date fields. The query's hook before each insert or update and the
 * frame's post action both run the same check, Controlla, so a row with a missing field or an end
 * before its start is refused either way. The window maximises itself when shown, opens the query
 * and refuses to open when that fails, and closes the query when it closes.
 */
#include "PuxFFirme.h"

#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"

#include <QMdiSubWindow>
#include <QVBoxLayout>

TdmPuxFirme::TdmPuxFirme(QObject* parent) : QObject(parent) {
  xqcFirme = new TKvQueryCollection(this);
  xqcFirme->setObjectName(QStringLiteral("xqcFirme"));
  // Automatic statements are off, so inserts, updates and deletes run only the statements given
  // below.
  xqcFirme->SetAutoBuildSQL(false);
  xqcFirme->SetCommandText(QStringLiteral(
      " SELECT FIR.IFIRID, FIR.IQUFID, QDT.SQUADETTLDESC, FIR.SFIRNOME, FIR.DSTART, FIR.DEND"
      " FROM TFIR_FIRME FIR LEFT JOIN TQUF_QUAFIRME QUF ON QUF.IQUFID = FIR.IQUFID"
      " LEFT JOIN TQUADETT QDT ON QDT.IQUADETTID = QUF.IQUADETTID"
      " WHERE FIR.DDELETE IS NULL AND FIR.IDWGID = :IDWGID ORDER BY QUF.IQUAID, FIR.DSTART DESC"));
  xqcFirme->SetKeyField(QStringLiteral("IFIRID"));
  xqcFirme->SetTableName(QStringLiteral("TFIR_FIRME"));
  // The parameter is declared here as a null int; Apri gives it the working institute before each
  // opening.
  xqcFirme->SetParam(QStringLiteral("IDWGID"), QVariant(QMetaType::fromType<int>()));
  xqcFirme->SQLInsert() << QStringLiteral(
      " INSERT INTO TFIR_FIRME (IFIRID, SFIRNOME, IQUFID, IDWGID, DSTART, DEND)"
      " VALUES (:KVGENID, :SFIRNOME, :IQUFID, :IDWGID, :DSTART, :DEND)");
  xqcFirme->SQLUpdate() << QStringLiteral(
      " UPDATE TFIR_FIRME SET SFIRNOME = :SFIRNOME, IQUFID = :IQUFID, DSTART = :DSTART, DEND = :DEND"
      " WHERE IFIRID = :KVCURRID");
  // Deleting only stamps DDELETE; the select's DDELETE IS NULL condition then hides the row.
  xqcFirme->SQLDelete() << QStringLiteral(" UPDATE TFIR_FIRME SET DDELETE = CURRENT_TIMESTAMP WHERE IFIRID = :KVCURRID");
  // Runs before each statement. Deletes pass unchecked. Inserts and updates are refused with the
  // text of the first broken rule, and an insert also gets the working institute's IDWGID among
  // its field values.
  xqcFirme->KvBeforeExec = [this](TKvQueryProp& p) {
    if (p.QueryKind == TKvQueryProp::Delete) return;
    if (const auto manca = Controlla()) return p.Refuse(manca->testo);
    if (p.QueryKind == TKvQueryProp::Insert) p.FieldValues->Add(QStringLiteral("IDWGID"), Contesto.DwgId);
  };
}

KvStatus TdmPuxFirme::Apri() {
  xqcFirme->Close();
  xqcFirme->SetParam(QStringLiteral("IDWGID"), Contesto.DwgId);
  return xqcFirme->Open();
}

std::optional<TdmPuxFirme::Mancanza> TdmPuxFirme::Controlla() const {
  // A field counts as empty when it is null or its text is only blanks, so a name of "   " is
  // refused.
  const auto vuoto = [this](const char* campo) {
    const QVariant v = xqcFirme->FieldValue(QString::fromLatin1(campo));
    return v.isNull() || v.toString().trimmed().isEmpty();
  };
  // The checks run in this order and the first failure is returned. A row missing both
  // qualification and name reports only the qualification.
  if (vuoto("IQUFID")) return Mancanza{"IQUFID", QStringLiteral("Il campo 'Qualifica' deve avere un valore.")};
  if (vuoto("SFIRNOME")) return Mancanza{"SFIRNOME", QStringLiteral("Il campo 'Nome' deve avere un valore.")};
  if (vuoto("DSTART")) return Mancanza{"DSTART", QStringLiteral("Il campo 'Valida dal' deve avere un valore.")};
  const QDate inizio = xqcFirme->FieldValue(QStringLiteral("DSTART")).toDate();
  const QVariant fine = xqcFirme->FieldValue(QStringLiteral("DEND"));
  // An empty end date passes, and so does an end equal to the start. Only an end strictly earlier
  // than the start is refused.
  if (!fine.isNull() && fine.toDate() < inizio)
    return Mancanza{"DEND", QStringLiteral("La data di fine validità non può precedere quella di inizio.")};
  return std::nullopt;
}

TfrPuxFirme::TfrPuxFirme(TdmPuxFirme& dm, QWidget* parent) : TfrKvDBRWGrid(parent), m_dm(dm) {
  setObjectName(QStringLiteral("frFirme"));
  SetDataSet(dm.xqcFirme);
  xleQualifica = AddDBLookup(QStringLiteral("xleQualifica"), QStringLiteral("IQUFID"), QStringLiteral("Qualifica"));
  xleQualifica->SetListCommandText(QStringLiteral(
      "SELECT QUF.IQUFID, QUF.SQUFCODICE, QDT.SQUADETTLDESC FROM TQUF_QUAFIRME QUF"
      " INNER JOIN TQUADETT QDT ON QDT.IQUADETTID = QUF.IQUADETTID AND QDT.DDELETE IS NULL"
      " WHERE QUF.DDELETE IS NULL AND ##WHERE##"));
  xleQualifica->SetKeyField(QStringLiteral("QUF.IQUFID"));
  xleQualifica->SetListField(QStringLiteral("SQUADETTLDESC"));
  xleQualifica->SetSearchCaption(QStringLiteral("Qualifiche"));
  xleQualifica->SearchColumns().SetColumns({{.field = "SQUFCODICE", .caption = "Codice", .width = 70},
                                            {.field = "SQUADETTLDESC", .caption = "Qualifica", .width = 320}});
  xdeNome = AddDBEdit(QStringLiteral("xdeNome"), QStringLiteral("SFIRNOME"), QStringLiteral("Nome"));
  xddInizio = AddDBDate(QStringLiteral("xddInizio"), QStringLiteral("DSTART"), QStringLiteral("Valida dal"));
  xddFine = AddDBDate(QStringLiteral("xddFine"), QStringLiteral("DEND"), QStringLiteral("Valida al"));
  grFrame->SetColumns({{.field = "SQUADETTLDESC", .caption = "Qualifica", .width = 320},
                       {.field = "SFIRNOME", .caption = "Nome", .width = 260},
                       {.field = "DSTART", .caption = "Valida dal", .width = 85},
                       {.field = "DEND", .caption = "Valida al", .width = 85}});
  ConfirmDelete = true;
  // The grid's post action goes through salva, which checks the row before posting it.
  xacPostExecute = [this] { salva(); };
}

void TfrPuxFirme::SetLarghezzaPrimaColonna(int larghezza) {
  // A width of zero or less leaves the grid's own width for the first column.
  if (larghezza > 0) grFrame->setColumnWidth(0, larghezza);
}

bool TfrPuxFirme::salva() {
  // When CommitTyping returns false, nothing is checked or posted.
  if (!CommitTyping()) return false;
  if (const auto manca = m_dm.Controlla()) {
    // Warns, then moves the focus to the field named by the broken rule when the frame has a
    // control for it, and stops before posting.
    KvMessageDlg(manca->testo, TMsgDlgType::mtWarning, mbOK);
    if (QWidget* campo = ControlOfField(manca->campo)) campo->setFocus();
    return false;
  }
  if (!PostAndReport()) return false;
  // The qualification's text comes from the registry: read the row again.
  const QVariant id = m_dm.xqcFirme->FieldValue(QStringLiteral("IFIRID"));
  if (KvReport(m_dm.xqcFirme->Refresh())) m_dm.xqcFirme->Locate(QStringLiteral("IFIRID"), id);
  return true;
}

TfmPuxFirme::TfmPuxFirme(QWidget* parent)
    : TfmKvChildDB(parent), dmFirme(new TdmPuxFirme(this)), frFirme(new TfrPuxFirme(*dmFirme, this)) {
  setObjectName(QStringLiteral("TfmPuxFirme"));
  setWindowTitle(QStringLiteral("Firme"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(frFirme);
}

TfmPuxFirme::~TfmPuxFirme() = default;

void TfmPuxFirme::SetFormArgs(const KvFormArgs& args) {
  frFirme->SetLarghezzaPrimaColonna(args.larghezzaPrimaColonna);
}

void TfmPuxFirme::FormShow() {
  if (QMdiSubWindow* finestra = SubWindow()) finestra->setWindowState(finestra->windowState() | Qt::WindowMaximized);
  // A query that cannot open is shown to the user and the window refuses to open.
  if (const KvStatus aperta = dmFirme->Apri(); !aperta) {
    KvShowFailure(aperta.failure());
    RefuseOpen();
  }
}

void TfmPuxFirme::FormClose() {
  dmFirme->xqcFirme->Close();
}
