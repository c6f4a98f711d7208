#pragma once

#include "KvReportDataSet.h"
#include "KvResult.h"
#include "PuxFInserimentoFirme.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QImage;
class QWidget;
class TKvReport;
class TdmFenCcdRpt;
class TdmPuxStampe;

// A data set of one row computed from the rows the print is on (the chart
// cell of the current supplier and article, the supplier's own code of the
// current article): read afresh each time a field is printed.
class TDatiRiga : public KvReportDataSet {
 public:
  using Calcolo = std::function<QVariantList()>;
  TDatiRiga(QStringList campi, Calcolo calcolo) : m_campi(std::move(campi)), m_calcolo(std::move(calcolo)) {}
  KvStatus Open() override { return {}; }
  int RowCount() const override { return 1; }
  int FieldIndex(const QString& name) const override;
  QVariant Value(int row, int field) const override;
  // The row as it stands now.
  QVariantList Riga() const { return m_calcolo ? m_calcolo() : QVariantList(); }

 private:
  QStringList m_campi;
  Calcolo m_calcolo;
};

// One data set of the purchase prints: a statement whose parameters are
// read when the report opens it, so a detail (the articles of a procedure)
// is read again for the row its master is printing: that is how the
// articles, suppliers and conditions follow the procedure, and the
// supplier's address, telephones and e-mails follow the supplier. The rows are held in
// memory between opening and the next opening.
class TDatiStampa : public KvReportDataSet {
 public:
  using Parametri = std::function<KvResult<QList<QPair<QString, QVariant>>>()>;
  TDatiStampa(QString nome, QString sql, Parametri parametri);

  const QString& Nome() const { return m_nome; }
  const QString& Sql() const { return m_sql; }
  void SetSql(QString sql) { m_sql = std::move(sql); }
  void SetConnectionName(const QString& name) { m_connessione = name; }
  // Keeps only the rows whose field holds one of the values (a selection
  // of procedures); no filter keeps every row.
  void SetFiltro(const QString& campo, QList<QVariant> valori);
  void ClearFiltro();

  KvStatus Open() override;
  int RowCount() const override { return int(m_righe.size()); }
  int FieldIndex(const QString& name) const override;
  QVariant Value(int row, int field) const override;
  KvStatus Enter(int row) override;
  int CurrentRow() const override;

  bool Aperto() const { return m_aperto; }
  void Chiudi();
  // The field of the current row; null when closed, empty or unknown.
  QVariant Corrente(const QString& campo) const;

 private:
  QString m_nome;
  QString m_sql;
  Parametri m_parametri;
  QString m_connessione;
  QString m_campoFiltro;
  QList<QVariant> m_valoriFiltro;
  QStringList m_campi;
  QList<QVariantList> m_righe;
  int m_corrente = -1;
  bool m_aperto = false;
  QString m_sqlLetta;
  QList<QPair<QString, QVariant>> m_parametriLetti;
};

// The data of the purchase prints (quote requests, procedure lists,
// comparison charts, single-supplier requests): every data set the
// templates read by name, the report variables (signatures, formats) and
// the choice of data for the template being printed. Data sets read the
// working institute and year of the working context when they open.
class TdmPuxStampe : public QObject {
  Q_OBJECT
 public:
  explicit TdmPuxStampe(QObject* parent = nullptr);
  ~TdmPuxStampe() override;

  std::shared_ptr<TDatiStampa> qquPreventivi;
  std::shared_ptr<TDatiStampa> qquProspetto;
  std::shared_ptr<TDatiStampa> qquPrevSingol;
  std::shared_ptr<TDatiStampa> qquArtPreventivo;
  std::shared_ptr<TDatiStampa> qquFornPreventivo;
  std::shared_ptr<TDatiStampa> qquCdfPreventivi;
  std::shared_ptr<TDatiStampa> qquIndirizzoBeneficiario;
  std::shared_ptr<TDatiStampa> qquTelBeneficiario;
  std::shared_ptr<TDatiStampa> qquEMailBeneficiario;
  std::shared_ptr<TDatiStampa> qquCriteri;
  // The municipality (SCOMDESC) and the name and address of the working
  // institute's main seat.
  std::shared_ptr<TDatiStampa> qquComuneIstituto;
  // The offer cell of the current supplier and article of a comparison
  // print (read once for the whole procedure).
  std::shared_ptr<TDatiRiga> qquValArtProspetto;
  // One row: Prezzo and Punteggio of the chart cell of the current supplier
  // and article ("COMP. GLOBALE" for a global procedure, the marks joined by
  // " | ", "NON PERVENUTA" without a price row), and Aggiudicato.
  std::shared_ptr<TDatiRiga> cdsPunteggioArt;
  // One row: CodFornitore, the current supplier's own code of the current
  // article (empty without one).
  std::shared_ptr<TDatiRiga> cdsCodFornitore;
  // One row with the signatures of the print, a band for the closing of a
  // letter (its texts read the signature variables).
  std::shared_ptr<KvReportRows> cdsFirme;

