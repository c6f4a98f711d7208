/*
 * Data module of the supplier registry: the query collections behind the Beneficiari window, the
 * SQL that saves a supplier with its person, category and office rows, and helpers for names and
 * places. ApriBeneficiari keeps a single module, and Collega binds its collections to the open
 * connection. AggiornaDettagli reopens only the detail lists of the tab in Ben.iScheda. A save
 * runs the statement lists set by PreparaIstruzioni; beforeExecBeneficiari checks and binds each
 * statement's values, and afterExecBeneficiari copies generated ids into Ben for the statements
 * that follow.
 */
#include "AbiMBen.h"

#include "AbiFCCIODialog.h"
#include "FenUDatabase.h"
#include "KvConnection.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvSql.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// The single module is held through a QPointer, which reads null once the module is deleted (by
// ChiudiBeneficiari or together with the application object); ApriBeneficiari then builds a new
// one.
QPointer<TdmBeneficiari>& instance() {
  static QPointer<TdmBeneficiari> module;
  return module;
}

QString invalidField(const QString& caption) {
  return QStringLiteral("Attenzione!\r\nValore non valido per il campo \"%1\"").arg(caption);
}

const QString kTana = QStringLiteral("TANA_ANAGRAFICHE");
const QString kTanacag = QStringLiteral("TANACAG");
const QString kTben = QStringLiteral("TBEN_BENEFICIARI");
const QString kTbenbca = QStringLiteral("TBENBCA");
const QString kTseb = QStringLiteral("TSEB_SEDIBEN");

// The bind names in these statements must match what beforeExecBeneficiari adds to FieldValues;
// afterExecBeneficiari reads KVGENID and KVCURRID back as the new and the current id.
const char* const kInsertPersona =
    "INSERT INTO TANA_ANAGRAFICHE (IANAID, SANACOGNOME, SANANOME, DANANASCITA, ISRPCID, SANACODFISCALE, "
    "IIOCTRLCODE, SANACOGNOMENOMEIDX, DMODIFIED, DSTART) VALUES (:KVGENID, :SANACOGNOME, :SANANOME, :DANANASCITA, "
    ":ISRPCID, :SANACODFISCALE, :IIOCTRLCODE, :SANACOGNOMENOMEIDX, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)";
// A person's modification date is the moment it is written.
const char* const kUpdatePersona =
    "UPDATE TANA_ANAGRAFICHE SET SANACOGNOME = :SANACOGNOME, SANANOME = :SANANOME, DANANASCITA = :DANANASCITA, "
    "ISRPCID = :ISRPCID, SANACODFISCALE = :SANACODFISCALE, IIOCTRLCODE = :IIOCTRLCODE, "
    "SANACOGNOMENOMEIDX = :SANACOGNOMENOMEIDX, DMODIFIED = CURRENT_TIMESTAMP WHERE IANAID = :IANAID";
const char* const kInsertBeneficiario =
    "INSERT INTO TBEN_BENEFICIARI (IBENID, IANAID, IEDIID, SBENRAGSOC, SBENDESC, SBENCODFISCALE, SBENPARTITAIVA, "
    "SBENSTATO, LBENAVVPAGAMENTO, LBENPRIVACY, LBENEND, DEND, LBENOBBLTRACC, LBENESTERO, LBENADEMPFISCNOREGOLA, "
    "DBENADEMPFISCDATA, DSTART) VALUES (:KVGENID, :IANAID, :IEDIID, :SBENRAGSOC, :SBENDESC, :SBENCODFISCALE, "
    ":SBENPARTITAIVA, :SBENSTATO, :LBENAVVPAGAMENTO, :LBENPRIVACY, :LBENEND, :DEND, :LBENOBBLTRACC, :LBENESTERO, "
    ":LBENADEMPFISCNOREGOLA, :DBENADEMPFISCDATA, CURRENT_TIMESTAMP)";
const char* const kUpdateBeneficiario =
    "UPDATE TBEN_BENEFICIARI SET IANAID = :IANAID, IEDIID = :IEDIID, SBENRAGSOC = :SBENRAGSOC, "
    "SBENDESC = :SBENDESC, SBENCODFISCALE = :SBENCODFISCALE, SBENPARTITAIVA = :SBENPARTITAIVA, "
    "SBENSTATO = :SBENSTATO, LBENAVVPAGAMENTO = :LBENAVVPAGAMENTO, LBENPRIVACY = :LBENPRIVACY, "
    "LBENEND = :LBENEND, DEND = :DEND, LBENOBBLTRACC = :LBENOBBLTRACC, LBENESTERO = :LBENESTERO, "
    "LBENADEMPFISCNOREGOLA = :LBENADEMPFISCNOREGOLA, DBENADEMPFISCDATA = :DBENADEMPFISCDATA "
    "WHERE IBENID = :KVCURRID";
const char* const kInsertCategoria =
    "INSERT INTO TBENBCA (IBENBCAID, IBENID, IBCAID, DSTART) VALUES (:KVGENID, :IBENID, :IBCAID, CURRENT_TIMESTAMP)";
