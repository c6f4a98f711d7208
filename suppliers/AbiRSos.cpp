/*
 * Builds the single-record substitution page on xqcSostituente. The upper group shows, read only,
 * the supplier this one replaces, taken from the module's qcdSostituito. The lower group holds the
 * search-only lookup for the substitute and the date, moved out of the detail form into their own
 * box. seguiStato refreshes the read-only fields, the insert lock and the two jump actions
 * whenever the data source or qcdSostituito changes. Salva posts through ControllaSostituzione,
 * and the Vai methods move the supplier list to either supplier.
 */
#include "AbiRSos.h"

#include "AbiMBen.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "KvQueryCollection.h"
#include "TKvDBLookupEdit.h"

#include <QAction>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TfrSostituzioni::TfrSostituzioni(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBRW(parent), m_dm(dm) {
  setObjectName(QStringLiteral("frSostitBen"));
  SetDataSet(dm.xqcSostituente);
  ConfirmDelete = true;
  // One record per page, so stepping between rows is locked.
  for (QAction* a : {xacFirst, xacPrior, xacNext, xacLast}) SetActionLocked(a, true);

  // "Sostituisce": whom the supplier replaces, as stored.
  auto* sostituisce = new QGroupBox(QStringLiteral("Sostituisce"), DetailPage());
  auto* formSostituisce = new QFormLayout(sostituisce);
  edSostituito = new QLineEdit(sostituisce);
  edSostituito->setObjectName(QStringLiteral("edSostituito"));
  edDataSostituito = new QLineEdit(sostituisce);
  edDataSostituito->setObjectName(QStringLiteral("edDataSostituito"));
  // These plain line edits are not bound to the data source: seguiStato writes them, and NoFocus
  // keeps the tab order on the editable fields.
  for (QLineEdit* e : {edSostituito, edDataSostituito}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  edDataSostituito->setMaximumWidth(100);
  formSostituisce->addRow(QStringLiteral("Beneficiario sostituito"), edSostituito);
  formSostituisce->addRow(QStringLiteral("Data sostituzione"), edDataSostituito);
  DetailLayout()->addRow(sostituisce);

  // "E' sostituito da": the one substitute.
  xdlSostituente =
      AddDBLookup(QStringLiteral("xdlSostituente"), QStringLiteral("IBENID"), QStringLiteral("Beneficiario sostituente"));
  ImpostaLookupAltroBeneficiario(*xdlSostituente, QStringLiteral("Beneficiario sostituente"),
                                 QStringLiteral("Ragione sociale"), [this] {
                                   bool ok = false;
                                   const int ben = DataSet()->Param(QStringLiteral("IBENID")).toInt(&ok);
                                   return ok ? ben : -1;
                                 });
  SoloDaRicerca(*xdlSostituente);
  xdlSostituente->OnChangeFKValue = [this](TKvDBLookupEdit& l, int, int) {
    // Only the name is copied, and only while editing, so a new row shows its substitute before
    // any refresh.
    if (editing()) DataSet()->SetFieldValue(QStringLiteral("SBENRAGSOC"), l.ListValue(QStringLiteral("SBENRAGSOC")));
  };
  xddDataSostituzione =
      AddDBDate(QStringLiteral("xddDataSostituzione"), QStringLiteral("DSTART"), QStringLiteral("Data sostituzione"));
  auto* sostituitoDa = new QGroupBox(QStringLiteral("E' sostituito da"), DetailPage());
  auto* formDa = new QFormLayout(sostituitoDa);
  // The casts give the braced list one element type.
  for (QWidget* campo : {static_cast<QWidget*>(xdlSostituente), static_cast<QWidget*>(xddDataSostituzione)}) {
    int riga = -1;
    QFormLayout::ItemRole ruolo;
    DetailLayout()->getWidgetPosition(campo, &riga, &ruolo);
    // Each caption is read before takeRow, because its label widget is then deleted. The field
    // widget outlives its deleted layout item and is re-added in the group under that caption.
    QLayoutItem* etichetta = DetailLayout()->itemAt(riga, QFormLayout::LabelRole);
    const QString testo = etichetta && etichetta->widget() ? static_cast<QLabel*>(etichetta->widget())->text() : QString();
    const QFormLayout::TakeRowResult presa = DetailLayout()->takeRow(riga);
    if (presa.labelItem) delete presa.labelItem->widget();
    delete presa.labelItem;
    delete presa.fieldItem;
    formDa->addRow(testo, campo);
  }
  DetailLayout()->addRow(sostituitoDa);

  acSostituito = new QAction(IconaIndietro(), QStringLiteral("Sostituito"), this);
  acSostituito->setObjectName(QStringLiteral("acSostituito"));
  acSostituito->setToolTip(QStringLiteral("Vai al sostituito"));
  acSostituente = new QAction(IconaAvanti(), QStringLiteral("Sostituente"), this);
  acSostituente->setObjectName(QStringLiteral("acSostituente"));
  acSostituente->setToolTip(QStringLiteral("Vai al sostituente"));
  AddToolAction(acSostituito);
  AddToolAction(acSostituente, false);
  connect(acSostituito, &QAction::triggered, this, [this] { VaiASostituito(); });
  connect(acSostituente, &QAction::triggered, this, [this] { VaiASostituente(); });

  xacPostExecute = [this] { Salva(); };
  connect(xdsMain, &TKvDataSource::stateChange, this, &TfrSostituzioni::seguiStato);
  connect(xdsMain, &TKvDataSource::dataChange, this, &TfrSostituzioni::seguiStato);
  // qcdSostituito changes on its own, so moving its current row, resetting its rows or closing it
  // also refreshes the upper fields and the actions.
  connect(dm.qcdSostituito, &TKvQueryCollection::currentChanged, this, &TfrSostituzioni::seguiStato);
  connect(dm.qcdSostituito, &TKvQueryCollection::rowsReset, this, &TfrSostituzioni::seguiStato);
  connect(dm.qcdSostituito, &TKvQueryCollection::closed, this, &TfrSostituzioni::seguiStato);
  seguiStato();
}

