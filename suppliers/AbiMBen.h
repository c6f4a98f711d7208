#pragma once

#include "KvResult.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

class TKvQueryCollection;
struct TKvQueryProp;

// The supplier being shown by the supplier window: its ids (-1 none), the
// person type chosen, the fiscal code to give a new person, and the detail
// tab shown (0 offices, 1 payments, 2 legal data, 3 telephones, 4 e-mail,
// 5 web sites, 6 representatives, 7 substitutions, 8 DURC list).
struct TBenType {
  int iBenId = -1;
  int iAnaId = -1;
  bool lPersonaFisica = false;
  QString sCodFiscale;
  int iScheda = 0;
};

// A municipality + postcode + fraction triple being edited (an office, a
// payee): ids -1 and texts empty when not set. iId is the office id, or for
// a payee the account id.
struct TComCapFraType {
  int iId = -1;
  int iComCapId = -1;
  int iSrpcId = -1;
  int iCapId = -1;
  QString sCapValue;
  int iFraQuaId = -1;
  QString sFraQuaDesc;
};

// The supplier registry: the suppliers (xqcBeneficiari) and one collection
// per detail table, with the statements and the rules every post obeys. One
// instance per run (ApriBeneficiari); no widget here but the homonym
// question that a save of a natural person may ask.
//
// Detail collections are opened by AggiornaDettagli with one parameter:
// IBENID (the current supplier, -1 when none) for offices, telephones,
// e-mail, web sites, legal data, accounts, substitutes, representatives;
// iBenId for the substituted list and the DURC list; ISEBID (the current
// office) for office types; iSprBenId (the current account) for delegates
// and payees.
class TdmBeneficiari : public QObject {
  Q_OBJECT
 public:
  explicit TdmBeneficiari(QObject* parent = nullptr);
  ~TdmBeneficiari() override;

  TKvQueryCollection* xqcBeneficiari;     // suppliers, historicized ones too
  TKvQueryCollection* xqcSedi;            // offices (TSEB_SEDIBEN)
  TKvQueryCollection* xqcTipoSede;        // types of the current office (TSEBTPS)
  TKvQueryCollection* xqcTelefoni;        // TTEB_TELEFONO
  TKvQueryCollection* xqcEmail;           // TEMB_EMAIL
  TKvQueryCollection* xqcWeb;             // TSWB_SITIWEB
  TKvQueryCollection* xqcDatiLegali;      // TLEG_DATILEGALI
  TKvQueryCollection* xqcDatiBancari;     // payment methods and accounts (TSPRBEN)
  TKvQueryCollection* xqcDelegatiConto;   // delegates of the current account
  TKvQueryCollection* xqcQuietanzante;    // payees of the current account
  TKvQueryCollection* xqcSostituente;     // who takes the supplier's place
  TKvQueryCollection* qcdSostituito;      // whom the supplier substitutes (read only)
  TKvQueryCollection* xqcRappresentanti;  // representatives of the supplier
  TKvQueryCollection* xqcDurc;            // DURC codes concerning the supplier (read only)

  // The current supplier, written by the supplier frame and by the
  // statements of a save.
  TBenType Ben;
  // The office and the payee being edited.
  TComCapFraType SedeComCap;
  TComCapFraType QuietanzanteComCap;
  // Set by the offices frame before posting an office that becomes the
  // supplier's only reference office.
  bool NuovaSedeRiferimento = false;
  // The person the clerk took from the archive for the supplier being
  // inserted (-1 none): the homonym question offers it whatever its control
  // code, so that it is not written twice.
  int iAnaIdScelta = -1;

  // Binds every collection to the global connection and (re)sets the
  // supplier list statement; false when the connection is not open or the
  // supplier list cannot be read from it.
  bool Collega();

  // The supplier list statement (every supplier not deleted, by name).
  static QString SqlBeneficiari();

  // Replaces the statement lists of xqcBeneficiari with those of the person
  // type in Ben (natural: person, supplier, category, person category and
  // home-address office; legal: supplier and category).
  void PreparaIstruzioni();
  // The update list of a supplier saved as a legal person and now posted as
  // a natural one: its person and person category are inserted.
  void PreparaConversione();

  // Reopens the collection(s) of the tab in Ben.iScheda for the current
  // supplier (-1 when the list is empty); the other tabs' stay as they are.
  void AggiornaDettagli();
  // Closes every detail collection.
  void ChiudiDettagli();

  // Reopens delegates and payees for the current account (-1: none).
  void AggiornaConto();
  // Reads the current office into SedeComCap and, on the offices tab,
  // reopens its types.
  void AggiornaSede();
  // Reads the current payee into QuietanzanteComCap (iId the account).
  void AggiornaQuietanzante();

  // Persons with this control code (and the one in iAnaIdScelta): none
  // gives false; otherwise the clerk is asked whether the new person is one
  // of them (TfmCCIODialog). "SI" takes that person's id and fiscal code
  // into Ben and gives true.
  bool ControllaOmonimi(int codice);

  // Fills iFraQuaId, iCapId and iComCapId of the record from its iSrpcId,
  // sCapValue and sFraQuaDesc, creating the fraction, CAP and link rows that
  // do not exist yet, each in its own committed transaction. Returns
  // iComCapId, or -1 when a row to create cannot be (the connection is
  // already in a transaction: nothing is created) or the database fails. An
  // existing triple is found also inside a transaction.
  static int RisolviComCap(TComCapFraType& record);

 private:
  // Statements and hooks of the detail tables other than accounts.
  void PreparaSchede();
  // Statements and hooks of the accounts.
  void PreparaConti();

  void beforeExecBeneficiari(TKvQueryProp& prop);
  void afterExecBeneficiari(TKvQueryProp& prop);
  KvStatus apriDettaglio(TKvQueryCollection* c, const QString& param, int id);

  int m_codiceControllo = 0;
};

// The registry's string routines. Same text in, same result out.
namespace AbiTesto {
// Letters (accented ones too, case kept) and digits, with single blanks
// between words and single apostrophes between two letters (D'Amico): any
// other character dropped, blanks collapsed, trimmed. A text that is already
// normalised comes back unchanged.
QString Normalizza(const QString& testo);
// The search key: the normalised text upper case, without blanks and
// apostrophes and with accented letters as their plain letter ("Nicolò Dè"
// -> "NICOLODE", "D'Amico" -> "DAMICO").
QString Filtra(const QString& testo);
// The person control code of surname, name and birth date: a positive
// integer that depends only on the three normalised values.
int CodiceControllo(const QString& cognome, const QString& nome, const QDate& nascita);
}  // namespace AbiTesto

// Creates the module once per run and binds it to the global connection;
// false (and the module freed) when that fails.
bool ApriBeneficiari();
// The module made by ApriBeneficiari, or null.
TdmBeneficiari* dmBeneficiari();
// Frees the module (tests, and a program that switches database).
void ChiudiBeneficiari();
