#pragma once

#include "TfrKvDBFrames.h"

#include <QHash>
#include <QString>

class QAction;
class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTimer;
class TdmBeneficiari;
class TKvDBCheckBox;
class TKvDBDateEdit;
class TKvDBEdit;
class TKvDBLookupEdit;

// The supplier frame: the list of suppliers (active ones, or the
// historicized ones) with its quick search, and the detail of a supplier as
// a legal or a natural person. The person type decides the fields shown and
// the statements a save runs (TdmBeneficiari::PreparaIstruzioni).
class TfrBeneficiari : public TfrKvDBRWGrid {
  Q_OBJECT
 public:
  explicit TfrBeneficiari(TdmBeneficiari& modulo, QWidget* parent = nullptr);
  ~TfrBeneficiari() override;

  TdmBeneficiari* const dm;

  QGroupBox* rgPersona;
  QRadioButton* rbGiuridica;
  QRadioButton* rbFisica;
  TKvDBEdit* xdeRagSoc;
  TKvDBEdit* xdeCognome;
  TKvDBEdit* xdeNome;
  TKvDBDateEdit* xddDataNascita;
  TKvDBLookupEdit* xdlLuogoNascita;
  TKvDBEdit* xdeStato;
  TKvDBEdit* xdePIVA;
  TKvDBEdit* xdeCodFis;
  TKvDBCheckBox* ckEstero;
  TKvDBCheckBox* ckPrivacy;
  TKvDBEdit* xdeNote;
  TKvDBCheckBox* ckAvvPagamento;
  TKvDBCheckBox* xckTracc;
  QGroupBox* gbAdempimenti;
  TKvDBCheckBox* xckInRegola;
  TKvDBDateEdit* xddAdempFiscData;
  TKvDBCheckBox* ckStoric;
  QAction* acStor;
  QLineEdit* edRicerca;
  QAction* acRicerca;
  QTimer* tmRicerca;

  static const QString kFiltroAttivi;
  static const QString kFiltroStoricizzati;

  // Opens the list (when closed) with the filter of the suppliers shown.
  KvStatus Apri();
  // "Fisica" chosen.
  bool PersonaFisica() const;
  // Chooses the person type as the user would (rgPersonaClick).
  void ScegliPersona(bool fisica);
  // Applies the person type chosen: fields shown, current supplier record,
  // statement lists.
  void ApplicaPersona();
  // The save action: the fields' own check, the person rules, the post,
  // the list refreshed. True when saved.
  bool Salva();
  // The quick search: the text typed and the filter it becomes at once
  // (the box waits 700 ms after each key).
  void Cerca(const QString& testo);
  void FineRicerca();
  bool MostraStoricizzati() const;
  void SetMostraStoricizzati(bool on);

  // The filter of a quick search for the text typed.
  static QString FiltroRicerca(const QString& testo);

 private:
  void seguiRiga();
  void personaCliccata();
  bool scegliPersonaEsistente();
  void applicaFiltro();
  void testoRicerca(const QString& testo);
  void segnaRicerca(bool attiva);
  void impostaLuogoNascita();

  void disponi();
  void colloca(bool fisica);

  QGridLayout* m_griglia = nullptr;
  QHash<QWidget*, QWidget*> m_etichette;  // field -> its caption
  bool m_fisicaDisposta = true;
  bool m_applicando = false;
};
