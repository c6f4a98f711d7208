#pragma once

#include <QString>

class QSettings;

// Installation and data folders of the suite, and the program's settings.
//
// A program installed outside Windows (in <prefix>/bin, its root the read-only
// <prefix>/share/pux) with no root set reads what is shipped (templates,
// database scripts, documents, tabulon) from the installation root and writes
// its own files (settings, quote requests, logs) under the user's data folder
// (~/.local/share/pux); a settings file not written yet is read from the
// installation root, where a technician may ship defaults. A root set by
// PUX_ROOT or "paths/root", and the suite's layout on Windows, keep one root
// for both.
//
// The suite writes paths the Windows way ("etc\Pux\smtp.pux.conf",
// "C:\KalvoData\Export\AVCP\"). On every platform they are resolved under two
// roots: the installation root (PUX_ROOT, else the setting "paths/root",
// else the installed program's, else ~/.local/share/pux) and the data root (PUX_DATA, else "paths/data",
// else "C:\KalvoData\" on Windows and ~/KalvoData elsewhere). Names that
// differ only in letter case name the same file, as on Windows.
class TKvParam {
 public:
  // Installation root, ending in a separator.
  static QString GetMainDir();
  // The installation root of an installed program (the folder above BIN on
  // Windows, <prefix>/share/pux for one in <prefix>/bin elsewhere), whether
  // it exists or not; empty when the program runs from a build folder.
  // GetMainDir's default.
  static QString InstalledRoot();
  // Root of the files the program writes (see above), ending in a separator.
  static QString GetWritableDir();
  // The two rules, for a root set by PUX_ROOT or "paths/root" (empty when
  // none) and an installed program's root (InstalledRoot()).
  static QString MainDirFor(const QString& setRoot, const QString& installedRoot);
  static QString WritableDirFor(const QString& setRoot, const QString& installedRoot);
  // Data root (exports, the embedded database), ending in a separator.
  static QString GetDataDir();
  // Application code of this program ("PUX").
  static QString GetApplCod();
  static void SetApplCod(const QString& code);

  // The program's settings file (PUX_CONFIG, else the user's config folder).
  static QString SettingsFile();
};

// Resolves a suite-relative path ("etc\Pux\smtp.pux.conf") under root,
// reusing existing folders and files whatever their letter case; parts that
// do not exist yet keep the case written. ".." parts are honoured.
QString KvSuitePath(const QString& root, const QString& relative);

// A suite-relative path the program writes: under the writable root.
QString KvSuiteWritePath(const QString& relative);
// A suite-relative file the program reads and may write back (a settings
// file): the user's copy under the writable root, else the one shipped under
// the installation root, else the writable root's, where it will be written.
QString KvSuiteReadPath(const QString& relative);
// The path of relative under the first of roots that holds it, else under the
// first root.
QString KvSuitePathFirst(const QStringList& roots, const QString& relative);

// Path with a trailing separator.
QString AppendSlash(const QString& path);
