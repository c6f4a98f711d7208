/*
 * Edits the supplier's bank accounts from the module's xqcDatiBancari. The fields are the payment
 * method, the ABI bank and CAB branch lookups with their names beside them, the account number and
 * CIN, the IBAN parts, BIC, the foreign-bank mark, the end date and the dedicated-account mark.
 * Field writes go through imposta, which acts only while the collection is editing. datiCambiati
 * runs on every data or state change: it re-filters the bank and branch lists, toggles the
 * national fields and refreshes the labels, which aggiornaEtichette reads from the database only
 * when the keys change. Salva validates the combination, reconciles the IBAN with bank, branch and
 * number, then posts; InserisciIban fills the row from a typed IBAN.
 */
#include "AbiRSprBen.h"

#include "AbiCBankClass.h"
#include "AbiFInsertIBAN.h"
#include "AbiMBen.h"
#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// Column names of the account row, shared by the lookups, imposta and the checks in Salva.
const QString kModPag = QStringLiteral("IMPGID");
const QString kBanca = QStringLiteral("IBANID");
const QString kSportello = QStringLiteral("ISPRID");
const QString kNumCC = QStringLiteral("SSPRBENNUMCC");
const QString kCin = QStringLiteral("SSPRBENCIN");
const QString kCinInt = QStringLiteral("SSPRBENCININT");
const QString kStato = QStringLiteral("SSPRBENSTATO");
const QString kIban = QStringLiteral("SSPRBENIBAN");
const QString kBic = QStringLiteral("SSPRBENBIC");
const QString kEstera = QStringLiteral("LSPRBENBANESTERA");

// Payment methods the procedure lists (an account with another would not
// show in the list once saved).
const char* const kModalita =
    "SELECT M.IMPGID, M.SMPGDESCL, P.TIPOLOGIA FROM TMPG_MODPAGAM M "
    "INNER JOIN PFEN_MODPAGAM P ON (P.IMPGID = M.IMPGID) "
    "WHERE M.DDELETE IS NULL AND ##WHERE## ORDER BY M.IMPGID";
// %1 is filled by datiCambiati, either empty or with an extra condition that ends in a space
// before AND.
const char* const kBanche =
    "SELECT BAN.IBANID, BAN.SBANABI, COALESCE(BAN.SBANDESCL, BAN.SBANDESCS) AS SBANDESCL, BAN.SBANDESCS "
    "FROM TBAN_BANCHE BAN WHERE BAN.DDELETE IS NULL %1AND ##WHERE## ORDER BY BAN.SBANABI";
// :IBANID is bound through the list parameter, which datiCambiati and bancaCambiata keep equal to
// the row's bank.
const char* const kSportelli =
    "SELECT SPR.ISPRID, SPR.SSPRCAB, COALESCE(SPR.SSPRDESCL, SPR.SSPRDESCS) AS SSPRDESCL, SPR.SSPRINDIRIZZO, "
    "V.SCOMDESC, V.SPROSIGLA, SPR.SSPRDESCS FROM TSPR_SPORTELLICAB SPR "
    "LEFT JOIN VSRPC V ON (V.ISRPCID = SPR.ISRPCID) "
    "WHERE SPR.DDELETE IS NULL AND SPR.IBANID = :IBANID AND ##WHERE## ORDER BY SPR.SSPRCAB";

// Condition A: the payment method needs no account.
bool senzaConto(int metodo, bool estera, bool fineValidita) {
  // For example, 7 and 15 need no account, while 3 needs one unless the bank is foreign or an end
  // date is set.
  const bool metodoSenzaConto = metodo == 1 || metodo == 2 || metodo == 4 || (metodo >= 6 && metodo <= 9) ||
                                (metodo >= 12 && metodo <= 19) || metodo > 1000000;
  return metodoSenzaConto || estera || fineValidita;
}

// Condition B: postal accounts and transfers to the central bank need no ABI.
bool senzaAbi(int metodo, bool estera) {
  // Only 5 and 10 qualify, and only on a national bank, since a foreign bank already satisfies
  // condition A.
  return (metodo == 5 || metodo == 10) && !estera;
}

