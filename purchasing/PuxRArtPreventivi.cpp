/*
 * Manages the article rows (TPREART) of one procedure in a grid with a detail page, where articles
 * are picked by code, by description or by barcode. SetPreventivo chooses the procedure and
 * reopens the rows. The rows join the article and its stock row for the working institute and
 * year. Every post runs through the collection's KvBeforeExec hook, which checks the row and
 * stamps the procedure id on inserts. Salva and Cancella wrap the post and the delete, turning
 * known constraint refusals into plain messages. seguiRiga keeps the edit and delete actions and
 * the detail page in step with the ILOCKED flag of the current row and with the procedure's own
 * lock.
 */
#include "PuxRArtPreventivi.h"

#include "AbzUCodiciArticolo.h"
#include "KvCollectionModel.h"
#include "KvDbControls.h"
#include "KvMessageDlg.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "PuxContesto.h"
#include "PuxFSearchArt.h"
#include "TKvDBGrid.h"
#include "TKvDBLookupEdit.h"

#include <QAction>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Field names of the row collection. kNoteArticolo is the article's long description column, which
// the detail shows read-only as the article's notes.
const QString kArticolo = QStringLiteral("IARTID");
const QString kQuantita = QStringLiteral("FPREARTQUANTITA");
const QString kNote = QStringLiteral("SPREARTNOTE");
const QString kNoteArticolo = QStringLiteral("SARTDESCL");

// The article's fields the rows show beside the procedure's own columns.
const QStringList kCampiArticolo = {QStringLiteral("SARTCOD"),
                                    QStringLiteral("SARTDESCS"),
                                    QStringLiteral("SARTCODCOSTRUT"),
                                    QStringLiteral("SARTCODISO"),
                                    kNoteArticolo,
                                    QStringLiteral("SUNMCOD"),
                                    QStringLiteral("SUNMDESCS"),
                                    QStringLiteral("SUNMDESCL")};

// Maps the context's sort choice to the ORDER BY column: 1 sorts by article code, 2 by short
// description, and any other value, 0 included, falls back to the row id.
QString ordineRighe(int descOrd) {
  switch (descOrd) {
    case 1:
      return QStringLiteral("A.SARTCOD");
    case 2:
      return QStringLiteral("A.SARTDESCS");
    default:
      return QStringLiteral("AP.IPREARTID");  // entry order
  }
}

// The articles a lookup offers: not historicized, with a stock row for the
// working institute and year (parameters :IDWGID and :IESFIN).
QString listaArticoli(const QString& campo) {
  // The column to list is spliced in with arg, so the same text serves the code lookup and the
  // description lookup.
  return QStringLiteral(
             "SELECT TART_ARTICOLI.IARTID, TART_ARTICOLI.%1 FROM TART_ARTICOLI inner join tgia_giacenze on "
             "(tgia_giacenze.iartid = tart_articoli.iartid) WHERE TART_ARTICOLI.DDELETE IS NULL and "
             "tgia_giacenze.igiaeserciziofin = :IESFIN and tgia_giacenze.idwgid = :IDWGID and ##WHERE##")
      .arg(campo);
}

// Byte-array values are decoded as UTF-8 into a string. Any other value, null included, is
// returned unchanged.
QVariant testo(const QVariant& v) {
  if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
  return v;
}

