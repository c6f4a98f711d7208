// The mail sender against a real SMTP server on the loopback address
// (aiosmtpd, started by the fixture), its settings file and the supplier's
// addresses.

#include "PuxCMail.h"
#include "PuxFParmSmtp.h"
#include "KvMessageDlg.h"
#include "KvParam.h"
#include "KvSegreti.h"
#include "PuxContesto.h"
#include "MailTestServer.h"
#include "PuxTestDb.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mailtest;

// Sends one message with a non-ASCII subject long enough to fold, a body containing a line with a
// lone dot, and two attachments of which only one exists. Each field of the server's JSON summary
// is then checked.
TEST(PuxCMail, MessageWithTwoRecipientsAndAttachmentArrivesIntact) {
  MailFixture fx;
  SmtpServer server;
  ASSERT_NE(server.port, 0) << "no SMTP server (scripts/install-deps installs python3-aiosmtpd)";
  fx.WriteSettings(Settings(server.port));

  // bytes that a careless sender would mangle: a line starting with a dot,
  // a NUL, a lone CR and non-ASCII bytes
  QByteArray content("%PDF-1.4\r\n.\r\n..riga\r\0fine\xC3\xA8\n", 26);
  // A file name with a non-ASCII dash and spaces; the received attachment name must match it
  // exactly.
  const QString attachment = fx.dir.path() + QStringLiteral("/Richiesta preventivo – Cartoleria Estense.pdf");
  {
    QFile f(attachment);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  const QString subject = QStringLiteral("Richiesta di preventivo n. 12 – fornitura più urgente perché è già tardi, "
                                         "con un oggetto lungo abbastanza da andare a capo");
  const QString text = QStringLiteral("Buongiorno,\nsi allega la richiesta.\n.\nCordiali saluti – la segreteria €");
  const TMail mail;
  // InviaMail takes server, port and sender from the settings file written above.
  const KvStatus sent =
      mail.InviaMail(subject, text, {attachment, fx.dir.path() + QStringLiteral("/non-esiste.pdf")},
                     {QStringLiteral("info@cartoleriaestense.it"), QStringLiteral("ordini@cartoleriaestense.it")});
  ASSERT_TRUE(sent) << Why(sent);

  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1);
  const QJsonObject m = received.first();
  // The envelope sender is MAIL_SENDER from the settings.
  EXPECT_EQ(m.value("mail_from").toString(), QStringLiteral("segreteria@scuola.example.it"));
  EXPECT_EQ(m.value("rcpt_tos").toArray(),
            QJsonArray({QStringLiteral("info@cartoleriaestense.it"), QStringLiteral("ordini@cartoleriaestense.it")}));
  EXPECT_EQ(m.value("subject").toString(), subject);
  EXPECT_TRUE(m.value("head_ascii").toBool()) << "headers travel encoded, for servers without 8-bit support";
  EXPECT_TRUE(m.value("to").toString().contains(QLatin1String("ordini@cartoleriaestense.it")));
  EXPECT_FALSE(m.value("date").toString().isEmpty());
  // The server hands back CRLF line ends, so they are converted and the text trimmed before
  // comparing; the lone dot line must arrive as written.
  EXPECT_EQ(m.value("text").toString().replace(QLatin1String("\r\n"), QLatin1String("\n")).trimmed(), text);
  const QJsonArray attachments = m.value("attachments").toArray();
  ASSERT_EQ(attachments.size(), 1) << "the missing file is left out";
  EXPECT_EQ(attachments.at(0).toObject().value("name").toString(), QFileInfo(attachment).fileName());
  // Comparing hex checks every byte of the attachment, including the NUL and the lone CR.
  EXPECT_EQ(attachments.at(0).toObject().value("hex").toString(), QString::fromLatin1(content.toHex()));
}

