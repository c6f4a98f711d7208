/*
 * Edits the supplier's offices from xqcSedi and guards the reference-office mark. Salva compares
 * the mark being saved with the one stored in TSEB_SEDIBEN. On that basis a first office receives
 * the mark by itself, unmarking the reference is refused, and marking another office asks first.
 * Salva then checks the row, questions a doubtful CAP, resolves the place trio through ComCap and
 * posts. Elimina refuses to delete the marked office while others remain.
 */
#include "AbiRSed.h"

#include "AbiMBen.h"
#include "AbiUComCap.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"

TfrSedi::TfrSedi(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBRWGrid(parent), m_dm(dm) {
  setObjectName(QStringLiteral("frSediBen"));
  SetDataSet(dm.xqcSedi);
  ConfirmDelete = true;
  xdeIndirizzo = AddDBEdit(QStringLiteral("xdeIndirizzo"), QStringLiteral("SSEBINDIRIZZO"), QStringLiteral("Indirizzo"));
  xdlComune = AddDBLookup(QStringLiteral("xdlComune"), QStringLiteral("ISRPCID"), QStringLiteral("Comune"));
  xdeCap = AddDBEdit(QStringLiteral("xdeCap"), QStringLiteral("SCAPVALUE"), QStringLiteral("CAP"));
  xdeQuartiere = AddDBEdit(QStringLiteral("xdeQuartiere"), QStringLiteral("SFRAQUADESC"), QStringLiteral("Quartiere"));
  xckRiferimento =
      AddDBCheck(QStringLiteral("xckRiferimento"), QStringLiteral("LSEBRIFERIMENTO"), QStringLiteral("Sede di riferimento"));
  // The other offices carry no mark at all, not a zero.
  xckRiferimento->ValueUnchecked = QVariant();
  ComCap = new TComCapFraEdit(*this, *xdlComune, *xdeCap, *xdeQuartiere, dm.SedeComCap);
  grFrame->SetColumns({{.field = "SSEBINDIRIZZO", .caption = "Indirizzo", .width = 280},
                       {.field = "SCOMDESC", .caption = "Comune", .width = 180},
                       {.field = "SPROSIGLA", .caption = "Provincia", .width = 60},
                       {.field = "SCAPVALUE", .caption = "CAP", .width = 60},
                       {.field = "SFRAQUADESC", .caption = "Frazione/Quartiere", .width = 180}});
  xacPostExecute = [this] { Salva(); };
  xacDeleteExecute = [this] { Elimina(); };
}

TfrSedi::~TfrSedi() = default;

bool TfrSedi::Salva() {
  TKvQueryCollection& sedi = *DataSet();
  const bool inserisce = sedi.GetState() == KvState::Insert;
  // altre is RecordCount minus one. For example, RecordCount 1 while inserting gives 0, which
  // makes the new row the reference office.
  const int altre = sedi.RecordCount() - 1;
  bool riferimento = sedi.FieldValue(QStringLiteral("LSEBRIFERIMENTO")).toInt() == 1;
  bool era = false;
  if (!inserisce) {
    // The stored value, not the edited one, decides whether this row was the reference. A failed
    // query is reported and stops the save.
    const KvResult<QVariant> stored =
        KvSql::Scalar(QStringLiteral("SELECT LSEBRIFERIMENTO FROM TSEB_SEDIBEN WHERE ISEBID = :ISEBID"),
                      {{QStringLiteral("ISEBID"), ChiaveRiga(sedi, QStringLiteral("ISEBID"))}});
    if (!KvReport(stored)) return false;
    era = stored->toInt() == 1;
  }
  if (inserisce && altre <= 0) {
    // The first office of the supplier is its reference office.
    sedi.SetFieldValue(QStringLiteral("LSEBRIFERIMENTO"), 1);
    riferimento = true;
  } else if (era && !riferimento) {
    KvMessageDlg(TestoNessunaSedeRiferimento(), TMsgDlgType::mtError, mbOK);
    xckRiferimento->setFocus();
    return false;
  } else if (riferimento && !era) {
    if (KvMessageDlg(TestoNuovaSedeRiferimento(), TMsgDlgType::mtWarning, mbYesNo) != mrYes) {
      xckRiferimento->setFocus();
      return false;
    }
  }
  // The module learns the outcome before the post, including the mark forced on a first office.
  m_dm.NuovaSedeRiferimento = riferimento;
  if (const auto r = ControllaSede(sedi)) return MostraRifiuto(*this, *r, TMsgDlgType::mtWarning);
  const QString cap = xdeCap->text().trimmed();
  bool numero = false;
  const int valore = cap.toInt(&numero);
  // Each doubt asks Yes/No/Cancel, and only Yes goes on. For example, "0012" is numeric (12) but
  // four characters long, so only the length question appears; "AB123" fails the numeric question
  // and, if accepted there, passes the length one.
  for (const auto& [dubbio, testo] : {std::pair{!numero || valore <= 0, TestoCapNonNumerico()},
                                     std::pair{cap.size() != 5, TestoCapLunghezza()}}) {
    if (dubbio && KvMessageDlg(testo, TMsgDlgType::mtWarning, mbYesNoCancel) != mrYes) {
      xdeCap->setFocus();
      return false;
    }
  }
  if (!ComCap->Risolvi([](TComCapFraType& r) { return TdmBeneficiari::RisolviComCap(r); })) {
    KvMessageDlg(QStringLiteral("Attenzione!\r\nImpossibile registrare comune, CAP e quartiere della sede."),
                 TMsgDlgType::mtError, mbOK);
    xdeCap->setFocus();
    return false;
  }
  // A failed post stops here, and neither the refresh nor the module update runs.
  if (!PostAndReport()) return false;
  // The other offices lost their mark in the database: show it.
  if (riferimento && !era && altre > 0) KvReport(sedi.Refresh());
  // A new office takes its types at once.
  m_dm.AggiornaSede();
  return true;
}

bool TfrSedi::Elimina() {
  TKvQueryCollection& sedi = *DataSet();
  if (sedi.IsEmpty()) return false;
  // A single remaining office may be deleted even when marked. With more than one row the mark
  // blocks deletion, so the mark must first move to another office.
  if (sedi.FieldValue(QStringLiteral("LSEBRIFERIMENTO")).toInt() == 1 && sedi.RecordCount() > 1) {
    KvMessageDlg(TestoCancellaSedeRiferimento(), TMsgDlgType::mtError, mbOK);
    return false;
  }
  // Delete runs only after confirmation, and its result is reported.
  return DeleteConfirmed() && KvReport(Delete());
}
