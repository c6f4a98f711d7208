/*
 * Tests the command-line layer of the program. TabulonReadCommandLine turns arguments into
 * options, and TabulonCheckOptions judges them as the help, the first failing check's error text,
 * or ready. The other helpers split source lists, read the timeout, build the help text and name a
 * data set after its file. The first test works inside a temporary directory that it makes
 * current, so the relative names it creates and checks resolve there.
 */
#include "TabulonOptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Converts a literal with UTF-8 so the case tables can stay as plain C strings.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// What a command line comes to: the help, the first failing check's text, or
// ready to fill. Files named "ok*" exist, "no*" do not.
TEST(TabulonOptions, EachCommandLineComesToTheHelpAnErrorOrAFill) {
  QTemporaryDir dir;
  // The ok* files are created and checked by relative name, so they must live in the current
  // directory.
  QDir::setCurrent(dir.path());
  for (const char* f : {"ok1.xml", "ok2.xml", "ok.xlsx"}) {
    // Opening for writing creates each file empty; only its existence matters to the checks.
    QFile file(qs(f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Each row holds the arguments, the expected outcome and the exact error text, which is empty
  // when there is none.
  struct Case {
    QStringList args;
    TabulonCheck::Outcome outcome;
    const char* error;
  } cases[] = {
      {{}, TabulonCheck::Error, "ERROR! source file not defined"},
      {{"--help", "--source", "no.xml"}, TabulonCheck::Help, ""},
      {{"--source", "ok1.xml;no.xml", "--target", "o.xlsx", "--tpl", "ok.xlsx"}, TabulonCheck::Error,
       "ERROR!: source file does not exists: no.xml"},
      // a trailing ";" adds nothing; two in a row name an empty file
      {{"--source", "ok1.xml;ok2.xml;", "--target", "o.xlsx", "--tpl", "ok.xlsx"}, TabulonCheck::Ready, ""},
      {{"--source", "ok1.xml;;ok2.xml", "--target", "o.xlsx", "--tpl", "ok.xlsx"}, TabulonCheck::Error,
       "ERROR!: source file does not exists: "},
      {{"--source", "ok1.xml", "--tpl", "ok.xlsx"}, TabulonCheck::Error, "ERROR! target file not defined"},
      {{"--source", "ok1.xml", "--target", "o.xlsx"}, TabulonCheck::Error, "ERROR! template file not defined"},
      {{"--source", "ok1.xml", "--target", "o.xlsx", "--tpl", "no.xlsx"}, TabulonCheck::Error,
       "ERROR! template file does not exists: no.xlsx"},
      // an option takes the next argument whatever it is
      {{"--source", "--target", "o.xlsx", "--tpl", "ok.xlsx"}, TabulonCheck::Error,
       "ERROR!: source file does not exists: --target"},
      // options match in letter case; anything else is skipped
      {{"--HELP", "extra", "--source", "ok1.xml", "--target", "o.xlsx", "--tpl", "ok.xlsx"}, TabulonCheck::Ready, ""},
      // a later occurrence replaces an earlier one, an empty value unsets it
      {{"--source", "no.xml", "--source", "ok1.xml", "--target", "o.xlsx", "--tpl", "ok.xlsx"}, TabulonCheck::Ready, ""},
      {{"--source", "ok1.xml", "--target", "o.xlsx", "--target", "", "--tpl", "ok.xlsx"}, TabulonCheck::Error,
       "ERROR! target file not defined"},
      {{"--target", "o.xlsx", "--tpl", "ok.xlsx", "--source"}, TabulonCheck::Error, "ERROR! source file not defined"},
  };
  for (const Case& c : cases) {
    const TabulonCheck check = TabulonCheckOptions(TabulonReadCommandLine(c.args));
    // The joined arguments go into the failure message, so a failing row can be told apart from
    // the others.
    EXPECT_EQ(check.outcome, c.outcome) << c.args.join(' ').toStdString();
    EXPECT_EQ(check.error, qs(c.error)) << c.args.join(' ').toStdString();
  }
  // Splitting on ';' drops a trailing empty piece but keeps an inner one as an empty QString,
  // which is why "ok1.xml;;ok2.xml" above fails on an empty file name.
  EXPECT_EQ(TabulonSourceList(qs("a.xml;b.xml;")), (QStringList{qs("a.xml"), qs("b.xml")}));
  EXPECT_EQ(TabulonSourceList(qs("a.xml;;b.xml")), (QStringList{qs("a.xml"), QString(), qs("b.xml")}));
  EXPECT_TRUE(TabulonReadCommandLine({qs("--silent")}).has(qs("--silent")));
  // has() matches with letter case, so "--Silent" is not "--silent".
  EXPECT_FALSE(TabulonReadCommandLine({qs("--Silent")}).has(qs("--silent")));
  // Moves off the temporary directory before it is removed at the end of the test.
  QDir::setCurrent(QDir::tempPath());
}

// Example: "3" gives 3 and "0" gives 0. "2.5", "-4", a word or an empty value all keep the default
// of 10.
TEST(TabulonOptions, TimeoutIsTenUnlessAWholeNumberOfSecondsIsGiven) {
  struct Case {
    QStringList args;
    int seconds;
  } cases[] = {
      {{}, 10}, {{"--timeout", "3"}, 3}, {{"--timeout", "0"}, 0}, {{"--timeout", "dieci"}, 10},
      {{"--timeout", "2.5"}, 10}, {{"--timeout", "-4"}, 10}, {{"--timeout", ""}, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TabulonTimeoutSeconds(TabulonReadCommandLine(c.args)), c.seconds) << c.args.join(' ').toStdString();
}

TEST(TabulonOptions, HelpTextListsTheOptionsAndTheErrorUnderExtraInfo) {
  // Compared whole: tabs align the columns, and the program name passed in is printed upper-cased,
  // so "Tabulon.exe" becomes "TABULON.EXE".
  const QString expected = qs(
      "Syntax:  TABULON.EXE OPTIONS \n\nOptions: \n\n"
      "  --help\t\t  Show this help and exit\n"
      "  --silent\t\t  Run in silent mode\n"
      "  --source\t  Specify source cds file; es: X:\\aa\\bb\\src.cds;X:\\aa\\bb\\src2.cds\n"
      "  --target\t\t  Specify target xls file; es: X:\\aa\\bb\\out.xls\n"
      "  --tpl\t\t  Specify xls file template to use; es: X:\\aa\\bb\\tpl.xls\n"
      "  --timeout\t  Application timeout (in seconds) if an error occours; default = 10\n");
  EXPECT_EQ(TabulonHelpText(qs("Tabulon.exe")), expected);
  // An error is appended under an "Extra info" heading after blank lines; with no error, nothing
  // follows the option list.
  EXPECT_EQ(TabulonHelpText(qs("Tabulon.exe"), qs("ERROR! target file not defined")),
            expected + qs("\n\nExtra info: \n\nERROR! target file not defined"));
}

TEST(TabulonOptions, ADataSetIsNamedAfterItsFileUpToTheExtension) {
  struct Case {
    const char* file;
    // Directories are dropped. "C.d.xml" gives "C.d", "avcp.xml.xml" gives "avcp", and a name
    // without an extension gives an empty name.
    const char* name;
  } cases[] = {
      {"/tmp/x/Intestazione.xml", "Intestazione"}, {"avcp.xml", "avcp"}, {"C.d.xml", "C.d"},
      {"avcp.xml.xml", "avcp"}, {"senza_estensione", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TabulonDataSetName(qs(c.file)), qs(c.name)) << c.file;
}