// The lookup takes no typing: Backspace or Delete empty it whole.
class SoloCancellazione : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Backspace and Delete first select all, so the key then clears the whole text.
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
      if (edit) edit->selectAll();
      return false;
    }
    // Any other printable key is swallowed by returning true, while keys without printable text,
    // such as arrows or Tab, pass on.
    return !key->text().isEmpty() && key->text().at(0).isPrint();
  }
};

// Puts the widgets beside the field, on the field's row of the form; those
// that had rows of their own leave them (with their captions).
void affianca(QFormLayout* form, QWidget* campo, const QList<QWidget*>& accanto) {
  for (QWidget* w : accanto) {
    int riga = -1;
    QFormLayout::ItemRole ruolo;
    form->getWidgetPosition(w, &riga, &ruolo);
    // The side widgets' own rows go first, with their captions deleted. Deleting the field item
    // frees only the layout item, so each widget is kept for the new row.
    if (riga < 0) continue;
    const QFormLayout::TakeRowResult tolta = form->takeRow(riga);
    if (tolta.labelItem) {
      delete tolta.labelItem->widget();
      delete tolta.labelItem;
    }
    delete tolta.fieldItem;
  }
  int riga = -1;
  QFormLayout::ItemRole ruolo;
  // The field's row is looked up after the removals, since taking rows above it shifts its index.
  form->getWidgetPosition(campo, &riga, &ruolo);
  // The field leaves its cell, but its caption stays on the row, which then takes the horizontal
  // layout as its field.
  form->removeWidget(campo);
  auto* fila = new QHBoxLayout;
  fila->addWidget(campo);
  for (QWidget* w : accanto) {
    fila->addSpacing(12);
    fila->addWidget(w);
  }
  fila->addStretch(1);
  form->setLayout(riga, QFormLayout::FieldRole, fila);
}

QRegularExpressionValidator* validatore(const QString& pattern, QObject* parent) {
  return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

}  // namespace

