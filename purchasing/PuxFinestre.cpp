#include "PuxFinestre.h"

#include "KvWindowFactory.h"

namespace {

template <class Finestra>
[[maybe_unused]] void registra(const char* classe) {
  KvWindowFactory::Register(QString::fromLatin1(classe), [](QWidget* parent) { return new Finestra(parent); });
}

}  // namespace

void PuxRegistraFinestre() {
}