// Moves the supplier's category row from OLDIBCAID to IBCAID. beforeExecBeneficiari sets the pair
// from lPersonaFisica, so a supplier changing kind flips its row, while a row already at the
// target value matches nothing.
const char* const kUpdateCategoria = "UPDATE TBENBCA SET IBCAID = :IBCAID WHERE IBENID = :IBENID AND IBCAID = :OLDIBCAID";
const char* const kInsertCategoriaPersona =
    "INSERT INTO TANACAG (IANACAGID, SANACAGCODE, IANAID, ICAGID, DSTART) "
    "VALUES (:KVGENID, :SANACAGCODE, :IANAID, :ICAGID, CURRENT_TIMESTAMP)";
// The reference office of a new natural person is its current home address
// (an address without end date first); a person without one gets none.
const char* const kInsertSedeAbitazione =
    "INSERT INTO TSEB_SEDIBEN (ISEBID, IBENID, ICOMCAPID, SSEBINDIRIZZO, DSTART, LSEBRIFERIMENTO) "
    "SELECT FIRST 1 CAST(:KVGENID AS INTEGER), CAST(:IBENID AS INTEGER), abt.ICOMCAPID, abt.SABTINDIRIZZO, "
    "abt.DSTART, 1 FROM TABT_ABITAZ abt "
    "INNER JOIN TANAABT aa ON (aa.IABTID = abt.IABTID) "
    "INNER JOIN TABTLOC al ON (al.IANAABTID = aa.IANAABTID) "
    "INNER JOIN TLOC_LOCAZIONI loc ON (loc.ILOCID = al.ILOCID) "
    "WHERE aa.IANAID = :IANAID AND abt.DDELETE IS NULL AND aa.DDELETE IS NULL "
    "ORDER BY COALESCE(abt.DEND, '1900-12-31') ASC, loc.SLOCLDESC DESC";

// Judged by the statement text rather than by QueryKind, because the update list set by
// PreparaConversione also holds the INSERT statements for the person and its category.
bool isInsert(const TKvQueryProp& prop) {
  return prop.Sql.trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive);
}

// Ids of 0 or less are bound as a typed integer NULL, so a missing link is stored as NULL rather
// than as -1.
QVariant idOrNull(int id) {
  return id > 0 ? QVariant(id) : QVariant(QMetaType(QMetaType::Int));
}

}  // namespace

// ---------------------------------------------------------------------------
// Text routines

namespace AbiTesto {

namespace {
bool lettera(QChar c) {
  // Letters of the Latin alphabets (accented ones too) and digits; what a
  // person's name is written with.
  if (c.isDigit()) return c.unicode() < 128;
  if (!c.isLetter()) return false;
  return c.unicode() < 0x250;
}

// An apostrophe at i with a letter right after it.
bool apostrofoTraLettere(const QString& testo, qsizetype i) {
  // lettera alone would also accept a digit; isLetter keeps digits out, so an apostrophe before a
  // digit is not part of a name.
  return testo.at(i) == QLatin1Char('\'') && i + 1 < testo.size() && testo.at(i + 1).isLetter() &&
         lettera(testo.at(i + 1));
}

QChar senzaAccento(QChar c) {
  // Canonical decomposition puts the base letter first: "è" becomes "e" followed by a combining
  // grave accent, and only the "e" is kept.
  const QString d = QString(c).normalized(QString::NormalizationForm_D);
  return d.isEmpty() ? c : d.at(0);
}
}  // namespace

// Collapses each run of whitespace between words to one blank and drops leading and trailing
// whitespace: "  De  Rossi " gives "De Rossi", and "O.Brien" gives "OBrien".
QString Normalizza(const QString& testo) {
  QString out;
  out.reserve(testo.size());
  bool blank = false;
  for (qsizetype i = 0; i < testo.size(); ++i) {
    const QChar c = testo.at(i);
    if (lettera(c)) {
      if (blank && !out.isEmpty()) out += QLatin1Char(' ');
      blank = false;
      out += c;
    } else if (c.isSpace()) {
      blank = true;
    } else if (apostrofoTraLettere(testo, i) && !blank && !out.isEmpty() && out.back().isLetter()) {
      // Names like D'Amico, Dell'Acqua, Sant'Elia: one apostrophe joining
      // two letters is part of the name.
      out += c;
    }
    // Anything else (other apostrophes, dots, dashes) is dropped without
    // splitting the word, as the alphabet has no place for it.
  }
  return out;
}

// Builds the search key: the normalized text in capitals, with accents stripped; "Dell'Acqua
// Nicolò" gives "DELLACQUANICOLO".
QString Filtra(const QString& testo) {
  QString out;
  const QString n = Normalizza(testo);
  out.reserve(n.size());
  // The key has neither blanks nor apostrophes: D'Amico and DAmico are
  // found, and coded, alike.
  for (const QChar c : n)
    if (c != QLatin1Char(' ') && c != QLatin1Char('\'')) out += senzaAccento(c).toUpper();
  return out;
}

int CodiceControllo(const QString& cognome, const QString& nome, const QDate& nascita) {
  // FNV-1a over the search keys and the date: stable across runs and
  // platforms (qHash is seeded), kept positive for an INTEGER column.
  const QByteArray testo = (Filtra(cognome) + QLatin1Char('|') + Filtra(nome) + QLatin1Char('|') +
                            (nascita.isValid() ? nascita.toString(Qt::ISODate) : QString()))
                               .toUtf8();
  quint32 h = 2166136261u;
  for (const char b : testo) {
    h ^= quint8(b);
    h *= 16777619u;
  }
  // Clearing the sign bit and turning 0 into 1 keeps every code in 1..2147483647.
  const int code = int(h & 0x7fffffff);
  return code == 0 ? 1 : code;
}

}  // namespace AbiTesto

