/*
 * Checks the rows of the supplier card's pages before they are posted. Each Controlla function
 * returns either nothing or a TRifiutoScheda that holds the offending field and the message to
 * show. SalvaScheda either shows the rejection through MostraRifiuto, which shows the message and
 * puts focus on the field, or posts the frame. Alongside sit the message texts, a key filter that
 * makes a lookup usable only through its search, a lookup of the other suppliers that excludes the
 * current one, navigation to a supplier in a list, and the arrow icons. Within each check the
 * first failing test wins, so the order of the tests decides which field the user is sent to.
 */
#include "AbiUSchede.h"

#include "KvQueryCollection.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"
#include "TfrKvDBFrames.h"

#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QRegularExpression>

namespace {

QString testo(const TKvQueryCollection& riga, const QString& campo) {
  // A null field gives an empty string, and blanks alone count as empty.
  return riga.FieldValue(campo).toString().trimmed();
}

double numero(const TKvQueryCollection& riga, const QString& campo) {
  const QVariant v = riga.FieldValue(campo);
  // A null field reads as 0, so "not given" and 0 are treated alike by the checks.
  return v.isNull() ? 0.0 : v.toDouble();
}

// A registration: its number and the municipality it was made in.
struct Iscrizione {
  // Both members are field names of the row: the registration number and the place key.
  const char* numero;
  const char* comune;
};
// In the order the user checks them: chamber of commerce, court, prefecture.
constexpr Iscrizione kIscrizioni[] = {
    {"SLEGNUMCCIA", "ILEGSRPCCCIA"},
    {"SLEGNUMTRIBUN", "ILEGSRPCTRIBUN"},
    {"SLEGNUMPREFETT", "ILEGSRPCPREFETT"},
};

// Lets through only the keys that do not type: moving, Tab, the search and
// list keys; Delete and Backspace clear the whole text.
class SoloRicerca : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!edit) return false;
    // The whole text is selected and the key is then passed on, so a single Backspace or Delete
    // clears the field.
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
      edit->selectAll();
      return false;
    }
    // Paste and cut are swallowed: pasting would type, and cutting would leave a partial text.
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut)) return true;
    const QString typed = key->text();
    // A printable character without Ctrl or Alt is swallowed. Arrows, Tab, function keys and
    // shortcuts have no printable text, or carry a modifier, and so pass through.
    return !typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  }
};

QIcon freccia(bool avanti) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor navy(20, 50, 120);
  // A 16x16 arrow: a triangle point reaching x=14 (forward) or x=2 (back), with a 7-pixel shaft
  // that overlaps the triangle's base at x=8.
  QPolygonF punta = avanti ? QPolygonF({QPointF(8, 2), QPointF(14, 8), QPointF(8, 14)})
                           : QPolygonF({QPointF(8, 2), QPointF(2, 8), QPointF(8, 14)});
  p.setPen(Qt::NoPen);
  p.setBrush(navy);
  p.drawPolygon(punta);
  p.fillRect(avanti ? QRectF(2, 6, 7, 4) : QRectF(7, 6, 7, 4), navy);
  return QIcon(pm);
}

}  // namespace

QString TestoCampoNonValido(const QString& caption) {
  return QStringLiteral("Attenzione!\r\nValore non valido per il campo \"%1\"").arg(caption);
}

int ChiaveRiga(const TKvQueryCollection& riga, const QString& campo) {
  const QVariant v = riga.FieldValue(campo);
  bool ok = false;
  // Null, non-numeric or not above 0 all give -1. Example: "abc" gives -1, 0 gives -1, and 42
  // gives 42.
  const int k = v.isNull() ? -1 : v.toInt(&ok);
  return ok && k > 0 ? k : -1;
}

TControlloScheda ControllaObbligatorio(const TKvQueryCollection& riga, const QString& campo, const QString& caption) {
  if (testo(riga, campo).isEmpty()) return TRifiutoScheda{campo, TestoCampoNonValido(caption)};
  return std::nullopt;
}

