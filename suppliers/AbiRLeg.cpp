/*
 * Lays out the single-row legal-data form on the module's xqcDatiLegali collection. The
 * constructor adds each field to the frame's detail form and configures the three municipality
 * lookups. It then reshapes the form: raggruppa pulls pairs of rows into titled group boxes
 * appended below, and the turnover group rebuilds its amount row with a currency label in front.
 * seguiStato runs at start and on every state or data change of the data source, keeping insertion
 * locked unless the list is open, empty and browsing. Salva routes the post action through
 * ControllaDatiLegali.
 */
#include "AbiRLeg.h"

#include "AbiMBen.h"
#include "AbiUSchede.h"
#include "KvDbControls.h"
#include "KvQueryCollection.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpressionValidator>

namespace {

// Moves the rows of fields out of the detail form into a group of their own.
QGroupBox* raggruppa(QFormLayout& form, const QString& titolo, const QList<QWidget*>& campi) {
  auto* gruppo = new QGroupBox(titolo, form.parentWidget());
  auto* interno = new QFormLayout(gruppo);
  interno->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  interno->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (QWidget* campo : campi) {
    int riga = -1;
    QFormLayout::ItemRole ruolo;
    // A widget not found in the form gives row -1 and is skipped.
    form.getWidgetPosition(campo, &riga, &ruolo);
    if (riga < 0) continue;
    // The caption text is read before takeRow, because the old caption widget is deleted just
    // below.
    QLayoutItem* etichetta = form.itemAt(riga, QFormLayout::LabelRole);
    const QString testo = etichetta && qobject_cast<QLabel*>(etichetta->widget())
                              ? static_cast<QLabel*>(etichetta->widget())->text()
                              : QString();
    // Deleting the field item frees only the layout item, so the field widget survives and is
    // re-added inside the group under its old caption.
    const QFormLayout::TakeRowResult presa = form.takeRow(riga);
    if (presa.labelItem) delete presa.labelItem->widget();
    delete presa.labelItem;
    delete presa.fieldItem;
    interno->addRow(testo, campo);
  }
  // The group is appended as a full-width row at the bottom, so the order of the calls fixes the
  // order of the groups.
  form.addRow(gruppo);
  return gruppo;
}

// The places of a registration, "Comune (PR)"; the search offers only the
// places, municipalities and provinces still in force.
void impostaComune(TKvDBLookupEdit& lookup) {
  // The list query filters only TSRPC.DDELETE, so a stored place whose municipality or province
  // has ended still shows its name. The search appends the in-force conditions after the ##WHERE##
  // marker, so only current places can be newly picked.
  const QString lista = QStringLiteral(
      "SELECT TSRPC.ISRPCID, TCOM_COMUNI.SCOMDESC, TPRO_PROVINCE.SPRODESC, TPRO_PROVINCE.SPROSIGLA, "
      "TCOM_COMUNI.SCOMDESC || ' (' || TPRO_PROVINCE.SPROSIGLA || ')' AS COMUNE "
      "FROM TSRPC INNER JOIN TCOM_COMUNI ON (TCOM_COMUNI.ICOMID = TSRPC.ICOMID) "
      "INNER JOIN TPRO_PROVINCE ON (TPRO_PROVINCE.IPROID = TSRPC.IPROID) "
      "WHERE (TSRPC.DDELETE IS NULL) AND ##WHERE##");
  lookup.SetListCommandText(lista);
  lookup.SetKeyField(QStringLiteral("TSRPC.ISRPCID"));
  lookup.SetListField(QStringLiteral("COMUNE"));
  lookup.SetListSearchField(QStringLiteral("TCOM_COMUNI.SCOMDESC"));
  lookup.SetSearchCaption(QStringLiteral("Comuni"));
  lookup.SetSearchWidth(500);
  lookup.SearchColumns().SetColumns({{.field = "SCOMDESC", .caption = "Comune", .width = 300, .searchable = true},
                                     {.field = "SPRODESC", .caption = "Provincia", .width = 150, .searchable = true}});
  // lista is captured by copy, so the handler keeps its own text after this function returns.
  lookup.OnShowSearchForm = [lista](TKvDBLookupEdit&, TfmKvSearch& form, bool&) {
    form.SetCommandText(lista + QStringLiteral(
                                    " AND (TSRPC.DEND IS NULL) AND (TCOM_COMUNI.DEND IS NULL) AND "
                                    "(TCOM_COMUNI.DDELETE IS NULL) AND (TPRO_PROVINCE.DEND IS NULL) AND "
                                    "(TPRO_PROVINCE.DDELETE IS NULL) ORDER BY TSRPC.IPROID, TCOM_COMUNI.SCOMDESC"));
  };
}

}  // namespace