// ---------------------------------------------------------------------------
// Module

TdmBeneficiari::TdmBeneficiari(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("dmBeneficiari"));
  // Every collection is a direct child of the module, which is how Collega finds it. The SQL is
  // set explicitly rather than built automatically.
  const auto make = [this](const char* name) {
    auto* c = new TKvQueryCollection(this);
    c->setObjectName(QString::fromLatin1(name));
    c->SetAutoBuildSQL(false);
    return c;
  };
  xqcBeneficiari = make("xqcBeneficiari");
  xqcSedi = make("xqcSedi");
  xqcTipoSede = make("xqcTipoSede");
  xqcTelefoni = make("xqcTelefoni");
  xqcEmail = make("xqcEmail");
  xqcWeb = make("xqcWeb");
  xqcDatiLegali = make("xqcDatiLegali");
  xqcDatiBancari = make("xqcDatiBancari");
  xqcDelegatiConto = make("xqcDelegatiConto");
  xqcQuietanzante = make("xqcQuietanzante");
  xqcSostituente = make("xqcSostituente");
  qcdSostituito = make("qcdSostituito");
  xqcRappresentanti = make("xqcRappresentanti");
  xqcDurc = make("xqcDurc");

  xqcBeneficiari->SetCommandText(SqlBeneficiari());
  xqcBeneficiari->SetKeyField(QStringLiteral("IBENID"));
  xqcBeneficiari->SetTableName(kTben);
  // The hooks run around each statement of a save: the one before checks the input and binds
  // values, the one after keeps the generated ids.
  xqcBeneficiari->KvBeforeExec = [this](TKvQueryProp& p) { beforeExecBeneficiari(p); };
  xqcBeneficiari->KvAfterExec = [this](TKvQueryProp& p) { afterExecBeneficiari(p); };
  // The lists follow Ben.lPersonaFisica as it is at the time of the call, so a change of kind
  // needs another call.
  PreparaIstruzioni();

  PreparaSchede();
  PreparaConti();

  // An account change reloads delegates and payee only while Ben.iScheda is 1, the tab whose list
  // AggiornaDettagli opens from xqcDatiBancari.
  connect(xqcDatiBancari, &TKvQueryCollection::currentChanged, this, [this] {
    if (Ben.iScheda == 1) AggiornaConto();
  });
  // An office change always refreshes SedeComCap; AggiornaSede reopens the office types only on
  // tab 0.
  connect(xqcSedi, &TKvQueryCollection::currentChanged, this, [this] { AggiornaSede(); });
  connect(xqcQuietanzante, &TKvQueryCollection::currentChanged, this, [this] { AggiornaQuietanzante(); });
}

TdmBeneficiari::~TdmBeneficiari() = default;

QString TdmBeneficiari::SqlBeneficiari() {
  // A supplier never historicized may still carry a NULL flag (rows written
  // by other programs): it reads as 0, not historicized.
  return QStringLiteral(
      "SELECT TBEN_BENEFICIARI.IBENID, TBEN_BENEFICIARI.IANAID, TBEN_BENEFICIARI.IEDIID, "
      "TBEN_BENEFICIARI.SBENRAGSOC, TBEN_BENEFICIARI.SBENDESC, TBEN_BENEFICIARI.SBENCODFISCALE, "
      "TBEN_BENEFICIARI.SBENPARTITAIVA, TBEN_BENEFICIARI.LBENAVVPAGAMENTO, TBEN_BENEFICIARI.DSTART, "
      "TBEN_BENEFICIARI.DEND, TBEN_BENEFICIARI.DDELETE, TBEN_BENEFICIARI.LBENPRIVACY, "
      "CAST(COALESCE(TBEN_BENEFICIARI.LBENEND, 0) AS SMALLINT) AS LBENEND, TBEN_BENEFICIARI.LBENOBBLTRACC, "
      "TBEN_BENEFICIARI.LBENESTERO, TBEN_BENEFICIARI.SBENSTATO, TBEN_BENEFICIARI.LBENADEMPFISCNOREGOLA, "
      "TBEN_BENEFICIARI.DBENADEMPFISCDATA, CAST(NULL AS SMALLINT) AS VUOTO, "
      "TANA_ANAGRAFICHE.IVOMID, TANA_ANAGRAFICHE.SANACODFISCALE, TANA_ANAGRAFICHE.SANANOME, "
      "TANA_ANAGRAFICHE.SANACOGNOME, TANA_ANAGRAFICHE.DANANASCITA, TANA_ANAGRAFICHE.ISRPCID, "
      "TANA_ANAGRAFICHE.IIOCTRLCODE, TSRPC.ISTAID, TSRPC.IPROID, TSRPC.ICOMID "
      "FROM TBEN_BENEFICIARI "
      "LEFT JOIN TANA_ANAGRAFICHE ON (TANA_ANAGRAFICHE.IANAID = TBEN_BENEFICIARI.IANAID) "
      "LEFT JOIN TSRPC ON (TSRPC.ISRPCID = TANA_ANAGRAFICHE.ISRPCID) "
      "WHERE TBEN_BENEFICIARI.DDELETE IS NULL "
      "ORDER BY TBEN_BENEFICIARI.SBENRAGSOC");
}

