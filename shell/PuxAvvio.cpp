/*
 * Settles where the run's data lives and gets it ready. PuxControllaCartelle checks the
 * installation and data folders. PuxScegliDatabase picks the database and credentials, from the
 * caller's arguments first, then the environment, then the settings file. PuxApriDatabase opens
 * the global connection, creating the demo file or upgrading the schema when needed. The last
 * three functions fill the shared Contesto and must run in order: PuxLeggiContesto, then
 * PuxCalcolaDateEsercizio, then PuxFissaAnnoFen, each reading the fields the one before it set.
 */
#include "PuxAvvio.h"

#include "DbSchema.h"
#include "FenUDatabase.h"
#include "KvParam.h"
#include "KvSql.h"
#include "KvParamManager.h"
#include "KvSegreti.h"
#include "PuxContesto.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSqlQuery>

// PuxScegliDatabase falls back to this file, and PuxApriDatabase creates it when it is missing.
QString PuxDatabasePredefinito() { return KvSuitePath(TKvParam::GetDataDir(), QStringLiteral("Pux\\PUX.FDB")); }

QString PuxControllaCartelle() {
  QStringList problemi;
  const QString root = TKvParam::GetMainDir();
  const QString installata = TKvParam::InstalledRoot();
  QSettings settings(TKvParam::SettingsFile(), QSettings::IniFormat);
  // The root counts as chosen when PUX_ROOT is set or paths/root is not empty; with neither, and
  // no installed root, a missing root is not reported.
  const bool rootScelta = !qEnvironmentVariableIsEmpty("PUX_ROOT") || !settings.value(QStringLiteral("paths/root")).toString().isEmpty();
  if ((rootScelta || !installata.isEmpty()) && !QFileInfo(root).isDir()) {
    problemi << QStringLiteral("la cartella di installazione \"%1\" non esiste (controllare PUX_ROOT o "
                               "l'impostazione paths/root);")
                    .arg(QDir::toNativeSeparators(root));
  } else if (!installata.isEmpty() && QDir(root) == QDir(installata)) {
    const QString modelli = KvSuitePath(root, QStringLiteral("USR\\DATI\\") + TKvParam::GetApplCod());
    if (!QFileInfo(modelli).isDir())
      problemi << QStringLiteral("manca la cartella dei modelli \"%1\" (reinstallare il programma);")
                      .arg(QDir::toNativeSeparators(modelli));
  }
  const QString dati = TKvParam::GetDataDir();
  // mkpath also succeeds when the folder already exists, so only a folder that is missing and
  // cannot be made is reported.
  if (!QDir().mkpath(dati))
    problemi << QStringLiteral("la cartella dati \"%1\" non esiste e non si può creare (controllare PUX_DATA o "
                               "l'impostazione paths/data);")
                    .arg(QDir::toNativeSeparators(dati));
  if (problemi.isEmpty()) return {};
  // Drops the ';' of the last item so the message ends with the '.' added below: two problems give
  // "- a;\n- b.".
  problemi.last().chop(1);
  return QStringLiteral("Attenzione!\nL'installazione di Pux è incompleta:\n- ") + problemi.join(QStringLiteral("\n- ")) +
         QStringLiteral(".");
}

PuxDatabaseChoice PuxScegliDatabase(const QString& fromCommandLine, const QString& user, const QString& password) {
  QSettings settings(TKvParam::SettingsFile(), QSettings::IniFormat);
  PuxDatabaseChoice c;
  QString db = fromCommandLine;
  if (db.isEmpty()) db = qEnvironmentVariable("PUX_DATABASE");
  if (db.isEmpty()) db = settings.value(QStringLiteral("database/path")).toString();
  if (db.isEmpty()) {
    db = PuxDatabasePredefinito();
    c.isDefault = true;
  }
  c.target.database = db;
  QString u = user;
  if (u.isEmpty()) u = qEnvironmentVariable("PUX_DB_USER");
  if (u.isEmpty()) u = settings.value(QStringLiteral("database/user")).toString();
  // With no user from any source, target.user keeps its default.
  if (!u.isEmpty()) c.target.user = u;
  QString p = password;
  if (p.isEmpty()) p = qEnvironmentVariable("PUX_DB_PASSWORD");
  if (p.isEmpty()) {
    // The settings keep a reference to the secret store; a password still
    // written there in clear moves into the store now.
    const QString stored = settings.value(QStringLiteral("database/password")).toString();
    // If Salva fails, the setting keeps the clear text and the run still goes on.
    if (!stored.isEmpty() && !KvSegreti::EUnRiferimento(stored)) {
      const KvResult<QString> reference = KvSegreti::Salva(QStringLiteral("database"), stored);
      if (reference) {
        settings.setValue(QStringLiteral("database/password"), *reference);
        settings.sync();
      }
    }
    const KvResult<QString> secret = KvSegreti::Leggi(QStringLiteral("database"), stored);
    // A read failure does not stop the choice: it is kept and shown only if opening the database
    // then fails.
    if (secret) p = *secret;
    else c.passwordError = secret.error();
  }
  c.target.password = p;
  return c;
}