// The row's note and, on its right, the article's notes with the copy
// button, each under its caption, on one row of the form.
void affianca(QFormLayout* form, TKvDBMemo* note, TKvDBMemo* noteArticolo, QPushButton* copia) {
  auto* pannello = new QWidget(form->parentWidget());
  pannello->setObjectName(QStringLiteral("pnNote"));
  auto* riga = new QHBoxLayout(pannello);
  riga->setContentsMargins(0, 0, 0, 0);
  auto colonna = [&](TKvDBMemo* memo, const QString& titolo) {
    // takeRow removes the memo's row from the form. The caption label and its item are deleted,
    // and only the field's layout item is deleted so the memo widget survives to be reparented.
    QFormLayout::TakeRowResult presa = form->takeRow(memo);
    if (presa.labelItem) {
      delete presa.labelItem->widget();
      delete presa.labelItem;
    }
    delete presa.fieldItem;  // the item only: the memo moves
    auto* pila = new QVBoxLayout;
    auto* etichetta = new QLabel(titolo, pannello);
    etichetta->setBuddy(memo);
    pila->addWidget(etichetta);
    memo->setParent(pannello);
    memo->setMaximumHeight(80);
    pila->addWidget(memo);
    // Stretch factor 1 on both columns makes the row's note and the article's notes share the
    // width equally.
    riga->addLayout(pila, 1);
    return pila;
  };
  // The left column gets a trailing stretch so its memo stays at the top, level with the right
  // column, whose copy button sits right-aligned under its memo.
  colonna(note, QStringLiteral("Note"))->addStretch(1);
  QVBoxLayout* destra = colonna(noteArticolo, QStringLiteral("Note Articolo:"));
  destra->addWidget(copia, 0, Qt::AlignRight);
  destra->addStretch(1);
  form->addRow(pannello);
}

// The database's refusal by the name of its constraint.
bool rifiutoDa(const KvFailure& f, const char* vincolo) {
  // Searches both the text and the detail of the failure, case-insensitively, so the constraint is
  // recognised whichever part of the driver's message carries its name.
  return f.text.contains(QLatin1String(vincolo), Qt::CaseInsensitive) ||
         f.detail.contains(QLatin1String(vincolo), Qt::CaseInsensitive);
}

}  // namespace

QString TfrPuxArtPreventivi::TestoQuantita() {
  return QStringLiteral("Attenzione\nLa Quantità non deve essere negativa o uguale a zero.");
}

QString TfrPuxArtPreventivi::TestoArticoloGiaInserito() {
  return QStringLiteral("Hai già inserito questo articolo!");
}

QString TfrPuxArtPreventivi::TestoOfferteCollegate() {
  return QStringLiteral("Attentione\nIl preventivo ha delle Offerte collegate.\nVuoi Continuare con la modifica?");
}

// The quantity is checked first, so a row failing both checks reports the quantity. A null,
// non-numeric, zero or negative quantity is refused: "0" and "abc" fail, "0.5" passes.
std::optional<TfrPuxArtPreventivi::Rifiuto> TfrPuxArtPreventivi::ControllaRiga(const QVariant& idArticolo,
                                                                               const QVariant& quantita) {
  bool numero = false;
  const double q = quantita.toDouble(&numero);
  if (quantita.isNull() || !numero || q <= 0) return Rifiuto{kQuantita, TestoQuantita()};
  // A row without article would be stored and then never listed again.
  bool id = false;
  // A null, non-integer or negative article id is refused; 0 passes.
  if (idArticolo.isNull() || idArticolo.toInt(&id) < 0 || !id)
    return Rifiuto{kArticolo, QStringLiteral("Attenzione!\nE' necessario valorizzare il campo \"Articolo\".")};
  return std::nullopt;
}

