/*
 * Tests how the program finds its folders and the suite's files. KvSuitePath maps a relative path
 * written with backslashes onto a root, reusing existing folder and file names whatever their
 * letter case. TKvParam takes the main, data and writable roots from PUX_ROOT, PUX_DATA,
 * PUX_CONFIG, XDG_DATA_HOME or a setting, and KvSuitePathFirst chooses among several roots. Tests
 * that set an environment variable unset it at the end, so later tests see the default.
 */
#include "KvParam.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

TEST(KvParam, SuitePathsIgnoreLetterCaseOfExistingParts) {
  QTemporaryDir root;
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("ETC/pux")));
  QFile f(root.path() + QStringLiteral("/ETC/pux/SMTP.Pux.conf"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();

  // Each relative path is in Windows style. The expected result keeps the case found on disk for
  // each existing part and the written case for parts that do not exist, with '..' resolved
  // against the part before it.
  struct Case {
    const char* relative;
    const char* expected;
  } cases[] = {
      {"etc\\Pux\\smtp.pux.conf", "/ETC/pux/SMTP.Pux.conf"},     // existing file, other case
      {"etc\\Pux\\directory.pux.conf", "/ETC/pux/directory.pux.conf"},  // new file in existing folder
      {"usr\\mba\\rpt\\", "/usr/mba/rpt/"},                        // nothing exists yet: as written
      {"etc\\Pux\\..\\PUX\\smtp.pux.conf", "/ETC/pux/SMTP.Pux.conf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KvSuitePath(root.path(), QString::fromUtf8(c.relative)), root.path() + QString::fromUtf8(c.expected))
        << c.relative;
}

TEST(KvParam, RootsComeFromTheEnvironmentWithATrailingSeparator) {
  QTemporaryDir dir;
  qputenv("PUX_ROOT", dir.path().toUtf8());
  qputenv("PUX_DATA", (dir.path() + QStringLiteral("/data/")).toUtf8());
  // A root from the environment gets a trailing '/'; one that already ends in a separator is left
  // as it is.
  EXPECT_EQ(TKvParam::GetMainDir(), dir.path() + QLatin1Char('/'));
  EXPECT_EQ(TKvParam::GetDataDir(), dir.path() + QStringLiteral("/data/"));
  qunsetenv("PUX_ROOT");
  qunsetenv("PUX_DATA");
  EXPECT_EQ(TKvParam::GetApplCod(), QStringLiteral("PUX"));
  // AppendSlash adds '/' only when the path does not already end in '/' or '\'.
  EXPECT_EQ(AppendSlash(QStringLiteral("a/b")), QStringLiteral("a/b/"));
  EXPECT_EQ(AppendSlash(QStringLiteral("a\\b\\")), QStringLiteral("a\\b\\"));
}

// Where the program reads what is shipped and writes its own files.
TEST(KvParam, InstalledProgramWritesInTheUsersFolderAndOneSetRootServesBoth) {
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  const QString user = home.path() + QStringLiteral("/pux/");
  const QString installed = QStringLiteral("/usr/share/pux/");
  struct Case {
    const char* what;
    // set is the root given by a setting or the environment, and installed is the folder of the
    // shipped files (empty when run from a build folder). main is where shipped files are read,
    // and writable is where the program's own files go.
    QString set, installed, main, writable;
  } cases[] = {
#ifdef Q_OS_WIN
      {"installed, no root set: the suite's one root", {}, installed, installed, installed},
#else
      {"installed, no root set", {}, installed, installed, user},
      {"run from a build folder", {}, {}, user, user},
#endif
      {"root set", QStringLiteral("/srv/pux"), installed, QStringLiteral("/srv/pux/"), QStringLiteral("/srv/pux/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected paths go through toNativeSeparators, so the comparison holds on each platform's
    // separator.
    EXPECT_EQ(TKvParam::MainDirFor(c.set, c.installed), QDir::toNativeSeparators(c.main));
    EXPECT_EQ(TKvParam::WritableDirFor(c.set, c.installed), QDir::toNativeSeparators(c.writable));
  }
  qunsetenv("XDG_DATA_HOME");
}

TEST(KvParam, RootSetByEnvironmentOrSettingIsReadAndWritten) {
  QTemporaryDir dir;
  const QString config = dir.path() + QStringLiteral("/pux.conf");
  qputenv("PUX_CONFIG", config.toUtf8());
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("root/ETC/pux")));
  QFile shipped(dir.path() + QStringLiteral("/root/ETC/pux/smtp.pux.conf"));
  ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
  shipped.close();
  const QString root = dir.path() + QStringLiteral("/root/");
  for (const bool fromSetting : {false, true}) {
    SCOPED_TRACE(fromSetting ? "paths/root" : "PUX_ROOT");
    {
      // The QSettings object is scoped so it writes the file when destroyed, before TKvParam reads
      // it.
      QSettings settings(config, QSettings::IniFormat);
      // The empty value in the first pass leaves PUX_ROOT as the only source of the root.
      settings.setValue(QStringLiteral("paths/root"), fromSetting ? dir.path() + QStringLiteral("/root") : QString());
    }
    if (fromSetting) qunsetenv("PUX_ROOT");
    else qputenv("PUX_ROOT", (dir.path() + QStringLiteral("/root")).toUtf8());
    EXPECT_EQ(TKvParam::GetMainDir(), root);
    EXPECT_EQ(TKvParam::GetWritableDir(), root);
    // Read and write paths both resolve under the one root, and the read path reuses the existing
    // ETC/pux case.
    EXPECT_EQ(KvSuiteReadPath(QStringLiteral("etc\\Pux\\smtp.pux.conf")), root + QStringLiteral("ETC/pux/smtp.pux.conf"));
    EXPECT_EQ(KvSuiteWritePath(QStringLiteral("var\\log\\fen\\")), root + QStringLiteral("var/log/fen/"));
  }
  qunsetenv("PUX_ROOT");
  qunsetenv("PUX_CONFIG");
}

TEST(KvParam, SettingsFileReadFromTheUsersCopyElseTheShippedOne) {
  QTemporaryDir dir;
  const QString user = dir.path() + QStringLiteral("/user");
  const QString shipped = dir.path() + QStringLiteral("/shipped");
  ASSERT_TRUE(QDir(shipped).mkpath(QStringLiteral("etc/Pux")));
  const auto write = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("SMTP_SERVER=x\n") > 0;
  };
  ASSERT_TRUE(write(shipped + QStringLiteral("/etc/Pux/smtp.pux.conf")));
  // Roots are tried in order, the user's copy first; a file found in neither resolves under the
  // first root.
  const QStringList roots{user, shipped};
  const QString smtp = QStringLiteral("etc\\Pux\\smtp.pux.conf");
  const QString folder = QStringLiteral("etc\\Pux\\directory.pux.conf");
  // a default the technician shipped, and a file shipped by nobody: the user's
  EXPECT_EQ(KvSuitePathFirst(roots, smtp), QDir::toNativeSeparators(shipped + QStringLiteral("/etc/Pux/smtp.pux.conf")));
  EXPECT_EQ(KvSuitePathFirst(roots, folder), QDir::toNativeSeparators(user + QStringLiteral("/etc/Pux/directory.pux.conf")));
  // once the user saved a copy, that copy is read
  ASSERT_TRUE(QDir(user).mkpath(QStringLiteral("ETC/pux")));
  ASSERT_TRUE(write(user + QStringLiteral("/ETC/pux/smtp.pux.conf")));
  EXPECT_EQ(KvSuitePathFirst(roots, smtp), QDir::toNativeSeparators(user + QStringLiteral("/ETC/pux/smtp.pux.conf")));
}