KvStatus PuxApriDatabase(const PuxDatabaseChoice& choice) {
  // Only the default demo database is created; a configured path that does not exist is left for
  // OpenConnection to fail on.
  if (choice.isDefault && !QFileInfo::exists(choice.target.database)) {
    if (KvStatus created = DbSchema::Create(choice.target, true); !created) return created;
  }
  if (KvStatus opened = TdmKvConnection::OpenConnection(choice.target); !opened) {
    if (!choice.passwordError.isEmpty()) return KvFail(opened.error() + QLatin1Char('\n') + choice.passwordError, opened.detail());
    return opened;
  }
  QSqlDatabase db = qqoKvGlobConn();
  // Upgrades only an older schema; on failure the connection is closed, so no caller works on a
  // schema that is not up to date.
  if (DbSchema::StoredVersion(db) < DbSchema::CurrentVersion()) {
    if (KvStatus upgraded = DbSchema::Upgrade(db); !upgraded) {
      TdmKvConnection::CloseConnection();
      return KvFail(QStringLiteral("Aggiornamento del database non riuscito: %1").arg(upgraded.error()),
                    upgraded.detail());
    }
  }
  return {};
}

void PuxLeggiContesto() {
  Contesto.DwgId = KvParamAsInt(QStringLiteral("KVUP_DwgId"));
  Contesto.ArtCod = KvParamAsInt(QStringLiteral("PUXP_ArtCod"));
  Contesto.Decimali = KvParamAsInt(QStringLiteral("PUXP_Decimali"));
  Contesto.DescOrd = KvParamAsInt(QStringLiteral("PUXP_DescOrd"));
  Contesto.Mail = KvParamAsInt(QStringLiteral("PUXP_MAIL"));
  // Reset first, so a failed read leaves 0 and not the year of an earlier call.
  Contesto.EsercizioFin = 0;
  // A year that cannot be read stays 0: the windows then refuse to open, saying so.
  const QVariant anno =
      KvSql::Scalar(QStringLiteral(" SELECT TANF_ANNIFINANZ.IANFVALORE FROM TANF_ANNIFINANZ JOIN TDWGANF ON "
                                   "(TDWGANF.IANFID = TANF_ANNIFINANZ.IANFID AND TDWGANF.DDELETE IS NULL) WHERE "
                                   "TANF_ANNIFINANZ.IANFID = :IANFID AND TDWGANF.IDWGID = :IDWGID"),
                    {{QStringLiteral("IANFID"), KvParamAsInt(QStringLiteral("KVUP_AnfId"))},
                     {QStringLiteral("IDWGID"), Contesto.DwgId}})
          .value_or(QVariant());
  if (!anno.isNull()) Contesto.EsercizioFin = anno.toInt();
}

void PuxCalcolaDateEsercizio() {
  // Reads EsercizioFin and DwgId, so PuxLeggiContesto must have run first.
  const FenDateEsercizio d = LeggiDateEsercizio(Contesto.EsercizioFin, Contesto.DwgId);
  Contesto.InizioEsercizio = d.inizio;
  Contesto.FineEsercizio = d.fine;
}

void PuxFissaAnnoFen() {
  // Copies the dates as they are now, so PuxCalcolaDateEsercizio must run before this.
  Contesto.FenAnno = Contesto.EsercizioFin;
  Contesto.FenDwgId = Contesto.DwgId;
  Contesto.FenInizio = Contesto.InizioEsercizio;
  Contesto.FenFine = Contesto.FineEsercizio;
}
