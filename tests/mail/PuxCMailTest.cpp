// The mail sender against a real SMTP server on the loopback address
// (aiosmtpd, started by the fixture), its settings file and the supplier's
// addresses.

#include "PuxCMail.h"
#include "PuxContesto.h"
#include "PuxTestDb.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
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

namespace {

// Receives messages and writes each one, parsed back with python's email
// module, as N.json in the folder; accepts the login pux / segreta.
const char* const kServer = R"PY(
import asyncio, json, os, socket, ssl, subprocess, sys
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult
import email, email.policy
folder = sys.argv[1]
s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]; s.close()
class Handler:
    count = 0
    async def handle_RCPT(self, server, session, envelope, address, options):
        if address.startswith('sconosciuto@'):
            return '550 5.1.1 Casella sconosciuta'
        envelope.rcpt_tos.append(address)
        return '250 OK'
    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        body = msg.get_body(preferencelist=('plain',))
        out = {'mail_from': envelope.mail_from, 'rcpt_tos': envelope.rcpt_tos,
               'subject': str(msg['subject']), 'to': str(msg['to']), 'from': str(msg['from']),
               'date': str(msg['date']),
               'head_ascii': envelope.original_content.split(b'\r\n\r\n')[0].isascii(),
               'text': body.get_content() if body is not None else None,
               'login': session.auth_data.login.decode() if session.authenticated else None,
               'attachments': [{'name': a.get_filename(), 'hex': a.get_payload(decode=True).hex()}
                               for a in msg.iter_attachments()]}
        Handler.count += 1
        with open(os.path.join(folder, '%d.json' % Handler.count), 'w', encoding='utf-8') as f:
            json.dump(out, f)
        return '250 OK'
def auth(server, session, envelope, mechanism, data):
    with open(os.path.join(folder, 'auth.txt'), 'a') as f: f.write(data.login.decode() + '\n')
    ok = data.login == b'pux' and data.password == b'segreta'
    return AuthResult(success=ok, handled=False, auth_data=data)
tls = None
if len(sys.argv) > 2:  # offer STARTTLS with a certificate of our own
    cert, key = os.path.join(folder, 'cert.pem'), os.path.join(folder, 'key.pem')
    subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
                    '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(cert, key)
c = Controller(Handler(), hostname='127.0.0.1', port=port, authenticator=auth, auth_require_tls=False,
               tls_context=tls, require_starttls=False)
c.start()
print('PORT %d' % port, flush=True)
sys.stdin.read()
c.stop()
)PY";

QString pythonWithAiosmtpd() {
  // the distribution's interpreter carries aiosmtpd; another python3 on the PATH may not
  for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
    QProcess p;
    p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return candidate;
  }
  return QString();
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)) {
    m_old = qgetenv(name);
    qputenv(name, value.toUtf8());
  }
  ~ScopedEnv() {
    if (m_had) qputenv(m_name, m_old);
    else qunsetenv(m_name);
  }

 private:
  const char* m_name;
  bool m_had;
  QByteArray m_old;
};