TfrPuxArtPreventivi::TfrPuxArtPreventivi(QWidget* parent) : TfrKvDBRWGrid(parent) {
  setObjectName(QStringLiteral("frPuxArtPreventivi"));
  setToolTip(QStringLiteral("Articoli Preventivo"));

  xqcArtPreventivi = new TKvQueryCollection(this);
  xqcArtPreventivi->setObjectName(QStringLiteral("xqcArtPreventivi"));
  // With automatic SQL off, the explicit statements decide what is written. Both insert and update
  // copy the requested quantity into FPREARTQTAFINALE, so every save resets the final quantity to
  // the requested one.
  xqcArtPreventivi->SetAutoBuildSQL(false);
  xqcArtPreventivi->SetKeyField(QStringLiteral("IPREARTID"));
  xqcArtPreventivi->SetTableName(QStringLiteral("TPREART"));
  xqcArtPreventivi->SQLInsert() << QStringLiteral(
      " INSERT INTO TPREART (IPREARTID, IPREID, IARTID, FPREARTQUANTITA, FPREARTQTAFINALE, sPreArtNote) VALUES "
      "(:KVGENID, :IPREID, :IARTID, :FPREARTQUANTITA, :FPREARTQUANTITA, :sPreArtNote)");
  xqcArtPreventivi->SQLUpdate() << QStringLiteral(
      " UPDATE TPREART SET IARTID = :IARTID, FPREARTQUANTITA = :FPREARTQUANTITA, FPREARTQTAFINALE = "
      ":FPREARTQUANTITA, sPreArtNote = :sPreArtNote WHERE IPREARTID = :KVCURRID");
  // Every post passes here, whoever starts it.
  xqcArtPreventivi->KvBeforeExec = [this](TKvQueryProp& p) {
    // Only inserts and updates of TPREART are checked. Deletes and posts of other tables pass
    // untouched.
    if (p.TableName != QLatin1String("TPREART") || p.QueryKind == TKvQueryProp::Delete) return;
    if (const auto rifiuto =
            ControllaRiga(xqcArtPreventivi->FieldValue(kArticolo), xqcArtPreventivi->FieldValue(kQuantita)))
      return p.Refuse(rifiuto->testo);
    if (p.QueryKind == TKvQueryProp::Insert) {
      // An insert needs a selected procedure. Its IPREID is added here to the post's values, taken
      // from the frame's current procedure and not from the row.
      if (m_preventivo < 0) return p.Refuse(QStringLiteral("Nessun preventivo selezionato."));
      p.FieldValues->Add(QStringLiteral("IPREID"), m_preventivo);
    }
  };
  SetDataSet(xqcArtPreventivi);
  ConfirmDelete = true;

  // Both lookups edit the same IARTID field, one showing the code and one the description.
  xdlCodArt = AddDBLookup(QStringLiteral("xdlCodArt"), kArticolo, QStringLiteral("Codice Articolo"));
  xdlArticolo = AddDBLookup(QStringLiteral("xdlArticolo"), kArticolo, QStringLiteral("Articolo"));
  // The barcode edit is not bound to any field. The event filter reads it when Enter is pressed.
  edCodBarre = new QLineEdit(DetailPage());
  edCodBarre->setObjectName(QStringLiteral("edCodBarre"));
  edCodBarre->installEventFilter(this);
  DetailLayout()->addRow(QStringLiteral("Codice a barre"), edCodBarre);
  xdnMerceRichiesta =
      AddDBNumber(QStringLiteral("xdnMerceRichiesta"), kQuantita, QStringLiteral("Quantità richiesta"), 3);
  // Filtered so that leaving the quantity field can warn at once about a quantity that is not
  // above zero.
  xdnMerceRichiesta->installEventFilter(this);
  xmeNote = AddDBMemo(QStringLiteral("xmeNote"), kNote, QStringLiteral("Note"));
  xmNoteArticolo = AddDBMemo(QStringLiteral("xmNoteArticolo"), kNoteArticolo, QStringLiteral("Note Articolo:"));
  xmNoteArticolo->SetReadOnly(true);
  buCopia = new QPushButton(QStringLiteral("Copia il testo delle Note Articolo"), DetailPage());
  buCopia->setObjectName(QStringLiteral("buCopia"));
  // Not an auto-default button, so pressing Enter in the detail does not trigger the copy.
  buCopia->setAutoDefault(false);
  connect(buCopia, &QPushButton::clicked, this, [this] { CopiaNoteArticolo(); });
  affianca(DetailLayout(), xmeNote, xmNoteArticolo, buCopia);

  for (TKvDBLookupEdit* lookup : {xdlCodArt, xdlArticolo}) {
    lookup->SetKeyField(QStringLiteral("TART_ARTICOLI.IARTID"));
    lookup->SetSearchForm(QStringLiteral("TfmPuxSearchArt"));
    // Choosing an article reads what the row shows of it; the other lookup
    // follows the row's article by itself.
    lookup->OnChangeFKValue = [this](TKvDBLookupEdit&, int, int nuovo) {
      // Only while the row is being edited, so browsing never writes the article's fields into the
      // row.
      if (editing()) leggiArticolo(nuovo);
    };
    // A choice on an empty list starts the procedure's first row.
    lookup->OnValidate = [this](TKvDBLookupEdit&, int nuovo, QString&) {
      // Only when not editing, the procedure has no rows yet and a procedure is selected. The
      // lookup's value is always accepted.
      if (nuovo >= 0 && !editing() && xqcArtPreventivi->IsEmpty() && m_preventivo >= 0) Insert();
      return true;
    };
  }
  // The code lookup opens the article search by code in the procedure's article context. The
  // description lookup opens it by description.
  xdlCodArt->OnShowSearchForm = [](TKvDBLookupEdit&, TfmKvSearch& form, bool&) {
    if (auto* ricerca = qobject_cast<TfmPuxSearchArt*>(&form))
      ricerca->Imposta(TfmPuxSearchArt::PerCodice, TfmPuxSearchArt::kContestoArticoliPreventivo);
  };
  xdlArticolo->OnShowSearchForm = [](TKvDBLookupEdit&, TfmKvSearch& form, bool&) {
    if (auto* ricerca = qobject_cast<TfmPuxSearchArt*>(&form)) ricerca->Imposta(TfmPuxSearchArt::PerDescrizione);
  };

  grFrame->SetRowHeight(20);
  grFrame->SetOddRowColor(QColor(0xFF, 0xFF, 0xCC));
  grFrame->SetSelectedColors(QColor(Qt::blue), QColor(Qt::white));
  // Builds the grid columns and the lookup lists; it must follow the lookups' creation, since it
  // sets their list texts.
  impostaCodiceArticolo();

  // The grid's post and delete actions go through Salva and Cancella, so their checks and messages
  // apply.
  xacPostExecute = [this] { Salva(); };
  xacDeleteExecute = [this] { Cancella(); };
  // Any change of state or data re-evaluates the lock of the current row.
  connect(xdsMain, &TKvDataSource::stateChange, this, [this] { seguiRiga(); });
  connect(xdsMain, &TKvDataSource::dataChange, this, [this] { seguiRiga(); });
  // Starts with no procedure: the rows stay closed and the insert action is locked.
  SetPreventivo(-1, false);
}

