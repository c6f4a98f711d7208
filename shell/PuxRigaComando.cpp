/*
 * Turns the process arguments into one of four paths: a command registered by a subsystem, the
 * database commands "db create" and "db check", the help text, or the normal start of the
 * graphical program. PuxRigaComando first converts argv and looks up registered commands, so those
 * parse their own options. Only then does parse() fill Options, and the checks that follow pick a
 * path. Each path builds its own QApplication or QCoreApplication before running, writes through
 * the shared out() and err() streams, and returns 0 on success, 1 on failure or 2 (from usage) on
 * bad usage.
 */
#include "PuxRigaComando.h"

#include "DbSchema.h"
#include "KvCloseOnSignal.h"
#include "KvConnection.h"
#include "KvMessageDlg.h"
#include "PuxAvvio.h"
#include "ShellFinestre.h"
#include "TdmPuxAttivazioni.h"
#include "TdmPuxParametri.h"
#include "TfmPuxMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

// A function-local static, built on first use and shared by every caller, including the registered
// commands that receive it as their output stream.
QTextStream& out() {
  static QTextStream s(stdout);
  return s;
}
QTextStream& err() {
  static QTextStream s(stderr);
  return s;
}

// unknown keeps the last argument that could not be understood; a non-empty value makes
// PuxRigaComando stop with usage.
struct Options {
  QStringList positional;
  QString database, user, password, screenshot;
  QStringList commands;
  bool demo = false, help = false, exitWhenReady = false;
  QString unknown;
};

// Commands of the subsystems above the shell, by name.
std::map<QString, PuxComandoRiga>& comandiRegistrati() {
  // Being a std::map, the commands stay ordered by name, so --help lists them alphabetically.
  static std::map<QString, PuxComandoRiga> comandi;
  return comandi;
}

// Starts at index 1 to skip the program name. A value option takes "--database=x.fdb" inline or
// "--database x.fdb" by consuming the next argument; a value option that is last with nothing
// after it is recorded as unknown.
Options parse(const QStringList& args) {
  Options o;
  for (int i = 1; i < args.size(); ++i) {
    const QString a = args.at(i);
    auto value = [&](QString& into) {
      // An '=' after the first character means the value is inline; otherwise the loop index i is
      // advanced so the next argument is used as the value and not parsed again.
      const int eq = a.indexOf(QLatin1Char('='));
      if (eq > 0) into = a.mid(eq + 1);
      else if (i + 1 < args.size()) into = args.at(++i);
      else o.unknown = a;
    };
    // Flags must match exactly; value options are matched by prefix so that the "--name=value"
    // form also matches.
    if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("/?")) o.help = true;
    else if (a == QLatin1String("--demo")) o.demo = true;
    else if (a == QLatin1String("--exit-when-ready")) o.exitWhenReady = true;
    else if (a.startsWith(QLatin1String("--database")) || a == QLatin1String("-d")) value(o.database);
    else if (a.startsWith(QLatin1String("--user"))) value(o.user);
    else if (a.startsWith(QLatin1String("--password"))) value(o.password);
    else if (a.startsWith(QLatin1String("--screenshot"))) value(o.screenshot);
    else if (a.startsWith(QLatin1String("--command"))) {
      // --command may be repeated; the names are kept in order and runProgram runs them in that
      // order.
      QString name;
      value(name);
      o.commands << name;
    }
    else if (a.startsWith(QLatin1String("-")) && a.size() > 1) o.unknown = a;
    else o.positional << a;
  }
  return o;
}

// Prints the reason and the full help on stderr; 2 is the bad-usage exit code.
int usage(const QString& why) {
  err() << why << "\n\n" << PuxTestoAiuto();
  err().flush();
  return 2;
}

// "pux db create DATABASE" needs exactly the three positionals "db", "create" and the database;
// --user and --password are passed to PuxScegliDatabase.
int dbCreate(const Options& o) {
  if (o.positional.size() != 3) return usage(QStringLiteral("Indicare il database da creare."));
  const PuxDatabaseChoice c = PuxScegliDatabase(o.positional.at(2), o.user, o.password);
  QElapsedTimer t;
  t.start();
  // The progress callback prints lines such as "[3/40] table name" and always returns true.
  const KvStatus ok = DbSchema::Create(c.target, o.demo, [](int done, int total, const QString& what) {
    out() << QStringLiteral("[%1/%2] %3\n").arg(done).arg(total).arg(what);
    out().flush();
    return true;
  });
  if (!ok) {
    err() << ok.error() << "\n";
    return 1;
  }
  out() << QStringLiteral("Database creato: %1 (%2 oggetti%3) in %4 ms\n")
               .arg(c.target.database)
               .arg(DbSchema::RequiredObjects().size())
               .arg(o.demo ? QStringLiteral(", dati dimostrativi") : QString())
               .arg(t.elapsed());
  return 0;
}

