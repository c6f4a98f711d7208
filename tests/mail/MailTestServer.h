/*
 * Helpers shared by the mail tests. SmtpServer runs an embedded Python script built on aiosmtpd as
 * a child process on a free loopback port. The script writes a JSON summary of each received
 * message and a line for each login attempt into the server's inbox folder, which Received and
 * logins read back. MailFixture points PUX_ROOT, PUX_SECRET_STORE and PUX_CONFIG at a temporary
 * folder and writes smtp.pux.conf there, and Settings builds that file's lines for a given port.
 * FreePort gives a port with no listener, and WriteMailProgram writes a fake xdg-email that
 * records its arguments.
 */
#pragma once

// A real SMTP server on the loopback address for the mail tests (aiosmtpd,
// started and stopped by each test), and a fresh installation root.

#include "KvResult.h"
#include "PuxScopedEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace mailtest {


// Receives messages and writes each one, parsed back with python's email
// module, as N.json in the folder; accepts the login pux / segreta.
inline const char* const kServer = R"PY(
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
               'tls': uses_tls(server, session),
               'attachments': [{'name': a.get_filename(), 'hex': a.get_payload(decode=True).hex()}
                               for a in msg.iter_attachments()]}
        Handler.count += 1
        with open(os.path.join(folder, '%d.json' % Handler.count), 'w', encoding='utf-8') as f:
            json.dump(out, f)
        return '250 OK'
def uses_tls(server, session):
    return server._tls_protocol is not None or server.transport.get_extra_info('ssl_object') is not None
def auth(server, session, envelope, mechanism, data):
    with open(os.path.join(folder, 'auth.txt'), 'a') as f:
        f.write(data.login.decode() + (' tls' if uses_tls(server, session) else ' clear') + '\n')
    ok = data.login == b'pux' and data.password == b'segreta'
    return AuthResult(success=ok, handled=False, auth_data=data)
mode = sys.argv[2] if len(sys.argv) > 2 else ''
tls = None
if mode:  # a certificate of our own, for STARTTLS or TLS from the first byte
    cert, key = os.path.join(folder, 'cert.pem'), os.path.join(folder, 'key.pem')
    subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
                    '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(cert, key)
if mode == 'implicit':
    c = Controller(Handler(), hostname='127.0.0.1', port=port, authenticator=auth, auth_require_tls=False,
                   ssl_context=tls)
else:
    c = Controller(Handler(), hostname='127.0.0.1', port=port, authenticator=auth, auth_require_tls=False,
                   tls_context=tls, require_starttls=False)
c.start()
print('PORT %d' % port, flush=True)
sys.stdin.read()
c.stop()
)PY";

// Returns the first interpreter that can import aiosmtpd, or an empty string when neither can;
// SmtpServer then leaves port at 0, which every test asserts against.
inline QString pythonWithAiosmtpd() {
  // the distribution's interpreter carries aiosmtpd; another python3 on the PATH may not
  for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
    QProcess p;
    p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
    // Each probe may take up to 20 s; a timeout, a crash or a non-zero exit moves on to the next
    // candidate.
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return candidate;
  }
  return QString();
}

using ScopedEnv = PuxScopedEnv;

// A stand-in for the desktop's mail program in folder bin (put it first on
// PATH): it writes the arguments it was handed, one a line, to record.
inline bool WriteMailProgram(const QString& bin, const QString& record) {
  // Named xdg-email, so that with bin first on PATH it is found before the desktop's own program.
  QFile tool(bin + QStringLiteral("/xdg-email"));
  if (!tool.open(QIODevice::WriteOnly)) return false;
  // The script writes record.tmp and then renames it to record, so a reader polling for record
  // only ever sees the complete list; %1 is replaced by record in both places.
  tool.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                 .arg(record)
                 .toUtf8());
  // Only the owner's execute bit is added to the current permissions; the helper returns whether
  // that succeeded.
  return tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
}