TfrDatiBancari::TfrDatiBancari(TdmBeneficiari& modulo, QWidget* parent) : TfrKvDBRWGrid(parent), dm(&modulo) {
  setObjectName(QStringLiteral("frDatiBanca"));
  SetDataSet(dm->xqcDatiBancari);
  QFormLayout* form = DetailLayout();

  xdlModPag = AddDBLookup(QStringLiteral("xdlModPag"), kModPag, QStringLiteral("Modalità pagamento"));
  // Only methods joined to PFEN_MODPAGAM and not deleted are offered, and this list command never
  // changes.
  xdlModPag->SetListCommandText(QString::fromLatin1(kModalita));
  xdlModPag->SetKeyField(QStringLiteral("M.IMPGID"));
  xdlModPag->SetListField(QStringLiteral("M.SMPGDESCL"));
  xdlModPag->SetSearchCaption(QStringLiteral("Modalità di pagamento"));
  xdlModPag->SetSearchWidth(600);
  xdlModPag->SearchColumns().SetColumns({{.field = "IMPGID", .caption = "Codice", .width = 50},
                                         {.field = "SMPGDESCL", .caption = "Descrizione", .width = 400},
                                         {.field = "TIPOLOGIA", .caption = "Pag./Risc.", .width = 100}});

  // Bank and branch, each with its name beside.
  xdlABI = AddDBLookup(QStringLiteral("xdlABI"), kBanca, QStringLiteral("ABI"));
  // ABI's list command is set by datiCambiati, according to the payment method.
  xdlABI->SetKeyField(QStringLiteral("BAN.IBANID"));
  xdlABI->SetListField(QStringLiteral("BAN.SBANABI"));
  xdlABI->SetSearchCaption(QStringLiteral("Banche"));
  xdlABI->SetSearchWidth(500);
  xdlABI->SearchColumns().SetColumns({{.field = "SBANABI", .caption = "ABI", .width = 50},
                                      {.field = "SBANDESCL", .caption = "Descrizione", .width = 400}});
  xdlCAB = AddDBLookup(QStringLiteral("xdlCAB"), kSportello, QStringLiteral("CAB"));
  xdlCAB->SetListCommandText(QString::fromLatin1(kSportelli));
  // The parameter starts at -1 until datiCambiati binds the row's bank.
  xdlCAB->SetListParam(kBanca, -1);
  xdlCAB->SetKeyField(QStringLiteral("SPR.ISPRID"));
  xdlCAB->SetListField(QStringLiteral("SPR.SSPRCAB"));
  xdlCAB->SetSearchCaption(QStringLiteral("Sportelli"));
  xdlCAB->SetSearchWidth(800);
  xdlCAB->SearchColumns().SetColumns({{.field = "SSPRCAB", .caption = "CAB", .width = 40},
                                      {.field = "SSPRDESCL", .caption = "Descrizione", .width = 215},
                                      {.field = "SSPRINDIRIZZO", .caption = "Indirizzo", .width = 260},
                                      {.field = "SCOMDESC", .caption = "Comune", .width = 200},
                                      {.field = "SPROSIGLA", .caption = "Prov.", .width = 35}});
  // A CAB cannot be typed. It comes from the search, and Backspace or Delete clears it.
  xdlCAB->LineEdit()->installEventFilter(new SoloCancellazione(xdlCAB));
  lbBanca = new QLabel(DetailPage());
  lbBanca->setObjectName(QStringLiteral("lbBanca"));
  lbSportello = new QLabel(DetailPage());
  lbSportello->setObjectName(QStringLiteral("lbSportello"));
  for (auto [lookup, nome] : {std::pair{xdlABI, lbBanca}, std::pair{xdlCAB, lbSportello}}) {
    lookup->setMaximumWidth(130);
    affianca(form, lookup, {nome});
  }

  // Account number and its CIN on one row.
  xdeNumCC = AddDBEdit(QStringLiteral("xdeNumCC"), kNumCC, QStringLiteral("Numero conto corrente"));
  xdeNumCC->SetUpperCase(true);
  // Up to 20 letters or digits, shown in upper case.
  xdeNumCC->setValidator(validatore(QStringLiteral("[A-Za-z0-9]{0,20}"), xdeNumCC));
  // This frame filters the edit's events, so eventFilter sees clicks in it.
  xdeNumCC->installEventFilter(this);
  // Built by hand rather than through AddDBEdit, so it has no form row of its own and sits beside
  // the number, captioned by lbCin.
  xdCIN = new TKvDBEdit(DetailPage());
  xdCIN->setObjectName(QStringLiteral("xdCIN"));
  xdCIN->SetCaption(QStringLiteral("Cin"));
  xdCIN->SetDataSource(xdsMain, kCin);
  xdCIN->SetUpperCase(true);
  // At most one letter.
  xdCIN->setValidator(validatore(QStringLiteral("[A-Za-z]?"), xdCIN));
  xdCIN->setMaximumWidth(40);
  xdeNumCC->setMaximumWidth(220);
  auto* lbCin = new QLabel(QStringLiteral("Cin"), DetailPage());
  lbCin->setBuddy(xdCIN);
  affianca(form, xdeNumCC, {lbCin, xdCIN});

  // The IBAN: country and check digits typed, the rest computed or given
  // through the dialog.
  auto* gbIban = new QGroupBox(QStringLiteral("IBAN"), DetailPage());
  gbIban->setObjectName(QStringLiteral("gbIban"));
  auto* iban = new QHBoxLayout(gbIban);
  // Each IBAN part is a data-bound edit preceded by its own label inside the group box, not a form
  // row.
  const auto campo = [&](const char* nome, const QString& field, const QString& caption) {
    auto* e = new TKvDBEdit(gbIban);
    e->setObjectName(QString::fromLatin1(nome));
    e->SetCaption(caption);
    e->SetDataSource(xdsMain, field);
    iban->addWidget(new QLabel(caption, gbIban));
    iban->addWidget(e);
    return e;
  };
  xdeStato = campo("xdeStato", kStato, QStringLiteral("Stato"));
  xdeStato->SetUpperCase(true);
  // Two letters for the country; the check number below takes two digits.
  xdeStato->setValidator(validatore(QStringLiteral("[A-Za-z]{0,2}"), xdeStato));
  xdeStato->setMaximumWidth(40);
  xdeCinInt = campo("xdeCinInt", kCinInt, QStringLiteral("Cin"));
  xdeCinInt->setValidator(validatore(QStringLiteral("[0-9]{0,2}"), xdeCinInt));
  xdeCinInt->setMaximumWidth(40);
  xdeIban = campo("xdeIban", kIban, QStringLiteral("IBAN"));
  // Only Salva and InserisciIban write the IBAN, through imposta.
  xdeIban->SetReadOnly(true);
  xdeIban->setMinimumWidth(260);
  lbTotCaratteri = new QLabel(gbIban);
  lbTotCaratteri->setObjectName(QStringLiteral("lbTotCaratteri"));
  iban->addWidget(lbTotCaratteri);
  btnInsIban = new QPushButton(QStringLiteral("&Inserisci"), gbIban);
  btnInsIban->setObjectName(QStringLiteral("btnInsIban"));
  btnInsIban->setToolTip(QStringLiteral("Inserire l' IBAN della Banca"));
  iban->addWidget(btnInsIban);
  iban->addStretch(1);
  form->addRow(gbIban);
  connect(btnInsIban, &QPushButton::clicked, this, [this] { InserisciIban(); });

  xdeBic = AddDBEdit(QStringLiteral("xdeBic"), kBic, QStringLiteral("BIC"));
  xdeBic->SetUpperCase(true);
  xdeBic->setMaximumWidth(220);
  ckBancaEstera = AddDBCheck(QStringLiteral("ckBancaEstera"), kEstera, QStringLiteral("Banca &Estera"));
  xddDataFinVal =
      AddDBDate(QStringLiteral("xddDataFinVal"), QStringLiteral("DEND"), QStringLiteral("Data fine Validità"));
  xckContoDed = AddDBCheck(QStringLiteral("xckContoDed"), QStringLiteral("LSPRBENCNTDED"),
                           QStringLiteral("Conto corrente dedicato per la tracciabilità dei flussi finanziari"));
  // BIC shares its row with the foreign mark, and the end date shares its row with the
  // dedicated-account mark.
  affianca(form, xdeBic, {ckBancaEstera});
  affianca(form, xddDataFinVal, {xckContoDed});

  grFrame->SetColumns({{.field = "SMPGDESCL", .caption = "Modalità pagamento", .width = 300},
                       {.field = "SBANABI", .caption = "ABI", .width = 60},
                       {.field = "SSPRCAB", .caption = "CAB", .width = 60},
                       {.field = "SSPRBENNUMCC", .caption = "Numero conto corrente", .width = 160},
                       {.field = "TIPOLOGIA", .caption = "Pag./Risc.", .width = 150}});

  // A new bank copies its code and short name into the row and resets the branch.
  xdlABI->OnChangeFKValue = [this](TKvDBLookupEdit&, int oldKey, int newKey) { bancaCambiata(oldKey, newKey); };
  xdlCAB->OnChangeFKValue = [this](TKvDBLookupEdit&, int, int) {
    // The CAB text is copied for the grid and for the fallback code in Salva.
    imposta(QStringLiteral("SSPRCAB"), xdlCAB->ListValue(QStringLiteral("SSPRCAB")));
    aggiornaEtichette();
  };
  xdlModPag->OnChangeFKValue = [this](TKvDBLookupEdit&, int, int) {
    // Description and type are copied so the grid shows them; datiCambiati then re-filters the
    // banks for the new method.
    imposta(QStringLiteral("SMPGDESCL"), xdlModPag->ListValue(QStringLiteral("SMPGDESCL")));
    imposta(QStringLiteral("TIPOLOGIA"), xdlModPag->ListValue(QStringLiteral("TIPOLOGIA")));
    datiCambiati();
  };
  // Leaving the ABI edit also refreshes the labels.
  connect(xdlABI->LineEdit(), &QLineEdit::editingFinished, this, [this] { aggiornaEtichette(); });
  connect(xdsMain, &TKvDataSource::dataChange, this, [this] { datiCambiati(); });
  connect(xdsMain, &TKvDataSource::stateChange, this, [this] { statoCambiato(); });
  // Refusals show their own message, so the result is not needed here.
  xacPostExecute = [this] { (void)Salva(); };
  // Sets the filters, enabled states and labels for the initial row.
  datiCambiati();
}