// Returns false, touching nothing, when the shared connection is closed. Otherwise it rebinds
// every child collection to that connection and resets the supplier SQL only while that list is
// closed. It succeeds only if the database accepts the supplier query on prepare.
bool TdmBeneficiari::Collega() {
  if (!TdmKvConnection::IsOpen()) return false;
  const QString name = TdmKvConnection::ConnectionName();
  for (TKvQueryCollection* c : findChildren<TKvQueryCollection*>(QString(), Qt::FindDirectChildrenOnly))
    c->SetConnectionName(name);
  if (!xqcBeneficiari->Active()) xqcBeneficiari->SetCommandText(SqlBeneficiari());
  // A database whose registry cannot be read is refused now, not at the
  // first list.
  QSqlQuery prova(QSqlDatabase::database(name));
  return prova.prepare(SqlBeneficiari());
}

// Natural persons run five statements in this order: person, supplier, category, person category,
// home office; other suppliers run only supplier and category. The order matters because
// afterExecBeneficiari stores the new IANAID after the person insert and the IBENID after the
// supplier statement, and the later statements bind them from Ben.
void TdmBeneficiari::PreparaIstruzioni() {
  xqcBeneficiari->SQLInsert().clear();
  xqcBeneficiari->SQLUpdate().clear();
  if (Ben.lPersonaFisica) {
    xqcBeneficiari->SQLInsert() = {QString::fromLatin1(kInsertPersona), QString::fromLatin1(kInsertBeneficiario),
                                   QString::fromLatin1(kInsertCategoria), QString::fromLatin1(kInsertCategoriaPersona),
                                   QString::fromLatin1(kInsertSedeAbitazione)};
    xqcBeneficiari->SQLUpdate() = {QString::fromLatin1(kUpdatePersona), QString::fromLatin1(kUpdateBeneficiario),
                                   QString::fromLatin1(kUpdateCategoria)};
  } else {
    xqcBeneficiari->SQLInsert() = {QString::fromLatin1(kInsertBeneficiario), QString::fromLatin1(kInsertCategoria)};
    xqcBeneficiari->SQLUpdate() = {QString::fromLatin1(kUpdateBeneficiario), QString::fromLatin1(kUpdateCategoria)};
  }
}

// Puts everything on the update path: creates the person and its category row, then updates the
// supplier and moves its category. The insert list is left as it was.
void TdmBeneficiari::PreparaConversione() {
  xqcBeneficiari->SQLUpdate() = {QString::fromLatin1(kInsertPersona), QString::fromLatin1(kInsertCategoriaPersona),
                                 QString::fromLatin1(kUpdateBeneficiario), QString::fromLatin1(kUpdateCategoria)};
}

