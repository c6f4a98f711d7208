/*
 * Runs the "print" command: it reads the options, opens the chosen database and sets the working
 * context from the program's settings or from the IDWGID and ESERCIZIO parameters. It then loads
 * one report template and exports it to a PDF through the print module, with its questions
 * answered from the parameters. Once the database is open, every path releases the print module
 * and closes the connection before returning. PuxStampaRegistraComando makes the command known as
 * "print".
 */
#include "PuxCStampa.h"

#include "FenUDatabase.h"
#include "KvConnection.h"
#include "KvMessageDlg.h"
#include "KvReport.h"
#include "KvReportStore.h"
#include "PuxAvvio.h"
#include "PuxContesto.h"
#include "PuxMStampe.h"
#include "PuxRigaComando.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

const char* const kUso =
    "Uso: pux print --database DATABASE --report ID [--param NOME=VALORE ...] --out FILE.pdf\n"
    "     [--user UTENTE] [--password PASSWORD]\n";

// Writes the reason and the usage text to err and returns 2, the exit code for bad usage.
int uso(QTextStream& err, const QString& perche) {
  err << perche << "\n" << kUso;
  err.flush();
  return 2;
}

// The working context as the program reads it, or the institute and year
// named by the parameters IDWGID and ESERCIZIO.
void contesto(const QHash<QString, QString>& parametri) {
  PuxLeggiContesto();
  if (parametri.contains(QStringLiteral("IDWGID"))) Contesto.DwgId = parametri.value(QStringLiteral("IDWGID")).toInt();
  if (parametri.contains(QStringLiteral("ESERCIZIO")))
    Contesto.EsercizioFin = parametri.value(QStringLiteral("ESERCIZIO")).toInt();
  PuxCalcolaDateEsercizio();
  PuxFissaAnnoFen();
}

}  // namespace

int PuxComandoStampa(const QStringList& args, QTextStream& out, QTextStream& err) {
  // Nobody to answer a question: each takes its default answer.
  KvMessageScript::Begin();
  QString database, user, password, file, idTesto;
  QHash<QString, QString> parametri;
  // An option takes its value after "=" in the same argument ("--out=a.pdf") or from the next
  // argument ("--out a.pdf"). An option at the end with neither is bad usage.
  for (int i = 0; i < args.size(); ++i) {
    const QString a = args.at(i);
    QString valore;
    const int uguale = a.indexOf(QLatin1Char('='));
    const QString nome = a.startsWith(QLatin1String("--")) && uguale > 0 ? a.left(uguale) : a;
    if (!a.startsWith(QLatin1String("--"))) return uso(err, QStringLiteral("Argomento non riconosciuto: %1").arg(a));
    if (uguale > 0 && nome != a) {
      valore = a.mid(uguale + 1);
    } else if (i + 1 < args.size()) {
      valore = args.at(++i);
    } else {
      return uso(err, QStringLiteral("Manca il valore di %1.").arg(a));
    }
    if (nome == QLatin1String("--database")) database = valore;
    else if (nome == QLatin1String("--user")) user = valore;
    else if (nome == QLatin1String("--password")) password = valore;
    else if (nome == QLatin1String("--out")) file = valore;
    else if (nome == QLatin1String("--report")) idTesto = valore;
    else if (nome == QLatin1String("--param")) {
      // The text is split at its first "=", so a value may hold "=". The name is trimmed and
      // upper-cased, so "ibenid=4" is stored as IBENID with value "4". A repeated name replaces
      // the earlier value.
      const int eq = valore.indexOf(QLatin1Char('='));
      if (eq <= 0) return uso(err, QStringLiteral("Parametro non valido: %1 (atteso NOME=VALORE).").arg(valore));
      parametri.insert(valore.left(eq).trimmed().toUpper(), valore.mid(eq + 1));
    } else {
      return uso(err, QStringLiteral("Opzione non riconosciuta: %1").arg(nome));
    }
  }
  bool numero = false;
  const int id = idTesto.toInt(&numero);
  // The conversion fails on empty or non-numeric text, so a missing --report and "--report abc"
  // both end here, as do 0 and negative numbers.
  if (!numero || id <= 0) return uso(err, QStringLiteral("Indicare il numero del modello di stampa (--report)."));
  if (file.isEmpty()) return uso(err, QStringLiteral("Indicare il file PDF da scrivere (--out)."));

  const KvStatus aperto = PuxApriDatabase(PuxScegliDatabase(database, user, password));
  if (!aperto) {
    err << aperto.error() << "\n";
    return 1;
  }
  contesto(parametri);

  int esito = 0;
  {
    TKvReport report;
    KvStatus passo = report.Load(id);
    if (!passo) {
      err << QStringLiteral("Stampa %1 non trovata: %2").arg(id).arg(passo.error()) << "\n";
      esito = 1;
    }
    // The print module is prepared only when the template loaded; a template not found has already
    // set exit code 1.
    if (esito == 0) passo = PreparaStampe();
    if (esito == 0 && passo) {
      TdmPuxStampe& dm = *dmPuxStampe();
      // Non-interactive, the print module takes its procedure, supplier, signatures and period
      // from ParametriRiga instead of opening windows.
      dm.Interattivo = false;
      dm.ParametriRiga = parametri;
      passo = PrimaDellaStampa(report, id);
      if (passo) passo = report.ExportPdf(file);
      // Runs whether the preparation or the export failed, so the print's data is closed either
      // way.
      DopoLaStampa();
    }
    if (esito == 0 && !passo) {
      err << QStringLiteral("Stampa %1 non eseguita: %2").arg(id).arg(passo.error()) << "\n";
      if (!passo.detail().isEmpty()) err << passo.detail() << "\n";
      esito = 1;
    }
    if (esito == 0) out << QStringLiteral("Stampa %1 scritta in %2\n").arg(id).arg(QFileInfo(file).absoluteFilePath());
  }
  // The template, which holds the module's data sets, was destroyed at the closing brace before
  // the module is released here.
  LiberaStampe();
  TdmKvConnection::CloseConnection();
  return esito;
}

void PuxStampaRegistraComando() {
  PuxComandoRiga comando;
  comando.uso = QStringLiteral(
      "print --database DATABASE --report ID [--param NOME=VALORE ...] --out FILE.pdf\n"
      "        stampa un modello in PDF senza finestre (IPREID, IBENID, FIRMA_DIRIGENTE, FIRMA_DIRETTORE,\n"
      "        DATA_APPROVAZIONE, DINIZIO, DFINE, IDWGID, ESERCIZIO)");
  comando.esegui = PuxComandoStampa;
  comando.grafica = true;
  PuxRegistraComandoRiga(QStringLiteral("print"), comando);
}