// A fresh installation root and settings folder for every test.
class MailFixture {
 public:
  MailFixture()
      : root(dir.path() + QStringLiteral("/root")),
        env(std::make_unique<ScopedEnv>("PUX_ROOT", root)),
        config(std::make_unique<ScopedEnv>("PUX_CONFIG", dir.path() + QStringLiteral("/user/pux.conf"))) {
    QDir().mkpath(root);
  }
  void WriteSettings(const QStringList& lines, const QString& folder = QStringLiteral("etc/Pux")) {
    QDir().mkpath(root + QLatin1Char('/') + folder);
    QFile f(root + QLatin1Char('/') + folder + QStringLiteral("/smtp.pux.conf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  }
  QTemporaryDir dir;
  QString root;
  std::unique_ptr<ScopedEnv> env, config;
};

class SmtpServer {
 public:
  explicit SmtpServer(bool offerTls = false) {
    const QString python = pythonWithAiosmtpd();
    if (python.isEmpty()) return;
    QDir().mkpath(inbox());
    QStringList args{QStringLiteral("-c"), QString::fromUtf8(kServer), inbox()};
    if (offerTls) args << QStringLiteral("tls");
    m_process.start(python, args);
    if (!m_process.waitForStarted(10000)) return;
    while (m_process.waitForReadyRead(20000)) {
      const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
      if (line.startsWith(QLatin1String("PORT "))) {
        port = line.mid(5).toInt();
        return;
      }
    }
  }
  ~SmtpServer() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  QString inbox() const { return m_dir.path() + QStringLiteral("/inbox"); }
  QList<QJsonObject> Received() const {
    QList<QJsonObject> out;
    for (int n = 1;; ++n) {
      QFile f(inbox() + QStringLiteral("/%1.json").arg(n));
      if (!f.open(QIODevice::ReadOnly)) break;
      out << QJsonDocument::fromJson(f.readAll()).object();
    }
    return out;
  }
  int port = 0;

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
};

std::string Why(const KvStatus& s) { return (s.error() + QStringLiteral(" / ") + s.detail()).toStdString(); }

// A loopback port nobody listens on.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

QStringList Settings(int port, const QString& auth = QStringLiteral("False"), const QString& password = QString()) {
  return {QStringLiteral("SMTP_SERVER=127.0.0.1"), QStringLiteral("SMTP_PORT=%1").arg(port),
          QStringLiteral("SMTP_USERAUTH=") + auth, QStringLiteral("SMTP_USERNAME=pux"),
          QStringLiteral("SMTP_USERPASS=") + password, QStringLiteral("MAIL_SENDER=segreteria@scuola.example.it")};
}

}  // namespace

TEST(PuxCMail, MessageWithTwoRecipientsAndAttachmentArrivesIntact) {
  MailFixture fx;
  SmtpServer server;
  ASSERT_NE(server.port, 0) << "no SMTP server (scripts/install-deps installs python3-aiosmtpd)";
  fx.WriteSettings(Settings(server.port));

  // bytes that a careless sender would mangle: a line starting with a dot,
  // a NUL, a lone CR and non-ASCII bytes
  QByteArray content("%PDF-1.4\r\n.\r\n..riga\r\0fine\xC3\xA8\n", 26);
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
  const KvStatus sent =
      mail.InviaMail(subject, text, {attachment, fx.dir.path() + QStringLiteral("/non-esiste.pdf")},
                     {QStringLiteral("info@cartoleriaestense.it"), QStringLiteral("ordini@cartoleriaestense.it")});
  ASSERT_TRUE(sent) << Why(sent);

  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1);
  const QJsonObject m = received.first();
  EXPECT_EQ(m.value("mail_from").toString(), QStringLiteral("segreteria@scuola.example.it"));
  EXPECT_EQ(m.value("rcpt_tos").toArray(),
            QJsonArray({QStringLiteral("info@cartoleriaestense.it"), QStringLiteral("ordini@cartoleriaestense.it")}));
  EXPECT_EQ(m.value("subject").toString(), subject);
  EXPECT_TRUE(m.value("head_ascii").toBool()) << "headers travel encoded, for servers without 8-bit support";
  EXPECT_TRUE(m.value("to").toString().contains(QLatin1String("ordini@cartoleriaestense.it")));
  EXPECT_FALSE(m.value("date").toString().isEmpty());
  EXPECT_EQ(m.value("text").toString().replace(QLatin1String("\r\n"), QLatin1String("\n")).trimmed(), text);
  const QJsonArray attachments = m.value("attachments").toArray();
  ASSERT_EQ(attachments.size(), 1) << "the missing file is left out";
  EXPECT_EQ(attachments.at(0).toObject().value("name").toString(), QFileInfo(attachment).fileName());
  EXPECT_EQ(attachments.at(0).toObject().value("hex").toString(), QString::fromLatin1(content.toHex()));
}

TEST(PuxCMail, LoginRefusedOrAcceptedAndUnreachableServer) {
  MailFixture fx;
  SmtpServer server;
  ASSERT_NE(server.port, 0);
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
  int expectedReceived = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx.WriteSettings(c.settings);
    const KvStatus sent = TMail().InviaMail(QStringLiteral("Prova"), QStringLiteral("Testo"), {},
                                            {QStringLiteral("info@cartoleriaestense.it"), c.secondRecipient});
    if (c.error.isEmpty()) {
      ASSERT_TRUE(sent) << Why(sent);
      ++expectedReceived;
      EXPECT_EQ(server.Received().last().value("login").toString(), QStringLiteral("pux"));
    } else {
      ASSERT_FALSE(sent);
      EXPECT_TRUE(sent.error().startsWith(c.error)) << Why(sent);
    }
    EXPECT_EQ(server.Received().size(), expectedReceived);
  }
}

