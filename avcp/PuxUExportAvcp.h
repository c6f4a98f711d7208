#pragma once

// The yearly publication of contracts without a window: the contracts of the
// year with their participants, the checks, the law-190 XML file with its
// log, the first publication date, the split into parts with an index when
// the file is over the size limit, and the two data-packet files of the
// spreadsheet. The export wizard and "pux avcp-export" both run on it.

#include "KvDataPacket.h"
#include "KvMessageDlg.h"
#include "KvResult.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TXMLDocumentoLegge190;

namespace PuxExportAvcp {

// The largest dataset the authority accepts, in bytes; exactly this is fine.
constexpr qint64 kDimensioneMassima = 5242880;

// One contract of the export list.
struct Contratto {
  int iAvcId = 0;
  QString sAvcLDesc;
  QDate dAvcData;
  int iAvcEsercizioFin = 0;
  QString sCcdCodice;
  QString sCcdLDesc;
  QDate dCcdDataAssegn;
  QString sScrDesc;  // empty when the contract has no choice of contractor
  double fImpAggiudic = 0;
  QDate dDataInizioLav;
  QDate dDataFineLav;
  double fImpLiquidato = 0;
  QDate dAvcDataPubbAvcp;  // today when never published
  bool checked = false;
};

// A participant row of a contract (awardees included).
struct Partecipante {
  QString sBenCodFiscale;
  QString sBenPartitaIva;
  QString sBenRagSoc;
  bool aggiudicatario = false;
  bool estero = false;
  double fAagImpAggiudic = 0;
  double fAagImpLiquidato = 0;
  QDate dAagDataInizioLav;
  QDate dAagDataFineLav;
};
using Partecipanti = QHash<int, QList<Partecipante>>;  // by contract id

// What the export reads: every contract of the year of the institute, whatever
// its CIG date, and the contracts of other years of the institute whose CIG
// was assigned within the dates and in the contract's own year.
struct Filtro {
  int iDwgId = -1;
  int anno = 0;  // working financial year
  QDate dal;
  QDate al;
};
QString TestoContratti();
KvResult<QList<Contratto>> LeggiContratti(const Filtro& filtro, QSqlDatabase db = QSqlDatabase());
// The participants of the contracts, in the order they were entered.
KvResult<Partecipanti> LeggiPartecipanti(const QList<Contratto>& contratti, QSqlDatabase db = QSqlDatabase());

// The institute's main seat: name and fiscal code (empty when none).
struct Sede {
  QString nome;
  QString codiceFiscale;
};
KvResult<Sede> LeggiSede(int iDwgId, QSqlDatabase db = QSqlDatabase());

// The fields of the first page of the wizard.
struct Intestazione {
  QString titolo = QStringLiteral("Pubblicazione legge 190");
  QString abstract;
  int anno = 0;  // reference year
  QString entePubblicatore;
  QString denominazione;
  QString codiceFiscale;
  QString url;
};
QString AbstractPredefinito(const QDate& oggi);

// Checks an Italian fiscal code (16 characters) or VAT number / company
// fiscal code (11 digits); empty when valid, else why not.
QString ControllaCodiceFiscale(const QString& codice);

// The dataset of the ticked contracts, with the errors that block it and the
// warnings that only ask for a look.
struct Dataset {
  std::unique_ptr<TXMLDocumentoLegge190> documento;
  QStringList errori;
  QStringList avvisi;
  QList<int> esportati;  // contract ids, in file order
  Dataset();
  Dataset(Dataset&&) noexcept;
  Dataset& operator=(Dataset&&) noexcept;
  ~Dataset();
};
// metadata.dataPubblicazioneDataset is the publication date of the first
// contract of the list, ticked or not (today when the list is empty).
Dataset CostruisciDataset(const Intestazione& intestazione, const QList<Contratto>& contratti,
                          const Partecipanti& partecipanti, const QDate& oggi);
// The text as written to the file.
QByteArray TestoDataset(const TXMLDocumentoLegge190& documento);

// The export log: "Errori di esportazione:" and the errors, then the
// warnings.
QStringList RigheLog(const QStringList& errori, const QStringList& avvisi);
// Writes the log under the installation root ("var/log/pux/avcp_<time>.log");
// gives its path.
KvResult<QString> ScriviLog(const QStringList& righe, const QDateTime& quando);

// Where the exports are written: "Export/AVCP/" under the data root.
QString CartellaExport();
QString FileExport(const QString& anno, const QString& estensione);

// How the export asks and tells: the wizard shows dialogs, the command line
// writes to its error stream and answers by its options.
using Messaggio = std::function<int(const QString& testo, TMsgDlgType tipo, int pulsanti)>;

struct EsitoXml {
  enum Stato { Errori, Rinuncia, TroppoGrande, Scritto, Diviso, Fallito } stato = Fallito;
  QStringList log;        // the lines of the log shown to the user
  QString fileLog;        // written when there were errors or warnings
  QStringList file;       // files written (the index first when split)
  int pubblicati = 0;     // contracts whose first publication date was set now
  QString errore;         // Fallito: why
};

// The whole XML export: the checks (errors: log and nothing written), the
// overwrite question, the file, the size limit (with the offer to split),
// the first publication date of the exported contracts.
EsitoXml EsportaXml(const Intestazione& intestazione, const QList<Contratto>& contratti,
                    const Partecipanti& partecipanti, const QString& file, const Messaggio& messaggio,
                    QSqlDatabase db = QSqlDatabase());

// Splits the dataset into parts each within the limit, written beside file
// as <name>_1.xml, <name>_2.xml..., and writes file as the index of the
// parts. Gives the files written, the index first.
KvResult<QStringList> ScriviDiviso(const Intestazione& intestazione, const QList<Contratto>& contratti,
                                   const Partecipanti& partecipanti, const QString& file, const QDate& oggi,
                                   qint64 limite = kDimensioneMassima);

// Sets the first publication date of the contracts that have none.
KvResult<int> SegnaPubblicati(const QList<int>& contratti, QSqlDatabase db = QSqlDatabase());

// The two data-packet files of the spreadsheet.
KvDataPacket PacchettoIntestazione(int anno);
KvDataPacket PacchettoAvcp(const Intestazione& intestazione, const QList<Contratto>& contratti,
                           const Partecipanti& partecipanti);
// Writes "Intestazione.xml" and "avcp.xml" into cartella.
KvStatus ScriviPacchetti(const QString& cartella, const Intestazione& intestazione,
                         const QList<Contratto>& contratti, const Partecipanti& partecipanti);

// The spreadsheet program and its template for the publication.
QString ProgrammaTabulon();
QString ModelloFoglio();
// The arguments the spreadsheet program is started with.
QStringList ArgomentiTabulon(const QString& cartella, const QString& destinazione, const QString& modello);
// Writes the data packets into a temporary folder, runs the spreadsheet
// program on them and waits for it, removes the folder. Fails when the
// program cannot run, or ends without writing the workbook.
KvStatus EsportaFoglio(const Intestazione& intestazione, const QList<Contratto>& contratti,
                       const Partecipanti& partecipanti, const QString& destinazione,
                       const QStringList& altriArgomenti = {});

}  // namespace PuxExportAvcp
