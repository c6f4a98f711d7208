#pragma once

#include "TfmKvDialog.h"

#include <QString>

class QLabel;
class QSqlDatabase;
class QTableWidget;

// "Codice di controllo Beneficiari": the persons already in the archive with
// the control code of the person being saved. "SI" says the new person is
// the selected one, "No" that it is somebody else.
class TfmCCIODialog : public TfmKvDialog {
  Q_OBJECT
 public:
  explicit TfmCCIODialog(QWidget* parent = nullptr);

  // Reads the persons (not deleted) with the control code, and the person
  // iAnaId when above 0; false on a database error.
  bool Carica(int codice, int iAnaId, const QSqlDatabase& db);
  bool Vuoto() const;

  struct Scelta {
    int iAnaId = -1;
    QString sCodFiscale;
  };
  // The selected person (the first when none is selected).
  Scelta Scelto() const;

  QLabel* lbTesto;
  QTableWidget* grOmonimi;
};