TfrPuxArtPreventivi::~TfrPuxArtPreventivi() = default;

void TfrPuxArtPreventivi::impostaCodiceArticolo() {
  // The code column depends on Contesto.ArtCod and feeds both the grid's first column and the code
  // lookup's list.
  const QString codice = CampoCodiceArticolo(Contesto.ArtCod);
  grFrame->SetColumns({{.field = codice, .caption = "Codice", .width = 90, .searchable = true},
                       {.field = "SARTDESCS", .caption = "Descrizione", .width = 330, .searchable = true},
                       {.field = "FPREARTQUANTITA",
                        .caption = "Quantità richiesta",
                        .width = 110,
                        .format = TKvCollectionModel::FixedFormat(3),
                        .sortable = false},
                       {.field = "SUNMDESCS", .caption = "Unità di Misura", .width = 150, .sortable = false}});
  xdlArticolo->SetListCommandText(listaArticoli(QStringLiteral("SARTDESCS")));
  xdlArticolo->SetListField(QStringLiteral("SARTDESCS"));
  xdlCodArt->SetListCommandText(listaArticoli(codice));
  xdlCodArt->SetListField(codice);
}

// Closes the rows first so the statement and the parameters can change. Any negative id becomes
// -1, meaning no procedure.
void TfrPuxArtPreventivi::SetPreventivo(int iPreId, bool bloccato) {
  xqcArtPreventivi->Close();
  m_preventivo = iPreId < 0 ? -1 : iPreId;
  m_bloccato = bloccato;
  // The inner joins list a row only when its article has a stock row for the working institute and
  // year, and the unit of measure comes from that stock row.
  xqcArtPreventivi->SetCommandText(
      QStringLiteral(
          " SELECT AP.IPREARTID, AP.FPREARTQUANTITA, AP.FPREARTQTAFINALE, A.IARTID, A.SARTCOD, A.SARTCODCOSTRUT, "
          "A.SARTCODISO, A.SARTDESCS, A.SARTDESCL, AP.IPREID, AP.ILOCKED, UNM.SUNMCOD, UNM.SUNMDESCS,UNM.SUNMDESCL, "
          "AP.sPreArtNote FROM TPREART AP INNER JOIN TART_ARTICOLI A ON (AP.IARTID = A.IARTID) INNER JOIN "
          "TGIA_GIACENZE G ON (G.IARTID = A.IARTID) INNER JOIN TUNM_UNITAMISURA UNM ON (UNM.IUNMID = G.IUNMID) "
          "WHERE AP.IPREID = :IPREID AND G.IDWGID = :IDWGID AND G.IGIAESERCIZIOFIN = :IESFIN ORDER BY %1")
          .arg(ordineRighe(Contesto.DescOrd)));
  xqcArtPreventivi->SetParam(QStringLiteral("IPREID"), m_preventivo);
  xqcArtPreventivi->SetParam(QStringLiteral("IDWGID"), Contesto.DwgId);
  xqcArtPreventivi->SetParam(QStringLiteral("IESFIN"), Contesto.EsercizioFin);
  // New parameters empty the lookups' cache of article texts: only when the
  // working institute or year changed, not at every move of the procedure.
  if (m_listaDwg != Contesto.DwgId || m_listaEsercizio != Contesto.EsercizioFin) {
    m_listaDwg = Contesto.DwgId;
    m_listaEsercizio = Contesto.EsercizioFin;
    for (TKvDBLookupEdit* lookup : {xdlCodArt, xdlArticolo}) {
      lookup->SetListParam(QStringLiteral("IDWGID"), m_listaDwg);
      lookup->SetListParam(QStringLiteral("IESFIN"), m_listaEsercizio);
    }
  }
  // A locked procedure makes the whole frame read-only. Without a procedure, inserting is locked.
  SetReadOnly(m_bloccato);
  SetActionLocked(xacInsert, m_preventivo < 0);
  // The rows are opened only for a selected procedure. seguiRiga runs either way, so the actions
  // follow the new state.
  if (m_preventivo >= 0) KvReport(xqcArtPreventivi->Open());
  seguiRiga();
}

