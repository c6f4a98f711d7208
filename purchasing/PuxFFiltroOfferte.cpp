/*
 * Dialog listing the procedures returned by TdmPuxPreventivi::SqlLista for the working institute
 * and financial year held in Contesto. exec reopens the list with the current values each time,
 * and Applica or a double-click accepts it; the caller then reads Preventivo for the current row's
 * id.
 */
#include "PuxFFiltroOfferte.h"

#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxMPreventivi.h"
#include "TKvDBGrid.h"

#include <QPushButton>
#include <QVBoxLayout>

TfmPuxFiltroOfferte::TfmPuxFiltroOfferte(QWidget* parent) : TfmKvDialog(parent) {
  setObjectName(QStringLiteral("fmPuxFiltroOfferte"));
  setWindowTitle(QStringLiteral("Filtro Offerte"));
  SetOkCaption(QStringLiteral("&Applica"));
  CancelButton()->setText(QStringLiteral("&Annulla"));
  // The list query belongs to the dialog; its parameters are set in exec, not here.
  qquPreventivi = new TKvQueryCollection(this);
  qquPreventivi->SetCommandText(TdmPuxPreventivi::SqlLista());
  grPreventivi = new TKvDBGrid(Content());
  grPreventivi->setObjectName(QStringLiteral("grPreventivi"));
  grPreventivi->SetCollection(qquPreventivi);
  grPreventivi->SetColumns({{.field = "SPRECOD", .caption = "Codice", .width = 90},
                            {.field = "SPREDESCS", .caption = "Descrizione", .width = 150},
                            {.field = "IPREID", .caption = "ID", .visible = false}});
  ContentLayout()->addWidget(grPreventivi);
  connect(grPreventivi, &TKvDBGrid::rowDoubleClicked, this, [this] { accept(); });
  setFixedSize(503, 415);
}

TfmPuxFiltroOfferte::~TfmPuxFiltroOfferte() = default;

// Closing and reopening on each call picks up the current institute and year; if the open fails,
// it is reported and the dialog returns Rejected without being shown.
int TfmPuxFiltroOfferte::exec() {
  qquPreventivi->Close();
  qquPreventivi->SetParam(QStringLiteral("IDWGID"), Contesto.DwgId);
  qquPreventivi->SetParam(QStringLiteral("IPREESERCIZIOFIN"), Contesto.EsercizioFin);
  if (!KvReport(qquPreventivi->Open())) return QDialog::Rejected;
  qquPreventivi->First();
  return TfmKvDialog::exec();
}

// Returns -1 when the list is closed or empty, or when the current id is null.
int TfmPuxFiltroOfferte::Preventivo() const {
  if (!qquPreventivi->Active() || qquPreventivi->IsEmpty()) return -1;
  const QVariant id = qquPreventivi->FieldValue(QStringLiteral("IPREID"));
  return id.isNull() ? -1 : id.toInt();
}
