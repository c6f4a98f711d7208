/*
 * Turns the program's arguments into an option table, checks it, and then drives the fill.
 * TabulonReadCommandLine builds a TabulonOptions, and TabulonCheckOptions decides between help,
 * error and ready from it. TabulonFill then opens the template workbook and loads each source file
 * as a data set named after the file. It removes any earlier target, then has the workbook fill
 * itself and save to the target. Each failure comes back as a KvStatus whose text names the step
 * that was under way.
 */
#include "TabulonOptions.h"

#include "TabulonXlsx.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// These texts are compared exactly, in letter case, against each argument, and they also serve as
// the keys of TabulonOptions::table.
const QString kHelp = QStringLiteral("--help");
const QString kSilent = QStringLiteral("--silent");
const QString kSource = QStringLiteral("--source");
const QString kTarget = QStringLiteral("--target");
const QString kTpl = QStringLiteral("--tpl");
const QString kTimeout = QStringLiteral("--timeout");

constexpr int kDefaultTimeout = 10;

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

QString TabulonOptions::value(const QString& option) const {
  const auto it = table.find(option);
  return it == table.end() ? QString() : it->second;
}

TabulonOptions TabulonReadCommandLine(const QStringList& arguments) {
  TabulonOptions options;
  // The index moves by one for a flag or an unknown argument and by two for an option with a
  // value, so a value is never read as an option.
  for (qsizetype i = 0; i < arguments.size();) {
    const QString& a = arguments[i];
    if (a == kHelp || a == kSilent) {
      options.table[a] = QStringLiteral("1");
      i += 1;
    } else if (a == kSource || a == kTarget || a == kTpl || a == kTimeout) {
      // QStringList::value gives an empty string past the end, so a trailing "--source" takes no
      // value. Erasing means "--source a.cds --source" leaves source unset, not "a.cds". The next
      // argument is taken whatever it is: "--tpl --silent" makes "--silent" the template.
      const QString next = arguments.value(i + 1);
      if (next.isEmpty()) options.table.erase(a);
      else options.table[a] = next;
      i += 2;
    } else {
      i += 1;
    }
  }
  return options;
}

QStringList TabulonSourceList(const QString& value) {
  QStringList pieces = value.split(QLatin1Char(';'));
  // Only a trailing empty piece is dropped. "a;b;" gives [a, b], "a;;b" keeps its empty middle
  // piece, and ";" gives one empty piece. TabulonCheckOptions then rejects any empty piece as a
  // missing file.
  if (pieces.size() > 1 && pieces.last().isEmpty()) pieces.removeLast();
  return pieces;
}

int TabulonTimeoutSeconds(const TabulonOptions& options) {
  if (!options.has(kTimeout)) return kDefaultTimeout;
  bool ok = false;
  // Trimming accepts " 5 ". Anything toInt rejects, such as "5s" or "", falls back to 10 seconds,
  // and so does a negative number like "-3".
  const int seconds = options.value(kTimeout).trimmed().toInt(&ok);
  // a negative time is no more a number of seconds than a word is
  return ok && seconds >= 0 ? seconds : kDefaultTimeout;
}

QString TabulonHelpText(const QString& programFile, const QString& error) {
  struct Line {
    const char* option;
    const char* tabs;
    const char* text;
  } lines[] = {
      {"--help", "\t\t", "Show this help and exit"},
      {"--silent", "\t\t", "Run in silent mode"},
      {"--source", "\t", "Specify source cds file; es: X:\\aa\\bb\\src.cds;X:\\aa\\bb\\src2.cds"},
      {"--target", "\t\t", "Specify target xls file; es: X:\\aa\\bb\\out.xls"},
      {"--tpl", "\t\t", "Specify xls file template to use; es: X:\\aa\\bb\\tpl.xls"},
      {"--timeout", "\t", "Application timeout (in seconds) if an error occours; default = 10"},
  };
  QString text = QStringLiteral("Syntax:  ") + programFile.toUpper() + QStringLiteral(" OPTIONS \n\nOptions: \n\n");
  for (const Line& l : lines)
    text += QStringLiteral("  ") + qs(l.option) + qs(l.tabs) + QStringLiteral("  ") + qs(l.text) + QLatin1Char('\n');
  if (!error.isEmpty()) text += QStringLiteral("\n\nExtra info: \n\n") + error;
  return text;
}

