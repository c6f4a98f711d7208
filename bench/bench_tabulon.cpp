// Figures of the spreadsheet filler: the publication template filled with
// 10,000 contracts from their data-packet files, as the yearly export does.
// Usage: bench_tabulon [rows]
#include "KvDataPacket.h"
#include "TabulonOptions.h"
#include "TabulonXlsx.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The contracts' packet with the fields the export writes.
KvDataPacket contracts(int rows) {
  // Width is given for strings only; money, date and integer fields use 0.
  struct Field {
    const char* name;
    KvDpType type;
    int width;
  } fields[] = {
      {"CIG", KvDpType::String, 100},           {"Codice_fiscale", KvDpType::String, 100},
      {"Denominazione", KvDpType::String, 256}, {"Oggetto", KvDpType::String, 256},
      {"Procedura_scelta", KvDpType::String, 270}, {"Partecipanti", KvDpType::String, 4096},
      {"Aggiudicatari", KvDpType::String, 4096}, {"Importo_aggiudicazione", KvDpType::Money, 0},
      {"Data_inizio", KvDpType::Date, 0},       {"Data_fine", KvDpType::Date, 0},
      {"Somme_liquidate", KvDpType::Money, 0},  {"iAvcId", KvDpType::Int32, 0},
  };
  KvDataPacket p;
  // Fields are added in array order, and each row below lists its twelve values in that same
  // order.
  for (const Field& f : fields) p.addField(QString::fromUtf8(f.name), f.type, f.width);
  for (int i = 0; i < rows; ++i) {
    // Start dates cycle over 365 days from 1 January 2023; each end date falls 60 days after its
    // start.
    const QDate start = QDate(2023, 1, 1).addDays(i % 365);
    // The code is Z plus i padded to nine digits (i = 42 gives Z000000042); for example i = 1000
    // gives an amount of 1500 + 3 × 0.37 = 1501.11.
    p.rows.append({QStringLiteral("Z%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("80012345678"),
                   QStringLiteral("Istituto Comprensivo di Ferrara"),
                   QStringLiteral("Acquisto n. %1 di materiale di facile consumo per la didattica").arg(i),
                   QStringLiteral("23-AFFIDAMENTO DIRETTO"),
                   QStringLiteral("01234567890 Cartoleria Estense s.r.l.\r\n09876543210 Forniture Scolastiche s.p.a."),
                   QStringLiteral("01234567890 Cartoleria Estense s.r.l."), 1500.0 + i % 997 * 0.37, start,
                   start.addDays(60), 1200.0 + i % 991 * 0.11, i + 1});
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
  QTemporaryDir dir;
  // The header packet, the contracts packet and the workbook all live in the temporary directory,
  // which is removed at exit.
  const QString header = dir.filePath(QStringLiteral("Intestazione.xml"));
  const QString avcp = dir.filePath(QStringLiteral("avcp.xml"));
  const QString target = dir.filePath(QStringLiteral("avcp2023.xlsx"));

  QElapsedTimer t;
  t.start();
  KvDataPacket title;
  title.addField(QStringLiteral("Row1"), KvDpType::String, 255);
  // The title packet holds a single field and a single row.
  title.rows.append({QStringLiteral("Contratti di forniture, beni e servizi\r\nAnno 2023")});
  // The time measured includes building the contracts packet in memory.
  if (!KvDataPacketSave(title, header) || !KvDataPacketSave(contracts(rows), avcp)) return 1;
  const double written = t.nsecsElapsed() / 1e6;

  t.restart();
  // The two packets are passed as one source, header first, separated by ';'; the template comes
  // from the TABULON_TEMPLATES directory.
  const KvStatus filled = TabulonFill(TabulonReadCommandLine(
      {QStringLiteral("--silent"), QStringLiteral("--source"), header + QLatin1Char(';') + avcp,
       QStringLiteral("--target"), target, QStringLiteral("--tpl"), QStringLiteral(TABULON_TEMPLATES "/avcp.xlsx")}));
  const double fill = t.nsecsElapsed() / 1e6;
  if (!filled) {
    std::fprintf(stderr, "%s\n", qPrintable(filled.error()));
    return 1;
  }
  t.restart();
  // Reading the packet back is timed on its own; its success decides the exit code, once the fill
  // itself has succeeded.
  const KvResult<KvDataPacket> loaded = KvDataPacketLoad(avcp);
  const double load = t.nsecsElapsed() / 1e6;

  std::printf("rows %d, packet %.1f MB, workbook %.1f MB\n", rows, QFileInfo(avcp).size() / 1e6,
              QFileInfo(target).size() / 1e6);
  std::printf("write both packets (export side)   %8.1f ms\n", written);
  std::printf("read the contracts' packet         %8.1f ms\n", load);
  std::printf("tabulon fill: read, fill, save     %8.1f ms   (aim: under 2000 ms)\n", fill);
  return loaded ? 0 : 1;
}
