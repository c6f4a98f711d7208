/*
 * Runs the yearly contract publication from the command line, with no window. Arguments are parsed
 * into Opzioni and checked, then the chosen database is opened and the working context is pointed
 * at the institute and financial year. The institute's details supply any header field not given,
 * and the year's contracts and participants are read. The contracts asked for are ticked and
 * handed to the XML, PDF or spreadsheet export. Sessione is created right after the database
 * choice, so every later return closes the connection and restores the context.
 */
#include "PuxAvcpComando.h"

#include "FenUDatabase.h"
#include "KvConnection.h"
#include "PuxAvvio.h"
#include "PuxContesto.h"
#include "PuxUExportAvcp.h"
#include "PuxUStampaAvcp.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Converts as UTF-8 because several messages carry accented letters.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// An unset optional header field falls back to the institute's details, because value_or only
// replaces an absent value; a field given as an empty string stays empty, and the XML checks then
// refuse it.
struct Opzioni {
  QString database, user, password, formato, out;
  int istituto = -1, anno = 0;
  bool tutti = false, dividi = false;
  QStringList cig;
  std::optional<QString> pubblicatore, nome, codiceFiscale, url;
};

// Closes the connection and gives the working context back on every way out.
struct Sessione {
  // The copy is taken when Sessione is built, before the command changes DwgId, EsercizioFin and
  // the year dates, so the destructor puts back the caller's context.
  TContesto prima = Contesto;
  ~Sessione() {
    TdmKvConnection::CloseConnection();
    Contesto = prima;
  }
};

}  // namespace

QString PuxAvcpUsoExport() {
  return qs("avcp-export --database DB --institute N --year AAAA --format xml|pdf|xlsx --out FILE\n"
            "        [--all | --cig CODICE ...] [--publisher TESTO --name TESTO --fiscal-code CODICE --url URL]\n"
            "        [--split] [--user UTENTE --password PASSWORD]\n"
            "        esporta i contratti dell'anno per la pubblicazione (legge 190) senza finestre");
}

