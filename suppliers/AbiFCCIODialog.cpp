/*
 * Shows a yes/no dialog listing the archive persons that match a control code, and reports which
 * one the user picked. Carica fills the grid from one query and keeps each row's IANAID in the
 * first cell's user data. Vuoto lets a caller skip the dialog when nothing matched. After exec,
 * Scelto reads back the id and fiscal code of the current row, so Carica must run before Scelto.
 */
#include "AbiFCCIODialog.h"

#include "KvSql.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Selects the rows with the control code, plus the person :IANAID whatever its code. The ORDER BY
// puts that person first and the rest by id, so the preselection of row 0 in Carica lands on it.
// Carica reads the columns by position: 0 is the id, 3 the birth date, 4 the fiscal code.
const char* const kOmonimi =
    "SELECT ana.IANAID, ana.SANACOGNOME, ana.SANANOME, ana.DANANASCITA, ana.SANACODFISCALE, com.SCOMDESC, "
    "pro.SPROSIGLA, sta.SSTALDESC FROM TANA_ANAGRAFICHE ana "
    "LEFT JOIN TSRPC srpc ON (srpc.ISRPCID = ana.ISRPCID) "
    "LEFT JOIN TCOM_COMUNI com ON (com.ICOMID = srpc.ICOMID) "
    "LEFT JOIN TPRO_PROVINCE pro ON (pro.IPROID = srpc.IPROID) "
    "LEFT JOIN TSTA_STATI sta ON (sta.ISTAID = srpc.ISTAID) "
    "WHERE (ana.IIOCTRLCODE = :CODICE OR ana.IANAID = :IANAID) AND ana.DDELETE IS NULL "
    "ORDER BY CASE WHEN ana.IANAID = :IANAID THEN 0 ELSE 1 END, ana.IANAID";
}  // namespace

TfmCCIODialog::TfmCCIODialog(QWidget* parent) : TfmKvDialog(parent) {
  setObjectName(QStringLiteral("TfmCCIODialog"));
  setWindowTitle(QStringLiteral("Codice di controllo Beneficiari"));
  lbTesto = new QLabel(
      QStringLiteral("  Nell'archivio esiste gia' un soggetto con gli stessi dati.\r\n  Si tratta dello stesso soggetto?"),
      Content());
  ContentLayout()->addWidget(lbTesto);
  // Seven visible columns; the id is not a column of its own but rides in column 0 under
  // Qt::UserRole, where Scelto reads it.
  grOmonimi = new QTableWidget(0, 7, Content());
  grOmonimi->setObjectName(QStringLiteral("grOmonimi"));
  grOmonimi->setHorizontalHeaderLabels({QStringLiteral("Cognome"), QStringLiteral("Nome"), QStringLiteral("Data Nascita"),
                                        QStringLiteral("Cod. fiscale"), QStringLiteral("Comune"), QStringLiteral("Prov."),
                                        QStringLiteral("Stato")});
  grOmonimi->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grOmonimi->setSelectionBehavior(QAbstractItemView::SelectRows);
  grOmonimi->setSelectionMode(QAbstractItemView::SingleSelection);
  grOmonimi->verticalHeader()->hide();
  grOmonimi->horizontalHeader()->setStretchLastSection(true);
  ContentLayout()->addWidget(grOmonimi);
  // OK is relabelled SI and made the default button, so Enter confirms that the person is the
  // same; Cancel becomes No.
  SetOkCaption(QStringLiteral("SI"));
  CancelButton()->setText(QStringLiteral("No"));
  OkButton()->setDefault(true);
  resize(720, 260);
}

bool TfmCCIODialog::Carica(int codice, int iAnaId, const QSqlDatabase& db) {
  // Clears earlier rows so a second call does not append to the first result.
  grOmonimi->setRowCount(0);
  // An iAnaId of 0 or below is sent as -1, so the second condition and the ordering only single
  // out a row whose IANAID is -1; e.g. Carica(123, 0, db) lists the rows with code 123.
  const KvStatus letto = KvSql::Rows(
      QString::fromLatin1(kOmonimi), {{QStringLiteral("CODICE"), codice}, {QStringLiteral("IANAID"), iAnaId > 0 ? iAnaId : -1}},
      [this](const QSqlQuery& q) {
        const int r = grOmonimi->rowCount();
        grOmonimi->insertRow(r);
        // A NULL birth date stays an empty cell; any other date is shown as day/month/year.
        const QString nascita = q.value(3).isNull() ? QString() : q.value(3).toDate().toString(QStringLiteral("dd/MM/yyyy"));
        const QStringList celle = {q.value(1).toString(), q.value(2).toString(), nascita, q.value(4).toString(),
                                   q.value(5).toString(), q.value(6).toString(), q.value(7).toString()};
        for (int c = 0; c < celle.size(); ++c) {
          auto* item = new QTableWidgetItem(celle[c]);
          // Only the first cell carries the id; Scelto reads it from column 0.
          if (c == 0) item->setData(Qt::UserRole, q.value(0).toInt());
          grOmonimi->setItem(r, c, item);
        }
      },
      db);
  // Preselects the first row, which is the person iAnaId when that person was found.
  if (grOmonimi->rowCount() > 0) grOmonimi->selectRow(0);
  grOmonimi->resizeColumnsToContents();
  // Reports only the query status: a successful read with no rows returns true, and callers tell
  // that case apart with Vuoto.
  return bool(letto);
}

bool TfmCCIODialog::Vuoto() const {
  return grOmonimi->rowCount() == 0;
}

TfmCCIODialog::Scelta TfmCCIODialog::Scelto() const {
  Scelta s;
  // An empty grid gives the defaults, iAnaId -1 and an empty code, which callers can reject by the
  // id.
  if (grOmonimi->rowCount() == 0) return s;
  // With no current row it falls back to row 0, matching the preselection in Carica.
  const int r = grOmonimi->currentRow() < 0 ? 0 : grOmonimi->currentRow();
  s.iAnaId = grOmonimi->item(r, 0)->data(Qt::UserRole).toInt();
  s.sCodFiscale = grOmonimi->item(r, 3)->text();
  return s;
}