// Opens the database, lists the missing objects and exits with 1 when the read fails or any object
// is missing.
int dbCheck(const Options& o) {
  if (o.positional.size() != 3) return usage(QStringLiteral("Indicare il database da controllare."));
  const PuxDatabaseChoice c = PuxScegliDatabase(o.positional.at(2), o.user, o.password);
  if (KvStatus opened = TdmKvConnection::OpenConnection(c.target); !opened) {
    err() << opened.error() << "\n";
    return 1;
  }
  const KvResult<QStringList> read = DbSchema::Missing(qqoKvGlobConn());
  // Closed before the result is checked, so both outcomes leave the connection closed.
  TdmKvConnection::CloseConnection();
  if (!read) {
    err() << read.error() << "\n" << read.detail() << "\n";
    return 1;
  }
  const QStringList& missing = *read;
  for (const QString& line : missing) out() << line << "\n";
  if (!missing.isEmpty()) {
    out() << QStringLiteral("Oggetti mancanti: %1 su %2.\n").arg(missing.size()).arg(DbSchema::RequiredObjects().size());
    return 1;
  }
  out() << QStringLiteral("Il database contiene tutti i %1 oggetti richiesti.\n").arg(DbSchema::RequiredObjects().size());
  return 0;
}

// Opens the chosen database, builds the parameter and activation modules and the main window, then
// runs the event loop until the program ends.
int runProgram(const Options& o, QElapsedTimer& sinceStart) {
  const PuxDatabaseChoice choice = PuxScegliDatabase(o.database, o.user, o.password);
  KvStatus ok;
  {
    std::unique_ptr<QProgressDialog> wait;
    // The busy dialog appears only when the default database file does not exist yet and the run
    // is not unattended. With no cancel text and a 0..0 range it shows an indefinite indicator,
    // and processEvents lets it paint before the blocking open.
    if (choice.isDefault && !QFileInfo::exists(choice.target.database) && !o.exitWhenReady) {
      wait = std::make_unique<QProgressDialog>(QStringLiteral("Preparazione del database dimostrativo..."), QString(), 0, 0);
      wait->setWindowTitle(QStringLiteral("Pux"));
      wait->setMinimumDuration(0);
      wait->show();
      QApplication::processEvents();
    }
    // The enclosing block ends right after the open, so the dialog is destroyed whether it
    // succeeded or failed.
    ok = PuxApriDatabase(choice);
  }
  if (!ok) {
    // Unattended runs skip the failure dialog and report only on stderr.
    if (!o.exitWhenReady) KvShowFailure(ok.failure());
    err() << ok.error() << "\n";
    return 1;
  }
  ShellRegistraFinestre();
  TdmPuxParametri parametri;
  TdmPuxAttivazioni attivazioni;
  // parametri and attivazioni are declared before main, so they are destroyed after the window
  // that was built on them.
  TfmPuxMain main(attivazioni, parametri);
  if (o.exitWhenReady) {
    // Unattended: messages take their default answer and are printed,
    // dialogs that ask for a choice take their default. Set before the
    // window shows: its first show may already report something (the news).
    KvMessageScript::Begin();
    // The unattended defaults: article view 0 and no parameters dialog.
    attivazioni.SceltaVistaArticoli = [] { return 0; };
    attivazioni.MostraParametri = [] { return false; };
  }
  // kill, Ctrl+C or the end of the session close the program as its
  // window's close button does.
  KvCloseOnSignal segnali(&main);
  main.show();
  main.activateWindow();
  // The commands named on the command line open their windows once the
  // program is ready, the last one active: a desktop shortcut can open a
  // window directly.
  QTimer::singleShot(0, [&]() {
    main.EnsureFirstActivation();
    if (const QString cartelle = PuxControllaCartelle(); !cartelle.isEmpty())
      KvMessageDlg(cartelle, TMsgDlgType::mtWarning, mbOK);
    // Commands run in command-line order, so the last one's window ends up active.
    for (const QString& name : o.commands) attivazioni.Run(name);
    // Says which window a desktop shortcut's command left active.
    if (!o.commands.isEmpty()) {
      const QWidget* active = main.ActiveChild();
      out() << QStringLiteral("finestra attiva: %1\n").arg(active ? active->windowTitle() : QStringLiteral("nessuna"));
    }
    out() << QStringLiteral("pronto in %1 ms\n").arg(sinceStart.elapsed());
    out().flush();
    // Interactive runs stop here; unattended runs go on to the screenshot, the captured messages
    // and the quit.
    if (!o.exitWhenReady) return;
    if (!o.screenshot.isEmpty()) main.grab().save(o.screenshot);
    for (const QString& text : KvMessageScript::Texts()) out() << QStringLiteral("messaggio: ") << text << "\n";
    out().flush();
    // quit makes exec return 0, which becomes the exit code.
    QApplication::quit();
  });
  return QApplication::exec();
}

}  // namespace

