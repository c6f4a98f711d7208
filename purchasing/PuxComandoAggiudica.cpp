/*
 * Implements the "award" command line command. It parses the arguments, opens a named database
 * connection of its own, and checks that the procedure exists and has at least one offer. It then
 * asks ModoAggiudicazione for the award mode and CalcolaProspetto for the result, and prints a
 * heading plus one line per article; with --explain, each line is followed by its explanation,
 * indented. Usage problems go through Uso (exit 2), failures through Errore (exit 1), and success
 * returns 0. The Connessione object is destroyed on every return after it is built, which closes
 * and removes the connection.
 */
#include "PuxComandoAggiudica.h"

#include "KvConnection.h"
#include "KvSql.h"
#include "PuxAvvio.h"
#include "PuxRigaComando.h"
#include "PuxUAcquisti.h"

#include <QSqlDatabase>
#include <QTextStream>

namespace {

// Shared by the usage message and the registration text, so both show the same syntax.
const QString kUso = QStringLiteral("award --database DATABASE --procedure ID [--explain]");

// Its own connection, so that a program that already holds the global one
// (or a test) keeps it; closed when the command ends.
class Connessione {
 public:
  // The connection's name: Apri registers it, and Db and the destructor find the connection by it.
  static constexpr const char* kNome = "pux-award";
  // The flag is set before the attempt, so the destructor also cleans up after a failed open; it
  // still checks that the name is registered.
  KvStatus Apri(const KvDatabaseTarget& target) {
    m_aperta = true;
    return KvOpenNamedConnection(QString::fromLatin1(kNome), target);
  }
  // The false argument returns the registered connection without trying to open it again.
  QSqlDatabase Db() const { return QSqlDatabase::database(QString::fromLatin1(kNome), false); }
  // Because db in PuxComandoAggiudica is declared after this object, it is destroyed first, so
  // that handle is gone before removeDatabase runs.
  ~Connessione() {
    if (!m_aperta || !QSqlDatabase::contains(QString::fromLatin1(kNome))) return;
    QSqlDatabase::database(QString::fromLatin1(kNome), false).close();
    QSqlDatabase::removeDatabase(QString::fromLatin1(kNome));
  }

 private:
  bool m_aperta = false;
};

// Writes the reason and the usage line to err and returns exit code 2.
int Uso(QTextStream& err, const QString& perche) {
  err << perche << "\nUso: pux " << kUso << "\n";
  err.flush();
  return 2;
}

// Writes the failure to err and returns exit code 1.
int Errore(QTextStream& err, const KvFailure& f) {
  err << f.text << "\n";
  // The detail is skipped when it is empty or repeats the text, so one message is never printed
  // twice.
  if (!f.detail.isEmpty() && f.detail != f.text) err << f.detail << "\n";
  err.flush();
  return 1;
}

// A blank supplier name falls back to the supplier id, e.g. iBenId 17 gives "fornitore n. 17".
QString NomeFornitore(const PuxOffertaSpiegata& o) {
  return o.fornitore.trimmed().isEmpty() ? QStringLiteral("fornitore n. %1").arg(o.iBenId) : o.fornitore.trimmed();
}

// The one line of an article (or of the global comparison) with its winner.
QString Riga(const PuxSpiegazioneAggiudicazione& s) {
  // A global comparison gives one line for the whole procedure; vincitore indexes offerte, and a
  // negative value means no winner.
  if (s.modo == AggiudicaGlobale) {
    if (s.vincitore < 0) return QStringLiteral("Nessuna offerta aggiudicata.");
    const PuxOffertaSpiegata& w = s.offerte[s.vincitore];
    // The amount reads "non indicato" when the winning offer is not quoted.
    return QStringLiteral("Offerta vincitrice: %1 (somma dei voti pesati %2, importo %3).")
        .arg(NomeFornitore(w), PuxTestoPunti(w.sommaVoti), w.quotato ? PuxTestoEuro(w.prezzo) : QStringLiteral("non indicato"));
  }
  // The label joins code and description with " - "; either one alone is used as it is, e.g. code
  // "A1" with a blank description gives "A1", and with both blank the requested article id is
  // used.
  QString articolo = s.codiceArticolo.trimmed();
  if (!s.descrizioneArticolo.trimmed().isEmpty())
    articolo += (articolo.isEmpty() ? QString() : QStringLiteral(" - ")) + s.descrizioneArticolo.trimmed();
  if (articolo.isEmpty()) articolo = QStringLiteral("Articolo richiesto n. %1").arg(s.iPreArtId);
  if (s.vincitore < 0) return QStringLiteral("%1: non aggiudicato.").arg(articolo);
  const PuxOffertaSpiegata& w = s.offerte[s.vincitore];
  // E.g. "A1: Rossi (price)." in minimum-price mode; the per-article criterion mode adds ", totale
  // ..." before the closing parenthesis.
  QString riga = QStringLiteral("%1: %2 (%3").arg(articolo, NomeFornitore(w), PuxTestoEuro(w.prezzo));
  if (s.modo == AggiudicaPerArticolo) riga += QStringLiteral(", totale %1").arg(PuxTestoPunti(w.totale));
  return riga + QStringLiteral(").");
}

// Any mode other than the two per-article ones is described as a global comparison.
QString DescriviModo(int modo) {
  switch (modo) {
    case AggiudicaPrezzoMinimo:
      return QStringLiteral("aggiudicazione per articolo al prezzo più basso");
    case AggiudicaPerArticolo:
      return QStringLiteral("aggiudicazione per articolo secondo il criterio di comparazione");
    default:
      return QStringLiteral("comparazione globale");
  }
}

}  // namespace