TEST(PuxCMail, ServerOfferingStartTlsIsNeverSentTheLoginInClear) {
  MailFixture fx;
  SmtpServer server(true);
  ASSERT_NE(server.port, 0);
  fx.WriteSettings(Settings(server.port, QStringLiteral("True"), *TMail::CifraPassword(QStringLiteral("segreta"))));
  // the server's certificate is its own, unknown to the system: the
  // protected connection is refused rather than falling back to plain
  const KvStatus sent = TMail().InviaMail(QStringLiteral("Prova"), QStringLiteral("Testo"), {},
                                          {QStringLiteral("info@cartoleriaestense.it")});
  ASSERT_FALSE(sent);
  EXPECT_TRUE(sent.error().startsWith(QLatin1String("Connessione protetta con il server di posta non riuscita"))) << Why(sent);
  EXPECT_FALSE(QFileInfo::exists(server.inbox() + QStringLiteral("/auth.txt"))) << "login sent in clear";
  EXPECT_TRUE(server.Received().isEmpty());
}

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

TEST(PuxCMail, OneSettingsFolderWhateverTheLetterCase) {
  MailFixture fx;
  // written by hand into a lower-case folder: the same file for both names
  fx.WriteSettings({QStringLiteral("SMTP_SERVER=posta.scuola.it"), QStringLiteral("MAIL_SENDER=a@b.it")},
                   QStringLiteral("etc/pux"));
  const TMail mail;
  EXPECT_EQ(mail.Server(), QStringLiteral("posta.scuola.it"));
  EXPECT_EQ(mail.Mittente(), QStringLiteral("a@b.it"));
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

TEST(PuxCMail, PasswordIsStoredEncipheredWithAKeyOutsideTheFile) {
  MailFixture fx;
  const auto stored = TMail::CifraPassword(QStringLiteral("segreta è"));
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->contains(QLatin1String("segreta")));
  EXPECT_NE(*stored, *TMail::CifraPassword(QStringLiteral("segreta è"))) << "each enciphering differs";
  EXPECT_EQ(*TMail::DecifraPassword(*stored), QStringLiteral("segreta è"));

  // a tampered value, or the settings file copied without the key, is refused
  QString tampered = *stored;
  tampered[tampered.size() - 3] = tampered.at(tampered.size() - 3) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  EXPECT_FALSE(TMail::DecifraPassword(tampered));
  ASSERT_TRUE(QFile::remove(fx.dir.path() + QStringLiteral("/user/pux-smtp.key")));
  EXPECT_FALSE(TMail::DecifraPassword(*stored));
}

TEST(PuxCMail, TestCommandReportsSuccessOrTheServerError) {
  MailFixture fx;
  SmtpServer server;
  ASSERT_NE(server.port, 0);
  const auto run = [](const QStringList& args, QString& text) {
    QTextStream out(&text), err(&text);
    return MailComandoProvaSmtp(args, out, err);
  };
  QString text;
  fx.WriteSettings(Settings(server.port));
  EXPECT_EQ(run({QStringLiteral("--to"), QStringLiteral("dirigente@scuola.example.it")}, text), 0) << text.toStdString();
  ASSERT_EQ(server.Received().size(), 1);
  EXPECT_EQ(server.Received().first().value("rcpt_tos").toArray(), QJsonArray{QStringLiteral("dirigente@scuola.example.it")});

  text.clear();
  fx.WriteSettings(Settings(server.port, QStringLiteral("True"), *TMail::CifraPassword(QStringLiteral("no"))));
  EXPECT_EQ(run({QStringLiteral("--to=dirigente@scuola.example.it")}, text), 1);
  EXPECT_TRUE(text.contains(QLatin1String("rifiutato l'accesso"))) << text.toStdString();
  EXPECT_EQ(run({}, text), 2);
}