TfrDatiBancari::~TfrDatiBancari() = default;

void TfrDatiBancari::imposta(const QString& field, const QVariant& value) {
  TKvQueryCollection* c = dm->xqcDatiBancari;
  // On a closed collection, outside editing, or for a column the query lacks, the write is
  // silently skipped. Callers can therefore set grid-only columns such as SMPGDESCL without
  // checking.
  if (c->Active() && KvEditing(c->GetState()) && c->FieldIndex(field) >= 0) c->SetFieldValue(field, value);
}

void TfrDatiBancari::PulisciEtichette() {
  lbBanca->clear();
  lbSportello->clear();
  // Clearing the flag forces the next aggiornaEtichette call to query again.
  m_etichetteLette = false;
}

void TfrDatiBancari::statoCambiato() {
  // The confirmation belongs to the row being typed: a dialog cancelled on
  // another row must not cost this one its IBAN.
  if (xdsMain->State() == KvState::Browse || xdsMain->State() == KvState::Inactive) m_ibanConfermato = true;
  datiCambiati();
}

void TfrDatiBancari::datiCambiati() {
  TKvQueryCollection* c = dm->xqcDatiBancari;
  const bool riga = c->Active() && !c->IsEmpty();
  const QVariant metodoRiga = riga ? c->FieldValue(kModPag) : QVariant();
  const int metodo = metodoRiga.isNull() ? -1 : metodoRiga.toInt();
  // Transfers to the central bank go to the Bank of Italy only.
  const int banche = metodo == 5 ? 5 : 0;
  // The ABI list is rebuilt only when the filter changes. Moving from method 5 to 3 drops the
  // extra condition, while moving from 3 to 4 leaves the list untouched.
  if (banche != m_metodoBanche) {
    m_metodoBanche = banche;
    xdlABI->SetListCommandText(
        QString::fromLatin1(kBanche).arg(banche == 5 ? QStringLiteral("AND BAN.IBANID = 2 ") : QString()));
    xdlABI->RefreshFromField();
  }
  const QVariant banca = riga ? c->FieldValue(kBanca) : QVariant();
  // A null bank binds -1 to the branch query.
  xdlCAB->SetListParam(kBanca, banca.isNull() ? -1 : banca.toInt());
  // A row marked foreign disables the national fields, and having no row enables them.
  abilitaNazionali(!(riga && c->FieldValue(kEstera).toInt() == 1));
  // The IBAN dialog needs editing, a chosen method and a writable frame.
  btnInsIban->setEnabled(editing() && metodo > 0 && !ReadOnly());
  // Counts the IBAN as shown, for example 27 for the IT form that Salva checks.
  lbTotCaratteri->setText(QStringLiteral("Tot. Caratteri: %1").arg(xdeIban->text().size()));
  aggiornaEtichette();
}

