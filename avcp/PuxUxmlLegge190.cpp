/*
 * Implements the typed XML binding of the publication dataset on pugixml. Every Nodo subclass
 * pairs a pugi node with the ordered list of child names its element allows, and every child it
 * creates goes through AggiungiFiglio, which keeps siblings in that order. Lista reads and adds
 * the repeated children of one tag under one parent in the same way. Text is filtered of
 * characters XML 1.0 cannot hold before it is stored, and amounts and dates are formatted by
 * Importo and Data. The document is serialised to UTF-8 through an in-memory writer and saved
 * through QSaveFile.
 */
#include "PuxUxmlLegge190.h"

#include "KvNumberText.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

namespace {

// The children of each element in the order the schema wants them.
constexpr const char* kPubblicazione[] = {"metadata", "data"};
// A tag missing from its element's array counts as coming after every listed name, so it is never
// placed before them.
constexpr const char* kMetadata[] = {"titolo", "abstract", "dataPubblicazioneDataset", "entePubblicatore",
                                     "dataUltimoAggiornamentoDataset", "annoRiferimento", "urlFile", "licenza"};
constexpr const char* kData[] = {"lotto"};
constexpr const char* kLotto[] = {"cig", "strutturaProponente", "oggetto", "sceltaContraente", "partecipanti",
                                  "aggiudicatari", "importoAggiudicazione", "tempiCompletamento",
                                  "importoSommeLiquidate"};
constexpr const char* kStruttura[] = {"codiceFiscaleProp", "denominazione"};
constexpr const char* kPartecipanti[] = {"raggruppamento", "partecipante"};
constexpr const char* kAggiudicatari[] = {"aggiudicatarioRaggruppamento", "aggiudicatario"};
constexpr const char* kRaggruppamento[] = {"membro"};
constexpr const char* kSingolo[] = {"codiceFiscale", "identificativoFiscaleEstero", "ragioneSociale"};
constexpr const char* kMembro[] = {"codiceFiscale", "identificativoFiscaleEstero", "ragioneSociale", "ruolo"};
constexpr const char* kTempi[] = {"dataInizio", "dataUltimazione"};

// The root tag carries its prefix; Pubblicazione finds the root by this same string.
constexpr const char* kRadice = "legge190:pubblicazione";

// The largest amount the dataset accepts, in cents.
constexpr qint64 kImportoMassimoCent = 99999999999999;

// Linear search; a name not in ordine gets ordine.size(). E.g. in kTempi "dataUltimazione" is 1
// and any other tag is 2.
int posizione(Legge190::Ordine ordine, const char* name) {
  for (size_t i = 0; i < ordine.size(); ++i)
    if (std::strcmp(ordine[i], name) == 0) return int(i);
  return int(ordine.size());
}

// Characters an XML 1.0 document cannot hold (control characters other than
// tab and line ends, lone surrogates) would make the whole file unreadable.
bool ammessoInXml(char32_t c) {
  // Below 0x20 only tab, line feed and carriage return pass; 0xFFFE and 0xFFFF are noncharacters
  // that XML 1.0 excludes.
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF;
}

std::string testoXml(const QString& value) {
  // Almost every text is clean: then it goes as it is, without a copy per character.
  bool pulito = true;
  for (QChar c : value) {
    const char16_t u = c.unicode();
    // The scan works on UTF-16 units, so any surrogate, even half of a valid pair, sends the text
    // to the slow path, which then judges whole code points; u >= 0xFFFE matches 0xFFFE and
    // 0xFFFF.
    if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE) {
      pulito = false;
      break;
    }
  }
  if (pulito) return value.toStdString();
  QString clean;
  clean.reserve(value.size());
  // Each kept code point is appended back through fromUcs4, so a character beyond the BMP becomes
  // its surrogate pair again; e.g. "A", U+0001, "B" becomes "AB".
  for (char32_t c : value.toUcs4())
    if (ammessoInXml(c)) clean.append(QString::fromUcs4(&c, 1));
  return clean.toStdString();
}

// Output sink for pugixml's save: save may call write several times, and each chunk is appended to
// bytes.
struct ByteWriter : pugi::xml_writer {
  QByteArray bytes;
  void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), qsizetype(size)); }
};

}  // namespace

