/*
 * Keeps a row's municipality, CAP and fraction fields in step with one TComCapFraType record and
 * with the place's links read by kLegamiComune. Picking a municipality clears the link, and fills
 * it in when the place has exactly one. F8 in the CAP or fraction edit searches those links and
 * may start an edit or insert on the row. Typing in either edit drops the stored ids. Risolvi
 * reads the edits back into the record and lets the caller's function find the link id. Every
 * write goes through scriviRiga, which skips fields the collection lacks.
 */
#include "AbiUComCap.h"

#include "AbiMBen.h"
#include "AbiULookup.h"
#include "KvDbControls.h"
#include "KvQueryCollection.h"
#include "KvSql.h"
#include "TKvDBLookupEdit.h"
#include "TfmKvSearch.h"
#include "TfrKvDBFrames.h"

#include <QKeyEvent>
#include <QSqlQuery>

namespace {

// The links of a place with their CAP and fraction.
const QString kLegamiComune = QStringLiteral(
    "SELECT CC.ICOMCAPID, CAP.ICAPID, CAP.SCAPVALUE, FRA.IFRAQUAID, FRA.SFRAQUADESC FROM TCOMCAP CC "
    "LEFT JOIN TCAP CAP ON (CAP.ICAPID = CC.ICAPID) LEFT JOIN TFRAQUA FRA ON (FRA.IFRAQUAID = CC.IFRAQUAID) "
    "WHERE (CC.ISRPCID = :ISRPCID) AND (CC.DDELETE IS NULL) AND ##WHERE## ORDER BY CAP.SCAPVALUE, FRA.SFRAQUADESC");

// Gives a positive key or -1. Null, non-numeric, zero and negative values all give -1; for example
// "12" gives 12 and 0 gives -1.
int chiave(const QVariant& v) {
  bool ok = false;
  const int k = v.isNull() ? -1 : v.toInt(&ok);
  return ok && k > 0 ? k : -1;
}

// Works the reverse way for writing: an id of 0 or less is stored as a null value.
QVariant nullo(int id) {
  return id > 0 ? QVariant(id) : QVariant();
}

}  // namespace

TComCapFraEdit::TComCapFraEdit(TfrKvDBFrame& frame, TKvDBLookupEdit& comune, TKvDBEdit& cap, TKvDBEdit& frazione,
                               TComCapFraType& record)
    : QObject(&frame), m_frame(frame), m_comune(comune), m_cap(cap), m_frazione(frazione), m_record(record) {
  // The search lists the places of the row's state (Italy without one).
  ImpostaLookupLuoghi(m_comune, [this] {
    // The row's ISTAID comes first; without a current row or a usable value, the state of the
    // place last listed by the lookup is used.
    TKvQueryCollection* riga = m_frame.DataSet();
    int stato = riga && riga->Active() && riga->RecNo() >= 0 ? chiave(riga->FieldValue(QStringLiteral("ISTAID"))) : -1;
    if (stato < 0) stato = chiave(m_comune.ListValue(QStringLiteral("ISTAID")));
    return stato;
  });
  m_comune.OnChangeFKValue = [this](TKvDBLookupEdit&, int, int nuovo) { ComuneScelto(nuovo); };
  connect(&m_cap, &QLineEdit::textEdited, this, &TComCapFraEdit::capDigitato);
  connect(&m_frazione, &QLineEdit::textEdited, this, &TComCapFraEdit::frazioneDigitata);
  m_cap.installEventFilter(this);
  m_frazione.installEventFilter(this);
}

