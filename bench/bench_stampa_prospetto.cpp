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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int articoli = argc > 1 ? std::atoi(argv[1]) : 200;
  const int fornitori = argc > 2 ? std::atoi(argv[2]) : 20;
  QTemporaryDir dir;
  if (!BenchSupport::openScratchDatabase(dir.path()) || !dati(articoli, fornitori)) return 1;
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
