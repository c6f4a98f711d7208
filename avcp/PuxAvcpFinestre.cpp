/*
 * Registers the data-entry window and the export wizard with the window factory under their class
 * names, and adds the avcp-export command with its usage text.
 */
#include "PuxAvcpFinestre.h"

#include "KvWindowFactory.h"
#include "PuxAvcpComando.h"
#include "PuxFDatiAvcp.h"
#include "PuxFWExportAVCP.h"
#include "PuxRigaComando.h"

namespace {

template <class Finestra>
void registra(const char* classe) {
  KvWindowFactory::Register(QString::fromLatin1(classe), [](QWidget* parent) { return new Finestra(parent); });
}

}  // namespace

void PuxAvcpRegistraFinestre() {
  registra<TfmPuxDatiAvcp>("TfmPuxDatiAvcp");
  registra<TfmPuxExportAVCP>("TfmPuxExportAVCP");
  PuxRegistraComandoRiga(QStringLiteral("avcp-export"), {PuxAvcpUsoExport(), PuxAvcpComandoExport, true});
}
