#pragma once

#include "KvDialogScript.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "PuxContesto.h"
#include "PuxFinestre.h"
#include "PuxTestDb.h"
#include "PuxTestInput.h"
#include "TdmPuxAttivazioni.h"
#include "TdmPuxParametri.h"
#include "TfmPuxMain.h"

#include <QMdiArea>
#include <QMdiSubWindow>

// The values of a field over the visible rows of a collection.
inline QStringList colonna(const TKvQueryCollection& c, const QString& field) {
  QStringList out;
  const int f = c.FieldIndex(field);
  for (int r = 0; r < c.RecordCount(); ++r) out << c.Value(r, f).toString();
  return out;
}

// The demo database with the working institute and year of its procedures,
// the purchasing windows registered as the program does, every message
// scripted.
class Acquisti : public PuxDbTest {
 protected:
  void SetUp() override {
    PuxDbTest::SetUp();
    Contesto.DwgId = 1;
    Contesto.EsercizioFin = 2026;
    PuxRegistraFinestre();
    KvMessageScript::Begin();
  }
  void TearDown() override {
    KvDialogScript::Clear();
    KvMessageScript::End();
    PuxDbTest::TearDown();
  }

  // The main window with the side bar's commands; a command opens its window.
  struct Programma {
    TdmPuxAttivazioni registro;
    TdmPuxParametri parametri;
    TfmPuxMain main{registro, parametri};
    template <class Finestra>
    Finestra* Apri(const char* comando) {
      if (!registro.Run(QString::fromLatin1(comando))) return nullptr;
      QMdiSubWindow* corrente = main.MdiArea()->currentSubWindow();
      return corrente ? qobject_cast<Finestra*>(corrente->widget()) : nullptr;
    }
  };
};
