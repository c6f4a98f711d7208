#pragma once

#include "KvWindowFactory.h"
#include "TfmKvChildDB.h"
#include "TfrKvDBFrames.h"

#include <QObject>
#include <QString>

#include <optional>

class TKvDBDateEdit;
class TKvDBEdit;
class TKvDBLookupEdit;
class TKvQueryCollection;

// The signatories of the working institute: who signs as what, from when
// to when. A removed signatory is only marked deleted, so the prints of
// past years keep their names.
class TdmPuxFirme : public QObject {
  Q_OBJECT
 public:
  explicit TdmPuxFirme(QObject* parent = nullptr);
  TKvQueryCollection* xqcFirme;

  // The signatories of the working institute.
  KvStatus Apri();

  struct Mancanza {
    QString campo;
    QString testo;
  };
  // The first rule the current row breaks.
  std::optional<Mancanza> Controlla() const;
};

class TfrPuxFirme : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  TfrPuxFirme(TdmPuxFirme& dm, QWidget* parent = nullptr);
  TKvDBLookupEdit* xleQualifica;
  TKvDBEdit* xdeNome;
  TKvDBDateEdit* xddInizio;
  TKvDBDateEdit* xddFine;
  void SetLarghezzaPrimaColonna(int larghezza);

 private:
  TdmPuxFirme& m_dm;
  bool salva();
};

// "Firme": the signatories archive, maximised.
class TfmPuxFirme : public TfmKvChildDB, public KvFormArgsReceiver {
  Q_OBJECT
 public:
  explicit TfmPuxFirme(QWidget* parent = nullptr);
  ~TfmPuxFirme() override;
  void SetFormArgs(const KvFormArgs& args) override;

  TdmPuxFirme* dmFirme;
  TfrPuxFirme* frFirme;

 protected:
  void FormShow() override;
  void FormClose() override;
};
