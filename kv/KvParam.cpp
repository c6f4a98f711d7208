/*
 * Works out the suite's folders from environment variables, the settings file and the layout of an
 * installed program, and maps Windows-style relative paths onto the file system without regard to
 * letter case. Every Get call reads the environment and the settings file again, so nothing is
 * cached apart from the application code. MainDirFor and WritableDirFor hold the root rules apart
 * from those lookups, and KvSuitePath resolves a relative path one part at a time under a chosen
 * root.
 */
#include "KvParam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// The program's code is held for the whole process until SetApplCod replaces it.
QString g_applCod = QStringLiteral("PUX");

// A non-empty environment variable wins; otherwise the settings file is opened again on each call.
QString fromEnvOrSetting(const char* env, const QString& key) {
  const QString fromEnv = qEnvironmentVariable(env);
  if (!fromEnv.isEmpty()) return fromEnv;
  QSettings settings(TKvParam::SettingsFile(), QSettings::IniFormat);
  return settings.value(key).toString();
}

QString chosenRoot() {
  return fromEnvOrSetting("PUX_ROOT", QStringLiteral("paths/root"));
}

QString userDataRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/pux");
}

}  // namespace

QString KvSuitePathFirst(const QStringList& roots, const QString& relative) {
  for (const QString& root : roots) {
    const QString path = KvSuitePath(root, relative);
    if (QFileInfo::exists(path)) return path;
  }
  // With no roots at all the result is an empty string.
  return roots.isEmpty() ? QString() : KvSuitePath(roots.first(), relative);
}

QString KvSuiteWritePath(const QString& relative) {
  return KvSuitePath(TKvParam::GetWritableDir(), relative);
}

QString KvSuiteReadPath(const QString& relative) {
  const QString writable = TKvParam::GetWritableDir();
  const QString main = TKvParam::GetMainDir();
  // When both roots are the same folder, it is listed only once.
  return KvSuitePathFirst(writable == main ? QStringList{writable} : QStringList{writable, main}, relative);
}

QString AppendSlash(const QString& path) {
  // An empty path stays empty, and either kind of separator counts as already present.
  if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) return path;
  return path + QDir::separator();
}

QString TKvParam::SettingsFile() {
  const QString fromEnv = qEnvironmentVariable("PUX_CONFIG");
  if (!fromEnv.isEmpty()) return fromEnv;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/pux/pux.conf");
}

QString TKvParam::InstalledRoot() {
#if defined(PUX_INSTALL_BIN_NAME) && defined(PUX_INSTALL_ROOT_FROM_BIN)
  // An installed program is in the installation's program folder (<root>\BIN
  // on Windows, <prefix>/bin elsewhere with the root in <prefix>/share/pux);
  // one run from a build folder is not installed.
  const QString bin = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
  const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
  const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
  // Outside Windows the folder name must match in case.
  if (QFileInfo(bin).fileName().compare(QLatin1String(PUX_INSTALL_BIN_NAME), cs) != 0) return {};
  return AppendSlash(QDir::cleanPath(bin + QLatin1Char('/') + QLatin1String(PUX_INSTALL_ROOT_FROM_BIN)));
#else
  return {};
#endif
}

// The order is the root that was set, then the installed root, then the platform fallback.
QString TKvParam::MainDirFor(const QString& setRoot, const QString& installedRoot) {
  QString dir = setRoot;
  if (dir.isEmpty()) dir = installedRoot;
  if (dir.isEmpty()) {
#ifdef Q_OS_WIN
    // The suite's programs live in a folder of the root.
    dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
#else
    dir = userDataRoot();
#endif
  }
  return AppendSlash(QDir::cleanPath(dir));
}

QString TKvParam::WritableDirFor(const QString& setRoot, const QString& installedRoot) {
#ifndef Q_OS_WIN
  // The installed share folder belongs to root.
  if (setRoot.isEmpty() && !installedRoot.isEmpty()) return AppendSlash(QDir::cleanPath(userDataRoot()));
#endif
  return MainDirFor(setRoot, installedRoot);
}

QString TKvParam::GetMainDir() {
  return MainDirFor(chosenRoot(), InstalledRoot());
}

QString TKvParam::GetWritableDir() {
  return WritableDirFor(chosenRoot(), InstalledRoot());
}

QString TKvParam::GetDataDir() {
  QString dir = fromEnvOrSetting("PUX_DATA", QStringLiteral("paths/data"));
  if (dir.isEmpty()) {
#ifdef Q_OS_WIN
    dir = QStringLiteral("C:\\KalvoData\\");
#else
    dir = QDir::homePath() + QStringLiteral("/KalvoData");
#endif
  }
  return AppendSlash(QDir::cleanPath(dir));
}

QString TKvParam::GetApplCod() { return g_applCod; }

void TKvParam::SetApplCod(const QString& code) { g_applCod = code; }

// Each part is looked up as written first and then case-insensitively, taking the first match in
// the folder listing: with "ETC" on disk, "etc\Pux" resolves to ETC/Pux. A ".." part moves to the
// parent of the current path.
QString KvSuitePath(const QString& root, const QString& relative) {
  QString rel = relative;
  rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString current = QDir::cleanPath(root);
  const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      current = QFileInfo(current).absolutePath();
      continue;
    }
    QString next = current + QLatin1Char('/') + part;
    if (!QFileInfo::exists(next)) {
      const QDir dir(current);
      const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      for (const QString& entry : entries) {
        if (entry.compare(part, Qt::CaseInsensitive) == 0) {
          next = current + QLatin1Char('/') + entry;
          break;
        }
      }
    }
    current = next;
  }
  // A trailing separator on the relative path is kept on the result.
  if (rel.endsWith(QLatin1Char('/'))) current = AppendSlash(current);
  return QDir::toNativeSeparators(current);
}
