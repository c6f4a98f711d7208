/*
 * Two selection windows of the purchase prints read the chosen id the same way: the first field of
 * the list's current row. The procedures window adds a combo for archived or not archived
 * procedures, and every change of it rebuilds the list through BuildFilter.
 */
#include "TfmPuxSelectStampe.h"

#include "KvQueryCollection.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

int primaColonna(const TfmKvMultiSelect& finestra) {
  const TKvQueryCollection* lista = finestra.List();
  // -1 for no list, a closed list, no current record or no fields; a null id also gives -1, so an
  // id of 0 stays a real value.
  if (!lista || !lista->Active() || lista->RecNo() < 0 || lista->FieldCount() == 0) return -1;
  const QVariant id = lista->FieldValue(0);
  return id.isNull() ? -1 : id.toInt();
}

}  // namespace

TfmPuxSelectStampe::TfmPuxSelectStampe(QWidget* parent) : TfmKvMultiSelect(parent) {
  setObjectName(QStringLiteral("TfmPuxSelectStampe"));
  SetCaption(QStringLiteral("Seleziona"));
  auto* riga = new QHBoxLayout;
  auto* etichetta = new QLabel(QStringLiteral("Seleziona:"), FilterBox());
  cbSeleziona = new QComboBox(FilterBox());
  cbSeleziona->setObjectName(QStringLiteral("cbSeleziona"));
  cbSeleziona->addItems({QStringLiteral("Non Archiviati"), QStringLiteral("Archiviati")});
  cbSeleziona->setCurrentIndex(0);
  etichetta->setBuddy(cbSeleziona);
  riga->addWidget(etichetta);
  riga->addWidget(cbSeleziona, 1);
  FilterLayout()->addLayout(riga);
  FilterBox()->show();
  // A change of the combo rebuilds the list, which then asks BuildFilter for the new condition.
  connect(cbSeleziona, &QComboBox::currentIndexChanged, this, [this] { RebuildList(); });
}

QString TfmPuxSelectStampe::BuildFilter() {
  // Only a list that tells archived procedures apart is filtered.
  const TKvQueryCollection* lista = List();
  if (!lista || lista->FieldIndex(QStringLiteral("ILOCKED")) < 0) return {};
  // Index 1 is "Archiviati"; any other index keeps rows whose iLocked is not 1, nulls included,
  // since in SQL a null fails "<> 1" on its own.
  return cbSeleziona->currentIndex() == 1 ? QStringLiteral("iLocked = 1")
                                          : QStringLiteral("iLocked <> 1 or iLocked is Null");
}

int TfmPuxSelectStampe::IdScelto() const { return primaColonna(*this); }

TfmPuxSelNormal::TfmPuxSelNormal(QWidget* parent) : TfmKvMultiSelect(parent) {
  setObjectName(QStringLiteral("TfmPuxSelNormal"));
}

int TfmPuxSelNormal::IdScelto() const { return primaColonna(*this); }