int PuxAvcpComandoExport(const QStringList& args, QTextStream& out, QTextStream& err) {
  Opzioni o;
  // Every usage error prints the reason and the usage text to err and ends the command with exit
  // code 2.
  const auto uso = [&](const QString& perche) {
    err << perche << "\nUso: pux " << PuxAvcpUsoExport() << "\n";
    err.flush();
    return 2;
  };
  for (int i = 0; i < args.size(); ++i) {
    const QString a = args.at(i);
    // Consumes the next argument as the option's value by advancing i, whatever it looks like:
    // "--out --all" sets out to "--all". It returns false only when the option is the last
    // argument.
    const auto valore = [&](QString& dove) {
      if (i + 1 >= args.size()) return false;
      dove = args.at(++i);
      return true;
    };
    QString v;
    bool ok = true;
    if (a == QLatin1String("--all")) o.tutti = true;
    else if (a == QLatin1String("--split")) o.dividi = true;
    else if (a == QLatin1String("--database")) ok = valore(o.database);
    else if (a == QLatin1String("--user")) ok = valore(o.user);
    else if (a == QLatin1String("--password")) ok = valore(o.password);
    else if (a == QLatin1String("--format")) ok = valore(o.formato);
    else if (a == QLatin1String("--out")) ok = valore(o.out);
    else if (a == QLatin1String("--institute") || a == QLatin1String("--year")) {
      // A missing value and a non-numeric one both report "Valore non numerico": "--year 20x"
      // exits with 2.
      ok = valore(v);
      bool numero = false;
      const int n = v.toInt(&numero);
      if (!ok || !numero) return uso(qs("Valore non numerico per %1: %2").arg(a, v));
      (a == QLatin1String("--year") ? o.anno : o.istituto) = n;
    } else if (a == QLatin1String("--cig")) {
      ok = valore(v);
      // The code is trimmed so it can match the trimmed contract codes below; a missing value adds
      // an empty code, but the check after the chain still ends with usage.
      o.cig << v.trimmed();
    } else if (a == QLatin1String("--publisher") || a == QLatin1String("--name") ||
               a == QLatin1String("--fiscal-code") || a == QLatin1String("--url")) {
      ok = valore(v);
      (a == QLatin1String("--publisher") ? o.pubblicatore
       : a == QLatin1String("--name")    ? o.nome
       : a == QLatin1String("--url")     ? o.url
                                         : o.codiceFiscale) = v;
    } else return uso(qs("Argomento non riconosciuto: %1").arg(a));
    // Reached by every value-taking option, so one message covers them all.
    if (!ok) return uso(qs("Manca il valore di %1").arg(a));
  }
  // The defaults are -1 and 0, so institute 0 is accepted while year 0 is not.
  if (o.istituto < 0) return uso(qs("Indicare l'istituto (--institute)."));
  if (o.anno <= 0) return uso(qs("Indicare l'anno (--year)."));
  if (o.formato != QLatin1String("xml") && o.formato != QLatin1String("pdf") && o.formato != QLatin1String("xlsx"))
    return uso(qs("Indicare il formato: xml, pdf o xlsx (--format)."));
  if (o.out.isEmpty()) return uso(qs("Indicare il file da scrivere (--out)."));
  // Exactly one of the two is required: both, or neither, is a usage error.
  if (o.tutti == !o.cig.isEmpty()) return uso(qs("Indicare --all oppure i CIG da esportare (--cig)."));

  const PuxDatabaseChoice scelta = PuxScegliDatabase(o.database, o.user, o.password);
  Sessione sessione;
  // On failure the error and its detail go to err and the exit code is 1; Sessione is already
  // alive, so its destructor still runs.
  if (KvStatus aperto = TdmKvConnection::OpenConnection(scelta.target); !aperto) {
    err << aperto.error() << "\n" << aperto.detail() << "\n";
    return 1;
  }
  Contesto.DwgId = o.istituto;
  Contesto.EsercizioFin = o.anno;
  if (!EsercizioValido(o.istituto, o.anno)) {
    err << TestoEsercizioNonValido() << "\n";
    return 1;
  }
  // The fiscal year's own dates go into the context, while the contract filter below always uses
  // the calendar year from 1 January to 31 December.
  const FenDateEsercizio date = LeggiDateEsercizio(o.anno, o.istituto);
  Contesto.InizioEsercizio = date.inizio;
  Contesto.FineEsercizio = date.fine;

  const KvResult<PuxExportAvcp::Sede> sede = PuxExportAvcp::LeggiSede(o.istituto);
  if (!sede) {
    err << sede.error() << "\n" << sede.detail() << "\n";
    return 1;
  }
  PuxExportAvcp::Intestazione h;
  h.abstract = PuxExportAvcp::AbstractPredefinito(QDate::currentDate());
  h.anno = o.anno;
  // The name is cut to 250 characters, whether given or read, as the wizard does with the
  // institute's name.
  h.denominazione = o.nome.value_or(sede->nome).left(250);
  h.codiceFiscale = o.codiceFiscale.value_or(sede->codiceFiscale);
  h.entePubblicatore = o.pubblicatore.value_or(sede->nome);
  h.url = o.url.value_or(QString());
  // Only the XML export refuses empty header fields, and every missing one is listed before
  // exiting with 1; PDF and spreadsheet exports accept them empty.
  if (o.formato == QLatin1String("xml")) {
    // The fields the wizard will not go on without.
    QStringList mancano;
    if (h.entePubblicatore.isEmpty()) mancano << qs("Inserire il nome dell'ente pubblicatore del file.");
    if (h.denominazione.isEmpty()) mancano << qs("Inserire il nome della stazione appaltante.");
    if (h.codiceFiscale.isEmpty()) mancano << qs("Inserire il codice fiscale della stazione appaltante.");
    if (h.url.isEmpty())
      mancano << qs("Inserire il link al sito web istituzionale della scuola dove verrà pubblicato il file.");
    if (!mancano.isEmpty()) {
      err << mancano.join(QLatin1Char('\n')) << "\n";
      return 1;
    }
  }

  const PuxExportAvcp::Filtro filtro{o.istituto, o.anno, QDate(o.anno, 1, 1), QDate(o.anno, 12, 31)};
  KvResult<QList<PuxExportAvcp::Contratto>> contratti = PuxExportAvcp::LeggiContratti(filtro);
  if (!contratti) {
    err << contratti.error() << "\n" << contratti.detail() << "\n";
    return 1;
  }
  const KvResult<PuxExportAvcp::Partecipanti> partecipanti = PuxExportAvcp::LeggiPartecipanti(*contratti);
  if (!partecipanti) {
    err << partecipanti.error() << "\n" << partecipanti.detail() << "\n";
    return 1;
  }
  // Starts from every requested code and drops those matched by some contract, so what remains
  // names codes absent from the year.
  QStringList nonTrovati = o.cig;
  for (PuxExportAvcp::Contratto& c : *contratti) {
    const QString codice = c.sCcdCodice.trimmed();
    // Matching ignores case: with "--cig abc --cig ABC" a contract coded "Abc" is ticked.
    const bool scelto = o.cig.contains(codice, Qt::CaseInsensitive);
    // Every contract gets its flag set here: all with --all, otherwise only the requested ones.
    c.checked = o.tutti || scelto;
    if (scelto) nonTrovati.removeAll(codice);
    // Runs backwards so removeAt does not shift the entries still to visit. In the example above
    // it removes both "abc" and "ABC", which the case-sensitive removeAll left in place.
    for (qsizetype i = nonTrovati.size() - 1; i >= 0; --i)
      if (nonTrovati.at(i).compare(codice, Qt::CaseInsensitive) == 0) nonTrovati.removeAt(i);
  }
  if (!nonTrovati.isEmpty()) {
    err << qs("CIG non presenti tra i contratti dell'anno %1: %2\n").arg(o.anno).arg(nonTrovati.join(QStringLiteral(", ")));
    return 1;
  }

  // A relative --out is resolved against the current directory.
  const QString file = QFileInfo(o.out).absoluteFilePath();
  if (o.formato == QLatin1String("xml")) {
    // A folder as the XML target is a usage error, exit 2.
    if (QFileInfo(file).isDir()) {
      err << qs("%1 è una cartella: indicare il file da scrivere.\n").arg(o.out);
      return 2;
    }
    // The command writes where it is told: an existing file is replaced.
    const PuxExportAvcp::EsitoXml esito = PuxExportAvcp::EsportaXml(
        h, *contratti, *partecipanti, file, [&](const QString& testo, TMsgDlgType tipo, int pulsanti) {
          // Questions offering a Yes button get an automatic answer in place of the user.
          if (pulsanti & mbYes) {
            // The overwrite question, or the offer to split a file too large.
            return testo.contains(qs("diviso")) ? (o.dividi ? mrYes : mrNo) : mrYes;
          }
          // Only information messages count as output; warnings and errors go to err, and each is
          // acknowledged with OK.
          if (tipo == TMsgDlgType::mtInformation) out << testo << "\n";
          else err << testo << "\n";
          return mrOk;
        });
    // The export's log lines always go to err, even when the file was written.
    for (const QString& riga : esito.log) err << riga << "\n";
    if (!esito.fileLog.isEmpty()) err << qs("Log: %1\n").arg(esito.fileLog);
    if (esito.stato == PuxExportAvcp::EsitoXml::TroppoGrande)
      err << qs("Per scriverlo diviso in parti con un file indice usare --split.\n");
    // Only a written or split file is success; every other outcome exits with 1 after the log.
    if (esito.stato != PuxExportAvcp::EsitoXml::Scritto && esito.stato != PuxExportAvcp::EsitoXml::Diviso) return 1;
    for (const QString& f : esito.file) out << qs("Scritto: %1\n").arg(f);
    // Also counts the contracts published for the first time.
    out << qs("Contratti pubblicati per la prima volta: %1\n").arg(esito.pubblicati);
    return 0;
  }
  if (o.formato == QLatin1String("pdf")) {
    QString percorso = file;
    // EsportaPdf takes the path without its extension. An --out of "x.PDF" becomes "x", and the
    // message below reports "x.pdf".
    if (percorso.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) percorso.chop(4);
    // Creates the target's folder first so a new path can be written.
    QDir().mkpath(QFileInfo(file).absolutePath());
    const KvStatus stampato = PuxStampaAvcp::EsportaPdf(h, *contratti, *partecipanti, percorso);
    if (!stampato) {
      // An empty error gets a fixed message about the print layout of the category.
      err << (stampato.error().isEmpty() ? qs("Nessuna stampa associata alla categoria AVCP.") : stampato.error())
          << "\n";
      return 1;
    }
    out << qs("Scritto: %1\n").arg(QDir::toNativeSeparators(percorso + QStringLiteral(".pdf")));
    return 0;
  }
#ifndef Q_OS_WIN
  // The spreadsheet program shows its errors in a window: without a display
  // it draws offscreen and ends soon after.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  QDir().mkpath(QFileInfo(file).absolutePath());
  const KvStatus scritto = PuxExportAvcp::EsportaFoglio(h, *contratti, *partecipanti, file,
                                                        {QStringLiteral("--timeout"), QStringLiteral("1")});
  if (!scritto) {
    err << scritto.error() << "\n";
    // The detail line is printed only when there is one.
    if (!scritto.detail().isEmpty()) err << scritto.detail() << "\n";
    return 1;
  }
  out << qs("Scritto: %1\n").arg(QDir::toNativeSeparators(file));
  return 0;
}
