#include "PuxStampeFinestre.h"

#include "KvWindowFactory.h"
#include "PuxMStampe.h"
#include "PuxServizi.h"
#include "PuxFFirme.h"
#include "PuxFInserimentoFirme.h"

namespace {

template <class Finestra>
void registra(const char* classe) {
  KvWindowFactory::Register(QString::fromLatin1(classe), [](QWidget* parent) { return new Finestra(parent); });
}

}  // namespace

void PuxStampeRegistraFinestre() {
  registra<TfmPuxInserimentoFirmeRPT>("TfmPuxInserimentoFirmeRPT");
  registra<TfmPuxFirme>("TfmPuxFirme");
  // The report tree prints with the print module's data (every procedure
  // of the working institute and year).
  PuxServizi.CollegaReport = [](TKvReport& report, int templateId) -> KvStatus {
    const KvStatus pronto = PreparaStampe();
    if (!pronto) return pronto;
    return dmPuxStampe()->Collega(report, templateId, {});
  };
}