void TfrDatiBancari::abilitaNazionali(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{xdeStato, xdeNumCC, xdeCinInt, xdCIN, xdlABI, xdlCAB})
    w->setEnabled(on);
}

void TfrDatiBancari::bancaCambiata(int oldKey, int newKey) {
  imposta(QStringLiteral("SBANABI"), xdlABI->ListValue(QStringLiteral("SBANABI")));
  imposta(QStringLiteral("SBANDESCS"), xdlABI->ListValue(QStringLiteral("SBANDESCS")));
  xdlCAB->SetListParam(kBanca, newKey);
  // A branch belongs to one bank.
  if (oldKey != newKey && editing()) xdlCAB->Clear();
  aggiornaEtichette();
}

void TfrDatiBancari::aggiornaEtichette() {
  TKvQueryCollection* c = dm->xqcDatiBancari;
  const bool riga = c->Active() && !c->IsEmpty();
  const QVariant banca = riga ? c->FieldValue(kBanca) : QVariant();
  const QVariant sportello = riga ? c->FieldValue(kSportello) : QVariant();
  // Read again only when the row points elsewhere (this runs at each key).
  const QPair<QVariant, QVariant> chiavi{banca, sportello};
  if (m_etichetteLette && chiavi == m_chiaviEtichette) return;
  m_etichetteLette = true;
  m_chiaviEtichette = chiavi;
  QString nomeBanca;
  // A failed or empty query leaves the label blank, through value_or.
  if (!banca.isNull())
    nomeBanca = KvSql::Scalar(QStringLiteral("SELECT BAN.SBANDESCS FROM TBAN_BANCHE BAN WHERE BAN.IBANID = :IBANID"),
                              {{kBanca, banca}})
                    .value_or(QVariant())
                    .toString();
  lbBanca->setText(nomeBanca);
  QString nomeSportello;
  if (!sportello.isNull()) {
    const QVariantList r =
        KvSql::FirstRow(QStringLiteral("SELECT SPR.SSPRDESCS, SPR.SSPRINDIRIZZO, V.SCOMDESC || ' (' || V.SPROSIGLA || "
                                       "')' FROM TSPR_SPORTELLICAB SPR LEFT JOIN VSRPC V ON (V.ISRPCID = SPR.ISRPCID) "
                                       "WHERE SPR.ISPRID = :ISPRID"),
                        {{kSportello, sportello}})
            .value_or(QVariantList());
    // Only a complete three-column row fills the label.
    if (r.size() == 3) {
      const QString dove = r.at(1).toString() + QStringLiteral(" -- ") + r.at(2).toString();
      // With a branch name, the name goes on one line and "address -- place (PR)" below it;
      // without a name, only the second line is shown.
      nomeSportello = r.at(0).toString().isEmpty() ? dove : r.at(0).toString() + QLatin1Char('\n') + dove;
    }
  }
  lbSportello->setText(nomeSportello);
}