  // The connection of every statement (default: the global connection).
  void SetConnectionName(const QString& name);

  static QString SqlPreventivi();
  static QString SqlArtPreventivo(int descOrd);
  // After the parameters change: the articles follow the new order.
  void AggiornaOrdineArticoli();

  // The data of template id (a customised copy gives its template's id):
  // binds the data sets and the value supplier on report. The procedures
  // printed are those of ids; an empty list prints every procedure of the
  // working institute and year.
  KvStatus Collega(TKvReport& report, int templateId, const QList<int>& preventivi);
  // Closes every data set (the end of a print), also the codes prints'.
  void ChiudiTutto();

  // The before-print routine: the template of report id (a customised copy
  // gives its template's), the procedures to print (the current one during
  // a contextual print, the selection window otherwise), the signatures
  // confirmed, the supplier of a single-supplier print; then the data is
  // bound. A failure with no text: the user cancelled, nothing to say.
  KvStatus SelezionaDatiStampa(TKvReport& report, int reportId, QWidget* parent = nullptr);

  // Without a person (the command line): the selection windows take every
  // row offered (the single-choice ones the first, or the procedure IPREID
  // and the supplier IBENID of the parameters), the signatures are those of
  // the parameters FIRMA_DIRIGENTE, FIRMA_DIRETTORE and DATA_APPROVAZIONE
  // or stay empty, and the codes prints take the period DINIZIO-DFINE.
  bool Interattivo = true;
  QHash<QString, QString> ParametriRiga;  // upper-case names

  // The publication export's own variables (ticked record, publisher...),
  // answered by the export window while it prints.
  std::function<QVariant(const QString& nome)> ValoriEsportazione;

  // A report variable by name (trimmed, any case); null when not answered.
  QVariant Valore(const QString& nome) const;

  // Reads the signatories of the working year into the signature variables.
  KvStatus LeggiFirme();
  // The names and date the print is signed with (confirmed in the
  // signatures window).
  void SetFirme(const TFirmeStampa& firme);
  TFirmeStampa Firme() const;
  // The field ("Nome", "QUALIFICA", "SIGLA") of the signatory of
  // qualification valid during the working financial year whose validity
  // started last; empty when there is none.
  static KvResult<QString> FirmaQualifica(int qualifica, const QString& campo, const QString& connessione = {});

  // The supplier chosen for a single-supplier print; -1 when none.
  int FornitoreScelto = -1;
  // The procedures the last selection chose.
  QList<int> PreventiviScelti() const { return m_scelti; }

 private:
  KvResult<QList<int>> scegliPreventivi(int templateId, QWidget* parent);
  KvStatus scegliFornitore(int preventivo, QWidget* parent);
  KvStatus chiediFirme(QWidget* parent);
  QVariantList cella() const;
  KvStatus leggiCelle(const QVariant& preventivo) const;
  QList<int> m_scelti;
  // The offer cells and the suppliers' codes of the procedure read last.
  mutable QVariant m_celleDi;
  mutable QHash<QString, QVariantList> m_celle;          // "IPREBENID/IPREARTID"
  mutable QHash<QString, QStringList> m_voti;            // IOFFARTID: marks, heaviest detail first
  mutable QHash<QString, QString> m_codiciFornitore;     // "IARTID/IBENID"

  QString m_connessione;
  QHash<QString, QString> m_variabili;  // upper-case names
  std::shared_ptr<TDatiStampa> m_master;  // the procedures data set of the print running
};

// The print module of the program, created by PreparaStampe.
TdmPuxStampe* dmPuxStampe();
// The print module of the codes archive, created with it.
TdmFenCcdRpt* dmFenCcdRpt();
// The picture of the logo resource "XLOGOREP" or "XLOGOAOSTA".
QImage LogoStampa(const QString& risorsa);
// What runs before every print, whichever way it was started: the logo of
// the working year's school on every picture "imgLogo" (the regional one
// for the province 9), the data of the codes prints, then the purchase
// prints' choice of data. A failure with no text: the user cancelled.
KvStatus PrimaDellaStampa(TKvReport& report, int reportId, QWidget* parent = nullptr);
// The data of the report designer's preview: what runs before every print,
// without asking anything (every procedure offered, the first supplier of a
// single-supplier print, empty signatures, the codes prints over the
// working year). DopoLaStampa closes it again.
KvStatus DatiAnteprimaModello(TKvReport& report, int templateId);
// What runs after every print: every data set closed.
void DopoLaStampa();
// Makes sure the print module exists; a failure while making it frees it
// and comes back. Run before every print.
KvStatus PreparaStampe();
// Frees the print module (end of the program, tests).
void LiberaStampe();
