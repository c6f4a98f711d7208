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

namespace {

using BenchSupport::exec;

bool dati(int articoli, int fornitori) {
  bool ok = exec(QStringLiteral(
      "INSERT INTO TUNM_UNITAMISURA (IUNMID, SUNMCOD, SUNMDESCS, FUNMFATTOREPROP) VALUES (1, 'PZ', 'Pezzi', 1)"));
  ok = ok && exec(QStringLiteral("INSERT INTO TCRC_CRITERICOMP (ICRCID, SCRCDESCS, SCRCDESCL, FCRCPESO, ILOCKED) "
                                 "VALUES (1, 'OEPV', 'Qualita e prezzo', 2, 1)"));
  ok = ok && exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 5) DO BEGIN "
                                 "INSERT INTO TDEC_DETTCRITERI (IDECID, ICRCID, SDECDESCS, SDECDESCL, FDECPESO) VALUES "
                                 "(:I, 1, 'D' || :I, 'Dettaglio ' || :I, :I); I = I + 1; END END"));
  ok = ok && exec(QStringLiteral("INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, DPREDATA, "
                                 "SPREDESCS, ICRCID, LOFFTIPOCOMP) VALUES (1, 1, 2026, '00001', '2026-03-01', "
                                 "'Procedura grande', 1, 0)"));
  ok = ok && exec(QStringLiteral(
                      "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                      "INSERT INTO TART_ARTICOLI (IARTID, SARTCOD, SARTDESCS) VALUES (:I, LPAD(:I, 7, '0'), "
                      "'Articolo ' || :I); "
                      "INSERT INTO TGIA_GIACENZE (IGIAID, IARTID, IDWGID, IGIAESERCIZIOFIN, IUNMID) VALUES (:I, :I, 1, "
                      "2026, 1); "
                      "INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA, FPREARTQTAFINALE) VALUES (:I, "
                      "1, :I, 10, 10); I = I + 1; END END")
                      .arg(articoli));
  ok = ok && exec(QStringLiteral(
                      "EXECUTE BLOCK AS DECLARE B INTEGER = 1; DECLARE A INTEGER; DECLARE R INTEGER = 0; "
                      "DECLARE D INTEGER; DECLARE P INTEGER = 0; BEGIN WHILE (B <= %2) DO BEGIN "
                      "INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (:B, 'Fornitore ' || :B); "
                      "INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES (:B, 1, :B); "
                      "INSERT INTO TOFF_OFFERTE (IOFFID, IPREBENID, DOFFDATA, FOFFIMPORTO, IDWGID, IOFFESERCIZIOFIN) "
                      "VALUES (:B, :B, '2026-03-05', 1000, 1, 2026); A = 1; WHILE (A <= %1) DO BEGIN R = R + 1; "
                      "INSERT INTO TOFFART (IOFFARTID, IPREARTID, IOFFID, FOFFARTIMPORTO) VALUES (:R, :A, :B, "
                      "10 + MOD(:A * 7 + :B * 13, 50) / 10.0); D = 1; WHILE (D <= 5) DO BEGIN P = P + 1; "
                      "INSERT INTO TPTO_PUNTIOFFERTA (IPTOID, IOFFID, IDECID, IOFFARTID, FPTOPUNTEGGIO) VALUES (:P, :B, "
                      ":D, :R, MOD(:A + :B + :D, 11)); D = D + 1; END A = A + 1; END B = B + 1; END END")
                      .arg(articoli)
                      .arg(fornitori));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int articoli = argc > 1 ? std::atoi(argv[1]) : 200;
  const int fornitori = argc > 2 ? std::atoi(argv[2]) : 20;
  QTemporaryDir dir;
  if (!BenchSupport::openScratchDatabase(dir.path()) || !dati(articoli, fornitori)) return 1;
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