bool TfrDatiBancari::eventFilter(QObject* watched, QEvent* event) {
  // A click in the account number drops the blanks a stored number may carry.
  if (watched == xdeNumCC && event->type() == QEvent::MouseButtonPress && editing()) {
    const QString numero = xdeNumCC->text();
    // The trimmed number is written only when it differs, and a number that is all blanks becomes
    // null. The event then continues to the base filter.
    if (numero != numero.trimmed()) imposta(kNumCC, numero.trimmed().isEmpty() ? QVariant() : numero.trimmed());
  }
  return TfrKvDBRWGrid::eventFilter(watched, event);
}

// Returns false, so checks can be written as return rifiuta(...). ShowDetail brings the field into
// view before focusing it.
bool TfrDatiBancari::rifiuta(const QString& text, QWidget* focus) {
  KvMessageDlg(text, TMsgDlgType::mtError, mbOK);
  if (focus) {
    ShowDetail();
    focus->setFocus();
  }
  return false;
}

bool TfrDatiBancari::sedeInItalia(int iBanId, int iSprId) const {
  // True when the branch's or the bank's place has ISTAID 1. A failed query gives 0 and so false.
  // The EXISTS pair runs against the one-row RDB$DATABASE table, so a single value comes back.
  return KvSql::Scalar(QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM TSPR_SPORTELLICAB SPR "
                                      "INNER JOIN TSRPC S ON (S.ISRPCID = SPR.ISRPCID) WHERE SPR.ISPRID = :ISPRID AND "
                                      "S.ISTAID = 1) OR EXISTS (SELECT 1 FROM TBAN_BANCHE BAN INNER JOIN TSRPC S ON "
                                      "(S.ISRPCID = BAN.ISRPCID) WHERE BAN.IBANID = :IBANID AND S.ISTAID = 1)"),
                       {{kSportello, iSprId}, {kBanca, iBanId}})
             .value_or(QVariant())
             .toInt() == 1;
}

