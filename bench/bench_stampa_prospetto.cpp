// Figures of the comparison chart print of a procedure with 200 requested
// articles and 20 invited suppliers with an offer each (4,000 prices, 20,000
// marks), printed to PDF as the "Stampe" command or pux print does it: the
// shipped templates 30002 (prices and award) and 30004 (with the marks),
// the print module's data read from the database, laid out, written.
// Usage: bench_stampa_prospetto [articles] [suppliers] [file.pdf to keep]
#include "BenchSupport.h"
#include "KvReport.h"
#include "PuxContesto.h"
#include "PuxMStampe.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int articoli = argc > 1 ? std::atoi(argv[1]) : 200;
  const int fornitori = argc > 2 ? std::atoi(argv[2]) : 20;
  QTemporaryDir dir;
  if (!BenchSupport::openScratchDatabase(dir.path()) || !BenchSupport::proceduraGrande(articoli, fornitori)) return 1;
  Contesto.DwgId = 1;
  Contesto.EsercizioFin = 2026;
  Contesto.Decimali = 0;
  if (!PreparaStampe()) return 1;
  dmPuxStampe()->Interattivo = false;
  dmPuxStampe()->ParametriRiga.insert(QStringLiteral("IPREID"), QStringLiteral("1"));

  for (const int modello : {30002, 30004}) {
    const QString pdf = argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.path() + QStringLiteral("/prospetto.pdf");
    int pagine = 0;
    double preparazione = 1e99, scrittura = 1e99, cpu = 1e99;
    const double ms = BenchSupport::best([&] {
      const std::clock_t inizio = std::clock();
      QElapsedTimer t;
      t.start();
      TKvReport report;
      KvStatus s = report.Load(modello);
      if (s) s = PrimaDellaStampa(report, modello);
      KvResult<TKvReportDocument> documento = s ? report.Prepare() : KvResult<TKvReportDocument>(s.failure());
      preparazione = std::min(preparazione, t.nsecsElapsed() / 1e6);
      t.restart();
      if (documento) s = documento->WritePdf(pdf);
      scrittura = std::min(scrittura, t.nsecsElapsed() / 1e6);
      cpu = std::min(cpu, double(std::clock() - inizio) * 1000.0 / CLOCKS_PER_SEC);
      DopoLaStampa();
      if (!documento || !s) {
        std::fprintf(stderr, "%s\n", qPrintable(documento ? s.error() : documento.error()));
        std::exit(1);
      }
      pagine = documento->PageCount();
    });
    std::printf("template %d, %d articles x %d suppliers: %d pages, %.0f KB, read + laid out + PDF in %.1f ms "
                "(data and layout %.1f ms, PDF %.1f ms; processor time %.1f ms)\n",
                modello, articoli, fornitori, pagine, QFileInfo(pdf).size() / 1024.0, ms, preparazione, scrittura, cpu);
  }
  return 0;
}
