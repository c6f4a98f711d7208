#pragma once

#include "KvResult.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;
class TKvQueryCollection;

// The print data module of the codes archive, alive for the whole run: the
// codes of a kind assigned in a period with their linked movements (reports
// 5108 CIG, 5109 CUP, 5110 DURC) and the suppliers not in order with their
// DURC (report 5134), and the report variables "DINIZIO" and "DFINE".
class TdmFenCcdRpt : public QObject {
  Q_OBJECT
 public:
  explicit TdmFenCcdRpt(QObject* parent = nullptr);
  ~TdmFenCcdRpt() override;

  TKvQueryCollection* cdsCcd;             // report data set frdCcd
  TKvQueryCollection* quMovColl;          // frdMovColl: movements of the current code
  TKvQueryCollection* cdsBenefNonRegola;  // frdBenefNonRegola

  struct DataSetReport {
    QString nome;
    TKvQueryCollection* dataSet;
  };
  // The data sets under the names the report templates use.
  QList<DataSetReport> DataSetsReport() const;

  // The template of the report being prepared, told by the main window when
  // a report of the archive is chosen.
  void SetNumeroReport(int idModello);
  int NumeroReport() const { return m_numeroReport; }
  // The template a report id stands for: the id itself below 1,000,000, else
  // the template the customised report derives from (-1 when unknown).
  static int ModelloReport(int idReport);

  // Before the codes are opened: the period from "Scelta Date" and the kind
  // from the report number. Cancel leaves both dates, the kind and the
  // texts empty, so the list is empty. A list that cannot be read is the
  // failure: the print stops with it.
  KvStatus ApriCodici(QWidget* parent = nullptr);
  // The same for a period already known (none: as cancelled).
  KvStatus ApriCodiciPeriodo(const QDate& dal, const QDate& al);
  // Before the suppliers not in order are opened: the day of the check
  // ("Data del Controllo", today by default), asked with the report's
  // progress window hidden. Cancel is a failure with no text: the report is
  // not prepared.
  KvStatus ApriBenefNonRegola(QWidget* parent = nullptr);
  KvStatus ApriBenefNonRegolaAl(const QDate& giorno);
  // Opens the data of the current report number; a failure with no text
  // when the preparation is cancelled.
  KvStatus PreparaDati(QWidget* parent = nullptr);

  // Without a person (the command line): the dates are not asked; the
  // period is PeriodoDal-PeriodoAl, or the dialog's defaults when unset.
  bool Interattivo = true;
  QDate PeriodoDal;
  QDate PeriodoAl;
  // Hides (false) and shows again (true) the progress window of the report
  // being prepared while a date is asked.
  std::function<void(bool visibile)> MostraAvanzamento;

  // Every data set opened and closed once (before a template is designed);
  // the first that cannot be read says why.
  KvStatus ApriChiudiTutti();
  // Every data set closed (after printing).
  void ChiudiTutti();

  // The value supplier: true when the variable is one of this module's.
  bool Valore(const QString& variabile, QVariant& valore) const;

  QDate DataInizio() const { return m_dStart; }
  QDate DataFine() const { return m_dEnd; }
  QDate DataControllo() const { return m_dData; }
  int TipoCodici() const { return m_tipo; }

 private:
  void impostaCodici();
  void seguiCodice();

  int m_numeroReport = 0;
  QDate m_dStart;
  QDate m_dEnd;
  QDate m_dData;
  int m_tipo = 0;
  QString m_testoInizio;
  QString m_testoFine;
};