bool TfrDatiBancari::Salva() {
  TKvQueryCollection* c = dm->xqcDatiBancari;
  // When not editing there is nothing to post, and that counts as success.
  if (!editing()) return true;
  // Typed text is committed to the row first, so the checks below read current values.
  if (!CommitTyping() || !xdsMain->ValidateControls()) return false;
  const QVariant metodoRiga = c->FieldValue(kModPag);
  const int metodo = metodoRiga.isNull() ? -1 : metodoRiga.toInt();
  // Both keys are -1 when the lookup is empty, as the checks below assume.
  const int abi = xdlABI->KeyValue();
  const int cab = xdlCAB->KeyValue();
  const bool estera = c->FieldValue(kEstera).toInt() == 1;
  const bool fineValidita = !c->FieldValue(QStringLiteral("DEND")).isNull();
  const bool condizioneA = senzaConto(metodo, estera, fineValidita);
  const bool condizioneB = senzaAbi(metodo, estera);
  const auto testo = [c](const QString& field) { return c->FieldValue(field).toString().trimmed(); };

  if (estera && testo(kBic).isEmpty())
    return rifiuta(QStringLiteral("Per le banche estere è obbligatorio il codice BIC"), xdeBic);

  QString numero = c->FieldValue(kNumCC).toString();
  if (!numero.trimmed().isEmpty()) {
    // When sedeInItalia holds, a number shorter than 12 characters is left-padded with zeros, so
    // "12345" becomes "000000012345".
    if (numero.size() < 12 && sedeInItalia(abi, cab)) {
      numero = numero.rightJustified(12, u'0');
      imposta(kNumCC, numero);
    }
    // A number under a method that needs both an account and an ABI requires a bank.
    if (!condizioneA && !condizioneB && abi == -1)
      return rifiuta(QStringLiteral("Attenzione!\r\nIl campo \"ABI\" è obbligatorio\r\nse è valorizzato il campo "
                                    "\"Numero conto corrente\""),
                     xdlABI);
  } else if (!condizioneA) {
    // With no number, the row is refused when condition A is false, for example method 3 on a
    // national bank with no end date.
    return rifiuta(QStringLiteral("Per la modalità di pagamento selezionata è obbligatorio inserire il Numero di "
                                  "Conto Corrente."),
                   xdeNumCC);
  }
  if (abi != -1 && cab == -1)
    return rifiuta(QStringLiteral("Attenzione!\r\nIl campo \"CAB\" è obbligatorio\r\nse è valorizzato il campo ABI"),
                   xdlCAB);
  if (metodo == -1) return rifiuta(QStringLiteral("Attenzione!\r\nModalità di pagamento obbligatoria"), xdlModPag);
  const bool conConto = !numero.trimmed().isEmpty();
  // A bank and branch without a number are refused.
  if (abi != -1 && cab != -1 && !conConto)
    return rifiuta(QStringLiteral("Attenzione!\r\n\"Numero di conto corrente\" obbligatorio\r\nse è valorizzato il "
                                  "campo \"ABI\""),
                   xdeNumCC);

  // The visible lookup text wins; when it is blank, the stored SBANABI or SSPRCAB code stands in.
  const QString testoAbi =
      xdlABI->Text().trimmed().isEmpty() ? testo(QStringLiteral("SBANABI")) : xdlABI->Text().trimmed();
  const QString testoCab =
      xdlCAB->Text().trimmed().isEmpty() ? testo(QStringLiteral("SSPRCAB")) : xdlCAB->Text().trimmed();
  const bool coordinate = abi != -1 && cab != -1 && conConto;
  const QString domanda = QStringLiteral("Coordinate IBAN non corrette.Correggerle?");
  // confermato starts from the dialog state, so a cancelled InserisciIban on this row starts it
  // false.
  bool confermato = m_ibanConfermato;
  if (coordinate) {
    const KvResult<TCoordinateIban> calcolato = CalcolaIban(testoAbi, testoCab, numero.trimmed());
    // A computation error is shown and the save stops.
    if (!calcolato) return rifiuta(calcolato.error(), xdeNumCC);
    // composto is what the typed parts spell: country, check digits, CIN, ABI, CAB and number.
    const QString composto = testo(kStato) + testo(kCinInt) + testo(kCin) + testoAbi + testoCab + numero.trimmed();
    confermato = true;
    // With parts missing, Yes stores the computed IBAN, while No stores the partial composition
    // and stops the save, leaving the row in edit.
    if (testo(kStato).isEmpty() || testo(kCinInt).isEmpty() || testo(kCin).isEmpty()) {
      if (KvMessageDlg(domanda, TMsgDlgType::mtWarning, mbYesNo) != mrYes) {
        imposta(kIban, composto);
        return false;
      }
      imposta(kIban, calcolato->iban);
    } else {
      imposta(kIban, composto);
      // When all parts are present but differ from the computation, Yes replaces them, while No
      // keeps the typed parts and the IBAN is cleared below.
      if (composto != calcolato->iban) {
        if (KvMessageDlg(domanda, TMsgDlgType::mtWarning, mbYesNo) == mrYes)
          imposta(kIban, calcolato->iban);
        else
          confermato = false;
      }
    }
    if (confermato) {
      // What is stored agrees with bank, branch and account.
      imposta(kStato, calcolato->stato);
      imposta(kCinInt, calcolato->cinInt);
      imposta(kCin, calcolato->cin);
      imposta(kIban, calcolato->iban);
    }
  }
  // Without its bank an Italian account keeps an IBAN only while the IBAN
  // still holds its number: one left from the bank taken away would send
  // the payment to the old account.
  if (!coordinate && !estera && confermato && conConto) {
    const QString iban = testo(kIban);
    // An IT IBAN of 27 characters is dropped when its last 12 differ from the number padded to 12
    // in upper case: the number "ab123" must end the IBAN as "0000000AB123".
    if (iban.size() == 27 && iban.startsWith(QLatin1String("IT")) &&
        iban.right(12) != numero.trimmed().toUpper().rightJustified(12, u'0'))
      confermato = false;
  }
  // Every unconfirmed case posts the row with no IBAN.
  if (!confermato) imposta(kIban, QVariant());
  if (!PostAndReport()) return false;
  (void)Refresh();
  return true;
}

