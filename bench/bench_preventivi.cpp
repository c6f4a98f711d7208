// Figures of the procedures window over an institute and year with 2,000
// procedures, each with its requested articles, invited suppliers and
// supply conditions: the window opened as the "Preventivi" command opens it,
// and moves through 100 procedures with the three pages below following the
// current one (each move includes the repaint of the list and of the page
// shown).
// Usage: bench_preventivi [procedures] [moves]
#include "BenchSupport.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxFPreventivi.h"
#include "PuxMPreventivi.h"
#include "PuxRPreventivi.h"
#include "TKvDBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using BenchSupport::exec;

// Processor time of the whole process (the embedded engine runs in it), in
// milliseconds: on a machine shared with other work the wall clock also
// counts the time the process waited for a processor.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool dati(int procedure) {
  bool ok =
      exec(QStringLiteral("INSERT INTO TANF_ANNIFINANZ (IANFID, IANFVALORE, DANFKALVOINIZIO, DANFKALVOFINE) "
                          "VALUES (1, 2026, '2026-01-01', '2026-12-31')"));
  ok = ok && exec(QStringLiteral("INSERT INTO TDWGANF (IDWGANFID, IANFID, IDWGID) VALUES (1, 1, 1)"));
  ok = ok &&
       exec(QStringLiteral(
           "INSERT INTO TUNM_UNITAMISURA (IUNMID, SUNMCOD, SUNMDESCS, FUNMFATTOREPROP) VALUES (1, 'PZ', 'Pezzi', 1)"));
  ok = ok && exec(QStringLiteral("INSERT INTO TCRC_CRITERICOMP (ICRCID, SCRCDESCS, SCRCDESCL, FCRCPESO, ILOCKED) "
                                 "VALUES (1, 'MINPREZZO', 'Minor prezzo', 1, 1)"));
  ok = ok && exec(QStringLiteral("INSERT INTO TCDF_CONDFORNITURA (ICDFID, SCDFDESCS, SCDFDESCL, LCDFDEFAULT) VALUES "
                                 "(1, 'CONSEGNA', 'Consegna franco sede', 1)"));
  ok = ok && exec(QStringLiteral("INSERT INTO TCDF_CONDFORNITURA (ICDFID, SCDFDESCS, SCDFDESCL, LCDFDEFAULT) VALUES "
                                 "(2, 'PAGAMENTO', 'Pagamento a 30 giorni', 1)"));
  // 500 articles with their stock rows, 200 suppliers.
  ok = ok && exec(QStringLiteral(
                 "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 500) DO BEGIN "
                 "INSERT INTO TART_ARTICOLI (IARTID, SARTCOD, SARTDESCS) VALUES (:I, LPAD(:I, 7, '0'), "
                 "'Articolo ' || :I); "
                 "INSERT INTO TGIA_GIACENZE (IGIAID, IARTID, IDWGID, IGIAESERCIZIOFIN, IUNMID, FGIAGIACATT) "
                 "VALUES (:I, :I, 1, 2026, 1, MOD(:I, 9)); I = I + 1; END END"));
  ok = ok && exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 200) DO BEGIN "
                                 "INSERT INTO TBEN_BENEFICIARI (IBENID, SBENRAGSOC) VALUES (:I, 'Fornitore ' || :I); "
                                 "I = I + 1; END END"));
  // Each procedure: 6 articles, 3 suppliers, 2 conditions.
  ok = ok && exec(QStringLiteral(
                      "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE K INTEGER; BEGIN WHILE (I <= %1) DO BEGIN "
                      "INSERT INTO TPRE_PREVENTIVI (IPREID, IDWGID, IPREESERCIZIOFIN, SPRECOD, DPREDATA, "
                      "DPREDATASCADENZA, SPREDESCS, ICRCID, LOFFTIPOCOMP, ILOCKED) VALUES (:I, 1, 2026, LPAD(:I, 5, "
                      "'0'), DATEADD(:I * 8 / 60 DAY TO DATE '2026-01-01'), DATEADD(:I * 8 / 60 + 10 DAY TO DATE "
                      "'2026-01-01'), 'Procedura di acquisto ' || :I, 1, 0, IIF(MOD(:I, 5) = 0, 1, NULL)); "
                      "K = 0; WHILE (K < 6) DO BEGIN INSERT INTO TPREART (IPREARTID, IPREID, IARTID, "
                      "FPREARTQUANTITA, FPREARTQTAFINALE) VALUES (:I * 10 + :K, :I, MOD(:I * 7 + :K * 13, 500) + 1, "
                      ":K + 1, :K + 1); K = K + 1; END "
                      "K = 0; WHILE (K < 3) DO BEGIN INSERT INTO TPREBEN (IPREBENID, IPREID, IBENID) VALUES "
                      "(:I * 10 + :K, :I, MOD(:I + :K * 67, 200) + 1); K = K + 1; END "
                      "INSERT INTO TPRECDF (IPRECDFID, IPREID, ICDFID) VALUES (:I * 10, :I, 1); "
                      "INSERT INTO TPRECDF (IPRECDFID, IPREID, ICDFID) VALUES (:I * 10 + 1, :I, 2); "
                      "I = I + 1; END END")
                      .arg(procedure));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int procedure = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
  const int mosse = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100;
  QTemporaryDir dir;
  if (!BenchSupport::openScratchDatabase(dir.path())) return 1;
  QElapsedTimer timer;
  timer.start();
  if (!dati(procedure)) return 1;
  std::printf("data: %d procedures with 6 articles, 3 suppliers and 2 conditions each, built in %lld ms\n",
              procedure, timer.elapsed());

  Contesto.DwgId = 1;
  Contesto.EsercizioFin = 2026;
  KvMessageScript::Begin();  // a message would otherwise wait for a person
  std::unique_ptr<TfmPuxPreventivi> fm;
  double apertura = 1e99;
  for (int run = 0; run < 3; ++run) {
    fm.reset();
    timer.restart();
    fm = std::make_unique<TfmPuxPreventivi>();
    if (!fm->RunFormCreate() || !fm->RunFormShow()) {
      std::fprintf(stderr, "the window did not open: %s\n", qPrintable(KvMessageScript::Texts().join(' ')));
      return 1;
    }
    fm->resize(1280, 800);
    fm->show();
    QApplication::processEvents();
    apertura = std::min(apertura, timer.nsecsElapsed() / 1e6);
  }
  TKvQueryCollection* c = fm->dmPuxPreventivi->xqcPreventivi;
  std::printf("procedures window opened: %.0f ms (best of 3, %d rows)\n", apertura, c->RecordCount());

  // A clerk going down the list, one procedure at a time, on each page.
  TKvDBGrid& grid = *fm->frPuxPreventivi->grFrame;
  for (int pagina = 0; pagina < fm->pcDettaglio->count(); ++pagina) {
    fm->pcDettaglio->setCurrentIndex(pagina);
    c->First();
    QApplication::processEvents();
    std::vector<double> tempi;
    double seguire = 0;  // the list moved and the pages reopened, before painting
    const double cpuInizio = cpuMs();
    for (int i = 1; i <= mosse && i < c->RecordCount(); ++i) {
      timer.restart();
      c->MoveTo(i);
      seguire += timer.nsecsElapsed() / 1e6;
      grid.viewport()->repaint();
      fm->pcDettaglio->currentWidget()->repaint();
      QApplication::processEvents();
      tempi.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double cpu = cpuMs() - cpuInizio;
    if (tempi.empty()) continue;
    if (fm->PreventivoDettagli() != fm->dmPuxPreventivi->IdCorrente()) {
      std::fprintf(stderr, "the pages did not follow the list\n");
      return 1;
    }
    std::sort(tempi.begin(), tempi.end());
    double somma = 0;
    for (double t : tempi) somma += t;
    std::printf("move to the next procedure, page \"%s\" shown: %.2f ms mean (%.2f ms before painting), %.2f ms "
                "median, %.2f ms worst (%zu moves); processor time %.2f ms per move\n",
                qPrintable(fm->pcDettaglio->tabText(pagina)), somma / double(tempi.size()),
                seguire / double(tempi.size()), tempi[tempi.size() / 2], tempi.back(), tempi.size(), cpu / double(tempi.size()));
  }
  fm.reset();
  KvMessageScript::End();
  return 0;
}
