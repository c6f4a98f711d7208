/*
 * Registers each purchasing window class in the window factory under its own class name, so a
 * window can be created by name with a given parent; it also runs the award command's
 * registration.
 */
#include "PuxFinestre.h"

#include "KvWindowFactory.h"
#include "PuxComandoAggiudica.h"
#include "PuxFCriteri.h"
#include "PuxFFiltroOfferte.h"
#include "PuxFInsCondFornitura.h"
#include "PuxFOfferte.h"
#include "PuxFPrevProspetto.h"
#include "PuxFPreventivi.h"
#include "PuxFSearchArt.h"
#include "PuxFWGeneraPrevRic.h"

namespace {

// Ties a class name to a factory function that creates the window with the parent the factory
// passes; the name is taken as Latin-1 text.
template <class Finestra>
void registra(const char* classe) {
  KvWindowFactory::Register(QString::fromLatin1(classe), [](QWidget* parent) { return new Finestra(parent); });
}

}  // namespace

void PuxRegistraFinestre() {
  registra<TfmPuxCriteri>("TfmPuxCriteri");
  registra<TfmPuxPreventivi>("TfmPuxPreventivi");
  registra<TfmPuxSearchArt>("TfmPuxSearchArt");
  registra<TfmPuxFWGeneraPrevRic>("TfmPuxFWGeneraPrevRic");
  registra<TfmPuxInsCondFornitura>("TfmPuxInsCondFornitura");
  registra<TfmPuxPrevProspetto>("TfmPuxPrevProspetto");
  registra<TfmPuxOfferte>("TfmPuxOfferte");
  registra<TfmPuxFiltroOfferte>("TfmPuxFiltroOfferte");
  PuxRegistraComandoAggiudica();
}