// Five settings files are tried in turn against one server. Each case checks either the fixed
// start of the error text, or that the message arrived with login pux.
TEST(PuxCMail, LoginRefusedOrAcceptedAndUnreachableServer) {
  MailFixture fx;
  SmtpServer server;
  ASSERT_NE(server.port, 0);
  // CifraPassword gives the value stored in SMTP_USERPASS; both calls must succeed before the
  // cases are built.
  const auto good = TMail::CifraPassword(QStringLiteral("segreta"));
  const auto bad = TMail::CifraPassword(QStringLiteral("sbagliata"));
  ASSERT_TRUE(good && bad);

  const QString known = QStringLiteral("ordini@ditta.it");
  struct Case {
    const char* what;
    QStringList settings;
    QString secondRecipient;  // one refused recipient refuses the message, not just that address
    QString error;            // empty: sent
  } cases[] = {
      {"right password", Settings(server.port, QStringLiteral("True"), *good), known, QString()},
      {"wrong password", Settings(server.port, QStringLiteral("1"), *bad), known,
       QStringLiteral("Il server di posta ha rifiutato l'accesso")},
      {"unknown recipient", Settings(server.port), QStringLiteral("sconosciuto@ditta.it"),
       QStringLiteral("Il server di posta ha rifiutato il messaggio. Risposta del server: 550 5.1.1 Casella sconosciuta")},
      {"nobody listening", Settings(FreePort()), known,
       QStringLiteral("Impossibile collegarsi al server di posta in uscita 127.0.0.1")},
      {"no server", {QStringLiteral("MAIL_SENDER=segreteria@scuola.example.it")}, known,
       QStringLiteral("Server di posta in uscita non settato!")},
  };
  // Counts the messages the server should hold so far. Only successful cases add one, so each
  // failing case is shown to have delivered nothing.
  int expectedReceived = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx.WriteSettings(c.settings);
    // The first recipient is always accepted; the second decides the unknown-recipient case.
    const KvStatus sent = TMail().InviaMail(QStringLiteral("Prova"), QStringLiteral("Testo"), {},
                                            {QStringLiteral("info@cartoleriaestense.it"), c.secondRecipient});
    if (c.error.isEmpty()) {
      ASSERT_TRUE(sent) << Why(sent);
      ++expectedReceived;
      EXPECT_EQ(server.Received().last().value("login").toString(), QStringLiteral("pux"));
    } else {
      ASSERT_FALSE(sent);
      // startsWith allows server or connection details to follow the fixed text.
      EXPECT_TRUE(sent.error().startsWith(c.error)) << Why(sent);
    }
    EXPECT_EQ(server.Received().size(), expectedReceived);
  }
}