// Succeeds at once when nothing is being typed. On failure it returns an empty message, because
// the save has already told the user why.
KvStatus TfrPuxArtPreventivi::SalvaInSospeso() {
  if (!editing()) return {};
  if (CommitTyping() && SavePending()) return {};
  return KvFail(QString());  // the save told the user why
}

// Counts the offers linked through the procedure's TPREBEN rows. Any count above zero means true,
// and a failed query is passed on as the failure.
KvResult<bool> TfrPuxArtPreventivi::HaOfferte() const {
  const KvResult<QVariant> n = KvSql::Scalar(
      QStringLiteral("SELECT COUNT(*) FROM TOFF_OFFERTE O INNER JOIN TPREBEN PB ON (PB.IPREBENID = O.IPREBENID) "
                     "WHERE PB.IPREID = :IPREID"),
      {{QStringLiteral("IPREID"), m_preventivo}});
  if (!n) return n.failure();
  return n->toInt() > 0;
}

// The steps run in order: the controls' own validation, then the row checks, then, for an edit
// only, the confirmation about offers, then the post.
bool TfrPuxArtPreventivi::Salva() {
  if (!editing()) return true;
  if (!xdsMain->ValidateControls()) return false;
  TKvQueryCollection* righe = xqcArtPreventivi;
  if (const auto rifiuto = ControllaRiga(righe->FieldValue(kArticolo), righe->FieldValue(kQuantita))) {
    KvMessageDlg(rifiuto->testo, TMsgDlgType::mtError, mbOK);
    ShowDetail();
    if (QWidget* campo = ControlOfField(rifiuto->campo)) campo->setFocus();
    return false;
  }
  // Only an edit of an existing row asks about offers. Answering anything but Yes cancels the edit
  // and discards what was typed.
  if (righe->GetState() == KvState::Edit) {
    const KvResult<bool> offerte = HaOfferte();
    if (!KvReport(offerte)) return false;
    if (*offerte && KvMessageDlg(TestoOfferteCollegate(), TMsgDlgType::mtWarning, mbYesNo) != mrYes) {
      Cancel();
      return false;
    }
  }
  const KvStatus salvata = righe->Post();
  if (salvata) return true;
  // A refusal by the unique constraint UQ_TPREART_PRE_ART is shown as "article already inserted",
  // and the row's edit is cancelled.
  if (rifiutoDa(salvata.failure(), "UQ_TPREART_PRE_ART")) {
    KvMessageDlg(TestoArticoloGiaInserito(), TMsgDlgType::mtError, mbOK);
    Cancel();
    return false;
  }
  // Any other failure is explained by the data source before it is shown.
  KvShowFailure(xdsMain->ExplainFailure(salvata.error()));
  return false;
}