// Any argument not recognised stops the parse with exit 2; a repeated option keeps its last value.
int PuxComandoAggiudica(const QStringList& args, QTextStream& out, QTextStream& err) {
  QString database, utente, password, procedura;
  bool spiega = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString a = args.at(i);
    // "--opzione VALORE" or "--opzione=VALORE".
    const auto valore = [&](const QLatin1String nome, QString& dove) {
      if (a == nome) {
        if (i + 1 >= args.size()) return false;
        dove = args.at(++i);
        return true;
      }
      if (a.startsWith(nome + QLatin1Char('='))) {
        dove = a.mid(nome.size() + 1);
        return true;
      }
      return false;
    };
    if (a == QLatin1String("--explain")) spiega = true;
    else if (valore(QLatin1String("--database"), database) || valore(QLatin1String("--procedure"), procedura) ||
             valore(QLatin1String("--user"), utente) || valore(QLatin1String("--password"), password))
      continue;
    else return Uso(err, QStringLiteral("Argomento non riconosciuto: %1").arg(a));
  }
  if (database.trimmed().isEmpty()) return Uso(err, QStringLiteral("Indicare il database con --database."));
  bool numero = false;
  // The trimmed text must parse as an integer above zero: " 42 " is accepted, while "0", "-3" and
  // "abc" are rejected.
  const int iPreId = procedura.trimmed().toInt(&numero);
  if (!numero || iPreId <= 0)
    return Uso(err, QStringLiteral("Indicare il preventivo con --procedure seguito dal suo identificativo (un numero "
                                   "intero positivo)."));

  Connessione connessione;
  // PuxScegliDatabase builds the target from the name and credentials; a failed open ends with
  // exit 1.
  if (KvStatus aperta = connessione.Apri(PuxScegliDatabase(database, utente, password).target); !aperta)
    return Errore(err, aperta.failure());
  const QSqlDatabase db = connessione.Db();

  const KvResult<QVariantList> pre = KvSql::FirstRow(
      QStringLiteral("SELECT PRE.SPRECOD, PRE.SPREDESCS FROM TPRE_PREVENTIVI PRE WHERE PRE.IPREID = :IPREID"),
      {{QStringLiteral("IPREID"), iPreId}}, db);
  // A query failure and an empty first row (no such procedure) both end with exit 1.
  if (!pre) return Errore(err, pre.failure());
  if (pre->isEmpty()) return Errore(err, KvFailure{QStringLiteral("Il preventivo %1 non esiste.").arg(iPreId), {}});
  // The same check and message as the chart's button.
  const KvResult<QVariant> offerta = KvSql::Scalar(
      QStringLiteral(" SELECT FIRST 1 OFF.IPREBENID FROM TOFF_OFFERTE OFF INNER JOIN TPREBEN BPRE ON BPRE.IPREBENID = "
                     "OFF.IPREBENID WHERE BPRE.IPREID = :IPREID "),
      {{QStringLiteral("IPREID"), iPreId}}, db);
  if (!offerta) return Errore(err, offerta.failure());
  // A null scalar means no offer row joins to any requested item of the procedure.
  if (offerta->isNull())
    return Errore(err, KvFailure{QStringLiteral("Per questo preventivo non c'è nessuna Offerta pervenuta!\nImpossibile "
                                                "eseguire la comparazione automatica."),
                                 {}});
  const KvResult<int> modo = ModoAggiudicazione(iPreId, db);
  if (!modo) return Errore(err, modo.failure());

  // When the computation fails, the notice that nothing changed is printed before the failure
  // text.
  const KvResult<PuxAggiudicazione> esito = CalcolaProspetto(*modo, iPreId, db);
  if (!esito) {
    err << QStringLiteral("Aggiudicazione non eseguita: nessun dato è stato modificato.") << "\n";
    return Errore(err, esito.failure());
  }

  // The heading is "Preventivo CODE" plus " - DESCRIPTION" when the description is not blank.
  QString intestazione = QStringLiteral("Preventivo %1").arg((*pre)[0].toString().trimmed());
  if (!(*pre)[1].toString().trimmed().isEmpty()) intestazione += QStringLiteral(" - ") + (*pre)[1].toString().trimmed();
  out << intestazione << ": " << DescriviModo(*modo) << ".\n";
  for (const PuxSpiegazioneAggiudicazione& s : esito->articoli) {
    out << Riga(s) << "\n";
    if (spiega) {
      // Each explanation line is indented by four spaces, and a blank line separates one article
      // from the next.
      for (const QString& riga : s.testo.split(QLatin1Char('\n'))) out << "    " << riga << "\n";
      out << "\n";
    }
  }
  out.flush();
  return 0;
}

// Registers "award" with its usage line and this function as the handler.
void PuxRegistraComandoAggiudica() {
  PuxRegistraComandoRiga(QStringLiteral("award"),
                         {kUso + QStringLiteral("  aggiudicazione automatica di un preventivo (--explain: con le "
                                                "motivazioni)"),
                          PuxComandoAggiudica});
}