TControlloScheda ControllaEmail(const TKvQueryCollection& riga) {
  const QString campo = QStringLiteral("SEMBEMAIL");
  const QString caption = QStringLiteral("Indirizzo E-Mail");
  if (auto r = ControllaObbligatorio(riga, campo, caption)) return r;
  // Quote requests are mailed to these addresses: one the server would
  // refuse stops the whole message, so it is refused here, where it is typed.
  static const QRegularExpression indirizzo(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
  if (!indirizzo.match(testo(riga, campo)).hasMatch()) return TRifiutoScheda{campo, TestoCampoNonValido(caption)};
  return std::nullopt;
}

QString TestoFatturatoAnno() {
  return QStringLiteral(
      "Attenzione!\r\nSe viene inserito il fatturato, è necessario inserire l'anno di riferimento. Viceversa se si "
      "inserisce l'anno di riferimento occorre inserire anche il fatturato");
}

QString TestoComuneIscrizione() {
  return QStringLiteral(
      "Attenzione!\r\nSe si inserisce un Comune è necessario inserire anche il relativo numero di iscrizione. "
      "Altrimenti se viene inserito il numero di iscrizione bisogna inserire anche il Comune");
}

TControlloScheda ControllaDatiLegali(const TKvQueryCollection& riga) {
  const bool anno = numero(riga, QStringLiteral("ILEGANNOFATT")) != 0;
  const bool importo = numero(riga, QStringLiteral("FLEGFATTURATO")) != 0;
  // Only one of the two given: the one that is missing is named. Example: a year with a turnover
  // of 0 sends the user to FLEGFATTURATO.
  if (anno != importo)
    return TRifiutoScheda{anno ? QStringLiteral("FLEGFATTURATO") : QStringLiteral("ILEGANNOFATT"),
                          TestoFatturatoAnno()};
  // The year is written with its four digits: 24 is no year of a turnover.
  if (anno && numero(riga, QStringLiteral("ILEGANNOFATT")) < 1000)
    return TRifiutoScheda{QStringLiteral("ILEGANNOFATT"), TestoCampoNonValido(QStringLiteral("Anno di riferimento"))};
  // For each registration, the number and the place must be both given or both missing. When only
  // the number is given, the place field is named, and the other way round.
  for (const Iscrizione& i : kIscrizioni) {
    const bool numeroDato = !testo(riga, QString::fromLatin1(i.numero)).isEmpty();
    const bool comuneDato = ChiaveRiga(riga, QString::fromLatin1(i.comune)) > 0;
    if (numeroDato != comuneDato)
      return TRifiutoScheda{QString::fromLatin1(numeroDato ? i.comune : i.numero), TestoComuneIscrizione()};
  }
  return std::nullopt;
}

QString TestoNuovaSedeRiferimento() {
  return QStringLiteral(
      "Attenzione!\n\rLa sede corrente diventerà quella di riferimento e di conseguenza tutte le altre non potranno "
      "più esserlo. \n\rContinuare ?");
}

QString TestoNessunaSedeRiferimento() {
  return QStringLiteral(
      "Attenzione!\n\rImpossibile proseguire perchè nessuna sede risulta essere di riferimento. \n\rPer impostare la "
      "sede di riferimento selezionare l'apposita casella dell'elemento interessato.");
}

QString TestoCancellaSedeRiferimento() {
  return QStringLiteral(
      "Attenzione!\n\rImpossibile cancellare una sede  di riferimento. \n\rImpostare prima un'altra sede di "
      "riferimento e poi procedere con l'eliminazione.");
}

QString TestoCapNonNumerico() {
  return QStringLiteral("Il CAP contiene dei caratteri non numerici. Vuoi continuare?");
}

QString TestoCapLunghezza() {
  return QStringLiteral("Il CAP non ha lunghezza 5 caratteri. Vuoi continuare?");
}

TControlloScheda ControllaSede(const TKvQueryCollection& riga) {
  if (auto r = ControllaObbligatorio(riga, QStringLiteral("SSEBINDIRIZZO"), QStringLiteral("Indirizzo"))) return r;
  // The CAP is required only when the row's state is 1. The address is required for every state.
  if (ChiaveRiga(riga, QStringLiteral("ISTAID")) == 1)
    return ControllaObbligatorio(riga, QStringLiteral("SCAPVALUE"), QStringLiteral("CAP"));
  return std::nullopt;
}

TControlloScheda ControllaTipoSede(const TKvQueryCollection& riga) {
  if (ChiaveRiga(riga, QStringLiteral("ITPSID")) < 0)
    return TRifiutoScheda{QStringLiteral("ITPSID"), TestoCampoNonValido(QStringLiteral("Tipologia di sede"))};
  return std::nullopt;
}

QString TestoDataSostituzione() {
  return QStringLiteral("Attenzione!\r\nData di sostituzione obbligatoria");
}

TControlloScheda ControllaSostituzione(const TKvQueryCollection& riga, int iBenId) {
  // The row's IBENID is the replacing supplier, while iBenId is the supplier whose card is open.
  const int sostituente = ChiaveRiga(riga, QStringLiteral("IBENID"));
  if (sostituente < 0)
    return TRifiutoScheda{QStringLiteral("IBENID"), TestoCampoNonValido(QStringLiteral("Beneficiario sostituente"))};
  if (sostituente == iBenId)
    return TRifiutoScheda{QStringLiteral("IBENID"),
                          QStringLiteral("Attenzione!\r\nUn beneficiario non può essere sostituito da se stesso.")};
  if (riga.FieldValue(QStringLiteral("DSTART")).isNull())
    return TRifiutoScheda{QStringLiteral("DSTART"), TestoDataSostituzione()};
  return std::nullopt;
}

TControlloScheda ControllaRappresentante(const TKvQueryCollection& riga, int iBenId) {
  const int rappresentante = ChiaveRiga(riga, QStringLiteral("IBENID"));
  if (rappresentante < 0)
    return TRifiutoScheda{QStringLiteral("IBENID"), TestoCampoNonValido(QStringLiteral("Rappresentante"))};
  if (rappresentante == iBenId)
    return TRifiutoScheda{QStringLiteral("IBENID"),
                          QStringLiteral("Attenzione!\r\nUn beneficiario non può essere rappresentante di se stesso.")};
  return std::nullopt;
}

TControlloScheda ControllaDelegato(const TKvQueryCollection& riga) {
  if (auto r = ControllaObbligatorio(riga, QStringLiteral("SDEGCOGNOME"), QStringLiteral("Cognome"))) return r;
  if (auto r = ControllaObbligatorio(riga, QStringLiteral("SDEGNOME"), QStringLiteral("Nome"))) return r;
  return ControllaObbligatorio(riga, QStringLiteral("SDEGCODFISCALE"), QStringLiteral("Codice fiscale"));
}

TControlloScheda ControllaQuietanzante(const TKvQueryCollection& riga) {
  // With no name, none of the other receiver fields are required.
  if (testo(riga, QStringLiteral("SQUINOMINATIVO")).isEmpty()) return std::nullopt;
  if (auto r = ControllaObbligatorio(riga, QStringLiteral("SQUICODICEFISCALE"),
                                     QStringLiteral("Codice Fiscale del quietanzante")))
    return r;
  if (auto r = ControllaObbligatorio(riga, QStringLiteral("SQUIINDIRIZZO"), QStringLiteral("Indirizzo del quietanzante")))
    return r;
  // The municipality is a key, so a null, 0 or non-numeric value is refused.
  if (ChiaveRiga(riga, QStringLiteral("ISRPCID")) < 1)
    return TRifiutoScheda{QStringLiteral("ISRPCID"), TestoCampoNonValido(QStringLiteral("Comune del quietanzante"))};
  return ControllaObbligatorio(riga, QStringLiteral("SCAPVALUE"), QStringLiteral("CAP del quietanzante"));
}

void FocusCampo(TfrKvDBFrame& frame, const QString& campo) {
  QWidget* w = frame.ControlOfField(campo);
  if (!w) return;
  // For a lookup, focus goes to its inner line edit so the user can type at once.
  if (auto* lookup = qobject_cast<TKvDBLookupEdit*>(w)) w = lookup->LineEdit();
  w->setFocus();
}

bool MostraRifiuto(TfrKvDBFrame& frame, const TRifiutoScheda& rifiuto, TMsgDlgType tipo) {
  KvMessageDlg(rifiuto.testo, tipo, mbOK);
  FocusCampo(frame, rifiuto.campo);
  // Always false, so callers can return the result directly as "not saved".
  return false;
}

bool SalvaScheda(TfrKvDBFrame& frame, const TControlloScheda& rifiuto, TMsgDlgType tipo) {
  if (rifiuto) return MostraRifiuto(frame, *rifiuto, tipo);
  // Posting happens only when there is no rejection, and the post's own result is returned.
  return frame.PostAndReport();
}

void SoloDaRicerca(TKvDBLookupEdit& lookup) {
  // The filter is parented to the lookup, so it lives as long as the lookup does.
  auto* filtro = new SoloRicerca(&lookup);
  lookup.LineEdit()->installEventFilter(filtro);
}

void ImpostaLookupAltroBeneficiario(TKvDBLookupEdit& lookup, const QString& caption, const QString& colonna,
                                    std::function<int()> corrente) {
  // Unlike the supplier presets, this list leaves out only deleted suppliers, not historicized
  // ones.
  const QString lista = QStringLiteral(
      "SELECT TBEN_BENEFICIARI.IBENID, TBEN_BENEFICIARI.SBENRAGSOC, TBEN_BENEFICIARI.SBENCODFISCALE, "
      "TBEN_BENEFICIARI.SBENPARTITAIVA FROM TBEN_BENEFICIARI WHERE (TBEN_BENEFICIARI.DDELETE IS NULL) AND ##WHERE##");
  lookup.SetListCommandText(lista);
  lookup.SetKeyField(QStringLiteral("TBEN_BENEFICIARI.IBENID"));
  lookup.SetListField(QStringLiteral("SBENRAGSOC"));
  lookup.SetListSearchField(QStringLiteral("TBEN_BENEFICIARI.SBENRAGSOC"));
  lookup.SetSearchCaption(caption);
  lookup.SetSearchWidth(600);
  lookup.SearchColumns().SetColumns({{.field = "SBENRAGSOC", .caption = colonna, .width = 350, .searchable = true},
                                     {.field = "SBENCODFISCALE", .caption = "Codice fiscale", .width = 100,
                                      .searchable = true},
                                     {.field = "SBENPARTITAIVA", .caption = "Partita I.V.A.", .width = 100,
                                      .searchable = true}});
  // Each time the search opens, the current supplier is left out, so a supplier cannot pick
  // itself. With no callback, -1 is bound.
  lookup.OnShowSearchForm = [lista, corrente = std::move(corrente)](TKvDBLookupEdit&, TfmKvSearch& form, bool&) {
    form.SetCommandText(lista + QStringLiteral(" AND (TBEN_BENEFICIARI.IBENID <> :IBENIDCORRENTE) "
                                               "ORDER BY TBEN_BENEFICIARI.IBENID"));
    form.SetParam(QStringLiteral("IBENIDCORRENTE"), corrente ? corrente() : -1);
  };
}

bool VaiABeneficiario(TKvQueryCollection& beneficiari, int iBenId) {
  // A key that is not above 0, an inactive list, or a failed Locate all lead to the same message.
  if (iBenId > 0 && beneficiari.Active() && beneficiari.Locate(QStringLiteral("IBENID"), iBenId)) return true;
  KvMessageDlg(QStringLiteral("Attenzione!\r\nIl beneficiario non è presente nell'elenco visualizzato."),
               TMsgDlgType::mtInformation, mbOK);
  return false;
}

QIcon IconaAvanti() {
  return freccia(true);
}

QIcon IconaIndietro() {
  return freccia(false);
}