// Runs before each statement and acts according to its table: prop.Refuse stops the whole save on
// bad input, prop.Execute = false skips just that statement, and v.Add binds the values.
void TdmBeneficiari::beforeExecBeneficiari(TKvQueryProp& prop) {
  TKvQueryCollection* c = xqcBeneficiari;
  TKvFieldValue& v = *prop.FieldValues;
  const QString table = prop.TableName.trimmed();
  if (table == kTana) {
    const QString cognome = c->FieldValue(QStringLiteral("SANACOGNOME")).toString().trimmed();
    const QString nome = c->FieldValue(QStringLiteral("SANANOME")).toString().trimmed();
    const QDate nascita = c->FieldValue(QStringLiteral("DANANASCITA")).toDate();
    // The name fields are read trimmed from the current row, so a name made only of blanks fails
    // here.
    if (cognome.isEmpty()) return prop.Refuse(invalidField(QStringLiteral("Cognome")));
    if (nome.isEmpty()) return prop.Refuse(invalidField(QStringLiteral("Nome")));
    // Nobody registered here is born after today: such a date is a typing slip.
    if (!nascita.isValid() || nascita > QDate::currentDate())
      return prop.Refuse(invalidField(QStringLiteral("Data nascita")));
    const QString cognomeN = AbiTesto::Normalizza(cognome);
    // A name is accepted only when it is already in normalized form: "Rossi  Mario" with two
    // blanks, or "Rossi." with a dot, is refused rather than rewritten.
    if (cognomeN != cognome) return prop.Refuse(invalidField(QStringLiteral("Cognome")));
    const QString nomeN = AbiTesto::Normalizza(nome);
    if (nomeN != nome) return prop.Refuse(invalidField(QStringLiteral("Nome")));
    const int codice = AbiTesto::CodiceControllo(cognomeN, nomeN, nascita);
    const bool inserisce = isInsert(prop);
    const QVariant rowAna = c->FieldValue(QStringLiteral("IANAID"));
    // The duplicate check runs on insert, and on update when the row has no person or has a person
    // other than Ben.iAnaId; saving the same person again skips it.
    const bool controlla = inserisce || rowAna.isNull() || rowAna.toInt() != Ben.iAnaId;
    if (controlla && ControllaOmonimi(codice)) {
      // The existing person is the supplier's: no second row for it.
      prop.Execute = false;
      return;
    }
    // The trimmed, checked values are the ones bound.
    v.Add(QStringLiteral("DANANASCITA"), nascita);
    v.Add(QStringLiteral("SANACOGNOME"), cognome);
    v.Add(QStringLiteral("SANANOME"), nome);
    v.Add(QStringLiteral("IIOCTRLCODE"), codice);
    // The index is the search key of surname and name together: "De Rossi" and "Mario" give
    // "DEROSSIMARIO".
    v.Add(QStringLiteral("SANACOGNOMENOMEIDX"), AbiTesto::Filtra(AbiTesto::Normalizza(cognomeN + nomeN)));
    const QString cf = Ben.sCodFiscale.trimmed();
    // The fiscal code comes from Ben, not from the row, and an empty one is stored as NULL.
    v.Add(QStringLiteral("SANACODFISCALE"), cf.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(cf));
    if (!inserisce) v.Add(QStringLiteral("IANAID"), idOrNull(Ben.iAnaId));
    return;
  }
  if (table == kTanacag) {
    if (!isInsert(prop)) return;
    // Only natural persons get a person category row; for any other supplier ana is -1 and IANAID
    // is bound as NULL.
    const int ana = Ben.lPersonaFisica ? Ben.iAnaId : -1;
    // A person taken over from the archive already has its category row.
    if (ana > 0) {
      const KvResult<QVariant> gia = KvSql::Scalar(
          QStringLiteral("SELECT FIRST 1 IANACAGID FROM TANACAG WHERE IANAID = :IANAID AND ICAGID = 4 AND DDELETE IS NULL"),
          {{QStringLiteral("IANAID"), ana}}, QSqlDatabase::database(c->ConnectionName()));
      if (gia && !gia->isNull()) {
        prop.Execute = false;
        return;
      }
    }
    v.Add(QStringLiteral("IANAID"), idOrNull(ana));
    v.Add(QStringLiteral("ICAGID"), 4);
    // The code is the person id padded with zeros to ten digits: 42 gives "0000000042".
    v.Add(QStringLiteral("SANACAGCODE"), ana > 0 ? QStringLiteral("%1").arg(ana, 10, 10, QLatin1Char('0'))
                                                 : QVariant(QMetaType(QMetaType::QString)));
    return;
  }
  if (table == kTben) {
    if (c->FieldValue(QStringLiteral("SBENRAGSOC")).toString().trimmed().isEmpty())
      return prop.Refuse(invalidField(QStringLiteral("Ragione sociale")));
    if (c->FieldValue(QStringLiteral("LBENEND")).toInt() == 1) {
      if (KvMessageDlg(QStringLiteral("Sei sicuro di voler storicizzare il Beneficiario?"),
                       TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        // Skipping only the supplier row would still write its person and
        // category rows: nothing of the save is written.
        return prop.Refuse(QStringLiteral(
            "Attenzione!\r\nIl Beneficiario non è stato salvato: togliere la spunta \"Storicizzare Beneficiario\" "
            "o confermare la storicizzazione."));
      // A supplier historicized before keeps the date it was historicized.
      const QVariant gia =
          prop.QueryKind == TKvQueryProp::Insert
              ? QVariant()
              : KvSql::Scalar(QStringLiteral("SELECT DEND FROM TBEN_BENEFICIARI WHERE IBENID = :IBENID AND LBENEND = 1"),
                              {{QStringLiteral("IBENID"), c->FieldValue(QStringLiteral("IBENID"))}},
                              QSqlDatabase::database(c->ConnectionName()))
                    .value_or(QVariant());
      // A failed lookup counts as never historicized. Saving again a supplier historicized earlier
      // keeps its stored date; ticking the box for the first time stamps the current time.
      v.Add(QStringLiteral("DEND"), gia.isNull() ? QVariant(QDateTime::currentDateTime()) : gia);
    } else {
      // When unticked, the end date is bound as a typed NULL, so un-historicizing also clears the
      // old date.
      v.Add(QStringLiteral("DEND"), QVariant(QMetaType(QMetaType::QDateTime)));
    }
    // Any value other than 1, NULL included, is stored as 0.
    v.Add(QStringLiteral("LBENEND"), c->FieldValue(QStringLiteral("LBENEND")).toInt() == 1 ? 1 : 0);
    // A supplier that is not a natural person is saved without a person link, even while
    // Ben.iAnaId still holds an id.
    v.Add(QStringLiteral("IANAID"), idOrNull(Ben.lPersonaFisica ? Ben.iAnaId : -1));
    return;
  }
  if (table == kTbenbca) {
    v.Add(QStringLiteral("IBENID"), idOrNull(Ben.iBenId));
    // The pair is chosen from the kind: natural persons get IBCAID 2 in place of 1, other
    // suppliers 1 in place of 2. The insert statement has no OLDIBCAID and uses only IBCAID.
    v.Add(QStringLiteral("IBCAID"), Ben.lPersonaFisica ? 2 : 1);
    v.Add(QStringLiteral("OLDIBCAID"), Ben.lPersonaFisica ? 1 : 2);
    return;
  }
  if (table == kTseb) {
    // The home office insert needs both ids, which afterExecBeneficiari set earlier in the same
    // save.
    v.Add(QStringLiteral("IBENID"), idOrNull(Ben.iBenId));
    v.Add(QStringLiteral("IANAID"), idOrNull(Ben.iAnaId));
  }
}

// Copies the generated ids into Ben right after each statement: the person id after its insert,
// and the supplier id after an insert (KVGENID) or an update (KVCURRID). The statements later in
// the list bind these values.
void TdmBeneficiari::afterExecBeneficiari(TKvQueryProp& prop) {
  const QString table = prop.TableName.trimmed();
  if (table == kTana && isInsert(prop)) {
    Ben.iAnaId = prop.FieldValues->Value(QStringLiteral("KVGENID")).toInt();
  } else if (table == kTben) {
    Ben.iBenId = prop.QueryKind == TKvQueryProp::Insert ? prop.FieldValues->Value(QStringLiteral("KVGENID")).toInt()
                                                        : prop.FieldValues->Value(QStringLiteral("KVCURRID")).toInt();
  }
}

// A collection without SQL is left as it is and returns a default status. Otherwise the list is
// closed, given the parameter and reopened, so it shows the rows for id; callers pass -1 when
// there is no parent row.
KvStatus TdmBeneficiari::apriDettaglio(TKvQueryCollection* c, const QString& param, int id) {
  if (c->CommandText().isEmpty()) return {};
  // A row still typed (a delegate when another account is chosen) goes
  // through its frame's save, which tells why when it cannot be stored,
  // rather than vanishing with the list.
  if (KvEditing(c->GetState()) && c->SavePending) c->SavePending();
  c->Close();
  c->SetParam(param, id);
  return c->Open();
}

void TdmBeneficiari::AggiornaDettagli() {
  // When the supplier list is closed or empty, id becomes -1 and the details reopen for -1 instead
  // of keeping the previous supplier's rows.
  const QVariant cur = xqcBeneficiari->Active() && !xqcBeneficiari->IsEmpty()
                           ? xqcBeneficiari->FieldValue(QStringLiteral("IBENID"))
                           : QVariant();
  const int id = cur.isNull() ? -1 : cur.toInt();
  const QString ibenid = QStringLiteral("IBENID");
  // Only the lists of the tab that is shown are reopened; the other lists keep their last rows
  // until their tab is chosen.
  switch (Ben.iScheda) {
    case 0:
      (void)apriDettaglio(xqcSedi, ibenid, id);
      if (xqcSedi->IsEmpty()) xqcTipoSede->Close();
      AggiornaSede();
      break;
    case 1:
      (void)apriDettaglio(xqcDatiBancari, ibenid, id);
      AggiornaConto();
      break;
    case 2:
      (void)apriDettaglio(xqcDatiLegali, ibenid, id);
      break;
    case 3:
      (void)apriDettaglio(xqcTelefoni, ibenid, id);
      break;
    case 4:
      (void)apriDettaglio(xqcEmail, ibenid, id);
      break;
    case 5:
      (void)apriDettaglio(xqcWeb, ibenid, id);
      break;
    case 6:
      (void)apriDettaglio(xqcRappresentanti, ibenid, id);
      break;
    case 7:
      (void)apriDettaglio(qcdSostituito, QStringLiteral("iBenId"), id);
      (void)apriDettaglio(xqcSostituente, ibenid, id);
      break;
    case 8:
      (void)apriDettaglio(xqcDurc, QStringLiteral("iBenId"), id);
      break;
    default:
      break;
  }
}

// Closes every detail list, including the delegate, payee and office type lists, which
// AggiornaDettagli does not open itself.
void TdmBeneficiari::ChiudiDettagli() {
  for (TKvQueryCollection* c : {xqcSedi, xqcTipoSede, xqcTelefoni, xqcEmail, xqcWeb, xqcDatiLegali, xqcDatiBancari,
                                xqcDelegatiConto, xqcQuietanzante, xqcSostituente, qcdSostituito, xqcRappresentanti,
                                xqcDurc})
    c->Close();
}

// Delegates and payee follow the current account through its ISPRBENID; with no account both
// reopen for -1.
void TdmBeneficiari::AggiornaConto() {
  const QVariant cur = xqcDatiBancari->Active() && !xqcDatiBancari->IsEmpty()
                           ? xqcDatiBancari->FieldValue(QStringLiteral("ISPRBENID"))
                           : QVariant();
  const int id = cur.isNull() ? -1 : cur.toInt();
  (void)apriDettaglio(xqcDelegatiConto, QStringLiteral("iSprBenId"), id);
  (void)apriDettaglio(xqcQuietanzante, QStringLiteral("iSprBenId"), id);
}

namespace {
// r is reset first, so a closed or empty list leaves it default-constructed. An id field holding
// NULL reads as -1.
void leggiComCap(const TKvQueryCollection* c, const QString& idField, TComCapFraType& r) {
  r = TComCapFraType{};
  if (!c->Active() || c->IsEmpty()) return;
  const auto intOf = [c](const QString& f) {
    const QVariant v = c->FieldValue(f);
    return v.isNull() ? -1 : v.toInt();
  };
  r.iId = intOf(idField);
  r.iComCapId = intOf(QStringLiteral("ICOMCAPID"));
  r.iSrpcId = intOf(QStringLiteral("ISRPCID"));
  r.iCapId = intOf(QStringLiteral("ICAPID"));
  r.sCapValue = c->FieldValue(QStringLiteral("SCAPVALUE")).toString();
  r.iFraQuaId = intOf(QStringLiteral("IFRAQUAID"));
  r.sFraQuaDesc = c->FieldValue(QStringLiteral("SFRAQUADESC")).toString();
}
}  // namespace

void TdmBeneficiari::AggiornaSede() {
  leggiComCap(xqcSedi, QStringLiteral("ISEBID"), SedeComCap);
  // The office type list follows the current office only on tab 0; on the other tabs only
  // SedeComCap is kept current.
  if (Ben.iScheda == 0 && xqcSedi->Active()) (void)apriDettaglio(xqcTipoSede, QStringLiteral("ISEBID"), SedeComCap.iId);
}

void TdmBeneficiari::AggiornaQuietanzante() {
  leggiComCap(xqcQuietanzante, QStringLiteral("ISPRBENID"), QuietanzanteComCap);
  // With no payee row, iId falls back to the current account's ISPRBENID.
  if (QuietanzanteComCap.iId < 0 && xqcDatiBancari->Active() && !xqcDatiBancari->IsEmpty())
    QuietanzanteComCap.iId = xqcDatiBancari->FieldValue(QStringLiteral("ISPRBENID")).toInt();
}

// Returns true only when the user confirms an existing person with a positive id, and then Ben
// takes that person's id and fiscal code. A failed read, an empty list, No, or a row without id
// all return false, and the save goes on as a new person. iAnaIdScelta, when positive, is listed
// first.
bool TdmBeneficiari::ControllaOmonimi(int codice) {
  TfmCCIODialog dialog;
  if (!dialog.Carica(codice, iAnaIdScelta, QSqlDatabase::database(xqcBeneficiari->ConnectionName())) ||
      dialog.Vuoto())
    return false;
  if (dialog.exec() != QDialog::Accepted) return false;
  const TfmCCIODialog::Scelta scelta = dialog.Scelto();
  if (scelta.iAnaId <= 0) return false;
  Ben.iAnaId = scelta.iAnaId;
  Ben.sCodFiscale = scelta.sCodFiscale;
  return true;
}

// ---------------------------------------------------------------------------
// Municipality + CAP + fraction

namespace {

// The id of the first row the select finds, or of a row created by insert
// in a transaction of its own; -1 when it cannot be had.
int trovaOCrea(QSqlDatabase db, const QString& select, const KvSql::Params& params, const QString& table,
               const QString& insert, KvSql::Params insertParams) {
  // A failed select returns -1 at once; a NULL result (MIN over no rows) means no row matched.
  const KvResult<QVariant> found = KvSql::Scalar(select, params, db);
  if (!found) return -1;
  if (!found->isNull()) return found->toInt();
  // Already inside somebody's transaction: its commit or rollback is not
  // ours to decide, so nothing is created.
  if (!db.transaction()) return -1;
  // The new id comes from NuovoIdSu for the table and is bound as :ID.
  const KvResult<int> id = NuovoIdSu(table, db);
  if (!id || *id <= 0) {
    db.rollback();
    return -1;
  }
  insertParams << qMakePair(QStringLiteral("ID"), QVariant(*id));
  // A failed insert or commit is rolled back and gives -1.
  if (!KvSql::Exec(insert, insertParams, db) || !db.commit()) {
    db.rollback();
    return -1;
  }
  return *id;
}

}  // namespace

// Finds or creates, in order, the fraction, the CAP and the row joining them with the place, and
// returns the last id, which is also stored in r.iComCapId. An empty fraction or CAP text means
// none (-1). A failure at any step returns -1 and leaves r.iComCapId at -1. E.g. CAP "20100" with
// no fraction searches ICAPID = :C AND IFRAQUAID IS NULL.
int TdmBeneficiari::RisolviComCap(TComCapFraType& r) {
  // Works on the database returned by qqoKvGlobConn; when that is not open, nothing is looked up.
  QSqlDatabase db = qqoKvGlobConn();
  r.iComCapId = -1;
  if (!db.isOpen()) return -1;
  const QString fra = r.sFraQuaDesc.trimmed();
  if (fra.isEmpty()) {
    r.iFraQuaId = -1;
  } else {
    r.iFraQuaId = trovaOCrea(
        db, QStringLiteral("SELECT MIN(IFRAQUAID) FROM TFRAQUA WHERE SFRAQUADESC = :D"), {{QStringLiteral("D"), fra}},
        QStringLiteral("TFRAQUA"),
        QStringLiteral("INSERT INTO TFRAQUA (IFRAQUAID, SFRAQUADESC, DSTART) VALUES (:ID, :D, CURRENT_TIMESTAMP)"),
        {{QStringLiteral("D"), fra}});
    if (r.iFraQuaId < 0) return -1;
  }
  const QString cap = r.sCapValue.trimmed();
  if (cap.isEmpty()) {
    r.iCapId = -1;
  } else {
    r.iCapId = trovaOCrea(
        db, QStringLiteral("SELECT MIN(ICAPID) FROM TCAP WHERE SCAPVALUE = :C"), {{QStringLiteral("C"), cap}},
        QStringLiteral("TCAP"),
        QStringLiteral("INSERT INTO TCAP (ICAPID, SCAPVALUE, DSTART) VALUES (:ID, :C, CURRENT_TIMESTAMP)"),
        {{QStringLiteral("C"), cap}});
    if (r.iCapId < 0) return -1;
  }
  // A missing part is a NULL column and must match NULL, never any value.
  const QString where = QStringLiteral(
      "SELECT MIN(ICOMCAPID) FROM TCOMCAP WHERE DDELETE IS NULL AND %1 AND %2 AND %3")
                            .arg(r.iSrpcId > 0 ? QStringLiteral("ISRPCID = :S") : QStringLiteral("ISRPCID IS NULL"),
                                 r.iCapId > 0 ? QStringLiteral("ICAPID = :C") : QStringLiteral("ICAPID IS NULL"),
                                 r.iFraQuaId > 0 ? QStringLiteral("IFRAQUAID = :F")
                                                 : QStringLiteral("IFRAQUAID IS NULL"));
  // Only the parts that are present are bound to the select, while the insert binds all three, a
  // missing one as NULL.
  KvSql::Params p;
  if (r.iSrpcId > 0) p << qMakePair(QStringLiteral("S"), QVariant(r.iSrpcId));
  if (r.iCapId > 0) p << qMakePair(QStringLiteral("C"), QVariant(r.iCapId));
  if (r.iFraQuaId > 0) p << qMakePair(QStringLiteral("F"), QVariant(r.iFraQuaId));
  r.iComCapId = trovaOCrea(db, where, p, QStringLiteral("TCOMCAP"),
                           QStringLiteral("INSERT INTO TCOMCAP (ICOMCAPID, ISRPCID, ICAPID, IFRAQUAID, DSTART) "
                                          "VALUES (:ID, :S, :C, :F, CURRENT_TIMESTAMP)"),
                           {{QStringLiteral("S"), idOrNull(r.iSrpcId)},
                            {QStringLiteral("C"), idOrNull(r.iCapId)},
                            {QStringLiteral("F"), idOrNull(r.iFraQuaId)}});
  return r.iComCapId;
}

// ---------------------------------------------------------------------------

bool ApriBeneficiari() {
  // Creates the module on first use, with the application as parent. If it cannot connect, the
  // module is deleted and false is returned, so the next call starts afresh.
  QPointer<TdmBeneficiari>& module = instance();
  if (!module) module = new TdmBeneficiari(QCoreApplication::instance());
  if (module->Collega()) return true;
  delete module.data();
  return false;
}

// Null while no module is open.
TdmBeneficiari* dmBeneficiari() {
  return instance().data();
}

void ChiudiBeneficiari() {
  // Deleting the module also deletes its collections; the pointer then reads null, and the next
  // ApriBeneficiari builds a new module.
  delete instance().data();
}