namespace Legge190 {

QString Data(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

KvResult<QString> Importo(double amount) {
  // Rounded on the decimal text, so 2.675 (stored as 2.67499...) is 2.68.
  QString text = KvNumberText::DecimalText(amount, 2);
  // The sign is checked on the rounded text, so it is seen exactly as it would be written.
  if (text.startsWith(QLatin1Char('-')))
    return KvFail(QStringLiteral("L'importo %1 è negativo: il file della pubblicazione accetta solo importi "
                                 "da zero in su.")
                      .arg(KvNumberText::Format(amount, 2)));
  // The decimal text may have fewer than two decimals or none, so it is padded to exactly two:
  // "1234.5" becomes "1234.50", "7" becomes "7.00".
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  if (dot < 0) text += QStringLiteral(".00");
  else text = text.leftJustified(dot + 3, QLatin1Char('0'));
  bool ok = false;
  // Cents are the padded text without its point, e.g. "1234.50" gives 123450; text too long for
  // qint64 makes toLongLong fail and is refused like an amount that is too large.
  const qint64 cents = QString(text).remove(QLatin1Char('.')).toLongLong(&ok);
  if (!ok || cents > kImportoMassimoCent)
    return KvFail(QStringLiteral("L'importo %1 supera il massimo che il file della pubblicazione accetta "
                                 "(999.999.999.999,99).")
                      .arg(KvNumberText::Format(amount, 2)));
  return text;
}

pugi::xml_node AggiungiFiglio(pugi::xml_node parent, Ordine ordine, const char* tag) {
  // From the end: a list grows at its end, so the last item is found at once
  // (from the front, adding the n-th item would walk past the n-1 before it).
  for (pugi::xml_node c = parent.last_child(); c; c = c.previous_sibling())
    if (c.type() == pugi::node_element && std::strcmp(c.name(), tag) == 0) return parent.insert_child_after(tag, c);
  // No sibling with this tag yet: it goes before the first element whose position in ordine is
  // later. E.g. adding "oggetto" (2 in kLotto) to a lotto holding "cig" (0) and
  // "importoAggiudicazione" (6) puts it between them. With no later sibling, it is appended.
  const int mine = posizione(ordine, tag);
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && posizione(ordine, c.name()) > mine) return parent.insert_child_before(tag, c);
  return parent.append_child(tag);
}

// Returns the first existing child of that name and creates one in schema order only when there is
// none; the node getters built on it therefore add the element even when called only to read.
pugi::xml_node Nodo::Figlio(const char* name) const {
  pugi::xml_node c = m_node.child(name);
  return c ? c : AggiungiFiglio(m_node, m_ordine, name);
}

// For a missing child, child() gives a null node whose child_value is empty, and nothing is
// created.
QString Nodo::Testo(const char* name) const { return QString::fromUtf8(m_node.child(name).child_value()); }

void Nodo::ImpostaTesto(const char* name, const QString& value) const {
  // Reuses the first element of that name or creates it, then stores the text after testoXml has
  // dropped the characters XML cannot hold.
  Figlio(name).text().set(testoXml(value).c_str());
}

template <class T>
int Lista<T>::Count() const {
  int n = 0;
  // Counts only direct children named m_tag, skipping siblings with other names.
  for (pugi::xml_node c = m_parent.child(m_tag); c; c = c.next_sibling(m_tag)) ++n;
  return n;
}

template <class T>
T Lista<T>::Item(int index) const {
  pugi::xml_node c = m_parent.child(m_tag);
  // An index at or past Count() leaves c null, which Q_ASSERT reports only in debug builds.
  for (int i = 0; i < index && c; ++i) c = c.next_sibling(m_tag);
  Q_ASSERT(c);
  return T(c);
}

template <class T>
T Lista<T>::Add() const {
  // AggiungiFiglio puts the item after the last one with this tag, or in schema order among the
  // parent's children when the list is empty.
  return T(AggiungiFiglio(m_parent, m_ordine, m_tag));
}

template <class T>
T Lista<T>::Insert(int index) const {
  pugi::xml_node c = m_parent.child(m_tag);
  for (int i = 0; i < index && c; ++i) c = c.next_sibling(m_tag);
  // insert_child_before is not a const member of xml_node and m_parent is const here, so a copy of
  // the handle is used; it refers to the same element.
  pugi::xml_node parent = m_parent;
  return c ? T(parent.insert_child_before(m_tag, c)) : Add();
}

// The template bodies live in this file, so only these element types can be used in a Lista
// elsewhere. The singolo type serves both partecipante and aggiudicatario, and the raggruppamento
// type serves both kinds of grouping.
template class Lista<TXMLMembroType>;
template class Lista<TXMLSingoloType>;
template class Lista<TXMLRaggruppamentoType>;
template class Lista<TXMLLottoType>;

}  // namespace Legge190

TXMLMembroType::TXMLMembroType(pugi::xml_node node) : Nodo(node, kMembro) {}
TXMLSingoloType::TXMLSingoloType(pugi::xml_node node) : Nodo(node, kSingolo) {}
TXMLRaggruppamentoType::TXMLRaggruppamentoType(pugi::xml_node node) : Nodo(node, kRaggruppamento) {}
// A list gets its parent's order array, so items added to an empty list still land in schema order
// among the parent's other children.
TXMLMembroTypeList TXMLRaggruppamentoType::Membro() const { return {m_node, m_ordine, "membro"}; }