// A fresh installation root and settings folder for every test.
class MailFixture {
 public:
  // dir is declared first, so the temporary folder exists before root and the three environment
  // settings are built from its path; the settings file itself goes under root, and the user
  // configuration under dir/user.
  MailFixture()
      : root(dir.path() + QStringLiteral("/root")),
        env(std::make_unique<ScopedEnv>("PUX_ROOT", root)),
        store(std::make_unique<ScopedEnv>("PUX_SECRET_STORE", QStringLiteral("file"))),
        config(std::make_unique<ScopedEnv>("PUX_CONFIG", dir.path() + QStringLiteral("/user/pux.conf"))) {
    QDir().mkpath(root);
  }
  // Joins the lines with newlines, adds a final newline and replaces any earlier file. folder
  // defaults to etc/Pux under root; another letter case can be passed to test how the folder is
  // looked up. A failed ASSERT_TRUE here returns only from this method.
  void WriteSettings(const QStringList& lines, const QString& folder = QStringLiteral("etc/Pux")) {
    QDir().mkpath(root + QLatin1Char('/') + folder);
    QFile f(root + QLatin1Char('/') + folder + QStringLiteral("/smtp.pux.conf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  }
  QTemporaryDir dir;
  QString root;
  std::unique_ptr<ScopedEnv> env, store, config;
};

class SmtpServer {
 public:
  // mode: "" plain, "starttls" offers STARTTLS, "implicit" TLS from the first byte.
  explicit SmtpServer(const QString& mode = QString()) {
    // With no usable interpreter, or a process that does not start within 10 s, the constructor
    // returns and port stays 0.
    const QString python = pythonWithAiosmtpd();
    if (python.isEmpty()) return;
    QDir().mkpath(inbox());
    // The script is run with -c; its argv[1] is the inbox folder, and argv[2], added only when
    // mode is non-empty, selects TLS.
    QStringList args{QStringLiteral("-c"), QString::fromUtf8(kServer), inbox()};
    if (!mode.isEmpty()) args << mode;
    m_process.start(python, args);
    if (!m_process.waitForStarted(10000)) return;
    // Reads output until the script prints "PORT n". Each wait allows 20 s, and if output stops
    // first, port stays 0.
    while (m_process.waitForReadyRead(20000)) {
      const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
      if (line.startsWith(QLatin1String("PORT "))) {
        port = line.mid(5).toInt();
        return;
      }
    }
  }
  // Closing stdin ends the script's sys.stdin.read(), so it stops the controller and exits; if
  // that takes more than 5 s the process is killed.
  ~SmtpServer() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  QString inbox() const { return m_dir.path() + QStringLiteral("/inbox"); }
  // The script creates cert.pem in the inbox only when it is started with a mode.
  QString certificate() const { return inbox() + QStringLiteral("/cert.pem"); }
  // One entry per authentication attempt, as "login tls" or "login clear"; the list is empty when
  // no attempt was made, since auth.txt then does not exist.
  QStringList logins() const {
    QFile f(inbox() + QStringLiteral("/auth.txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // Reads 1.json, 2.json and so on, stopping at the first missing number, so messages come back in
  // arrival order.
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

// Joins error and detail into the message printed by failing assertions.
inline std::string Why(const KvStatus& s) { return (s.error() + QStringLiteral(" / ") + s.detail()).toStdString(); }

// A loopback port nobody listens on.
inline int FreePort() {
  // Binding to port 0 lets the kernel choose a free loopback port; the socket is closed without
  // listen, so nothing answers on the returned port.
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

inline QStringList Settings(int port, const QString& auth = QStringLiteral("False"), const QString& password = QString()) {
  return {QStringLiteral("SMTP_SERVER=127.0.0.1"), QStringLiteral("SMTP_PORT=%1").arg(port),
          QStringLiteral("SMTP_USERAUTH=") + auth, QStringLiteral("SMTP_USERNAME=pux"),
          QStringLiteral("SMTP_USERPASS=") + password, QStringLiteral("MAIL_SENDER=segreteria@scuola.example.it")};
}

}  // namespace mailtest