// Each case starts its own server in a given TLS mode. SMTP_SECURITY, and SMTP_CAFILE naming the
// server's own certificate when it is trusted, decide whether a protected link is required, taken
// when offered, or refused.
TEST(PuxCMail, LoginTravelsProtectedWheneverTheServerAllowsIt) {
  MailFixture fx;
  const QString password = *TMail::CifraPassword(QStringLiteral("segreta"));
  struct Case {
    const char* what;
    QString mode;          // of the server
    QString security;      // SMTP_SECURITY
    bool trustServer;      // SMTP_CAFILE names the server's certificate
    QString error;         // empty: sent
    bool protectedLink;    // when sent
  } cases[] = {
      {"STARTTLS offered", QStringLiteral("starttls"), QStringLiteral("AUTO"), true, QString(), true},
      {"TLS from the first byte", QStringLiteral("implicit"), QStringLiteral("TLS"), true, QString(), true},
      // a certificate nobody vouches for: refused, never a fall back to plain
      {"unknown certificate", QStringLiteral("starttls"), QStringLiteral("AUTO"), false,
       QStringLiteral("Connessione protetta con il server di posta non riuscita"), false},
      {"STARTTLS required, not offered", QString(), QStringLiteral("STARTTLS"), false,
       QStringLiteral("Il server di posta non offre una connessione protetta (STARTTLS)"), false},
      {"server without TLS", QString(), QStringLiteral("AUTO"), false, QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new server on each pass starts with an empty inbox and an empty login log.
    SmtpServer server(c.mode);
    ASSERT_NE(server.port, 0);
    QStringList settings = Settings(server.port, QStringLiteral("True"), password);
    settings << QStringLiteral("SMTP_SECURITY=") + c.security;
    if (c.trustServer) settings << QStringLiteral("SMTP_CAFILE=") + server.certificate();
    fx.WriteSettings(settings);
    // Starting from the opposite of the expected value shows that InviaMail sets the flag instead
    // of leaving it alone.
    bool protectedLink = !c.protectedLink;
    const KvStatus sent = TMail().InviaMail(QStringLiteral("Prova"), QStringLiteral("Testo"), {},
                                            {QStringLiteral("info@cartoleriaestense.it")}, &protectedLink);
    if (c.error.isEmpty()) {
      ASSERT_TRUE(sent) << Why(sent);
      ASSERT_EQ(server.Received().size(), 1);
      EXPECT_EQ(protectedLink, c.protectedLink);
      EXPECT_EQ(server.Received().first().value("tls").toBool(), c.protectedLink);
      // Exactly one login per successful case, made over TLS only when the link was protected.
      EXPECT_EQ(server.logins(), QStringList{c.protectedLink ? QStringLiteral("pux tls") : QStringLiteral("pux clear")});
    } else {
      ASSERT_FALSE(sent);
      EXPECT_TRUE(sent.error().startsWith(c.error)) << Why(sent);
      // In every failing case no login reached the server, so a refused or missing TLS link never
      // sends the credentials in clear.
      EXPECT_TRUE(server.logins().isEmpty()) << "login sent in clear";
      EXPECT_TRUE(server.Received().isEmpty());
    }
  }
}

// ScriviImpostazioni must rewrite the SMTP keys, keep unrelated keys such as PROXY_SERVER, trim
// the server name, and store the password only as a reference.
TEST(PuxCMail, SettingsWrittenKeepOtherLinesAndNoPasswordInClear) {
  MailFixture fx;
  fx.WriteSettings({QStringLiteral("PROXY_SERVER=proxy.scuola.it"), QStringLiteral("SMTP_SERVER=vecchio.it")});
  TMailImpostazioni s;
  s.Server = QStringLiteral(" posta.scuola.it ");
  s.Porta = 587;
  s.Autenticazione = true;
  s.Utente = QStringLiteral("segreteria");
  s.Mittente = QStringLiteral("segreteria@scuola.it");
  s.Sicurezza = TMailSicurezza::StartTls;
  ASSERT_TRUE(TMail::ScriviImpostazioni(s, QStringLiteral("parola è segreta")));
  QFile f(TMail::FileConfigurazione());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  // PROXY_SERVER keeps its line, and SMTP_SERVER is overwritten in its original position with the
  // trimmed name.
  EXPECT_TRUE(text.startsWith(QLatin1String("PROXY_SERVER=proxy.scuola.it\nSMTP_SERVER=posta.scuola.it\n"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("segreta")));
  EXPECT_FALSE(text.contains(QLatin1String("vecchio")));

  const TMailImpostazioni read = TMail::LeggiImpostazioni();
  EXPECT_EQ(read.Server, QStringLiteral("posta.scuola.it"));
  EXPECT_EQ(read.Porta, 587);
  EXPECT_TRUE(read.Autenticazione);
  EXPECT_EQ(read.Sicurezza, TMailSicurezza::StartTls);
  // read.Password holds the stored reference, and DecifraPassword turns it back into the password.
  EXPECT_EQ(*TMail::DecifraPassword(read.Password), QStringLiteral("parola è segreta"));

  // saved again without a new password: the stored one stays
  ASSERT_TRUE(TMail::ScriviImpostazioni(read));
  EXPECT_EQ(*TMail::DecifraPassword(TMail::LeggiImpostazioni().Password), QStringLiteral("parola è segreta"));
  // a copy of the settings file without the key file gives nothing away
  ASSERT_TRUE(QFile::remove(KvSegreti::FileChiave()));
  const auto lost = TMail::DecifraPassword(TMail::LeggiImpostazioni().Password);
  ASSERT_FALSE(lost);
  EXPECT_TRUE(lost.error().contains(QLatin1String("reimpostarla nei parametri SMTP")));
}

// SMTP_PORT is read with every space removed, so "5 8 7" gives 587, and it falls back to 25 when
// it is not a number. SMTP_USERAUTH counts as on for True or 1 and off for anything else,
// including an unknown word.
TEST(PuxCMail, SettingsFileKeysAndDefaults) {
  MailFixture fx;
  struct Case {
    QStringList lines;
    int port;
    bool login;
  } cases[] = {
      {{QStringLiteral("SMTP_PORT= 587 "), QStringLiteral("SMTP_USERAUTH=True")}, 587, true},
      {{QStringLiteral("SMTP_PORT=5 8 7"), QStringLiteral("SMTP_USERAUTH=1")}, 587, true},
      {{QStringLiteral("SMTP_PORT=abc"), QStringLiteral("SMTP_USERAUTH=0")}, 25, false},
      {{QStringLiteral("SMTP_USERAUTH=False")}, 25, false},
      {{QStringLiteral("SMTP_USERAUTH=forse")}, 25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.join(QLatin1Char(' ')).toStdString());
    fx.WriteSettings(c.lines);
    const TMailImpostazioni s = TMail::LeggiImpostazioni();
    EXPECT_EQ(s.Porta, c.port);
    EXPECT_EQ(s.Autenticazione, c.login);
  }
}

// A folder written by hand as etc/pux must serve as the settings folder, although the default name
// is etc/Pux, and no second folder may appear beside it.
TEST(PuxCMail, OneSettingsFolderWhateverTheLetterCase) {
  MailFixture fx;
  // written by hand into a lower-case folder: the same file for both names
  fx.WriteSettings({QStringLiteral("SMTP_SERVER=posta.scuola.it"), QStringLiteral("MAIL_SENDER=a@b.it")},
                   QStringLiteral("etc/pux"));
  const TMail mail;
  EXPECT_EQ(mail.Server(), QStringLiteral("posta.scuola.it"));
  EXPECT_EQ(mail.Mittente(), QStringLiteral("a@b.it"));
  // The request-folder file and the settings file live in the same folder.
  EXPECT_EQ(QFileInfo(TMail::FileCartella()).absolutePath(), QFileInfo(TMail::FileConfigurazione()).absolutePath());
  EXPECT_EQ(QDir(fx.root + QStringLiteral("/etc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("pux")});

  // the request folder: created empty on first use, then its first line
  EXPECT_EQ(mail.CartellaPreventivi(), QString());
  EXPECT_TRUE(QFileInfo::exists(fx.root + QStringLiteral("/etc/pux/directory.pux.conf")));
  QFile f(TMail::FileCartella());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("/srv/preventivi\naltro\n");
  f.close();
  EXPECT_EQ(mail.CartellaPreventivi(), QStringLiteral("/srv/preventivi"));
}

// A program installed in <prefix>/bin with no root set reads the settings a
// technician shipped in <prefix>/share/pux and saves the clerk's in the
// user's data folder: this test runs itself again as such a program.
TEST(PuxCMail, InstalledProgramSavesItsSettingsInTheUsersFolder) {
  // The shipped file's contents, compared byte for byte once the child run ends.
  const QByteArray shippedText = "PROXY_SERVER=proxy.scuola.it\nSMTP_SERVER=predefinito.scuola.it\n";
  // The outer run has no installed root: it builds a fake prefix, copies this test binary into
  // dir/usr/bin and runs the copy. The copy, whose InstalledRoot is set, takes the branch below.
  if (TKvParam::InstalledRoot().isEmpty()) {
    QTemporaryDir dir;
    const QString bin = dir.path() + QStringLiteral("/usr/bin");
    const QString shipped = dir.path() + QStringLiteral("/usr/share/pux/etc/Pux/smtp.pux.conf");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(QFileInfo(shipped).absolutePath()));
    {
      QFile f(shipped);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(shippedText);
    }
    // The copy keeps this binary's file name inside the fake usr/bin, next to usr/share/pux.
    const QString copy = bin + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // PUX_ROOT is removed so the installed location is used; XDG_DATA_HOME under dir keeps the
    // user's data folder inside the temporary tree.
    env.remove(QStringLiteral("PUX_ROOT"));
    env.insert(QStringLiteral("PUX_CONFIG"), dir.path() + QStringLiteral("/pux.conf"));
    env.insert(QStringLiteral("PUX_SECRET_STORE"), QStringLiteral("file"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/home"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The filter limits the child to this single test, so it runs only the installed branch.
    p.start(copy, {QStringLiteral("--gtest_filter=PuxCMail.InstalledProgramSavesItsSettingsInTheUsersFolder")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // Checks that the child really ran and passed one test, not merely that it exited with 0.
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
    QFile f(shipped);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), shippedText);  // the installation is left alone
    // No file was added beside the shipped one.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/usr/share/pux/etc/Pux")).entryList(QDir::Files),
              QStringList{QStringLiteral("smtp.pux.conf")});
    return;
  }
  // As the installed program.
  const QString user = TKvParam::GetWritableDir();
  // The user's writable folder must differ from the main folder for the checks below to tell them
  // apart.
  ASSERT_NE(user, TKvParam::GetMainDir());
  const QString shipped = TKvParam::GetMainDir() + QStringLiteral("etc/Pux/smtp.pux.conf");
  // Before any save, the shipped file is the one read.
  EXPECT_EQ(TMail::FileConfigurazione(), shipped);
  TMailImpostazioni s = TMail::LeggiImpostazioni();
  EXPECT_EQ(s.Server, QStringLiteral("predefinito.scuola.it"));
  s.Server = QStringLiteral("posta.scuola.it");
  ASSERT_TRUE(TMail::ScriviImpostazioni(s));
  // After the save, the settings path moves to the user's copy, which keeps the shipped
  // PROXY_SERVER line.
  EXPECT_EQ(TMail::FileConfigurazione(), user + QStringLiteral("etc/Pux/smtp.pux.conf"));
  EXPECT_EQ(TMail::LeggiImpostazioni().Server, QStringLiteral("posta.scuola.it"));
  QFile copy(TMail::FileConfigurazione());
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_TRUE(copy.readAll().startsWith("PROXY_SERVER=proxy.scuola.it\nSMTP_SERVER=posta.scuola.it\n"));
  // the request folder's file: made and read in the user's folder
  EXPECT_EQ(TMail().CartellaPreventivi(), QString());
  EXPECT_EQ(TMail::FileCartella(), user + QStringLiteral("etc/Pux/directory.pux.conf"));
  EXPECT_TRUE(QFileInfo::exists(TMail::FileCartella()));
  // the settings window proposes a request folder there and saves the one chosen
  KvMessageScript::Begin();
  TfmParmSmtp w;
  // The window proposes usr/mba under the user's folder; fromNativeSeparators makes the comparison
  // use forward slashes.
  EXPECT_EQ(QDir::fromNativeSeparators(w.edDirectory->text()), user + QStringLiteral("usr/mba"));
  w.edDirectory->setText(user + QStringLiteral("preventivi"));
  EXPECT_TRUE(w.Applica()) << KvMessageScript::Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(TMail().CartellaPreventivi(), user + QStringLiteral("preventivi"));
  EXPECT_EQ(TMail::LeggiImpostazioni().Server, QStringLiteral("posta.scuola.it"));
}

TEST(PuxCMail, TestCommandReportsSuccessOrTheServerError) {
  MailFixture fx;
  SmtpServer server;
  ASSERT_NE(server.port, 0);
  // out and err both write into text, so each check sees the combined output.
  const auto run = [](const QStringList& args, QString& text) {
    QTextStream out(&text), err(&text);
    return MailComandoProvaSmtp(args, out, err);
  };
  QString text;
  fx.WriteSettings(Settings(server.port));
  // Exit code 0 when the test message is sent to the --to address.
  EXPECT_EQ(run({QStringLiteral("--to"), QStringLiteral("dirigente@scuola.example.it")}, text), 0) << text.toStdString();
  ASSERT_EQ(server.Received().size(), 1);
  EXPECT_EQ(server.Received().first().value("rcpt_tos").toArray(), QJsonArray{QStringLiteral("dirigente@scuola.example.it")});
  EXPECT_TRUE(text.contains(QLatin1String("passati in chiaro"))) << "a server without TLS is told";

  text.clear();
  fx.WriteSettings(Settings(server.port, QStringLiteral("True"), *TMail::CifraPassword(QStringLiteral("no"))));
  // Exit code 1 when the server refuses the login; the --to=value form is accepted as well.
  EXPECT_EQ(run({QStringLiteral("--to=dirigente@scuola.example.it")}, text), 1);
  EXPECT_TRUE(text.contains(QLatin1String("rifiutato l'accesso"))) << text.toStdString();
  // Exit code 2 when --to is missing.
  EXPECT_EQ(run({}, text), 2);
}

class PuxCMailDb : public PuxDbTest {};

TEST_F(PuxCMailDb, SupplierAddressesLeaveOutDeletedOnes) {
  // Removes the seeded addresses of supplier 1, so only the three rows below count.
  Exec(QStringLiteral("DELETE FROM TEMB_EMAIL WHERE IBENID = 1"));
  Exec(QStringLiteral("INSERT INTO TEMB_EMAIL (IEMBID, IBENID, SEMBEMAIL) VALUES (901, 1, 'info@cartoleriaestense.it')"));
  Exec(QStringLiteral("INSERT INTO TEMB_EMAIL (IEMBID, IBENID, SEMBEMAIL, DDELETE) "
                      "VALUES (902, 1, 'vecchio@cartoleriaestense.it', CURRENT_TIMESTAMP)"));
  Exec(QStringLiteral("INSERT INTO TEMB_EMAIL (IEMBID, IBENID, SEMBEMAIL) VALUES (903, 1, 'ordini@cartoleriaestense.it')"));
  MailFixture fx;
  const TMail mail;
  const auto addresses = mail.IndirizziBeneficiario(1);
  ASSERT_TRUE(addresses) << addresses.error().toStdString();
  // Row 902 carries DDELETE and is left out; 901 and 903 come back in that order.
  EXPECT_EQ(*addresses, (QStringList{QStringLiteral("info@cartoleriaestense.it"), QStringLiteral("ordini@cartoleriaestense.it")}));
  // An unknown supplier gives an empty list, not an error.
  EXPECT_EQ(*mail.IndirizziBeneficiario(999999), QStringList());

  // an institute with several seats: the request's author is the main one
  Contesto.DwgId = 1;
  const auto seat = mail.SedeIstituto();
  ASSERT_TRUE(seat) << seat.error().toStdString();
  EXPECT_EQ(*seat, QStringLiteral("Istituto Comprensivo Statale \"Galileo Galilei\""));
  // "1 - flag" turns each 0 into 1 and each 1 into 0, so the other seat becomes the main one.
  Exec(QStringLiteral("UPDATE TDWGSED SET LDWGSEDPRINCIPALE = 1 - LDWGSEDPRINCIPALE WHERE IDWGID = 1"));
  EXPECT_EQ(*mail.SedeIstituto(), QStringLiteral("Scuola primaria \"Giovanni Pascoli\""));
}

// InviaMailEsterna hands the message to the xdg-email found on PATH, here the fake one, which
// records its arguments.
TEST(PuxCMail, MailProgramGetsTheMessageWithItsAttachment) {
  MailFixture fx;
  // the desktop's mail handler, recording what it is handed
  const QString bin = fx.dir.path() + QStringLiteral("/bin");
  QDir().mkpath(bin);
  const QString record = fx.dir.path() + QStringLiteral("/handed.txt");
  ASSERT_TRUE(WriteMailProgram(bin, record));
  const QString attachment = fx.dir.path() + QStringLiteral("/Richiesta è.pdf");
  // An empty file is enough; the second attachment does not exist and must not be passed on.
  QFile(attachment).open(QIODevice::WriteOnly);
  // bin goes first on PATH, so the fake xdg-email is found for the call below.
  ScopedEnv path("PATH", bin + QStringLiteral(":") + qEnvironmentVariable("PATH"));
  const KvStatus handed = TMail().InviaMailEsterna({attachment, fx.dir.path() + QStringLiteral("/manca.pdf")},
                                                   QStringLiteral("Richiesta di preventivo"), QStringLiteral("info@ditta.it"),
                                                   QString(), QStringLiteral("segreteria@scuola.it"), QString(),
                                                   QStringLiteral("Testo"));
  ASSERT_TRUE(handed) << Why(handed);
  QFile f(record);
  // The record may appear after InviaMailEsterna returns, so the test polls up to 100 × 50 ms = 5
  // s; the fake script's rename means the record appears whole.
  for (int i = 0; i < 100 && !f.exists(); ++i) QThread::msleep(50);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Expected order: --utf8, the subject, the body, each existing attachment, then the recipient;
  // the empty string arguments add nothing.
  EXPECT_EQ(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Richiesta di preventivo"),
                         QStringLiteral("--body"), QStringLiteral("Testo"), QStringLiteral("--attach"), attachment,
                         QStringLiteral("info@ditta.it")}));
}
