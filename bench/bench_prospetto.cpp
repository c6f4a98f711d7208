// Figures of the comparison chart of a procedure with 200 requested
// articles, 20 invited suppliers with an offer each and a criterion of 5
// details (4,000 prices, 20,000 marks): building the chart as the window
// does after each move, and saving a chart where every article's winner was
// chosen by hand and every final quantity typed (one transaction).
// Usage: bench_prospetto [articles] [suppliers]
#include "BenchSupport.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxMPrevProspetto.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int articoli = argc > 1 ? std::atoi(argv[1]) : 200;
  const int fornitori = argc > 2 ? std::atoi(argv[2]) : 20;
  QTemporaryDir dir;
  if (!BenchSupport::openScratchDatabase(dir.path()) || !BenchSupport::proceduraGrande(articoli, fornitori)) return 1;
  Contesto.DwgId = 1;
  Contesto.EsercizioFin = 2026;
  Contesto.Decimali = 0;

  TdmPuxPrevProspetto dm;
  if (!dm.Apri()) return 1;
  const double costruzione = BenchSupport::best([&] {
    if (!dm.Costruisci()) std::exit(1);
  });
  std::printf("chart of %d articles x %d suppliers (%zu rows): built in %.1f ms\n", articoli, fornitori,
              dm.Righe().size(), costruzione);

  const double salvataggio = BenchSupport::best([&] {
    if (!dm.Costruisci()) std::exit(1);
    for (int r = 0; r < int(dm.Righe().size()); ++r) {
      dm.Scegli(r, TdmPuxPrevProspetto::kPrimaColonna + r % fornitori);
      if (!dm.ImpostaQuantita(r, QStringLiteral("12,5"))) std::exit(1);
    }
    if (KvStatus s = dm.xqcPrevProspetto->Post(); !s) {
      std::fprintf(stderr, "%s\n", qPrintable(s.error()));
      std::exit(1);
    }
  });
  std::printf("save of every article's winner and final quantity (one transaction, chart included): %.1f ms\n",
              salvataggio);
  return 0;
}
