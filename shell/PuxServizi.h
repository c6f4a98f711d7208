#pragma once

#include "KvResult.h"

#include <QString>

#include <functional>

class QToolButton;
class TKvReport;

// The contextual prints of a window's print button (see
// TPuxServizi::StampeContestuali).
struct TPuxStampeFinestra {
  // The button itself: the first print of the category for the current
  // record ("Nessuna stampa associata" when there is none).
  std::function<KvStatus()> StampaPredefinita;
  // The same print written to percorso + ".pdf" with those document
  // properties; gives the file written.
  std::function<KvResult<QString>(const QString& autore, const QString& produttore, const QString& oggetto,
                                  const QString& percorso)>
      StampaPdf;
};

// Services a subsystem offers to the shell, installed when the program
// starts (the shell cannot depend on the subsystems built on top of it).
// A service not installed counts as available and does nothing.
struct TPuxServizi {
  std::function<bool()> ApriTabelleMagazzino;  // warehouse lookup tables module
  std::function<bool()> ApriBeneficiari;       // supplier registry module
  std::function<bool()> ApriNuovoAnno;         // financial years module
  std::function<void()> LeggiFirme;            // signatory names of the prints
  std::function<bool()> PreparaStampe;         // print data module ready
  std::function<void()> RicostruisciStampe;    // article order changed
  // Binds the print module's data and variables on a report of the report
  // tree (templateId: the template whose data it prints).
  std::function<KvStatus(TKvReport& report, int templateId)> CollegaReport;
  // The same for the preview of the report designer, asking nothing.
  std::function<KvStatus(TKvReport& report, int templateId)> CollegaReportAnteprima;
  // After a print of the report tree: its data closed.
  std::function<void()> FineReport;
  // The prints of a category of the catalogue on a window's print button:
  // its drop-down menu lists them for the current procedure (IPREID, given
  // by preventivo). Not installed: the window prints nothing.
  std::function<TPuxStampeFinestra(QToolButton* button, const QString& categoria, std::function<int()> preventivo)>
      StampeContestuali;
};

extern TPuxServizi PuxServizi;

// The remembered filter choice of the article search window for each of
// its three procedure-side contexts.
extern int PuxFiltriArticoli[3];

// Creates the warehouse lookup-table module once and binds it; false when
// that fails.
bool ApriTabelleMagazzino();
// Resets the article search window's remembered filters; always true.
bool AzzeraFiltriArticoli();
