/*
 * Gives the tests a way to write and read workbooks outside the program, by running Python scripts
 * that use openpyxl, plus data packets shaped like those the export writes. interpreter picks a
 * python3 that can import openpyxl; RunPython runs a script with it and returns its standard
 * output. MakeTemplate and ReadWorkbook build their scripts on top of RunPython. Problems are
 * reported as test failures, not as exceptions, so callers always get a value back.
 */
#include "TabulonTestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

namespace {

QString interpreter() {
  // The search runs on the first call only; the static keeps the result, even an empty one, for
  // the rest of the process.
  static const QString found = [] {
    // the distribution's interpreter carries openpyxl; another python3 on the PATH may not
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
      QProcess p;
      p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
      // A candidate counts only when it finishes within 30 s with a normal exit and code 0, that
      // is, when the import succeeded. A program that cannot start makes waitForFinished return
      // false.
      if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return candidate;
    }
    // Empty when no candidate can import openpyxl; RunPython reports that as a test failure.
    return QString();
  }();
  return found;
}

}  // namespace

QString RunPython(const QString& script, const QStringList& arguments) {
  const QString python = interpreter();
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
  // void, and this one returns the output.
  EXPECT_FALSE(python.isEmpty()) << "no python3 with openpyxl (scripts/install-deps installs python3-openpyxl)";
  QProcess p;
  // With -c, the extra arguments become sys.argv[1] onward, which is where the scripts below read
  // their paths.
  p.start(python, QStringList{QStringLiteral("-c"), script} + arguments);
  EXPECT_TRUE(p.waitForFinished(60000));
  // Standard error goes into the failure message, so a Python traceback is visible.
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Checks that the whole buffer was written. A failing ASSERT here only returns from this helper,
  // so the caller keeps running.
  ASSERT_EQ(file.write(bytes), bytes.size());
}

void MakeTemplate(const QString& path, const QString& body) {
  // The body is spliced in after a workbook is created with its first sheet titled 'Foglio1' and
  // before it is saved to sys.argv[1]. The body can therefore use ws, wb and the imported style
  // classes.
  const QString script = QStringLiteral(
                             "import sys, openpyxl\n"
                             "from openpyxl.styles import Font, PatternFill, Alignment\n"
                             "wb = openpyxl.Workbook()\n"
                             "ws = wb.active\n"
                             "ws.title = 'Foglio1'\n") +
                         body + QStringLiteral("\nwb.save(sys.argv[1])\n");
  RunPython(script, {path});
}

QJsonObject ReadWorkbook(const QString& path) {
  // Dates become ISO strings so they fit into JSON. Cells with no value and no style are skipped.
  // "fill" is set only when the cell has a fill type.
  static const QString script = QStringLiteral(R"(
import sys, json, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        v = c.value
        if isinstance(v, (datetime.datetime, datetime.date)):
            v = v.isoformat()
        if v is None and not c.has_style:
            continue
        cells[c.coordinate] = {"v": v, "fmt": c.number_format, "bold": bool(c.font.b),
                               "fill": c.fill.fgColor.rgb if c.fill.fill_type else None}
print(json.dumps({"max_row": ws.max_row, "merged": sorted(str(r) for r in ws.merged_cells.ranges),
                  "sheets": wb.sheetnames, "cells": cells}))
)");
  // Output that is not valid JSON gives an empty object, so a failed read shows up as missing
  // keys.
  return QJsonDocument::fromJson(RunPython(script, {path}).toUtf8()).object();
}

KvDataPacket AvcpPacket(int rows) {
  KvDataPacket p;
  p.addField(QStringLiteral("CIG"), KvDpType::String, 100);
  p.addField(QStringLiteral("Codice_fiscale"), KvDpType::String, 100);
  p.addField(QStringLiteral("Denominazione"), KvDpType::String, 256);
  p.addField(QStringLiteral("Oggetto"), KvDpType::String, 256);
  p.addField(QStringLiteral("Procedura_scelta"), KvDpType::String, 270);
  p.addField(QStringLiteral("Partecipanti"), KvDpType::String, 4096);
  p.addField(QStringLiteral("Aggiudicatari"), KvDpType::String, 4096);
  p.addField(QStringLiteral("Importo_aggiudicazione"), KvDpType::Money);
  p.addField(QStringLiteral("Data_inizio"), KvDpType::Date);
  p.addField(QStringLiteral("Data_fine"), KvDpType::Date);
  p.addField(QStringLiteral("Somme_liquidate"), KvDpType::Money);
  p.addField(QStringLiteral("iAvcId"), KvDpType::Int32);
  for (int i = 0; i < rows; ++i) {
    // Start dates cycle through 365 days from a fixed day, and each end date is 30 days after its
    // start.
    const QDate start = QDate(2019, 1, 1).addDays(i % 365);
    // Values follow the field order above. Row 0 gets CIG "Z000000001" (i+1 padded to nine digits)
    // and amounts 1000.0 and 500.0, which grow by 0.25 and 0.5 per row. The texts carry quotes, an
    // apostrophe and a CR LF break.
    p.rows.append({QStringLiteral("Z%1").arg(i + 1, 9, 10, QLatin1Char('0')), QStringLiteral("80012345678"),
                   QStringLiteral("Istituto Comprensivo \"G. Carducci\""),
                   QStringLiteral("Fornitura n. %1 di materiale didattico e cancelleria").arg(i + 1),
                   QStringLiteral("23-AFFIDAMENTO DIRETTO"),
                   QStringLiteral("01234567890 Cartoleria Sant'Anna s.r.l.\r\nRSSMRA80A01D548U Mario Rossi"),
                   QStringLiteral("01234567890 Cartoleria Sant'Anna s.r.l."), 1000.0 + i * 0.25, start,
                   start.addDays(30), 500.0 + i * 0.5, i + 1});
  }
  return p;
}

KvDataPacket IntestazionePacket(const QString& text) {
  KvDataPacket p;
  p.addField(QStringLiteral("Row1"), KvDpType::String, 255);
  // One field and one row holding the given text.
  p.rows.append({text});
  return p;
}
