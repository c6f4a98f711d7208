#include "PuxAvcpFinestre.h"

#include "KvWindowFactory.h"
#include "PuxFDatiAvcp.h"

namespace {

template <class Finestra>
void registra(const char* classe) {
  KvWindowFactory::Register(QString::fromLatin1(classe), [](QWidget* parent) { return new Finestra(parent); });
}

}  // namespace

void PuxAvcpRegistraFinestre() {
  registra<TfmPuxDatiAvcp>("TfmPuxDatiAvcp");
}