TabulonCheck TabulonCheckOptions(const TabulonOptions& options) {
  const auto error = [](const QString& text) { return TabulonCheck{TabulonCheck::Error, text}; };
  // Help wins over every other check. After it the order is: source given, each source file
  // present, target given, template given, template present.
  if (options.has(kHelp)) return {TabulonCheck::Help, {}};
  if (!options.has(kSource)) return error(QStringLiteral("ERROR! source file not defined"));
  for (const QString& file : TabulonSourceList(options.value(kSource)))
    if (!QFileInfo(file).isFile()) return error(QStringLiteral("ERROR!: source file does not exists: ") + file);
  if (!options.has(kTarget)) return error(QStringLiteral("ERROR! target file not defined"));
  if (!options.has(kTpl)) return error(QStringLiteral("ERROR! template file not defined"));
  if (!QFileInfo(options.value(kTpl)).isFile())
    return error(QStringLiteral("ERROR! template file does not exists: ") + options.value(kTpl));
  // A default TabulonCheck has outcome Ready and no error text.
  return {};
}

QString TabulonDataSetName(const QString& file) {
  const QString name = QFileInfo(file).fileName();
  const int dot = int(name.lastIndexOf(QLatin1Char('.')));
  if (dot < 0) return {};
  // name.mid(dot) is the extension with its dot, and the name is cut at that text. "avcp.xml" has
  // dot 4, extension ".xml", and gives "avcp". ".cds" has dot 0 and gives an empty name.
  return name.left(name.indexOf(name.mid(dot)));
}

KvStatus TabulonFill(const TabulonOptions& options) {
  QString operation;
  // operation is captured by reference, so a failure reports the step that was set last before it,
  // not the one at the time the lambda was made.
  const auto failed = [&](const QString& text) {
    return KvFail(text + QStringLiteral("\n\n\nCURRENT OPERATION: ") + operation);
  };
  const QString tpl = options.value(kTpl);
  const QString target = options.value(kTarget);

  operation = QStringLiteral("Assigning XLS template: ") + tpl;
  KvResult<TabulonWorkbook> book = TabulonWorkbook::Open(tpl);
  if (!book) return failed(book.error());

  operation = QStringLiteral("Loading source CDS: ") + options.value(kSource);
  QList<TabulonDataSet> sets;
  // A data set name must be a valid identifier because tagPattern in the workbook only accepts
  // such names inside {{Set.Field}}. A name like "2024 dati" could never be tagged.
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  for (const QString& file : TabulonSourceList(options.value(kSource))) {
    TabulonDataSet set;
    set.name = TabulonDataSetName(file);
    // an empty name is allowed: that data set simply cannot be named
    if (!set.name.isEmpty() && !identifier.match(set.name).hasMatch())
      return failed(qs("Il nome \"%1\" del file di dati %2 non può nominare un insieme di dati: "
                       "usare lettere, cifre e _, senza spazi e senza iniziare con una cifra.")
                        .arg(set.name, file));
    // The duplicate test ignores letter case because Fill finds data sets case-insensitively:
    // "Avcp.cds" and "avcp.xml" would both answer {{avcp.X}}. Empty names never clash.
    for (const TabulonDataSet& other : sets)
      if (!set.name.isEmpty() && other.name.compare(set.name, Qt::CaseInsensitive) == 0)
        return failed(qs("Due file di dati danno lo stesso insieme di dati %1 (%2).").arg(set.name, file));
    KvResult<KvDataPacket> packet = KvDataPacketLoad(file);
    if (!packet) return failed(qs("%1 (file %2)").arg(packet.error(), file));
    set.packet = std::move(*packet);
    sets.append(std::move(set));
  }

  if (QFileInfo::exists(target)) {
    operation = QStringLiteral("Deleting previous output file: ") + target;
    // The result of remove is not checked. If the old file stays, Save's truncating open or its
    // final rename reports the cause.
    QFile::remove(target);  // when it stays, writing the new one reports why
  }

  operation = QStringLiteral("Creating output file: ") + target;
  // Fill changes only the workbook held in memory. Nothing reaches the target until Save succeeds.
  if (KvStatus filled = book->Fill(sets); !filled) return failed(filled.error());
  if (KvStatus saved = book->Save(target); !saved) return failed(saved.error());
  return {};
}