namespace {
// Empty when nothing is registered, so the help ends with the built-in text.
QString comandiAggiuntivi() {
  if (comandiRegistrati().empty()) return QString();
  QString text = QStringLiteral("\nAltri comandi:\n");
  // Each registered usage line is shown prefixed with "pux ".
  for (const auto& [nome, comando] : comandiRegistrati()) text += QStringLiteral("  pux %1\n").arg(comando.uso);
  return text;
}
}  // namespace

QString PuxTestoAiuto() {
  return QStringLiteral(
      "Pux - gestione acquisti\n"
      "\n"
      "Uso:\n"
      "  pux [--database DATABASE] [--user UTENTE] [--password PASSWORD] [--command COMANDO]...\n"
      "  pux db create DATABASE [--demo] [--user UTENTE] [--password PASSWORD]\n"
      "  pux db check DATABASE [--user UTENTE] [--password PASSWORD]\n"
      "  pux --help\n"
      "\n"
      "DATABASE è il percorso di un file (database locale, motore incorporato) oppure un database\n"
      "su server Firebird: host:/percorso, host/porta:/percorso.\n"
      "\n"
      "  --command   apre la finestra del comando (es. xafCig) appena il programma è pronto\n"
      "  db create   crea il database con tutte le tabelle (--demo: con i dati dimostrativi)\n"
      "  db check    elenca tabelle, viste e procedure mancanti (uscita 1 se ne manca una)\n"
      "\n"
      "Senza --database si usa PUX_DATABASE, altrimenti l'impostazione database/path del file di\n"
      "configurazione, altrimenti il database dimostrativo nella cartella dati (creato al primo avvio).\n"
      "Variabili: PUX_ROOT (cartella di installazione), PUX_DATA (cartella dati), PUX_CONFIG (file di\n"
      "configurazione), PUX_DB_USER, PUX_DB_PASSWORD (credenziali del server).\n")
      + comandiAggiuntivi();
}

// Registering the same name again replaces the earlier command. Only commands registered before
// PuxRigaComando runs are found and listed.
void PuxRegistraComandoRiga(const QString& nome, PuxComandoRiga comando) {
  comandiRegistrati()[nome] = std::move(comando);
}

int PuxRigaComando(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  QStringList args;
  // fromLocal8Bit decodes each argument with the local 8-bit encoding.
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  // A subsystem's command parses its own options.
  if (args.size() > 1) {
    // Only the first argument after the program name can select a registered command.
    const auto found = comandiRegistrati().find(args.at(1));
    if (found != comandiRegistrati().end()) {
      if (found->second.grafica) {
#ifndef Q_OS_WIN
        // Outside Windows, with no platform chosen and no X11 or Wayland display, the offscreen
        // platform lets the graphical application start anyway.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
          qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        QApplication app(argc, argv);
        // The command receives only the arguments after its name; app lives until the command
        // returns.
        return found->second.esegui(args.mid(2), out(), err());
      }
      QCoreApplication app(argc, argv);
      return found->second.esegui(args.mid(2), out(), err());
    }
  }
  const Options o = parse(args);
  // Checked before --help, so "--help --bogus" still ends with usage and code 2.
  if (!o.unknown.isEmpty()) return usage(QStringLiteral("Opzione non riconosciuta: %1").arg(o.unknown));
  if (o.help) {
    out() << PuxTestoAiuto();
    return 0;
  }
  if (!o.positional.isEmpty() && o.positional.first() == QLatin1String("db")) {
    QCoreApplication app(argc, argv);
    // value(1) is empty when "db" comes alone, which leads to the "Comando sconosciuto" usage.
    const QString verb = o.positional.value(1);
    if (verb == QLatin1String("create")) return dbCreate(o);
    if (verb == QLatin1String("check")) return dbCheck(o);
    return usage(QStringLiteral("Comando sconosciuto: db %1").arg(verb));
  }
  // Any other positional argument is rejected.
  if (!o.positional.isEmpty()) return usage(QStringLiteral("Argomento non riconosciuto: %1").arg(o.positional.first()));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pux"));
  // The desktop matches the windows to the installed entry (and its icon).
  QGuiApplication::setDesktopFileName(QStringLiteral("it.pux.Pux"));
  return runProgram(o, sinceStart);
}