QString TfrPuxArtPreventivi::TestoArticoloQuotato() {
  return QStringLiteral("Impossibile cancellare l'articolo: un'offerta del preventivo ne riporta il prezzo.");
}

bool TfrPuxArtPreventivi::Cancella() {
  // Fails silently when there are no rows, while a row is being typed, or on a locked row.
  if (!xqcArtPreventivi->Active() || xqcArtPreventivi->IsEmpty() || editing() || rigaBloccata()) return false;
  if (!DeleteConfirmed()) return false;
  const KvStatus cancellata = Delete();
  if (cancellata) return true;
  // A refusal by FK_TOFFART_TPREART, a row still referenced by an offer, gets its own message.
  // Other failures are shown as they come.
  if (rifiutoDa(cancellata.failure(), "FK_TOFFART_TPREART"))
    KvMessageDlg(TestoArticoloQuotato(), TMsgDlgType::mtError, mbOK);
  else
    KvShowFailure(cancellata.failure());
  return false;
}

bool TfrPuxArtPreventivi::LeggiCodiceBarre() {
  const QString codice = edCodBarre->text().trimmed();
  // Only codes beginning with '8' are read. Any other text stays in the field untouched and
  // nothing happens.
  if (!codice.startsWith(QLatin1Char('8'))) return false;
  if (m_preventivo < 0 || ReadOnly() || rigaBloccata()) return false;
  const KvResult<int> trovato = ArticoloDaBarcode(codice);
  if (!KvReport(trovato)) return false;
  // A negative id means no article has that barcode.
  int articolo = *trovato;
  if (articolo >= 0) {
    // Only an article the lookups offer: one the year's list would show.
    const KvResult<QVariant> giacenze = KvSql::Scalar(
        QStringLiteral("SELECT COUNT(*) FROM TGIA_GIACENZE WHERE IARTID = :IARTID AND IDWGID = :IDWGID AND "
                       "IGIAESERCIZIOFIN = :IESFIN"),
        {{QStringLiteral("IARTID"), articolo},
         {QStringLiteral("IDWGID"), Contesto.DwgId},
         {QStringLiteral("IESFIN"), Contesto.EsercizioFin}});
    if (!KvReport(giacenze)) return false;
    // An article without a stock row for the working institute and year is treated as not found.
    if (giacenze->toInt() < 1) articolo = -1;
  }
  // The field is cleared once the lookup has been done, whether or not an article was found.
  edCodBarre->clear();
  if (articolo < 0) {
    // When nothing is found while editing, the row's article is emptied and the focus goes back to
    // the barcode field for the next reading.
    if (editing()) xdlCodArt->SetKeyValue(-1);
    edCodBarre->setFocus();
    return false;
  }
  // A code read while browsing adds a row rather than replacing the
  // article of the row shown.
  if (!editing() && !Insert()) return false;
  xdlCodArt->SetKeyValue(articolo);
  // The focus moves to the quantity, so it can be typed right after the reading.
  xdnMerceRichiesta->setFocus();
  return true;
}

void TfrPuxArtPreventivi::CopiaNoteArticolo() {
  TKvQueryCollection* righe = xqcArtPreventivi;
  // Nothing happens on closed rows, a read-only frame or a locked row. A browsed row is first put
  // into edit; an empty list or a refused edit stops here.
  if (!righe->Active() || ReadOnly() || rigaBloccata()) return;
  if (!editing() && (righe->IsEmpty() || !righe->Edit())) return;
  // An article without notes leaves the row's note as typed.
  const QString note = testo(righe->FieldValue(kNoteArticolo)).toString();
  if (note.trimmed().isEmpty()) return;
  righe->SetFieldValue(kNote, note);
}