// F8 is taken only from the two watched edits, and it is consumed even when the search declines to
// open.
bool TComCapFraEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F8 &&
      (watched == &m_cap || watched == &m_frazione)) {
    CercaCapFrazione();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void TComCapFraEdit::scriviRiga(const QString& campo, const QVariant& valore) {
  TKvQueryCollection* riga = m_frame.DataSet();
  if (riga && riga->FieldIndex(campo) >= 0) riga->SetFieldValue(campo, valore);
}

void TComCapFraEdit::scriviLegame() {
  // An empty text is written as a null value.
  auto testo = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
  scriviRiga(QStringLiteral("ICOMCAPID"), nullo(m_record.iComCapId));
  scriviRiga(QStringLiteral("ICAPID"), nullo(m_record.iCapId));
  scriviRiga(QStringLiteral("IFRAQUAID"), nullo(m_record.iFraQuaId));
  scriviRiga(QStringLiteral("SCAPVALUE"), testo(m_record.sCapValue));
  scriviRiga(QStringLiteral("SFRAQUADESC"), testo(m_record.sFraQuaDesc));
}

void TComCapFraEdit::ComuneScelto(int iSrpcId) {
  TKvQueryCollection* riga = m_frame.DataSet();
  // A choice is applied only while the row is being edited or inserted; otherwise neither the
  // record nor the row changes.
  if (!riga || !KvEditing(riga->GetState())) return;
  m_record.iSrpcId = iSrpcId > 0 ? iSrpcId : -1;
  // A new place invalidates the old link, CAP and fraction before the lookup's ISTAID, SCOMDESC
  // and SPROSIGLA are copied into the row.
  m_record.iComCapId = m_record.iCapId = m_record.iFraQuaId = -1;
  m_record.sCapValue.clear();
  m_record.sFraQuaDesc.clear();
  scriviRiga(QStringLiteral("ISTAID"), m_comune.ListValue(QStringLiteral("ISTAID")));
  scriviRiga(QStringLiteral("SCOMDESC"), m_comune.ListValue(QStringLiteral("SCOMDESC")));
  scriviRiga(QStringLiteral("SPROSIGLA"), m_comune.ListValue(QStringLiteral("SPROSIGLA")));
  if (m_record.iSrpcId > 0) {
    QList<QVariantList> legami;
    QString sql = kLegamiComune;
    // The placeholder becomes an always-true condition, so the same text serves both this direct
    // read and the F8 search.
    sql.replace(QStringLiteral("##WHERE##"), QStringLiteral("1=1"));
    // A list that cannot be read leaves CAP and fraction to the user.
    (void)KvSql::Rows(sql, {{QStringLiteral("ISRPCID"), m_record.iSrpcId}}, [&](const QSqlQuery& q) {
      legami << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
    });
    // Only a single link is unambiguous; with none or several, CAP and fraction stay empty for the
    // user to pick with F8 or type.
    if (legami.size() == 1) {
      const QVariantList& l = legami.first();
      m_record.iComCapId = chiave(l[0]);
      m_record.iCapId = chiave(l[1]);
      m_record.sCapValue = l[2].toString();
      m_record.iFraQuaId = chiave(l[3]);
      m_record.sFraQuaDesc = l[4].toString();
    }
  }
  scriviLegame();
}

bool TComCapFraEdit::CercaCapFrazione() {
  TKvQueryCollection* riga = m_frame.DataSet();
  if (!riga || !riga->Active() || m_frame.ReadOnly()) return false;
  // The lookup's key comes before the record's place, so a place just picked still scopes the
  // search.
  const int comune = m_comune.KeyValue() > 0 ? m_comune.KeyValue() : m_record.iSrpcId;
  if (comune <= 0) return false;
  TKvSearchDialog cerca;
  cerca.GetSQLDataSet().SetCommandText(kLegamiComune);
  cerca.GetSQLDataSet().SetParam(QStringLiteral("ISRPCID"), comune);
  cerca.SetKeyField(QStringLiteral("CC.ICOMCAPID"));
  cerca.SetCaption(QStringLiteral("CAP / Quartiere"));
  cerca.SetWidth(500);
  cerca.GetColumns().SetColumns({{.field = "SCAPVALUE", .caption = "CAP", .width = 50, .searchable = true},
                                 {.field = "SFRAQUADESC", .caption = "Quartiere/Frazione", .width = 400,
                                  .searchable = true}});
  // The dialog opens on the current link when there is one.
  if (m_record.iComCapId > 0) cerca.SetLocate(QStringLiteral("ICOMCAPID"), m_record.iComCapId);
  if (!cerca.Execute(m_frame.window())) return false;

  const int scelto = chiave(cerca.Value(QStringLiteral("ICOMCAPID")));
  // Picking the link already held needs no edit; its values are still reloaded into the record.
  const bool cambiato = scelto != m_record.iComCapId;
  // A new link while browsing: the row goes to edit (to insert in an empty
  // list), so that the choice can be stored.
  if (cambiato && !KvEditing(riga->GetState())) {
    const bool avviato = riga->IsEmpty() ? m_frame.Insert() : m_frame.Edit();
    if (!avviato) return false;
  }
  m_record.iSrpcId = comune;
  m_record.iComCapId = scelto;
  m_record.iCapId = chiave(cerca.Value(QStringLiteral("ICAPID")));
  m_record.sCapValue = cerca.Value(QStringLiteral("SCAPVALUE")).toString();
  m_record.iFraQuaId = chiave(cerca.Value(QStringLiteral("IFRAQUAID")));
  m_record.sFraQuaDesc = cerca.Value(QStringLiteral("SFRAQUADESC")).toString();
  // If the row is still browsing, because the same link was picked, only the record is refreshed.
  // In edit or insert, the lookup is first moved to the searched place when it differs.
  if (KvEditing(riga->GetState())) {
    if (m_comune.KeyValue() != comune) m_comune.SetKeyValue(comune);
    scriviLegame();
  }
  return true;
}

// A typed CAP breaks any link: the ids and the fraction are cleared in the record and in the row,
// and the CAP text is kept in the record.
void TComCapFraEdit::capDigitato(const QString& testo) {
  m_record.iComCapId = m_record.iCapId = m_record.iFraQuaId = -1;
  m_record.sCapValue = testo;
  m_record.sFraQuaDesc.clear();
  scriviRiga(QStringLiteral("ICOMCAPID"), QVariant());
  scriviRiga(QStringLiteral("ICAPID"), QVariant());
  scriviRiga(QStringLiteral("IFRAQUAID"), QVariant());
  scriviRiga(QStringLiteral("SFRAQUADESC"), QVariant());
}

// A typed fraction keeps the CAP id but drops the link and fraction ids, and rereads the CAP text
// from its edit.
void TComCapFraEdit::frazioneDigitata(const QString& testo) {
  m_record.iComCapId = m_record.iFraQuaId = -1;
  m_record.sCapValue = m_cap.text();
  m_record.sFraQuaDesc = testo;
  scriviRiga(QStringLiteral("ICOMCAPID"), QVariant());
  scriviRiga(QStringLiteral("IFRAQUAID"), QVariant());
}

// The caller's function returns the link id for the trimmed CAP and fraction. A result of 0 or
// less is written as null and reported as false.
bool TComCapFraEdit::Risolvi(const std::function<int(TComCapFraType&)>& risolvi) {
  m_record.iSrpcId = m_comune.KeyValue() > 0 ? m_comune.KeyValue() : -1;
  m_record.sCapValue = m_cap.text().trimmed();
  m_record.sFraQuaDesc = m_frazione.text().trimmed();
  // With no place chosen the result is true, so a row without a municipality is not refused here.
  if (m_record.iSrpcId <= 0) {
    // Without a municipality there is no place to link a CAP to.
    m_record.iComCapId = -1;
    scriviRiga(QStringLiteral("ICOMCAPID"), QVariant());
    return true;
  }
  m_record.iComCapId = risolvi(m_record);
  scriviRiga(QStringLiteral("ICOMCAPID"), nullo(m_record.iComCapId));
  return m_record.iComCapId > 0;
}
