#pragma once

// A private loopback Firebird server a test may stop and start again by its
// PID (the shared test server keeps running for the other tests). Needs
// PUX_FBSERVER_SCRIPT, the path of scripts/fbserver, defined for the test.

#include "KvConnection.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

class PuxPrivateServer {
 public:
  PuxPrivateServer() {
    QString out;
    if (!run(QStringLiteral("start"), &out)) return;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("PUX_TEST_SERVER=(\\S+) PUX_TEST_SERVER_DIR=(\\S+)")).match(out);
    if (!m.hasMatch()) return;
    target.database = m.captured(1) + QLatin1Char(':') + m.captured(2) + QStringLiteral("/fault.fdb");
    target.password = QStringLiteral("masterkey");
  }
  ~PuxPrivateServer() { run(QStringLiteral("stop")); }
  PuxPrivateServer(const PuxPrivateServer&) = delete;
  PuxPrivateServer& operator=(const PuxPrivateServer&) = delete;
  bool Stop() { return run(QStringLiteral("stop")); }
  bool Restart() { return run(QStringLiteral("restart")); }

  KvDatabaseTarget target;

 private:
  bool run(const QString& what, QString* out = nullptr) {
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(PUX_FBSERVER_SCRIPT), what, m_dir.path()});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return false;
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
  }
  QTemporaryDir m_dir;
};