TXMLPartecipantiType::TXMLPartecipantiType(pugi::xml_node node) : Nodo(node, kPartecipanti) {}
TXMLRaggruppamentoTypeList TXMLPartecipantiType::Raggruppamento() const { return {m_node, m_ordine, "raggruppamento"}; }
TXMLPartecipanteTypeList TXMLPartecipantiType::Partecipante() const { return {m_node, m_ordine, "partecipante"}; }

TXMLAggiudicatariType::TXMLAggiudicatariType(pugi::xml_node node) : Nodo(node, kAggiudicatari) {}
TXMLAggiudicatarioRaggruppamentoTypeList TXMLAggiudicatariType::AggiudicatarioRaggruppamento() const {
  return {m_node, m_ordine, "aggiudicatarioRaggruppamento"};
}
TXMLAggiudicatarioTypeList TXMLAggiudicatariType::Aggiudicatario() const { return {m_node, m_ordine, "aggiudicatario"}; }

TXMLStrutturaProponenteType::TXMLStrutturaProponenteType(pugi::xml_node node) : Nodo(node, kStruttura) {}
TXMLTempiCompletamentoType::TXMLTempiCompletamentoType(pugi::xml_node node) : Nodo(node, kTempi) {}

TXMLLottoType::TXMLLottoType(pugi::xml_node node) : Nodo(node, kLotto) {}
TXMLStrutturaProponenteType TXMLLottoType::StrutturaProponente() const {
  return TXMLStrutturaProponenteType(Figlio("strutturaProponente"));
}
TXMLPartecipantiType TXMLLottoType::Partecipanti() const { return TXMLPartecipantiType(Figlio("partecipanti")); }
TXMLAggiudicatariType TXMLLottoType::Aggiudicatari() const { return TXMLAggiudicatariType(Figlio("aggiudicatari")); }
TXMLTempiCompletamentoType TXMLLottoType::TempiCompletamento() const {
  return TXMLTempiCompletamentoType(Figlio("tempiCompletamento"));
}

TXMLDataType::TXMLDataType(pugi::xml_node node) : Nodo(node, kData) {}
TXMLLottoTypeList TXMLDataType::Lotto() const { return {m_node, m_ordine, "lotto"}; }

TXMLMetadataType::TXMLMetadataType(pugi::xml_node node) : Nodo(node, kMetadata) {}

TXMLPubblicazioneType::TXMLPubblicazioneType(pugi::xml_node node) : Nodo(node, kPubblicazione) {}
TXMLMetadataType TXMLPubblicazioneType::Metadata() const { return TXMLMetadataType(Figlio("metadata")); }
TXMLDataType TXMLPubblicazioneType::Data() const { return TXMLDataType(Figlio("data")); }

TXMLDocumentoLegge190::TXMLDocumentoLegge190() {
  pugi::xml_node decl = m_doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  // Only the document element is qualified; the schema leaves every other
  // element unqualified.
  pugi::xml_node root = m_doc.append_child(kRadice);
  root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  root.append_attribute("xmlns:legge190") = "legge190_1_0";
  root.append_attribute("xsi:schemaLocation") = "legge190_1_0 datasetAppaltiL190.xsd";
}

// Finds the root the constructor created; the handle stays valid only while this document lives.
TXMLPubblicazioneType TXMLDocumentoLegge190::Pubblicazione() const {
  return TXMLPubblicazioneType(m_doc.child(kRadice));
}

QByteArray TXMLDocumentoLegge190::Testo() const {
  ByteWriter writer;
  m_doc.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
  return writer.bytes;
}

KvStatus TXMLDocumentoLegge190::Salva(const QString& path) const {
  const QByteArray bytes = Testo();
  QSaveFile file(path);
  // Unbuffered, so a short write (a full disk, a file size limit) shows in
  // what write returns: through the buffer it is lost and the cut file
  // would be committed as if whole.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return KvFail(QStringLiteral("Impossibile scrivere il file %1.").arg(QFileInfo(path).fileName()), file.errorString());
  // Both the count write reports and the file size must match; on either shortfall the save is
  // cancelled, which drops the temporary file.
  if (file.write(bytes) != bytes.size() || file.size() != bytes.size()) {
    // With no device error set, only the shortfall itself can be reported.
    const QString why = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("scrittura incompleta");
    file.cancelWriting();
    return KvFail(QStringLiteral("Impossibile scrivere il file %1.").arg(QFileInfo(path).fileName()), why);
  }
  if (!file.commit())
    return KvFail(QStringLiteral("Impossibile scrivere il file %1.").arg(QFileInfo(path).fileName()), file.errorString());
  return {};
}

// The caller owns the document, and every handle taken from it is valid only while that object
// lives.
std::unique_ptr<TXMLDocumentoLegge190> NuovaPubblicazione() { return std::make_unique<TXMLDocumentoLegge190>(); }