TfrDatiLegali::TfrDatiLegali(TdmBeneficiari& dm, QWidget* parent) : TfrKvDBRW(parent) {
  setObjectName(QStringLiteral("frDatiLeg"));
  SetDataSet(dm.xqcDatiLegali);
  // One row per supplier, so stepping between rows is locked.
  for (QAction* a : {xacFirst, xacPrior, xacNext, xacLast}) SetActionLocked(a, true);
  ConfirmDelete = true;

  xdnFatturato = AddDBNumber(QStringLiteral("xdnFatturato"), QStringLiteral("FLEGFATTURATO"), QStringLiteral("Importo"), 2);
  xdnAnnoFatt = AddDBNumber(QStringLiteral("xdnAnnoFatt"), QStringLiteral("ILEGANNOFATT"),
                            QStringLiteral("Anno di riferimento"), 0);
  // A year: four digits, nothing else typed.
  xdnAnnoFatt->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), xdnAnnoFatt));
  xdnAnnoFatt->setMaximumWidth(60);
  xdeNumTribunale =
      AddDBEdit(QStringLiteral("xdeNumTribunale"), QStringLiteral("SLEGNUMTRIBUN"), QStringLiteral("Numero iscrizione "));
  xdlComTribunale = AddDBLookup(QStringLiteral("xdlComTribunale"), QStringLiteral("ILEGSRPCTRIBUN"), QStringLiteral("Comune"));
  xdeNumPrefettura =
      AddDBEdit(QStringLiteral("xdeNumPrefettura"), QStringLiteral("SLEGNUMPREFETT"), QStringLiteral("Numero iscrizione"));
  xdlComPrefettura =
      AddDBLookup(QStringLiteral("xdlComPrefettura"), QStringLiteral("ILEGSRPCPREFETT"), QStringLiteral("Comune"));
  xdeNumCCIA = AddDBEdit(QStringLiteral("xdeNumCCIA"), QStringLiteral("SLEGNUMCCIA"), QStringLiteral("Numero iscrizione"));
  xdlComCCIA = AddDBLookup(QStringLiteral("xdlComCCIA"), QStringLiteral("ILEGSRPCCCIA"), QStringLiteral("Comune"));
  xdePosizInps = AddDBEdit(QStringLiteral("xdePosizInps"), QStringLiteral("SLEGPOSIZINPS"), QStringLiteral("Posizione INPS"));
  xdeCodInail =
      AddDBEdit(QStringLiteral("xdeCodInail"), QStringLiteral("SLEGCODDITTAINAIL"), QStringLiteral("Codice ditta INAIL"));
  // All three registration municipalities share the same query, key and search columns.
  for (TKvDBLookupEdit* comune : {xdlComTribunale, xdlComPrefettura, xdlComCCIA}) impostaComune(*comune);

  // The amount with the currency symbol before it.
  QFormLayout& form = *DetailLayout();
  QGroupBox* fatturato = raggruppa(form, QStringLiteral("Fatturato"), {xdnFatturato, xdnAnnoFatt});
  // raggruppa built the group's layout as a QFormLayout, which makes this cast hold.
  auto* importo = static_cast<QFormLayout*>(fatturato->layout());
  {
    int riga = -1;
    QFormLayout::ItemRole ruolo;
    importo->getWidgetPosition(xdnFatturato, &riga, &ruolo);
    // The amount row is taken out and reinserted at the same index with the same caption, so it
    // stays above the year.
    const QFormLayout::TakeRowResult presa = importo->takeRow(riga);
    delete presa.labelItem->widget();
    delete presa.labelItem;
    delete presa.fieldItem;
    auto* linea = new QWidget(fatturato);
    auto* l = new QHBoxLayout(linea);
    l->setContentsMargins(0, 0, 0, 0);
    QString simbolo = QLocale::system().currencySymbol();
    // When the locale gives no symbol, or only the generic currency sign, the euro sign is shown
    // instead.
    if (simbolo.isEmpty() || simbolo == QStringLiteral("¤")) simbolo = QStringLiteral("€");
    l->addWidget(new QLabel(simbolo, linea));
    l->addWidget(xdnFatturato);
    l->addStretch(1);
    importo->insertRow(riga, QStringLiteral("Importo"), linea);
    xdnFatturato->setMaximumWidth(160);
  }
  raggruppa(form, QStringLiteral("Tribunale"), {xdeNumTribunale, xdlComTribunale});
  raggruppa(form, QStringLiteral("Prefettura"), {xdeNumPrefettura, xdlComPrefettura});
  raggruppa(form, QStringLiteral("Camera di commercio (CCIA)"), {xdeNumCCIA, xdlComCCIA});
  raggruppa(form, QString(), {xdePosizInps, xdeCodInail});

  xacPostExecute = [this] { Salva(); };
  connect(xdsMain, &TKvDataSource::stateChange, this, &TfrDatiLegali::seguiStato);
  connect(xdsMain, &TKvDataSource::dataChange, this, &TfrDatiLegali::seguiStato);
  // Sets the insert lock once for the initial state, before any signal arrives.
  seguiStato();
}

void TfrDatiLegali::seguiStato() {
  // At most one row: a new one only on an empty list.
  TKvQueryCollection* c = DataSet();
  // Insertion is allowed only on an open, empty list while browsing. During an insert the state is
  // not Browse, so a second new row cannot be started.
  const bool vuota = c && c->Active() && c->IsEmpty() && xdsMain->State() == KvState::Browse;
  SetActionLocked(xacInsert, !vuota);
}

bool TfrDatiLegali::Salva() {
  return SalvaScheda(*this, ControllaDatiLegali(*DataSet()));
}
