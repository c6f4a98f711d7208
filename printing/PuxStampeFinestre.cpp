#include "PuxStampeFinestre.h"

#include "KvWindowFactory.h"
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
}