class PuxCMailDb : public PuxDbTest {};

TEST_F(PuxCMailDb, SupplierAddressesLeaveOutDeletedOnes) {
  Exec(QStringLiteral("DELETE FROM TEMB_EMAIL WHERE IBENID = 1"));
  Exec(QStringLiteral("INSERT INTO TEMB_EMAIL (IEMBID, IBENID, SEMBEMAIL) VALUES (901, 1, 'info@cartoleriaestense.it')"));
  Exec(QStringLiteral("INSERT INTO TEMB_EMAIL (IEMBID, IBENID, SEMBEMAIL, DDELETE) "
                      "VALUES (902, 1, 'vecchio@cartoleriaestense.it', CURRENT_TIMESTAMP)"));
  Exec(QStringLiteral("INSERT INTO TEMB_EMAIL (IEMBID, IBENID, SEMBEMAIL) VALUES (903, 1, 'ordini@cartoleriaestense.it')"));
  MailFixture fx;
  const TMail mail;
  const auto addresses = mail.IndirizziBeneficiario(1);
  ASSERT_TRUE(addresses) << addresses.error().toStdString();
  EXPECT_EQ(*addresses, (QStringList{QStringLiteral("info@cartoleriaestense.it"), QStringLiteral("ordini@cartoleriaestense.it")}));
  EXPECT_EQ(*mail.IndirizziBeneficiario(999999), QStringList());

  // an institute with several seats: the request's author is the main one
  Contesto.DwgId = 1;
  const auto seat = mail.SedeIstituto();
  ASSERT_TRUE(seat) << seat.error().toStdString();
  EXPECT_EQ(*seat, QStringLiteral("Istituto Comprensivo Statale \"Galileo Galilei\""));
  Exec(QStringLiteral("UPDATE TDWGSED SET LDWGSEDPRINCIPALE = 1 - LDWGSEDPRINCIPALE WHERE IDWGID = 1"));
  EXPECT_EQ(*mail.SedeIstituto(), QStringLiteral("Scuola primaria \"Giovanni Pascoli\""));
}

TEST(PuxCMail, MailProgramGetsTheMessageWithItsAttachment) {
  MailFixture fx;
  // the desktop's mail handler, recording what it is handed
  const QString bin = fx.dir.path() + QStringLiteral("/bin");
  QDir().mkpath(bin);
  const QString record = fx.dir.path() + QStringLiteral("/handed.txt");
  {
    QFile tool(bin + QStringLiteral("/xdg-email"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                   .arg(record)
                   .toUtf8());
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
  }
  const QString attachment = fx.dir.path() + QStringLiteral("/Richiesta è.pdf");
  QFile(attachment).open(QIODevice::WriteOnly);
  ScopedEnv path("PATH", bin + QStringLiteral(":") + qEnvironmentVariable("PATH"));
  const KvStatus handed = TMail().InviaMailEsterna({attachment, fx.dir.path() + QStringLiteral("/manca.pdf")},
                                                   QStringLiteral("Richiesta di preventivo"), QStringLiteral("info@ditta.it"),
                                                   QString(), QStringLiteral("segreteria@scuola.it"), QString(),
                                                   QStringLiteral("Testo"));
  ASSERT_TRUE(handed) << Why(handed);
  QFile f(record);
  for (int i = 0; i < 100 && !f.exists(); ++i) QThread::msleep(50);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Richiesta di preventivo"),
                         QStringLiteral("--body"), QStringLiteral("Testo"), QStringLiteral("--attach"), attachment,
                         QStringLiteral("info@ditta.it")}));
}
