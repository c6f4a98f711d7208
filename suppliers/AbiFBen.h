#pragma once

#include "TfmKvChildDB.h"

class QSplitter;
class QTabWidget;
class TdmBeneficiari;
class TfrAbiDurc;
class TfrBeneficiari;
class TfrDatiBancari;
class TfrDatiLegali;
class TfrDelegatiConto;
class TfrEmail;
class TfrNumTelefono;
class TfrQuietanzante;
class TfrRappresentanti;
class TfrSedi;
class TfrSitiWeb;
class TfrSostituzioni;
class TfrTipoSede;
class TfrKvDBFrame;

// "Beneficiari": the supplier frame above, the details of the current
// supplier below in the page control pcContenitore, one tab each (offices,
// payments, legal data, telephones, e-mail, web sites, representatives,
// substitutions, DURC list). The module (dmBeneficiari) outlives the window.
//
// A detail frame goes on its tab with one call in the constructor, e.g.
//   frDatiLeg = Installa(tsDatiLeg, new TfrDatiLegali(*dm, this));
// The offices tab holds two places, pnSedi above pnTipoSede; the payments
// tab pnConti above the page control pcConto with tsDelegati and
// tsQuietanzante.
class TfmBeneficiari : public TfmKvChildDB {
  Q_OBJECT
 public:
  explicit TfmBeneficiari(QWidget* parent = nullptr);
  ~TfmBeneficiari() override;

  TdmBeneficiari* const dm;  // null when the module could not open
  TfrBeneficiari* frBeneficiari = nullptr;
  TfrDatiBancari* frDatiBanca = nullptr;
  QSplitter* spBeneficiari;
  QTabWidget* pcContenitore;
  QWidget* tsSedi;
  QWidget* tsPagamenti;
  QWidget* tsDatiLeg;
  QWidget* tsTelefono;
  QWidget* tsMail;
  QWidget* tsWeb;
  QWidget* tsRappr;
  QWidget* tsSostituzioni;
  QWidget* tsDurc;
  QWidget* pnSedi;
  QWidget* pnTipoSede;
  QWidget* pnConti;
  QTabWidget* pcConto;
  QWidget* tsDelegati;
  QWidget* tsQuietanzante;

  // The detail frames (null when the module could not open).
  TfrSedi* frSediBen = nullptr;
  TfrTipoSede* frTpSede = nullptr;
  TfrDatiLegali* frDatiLeg = nullptr;
  TfrNumTelefono* frNumTel = nullptr;
  TfrEmail* frEmailBen = nullptr;
  TfrSitiWeb* frWeb = nullptr;
  TfrRappresentanti* frRappr = nullptr;
  TfrSostituzioni* frSostitBen = nullptr;
  TfrAbiDurc* frDurc = nullptr;
  TfrDelegatiConto* frDelegatiConto = nullptr;
  TfrQuietanzante* frQuietanzante = nullptr;

  // Puts frame on place (a tab or one of its places) instead of the
  // place's placeholder, and gives it back.
  template <class Frame>
  Frame* Installa(QWidget* place, Frame* frame) {
    installa(place, frame);
    return frame;
  }

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormClose() override;

 private:
  void installa(QWidget* place, QWidget* frame);
  QWidget* scheda(const QString& name, const QString& caption, int iScheda);
  QWidget* posto(const QString& name, QWidget* parent);
  void schedaMostrata(int index);
  void statoBeneficiario();
  void statoDettagli();
  void bloccaDelegati();

  int m_scheda = -1;
  bool m_cambiando = false;
};