void TfrSostituzioni::seguiStato() {
  TKvQueryCollection* sostituito = m_dm.qcdSostituito;
  const bool presente = sostituito->Active() && !sostituito->IsEmpty();
  edSostituito->setText(presente ? sostituito->FieldValue(QStringLiteral("SBENRAGSOC")).toString() : QString());
  const QVariant data = presente ? sostituito->FieldValue(QStringLiteral("DSTART")) : QVariant();
  // An absent row or a null date leaves the field empty. Otherwise the date shows as two-digit day
  // and month and a four-digit year, separated by slashes.
  edDataSostituito->setText(data.isNull() ? QString() : data.toDate().toString(QStringLiteral("dd/MM/yyyy")));

  TKvQueryCollection* c = DataSet();
  const bool sfoglia = xdsMain->State() == KvState::Browse;
  // One substitute: a new one only on an empty list.
  SetActionLocked(xacInsert, !(sfoglia && c->IsEmpty()));
  // Jumps are enabled only while browsing, so none starts in mid-edit. The substituted supplier
  // needs a row in qcdSostituito, and the substitute needs a row here.
  acSostituito->setEnabled(sfoglia && presente);
  acSostituente->setEnabled(sfoglia && !c->IsEmpty());
}

bool TfrSostituzioni::Salva() {
  bool ok = false;
  const int ben = DataSet()->Param(QStringLiteral("IBENID")).toInt(&ok);
  return SalvaScheda(*this, ControllaSostituzione(*DataSet(), ok ? ben : -1));
}

bool TfrSostituzioni::VaiASostituito() {
  if (!acSostituito->isEnabled()) return false;
  // The substituted supplier's key comes from IBENID_P of qcdSostituito, while the substitute's
  // key comes from IBENID of this page's row.
  return VaiABeneficiario(*m_dm.xqcBeneficiari, ChiaveRiga(*m_dm.qcdSostituito, QStringLiteral("IBENID_P")));
}

bool TfrSostituzioni::VaiASostituente() {
  if (!acSostituente->isEnabled()) return false;
  return VaiABeneficiario(*m_dm.xqcBeneficiari, ChiaveRiga(*DataSet(), QStringLiteral("IBENID")));
}