// Reads the article's display fields for the working institute and year, in the same order as
// kCampiArticolo. A negative id leaves the list empty, so every field is set to null.
void TfrPuxArtPreventivi::leggiArticolo(int idArticolo) {
  QVariantList valori;
  if (idArticolo >= 0) {
    const KvResult<QVariantList> riga = KvSql::FirstRow(
        QStringLiteral("SELECT A.SARTCOD, A.SARTDESCS, A.SARTCODCOSTRUT, A.SARTCODISO, A.SARTDESCL, UNM.SUNMCOD, "
                       "UNM.SUNMDESCS, UNM.SUNMDESCL FROM TART_ARTICOLI A INNER JOIN TGIA_GIACENZE G ON "
                       "(G.IARTID = A.IARTID) INNER JOIN TUNM_UNITAMISURA UNM ON (UNM.IUNMID = G.IUNMID) "
                       "WHERE A.IARTID = :IARTID AND G.IDWGID = :IDWGID AND G.IGIAESERCIZIOFIN = :IESFIN"),
        {{QStringLiteral("IARTID"), idArticolo},
         {QStringLiteral("IDWGID"), Contesto.DwgId},
         {QStringLiteral("IESFIN"), Contesto.EsercizioFin}});
    // If the query fails, the row's fields are left as they were.
    if (!KvReport(riga)) return;
    valori = *riga;
  }
  // Values missing from a short or empty result become null, so no field keeps the previous
  // article's text.
  for (int i = 0; i < kCampiArticolo.size(); ++i)
    xqcArtPreventivi->SetFieldValue(kCampiArticolo[i], i < valori.size() ? testo(valori[i]) : QVariant());
}

bool TfrPuxArtPreventivi::rigaBloccata() const {
  const TKvQueryCollection* righe = xqcArtPreventivi;
  // Only a browsed row with ILOCKED equal to 1 counts as locked. A row being edited or inserted
  // never does.
  return righe->Active() && !righe->IsEmpty() && righe->GetState() == KvState::Browse &&
         righe->FieldValue(QStringLiteral("ILOCKED")).toInt() == 1;
}

void TfrPuxArtPreventivi::seguiRiga() {
  const bool bloccata = rigaBloccata();
  SetActionLocked(xacEdit, bloccata);
  SetActionLocked(xacDelete, bloccata);
  // The detail page is disabled for a locked row and also whenever the whole procedure is locked.
  DetailPage()->setEnabled(!bloccata && !m_bloccato);
}

bool TfrPuxArtPreventivi::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edCodBarre && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      LeggiCodiceBarre();
      // Enter in the barcode field is consumed, so it goes no further after the code has been
      // read.
      return true;
    }
  }
  // m_avvisoQuantita stops re-entry: the message box takes the focus away from the field, which
  // would otherwise fire this check again while the message is open.
  if (watched == xdnMerceRichiesta && event->type() == QEvent::FocusOut && editing() && !m_avvisoQuantita) {
    // Leaving the field refuses a quantity not above zero, as the save does;
    // not when the focus only went to the message itself or a menu.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const QVariant quantita = xdnMerceRichiesta->Number();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && quantita.isValid() &&
        quantita.toDouble() <= 0) {
      m_avvisoQuantita = true;
      KvMessageDlg(TestoQuantita(), TMsgDlgType::mtError, mbOK);
      m_avvisoQuantita = false;
      // The focus returns to the field on the next turn of the event loop, after the message has
      // closed and the focus change has finished.
      QTimer::singleShot(0, xdnMerceRichiesta, [campo = xdnMerceRichiesta] { campo->setFocus(); });
    }
  }
  // Every event, including a warned focus-out, is still passed to the base class.
  return TfrKvDBRWGrid::eventFilter(watched, event);
}