void TfrDatiBancari::InserisciIban() {
  TfmInsertIBAN dialog(this);
  if (dialog.exec() != QDialog::Accepted) {
    // Cancelling marks the IBAN unconfirmed, so the next Salva of this row clears it unless the
    // IBAN is recomputed from bank, branch and number.
    m_ibanConfermato = false;
    return;
  }
  // Enters edit mode if needed; if that fails, nothing is changed.
  if (!editing() && !Edit()) return;
  const QString iban = dialog.Iban();
  const auto svuotaNazionali = [this] {
    for (const QString& f : {kStato, kNumCC, kCinInt, kCin}) imposta(f, QVariant());
    xdlABI->Clear();
    xdlCAB->Clear();
  };
  // A foreign IBAN replaces all national parts, bank and branch, and sets the foreign mark.
  if (dialog.BancaEstera()) {
    svuotaNazionali();
    imposta(kIban, iban);
    imposta(kEstera, 1);
  } else {
    int iBanId = -1;
    int iSprId = -1;
    // The IBAN's bank and branch are looked up and their ids returned; on failure the row is left
    // as it was.
    if (!VerificaIbanBancaSportello(iban, iBanId, iSprId)) return;
    svuotaNazionali();
    // The parts come from fixed positions: characters 1–2 are the country, 3–4 the check digits, 5
    // the CIN, and the last 12 the account number.
    imposta(kStato, iban.left(2));
    imposta(kCinInt, iban.mid(2, 2));
    imposta(kCin, iban.mid(4, 1));
    imposta(kNumCC, iban.right(12));
    // The bank and branch may have just been created.
    xdlABI->RefreshList();
    xdlABI->SetKeyValue(iBanId);
    // The branch list is narrowed to the new bank before the branch key is set.
    xdlCAB->SetListParam(kBanca, iBanId);
    xdlCAB->RefreshList();
    xdlCAB->SetKeyValue(iSprId);
    imposta(kIban, iban);
    imposta(kEstera, 0);
  }
  // The row now agrees with its IBAN, so the next save keeps it.
  m_ibanConfermato = true;
  datiCambiati();
}
