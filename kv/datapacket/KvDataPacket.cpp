/*
 * Reads and writes XML data packets. The root is a DATAPACKET element holding METADATA/FIELDS,
 * with one FIELD per column, then PARAMS, then ROWDATA, whose ROW elements carry the values as
 * attributes named after the fields. Parsing first brings the bytes to UTF-8 and loads them with
 * pugixml. It then maps each FIELD's fieldtype and SUBTYPE to a KvDpType through kTypeNames and
 * turns each ROW attribute into a QVariant at its field's index. Serializing goes the other way:
 * it checks names with isXmlName and values with fits, and writes them through KvDataPacketText.
 * Load and Save add the file I/O, and Save goes through QSaveFile.
 */
#include "KvDataPacket.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSaveFile>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// One row of the name table: a kind, the fieldtype text it is written with, and an optional
// SUBTYPE.
struct TypeName {
  KvDpType type;
  const char* fieldtype;
  const char* subtype;  // nullptr: none
};

// How each kind is named in FIELD; the first row of a fieldtype without
// subtype is the one a packet without SUBTYPE gets.
constexpr TypeName kTypeNames[] = {
    {KvDpType::String, "string", nullptr},   {KvDpType::WideString, "string.uni", nullptr},
    {KvDpType::Int8, "i1", nullptr},         {KvDpType::Int16, "i2", nullptr},
    {KvDpType::Int32, "i4", nullptr},        {KvDpType::Int64, "i8", nullptr},
    {KvDpType::UInt8, "ui1", nullptr},       {KvDpType::UInt16, "ui2", nullptr},
    {KvDpType::UInt32, "ui4", nullptr},      {KvDpType::Money, "r8", "Money"},
    {KvDpType::Float, "r8", nullptr},        {KvDpType::Fixed, "fixed", nullptr},
    {KvDpType::Fixed, "fixedFMT", nullptr},  {KvDpType::Boolean, "boolean", nullptr},
    {KvDpType::Date, "date", nullptr},       {KvDpType::Time, "time", nullptr},
    {KvDpType::DateTime, "dateTime", nullptr}, {KvDpType::DateTime, "SQLdateTime", nullptr},
    {KvDpType::Memo, "bin.hex", "Text"},     {KvDpType::Memo, "bin.hex", "WideText"},
    {KvDpType::Blob, "bin.hex", "Binary"},   {KvDpType::Blob, "bin.hex", nullptr},
};

// Writing uses the first row of a kind: Fixed is "fixed", DateTime is "dateTime", Memo is
// "bin.hex" with "Text", Blob is "bin.hex" with "Binary". A kind with no row falls back to the
// first row, string.
const TypeName& nameOf(KvDpType type) {
  for (const TypeName& n : kTypeNames)
    if (n.type == type) return n;
  return kTypeNames[0];
}

// An exact SUBTYPE match returns at once; otherwise the first row of that fieldtype without a
// subtype is used. So "r8" with "Money" gives Money, while "r8" with no subtype or any other gives
// Float. "bin.hex" with an unknown subtype gives Blob, and an unknown fieldtype gives nullopt.
std::optional<KvDpType> typeOf(const QString& fieldtype, const QString& subtype) {
  const TypeName* plain = nullptr;
  for (const TypeName& n : kTypeNames) {
    if (fieldtype != QLatin1String(n.fieldtype)) continue;
    if (n.subtype && subtype == QLatin1String(n.subtype)) return n.type;
    if (!n.subtype && !plain) plain = &n;
  }
  if (plain) return plain->type;
  return std::nullopt;
}

bool isInteger(KvDpType t) {
  return t == KvDpType::Int8 || t == KvDpType::Int16 || t == KvDpType::Int32 || t == KvDpType::Int64 ||
         t == KvDpType::UInt8 || t == KvDpType::UInt16 || t == KvDpType::UInt32;
}

bool isText(KvDpType t) { return t == KvDpType::String || t == KvDpType::WideString || t == KvDpType::Memo; }

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// Decimal text of a fixed number: optional sign, digits, optional point and digits.
bool isDecimalText(const QString& s) {
  // A leading sign is skipped. "+.5" passes; "." fails for lack of digits; "1.2.3" fails at the
  // second point; an empty string fails.
  int i = (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) ? 1 : 0;
  int digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    // QChar::isDigit also accepts digits of other scripts, so the check also requires an ASCII
    // code.
    if (s[i].isDigit() && s[i].unicode() < 128) {
      ++digits;
    } else if (s[i] == QLatin1Char('.') && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits > 0;
}

// The shortest text that reads back as the same double.
QString doubleText(double d) {
  char buf[64];
  // std::to_chars with no format gives the shortest text that reads back exactly: 0.1 becomes
  // "0.1". On error the text is empty.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return QString::fromLatin1(buf, ec == std::errc() ? int(end - buf) : 0);
}

// Milliseconds follow the seconds with no separator, padded to three digits: 14:30:05.250 becomes
// "14:30:05250".
QString timeText(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")) + QString::asprintf("%03d", t.msec()); }

// "14:30:05" with optional milliseconds ("14:30:05250").
QTime parseTime(const QString& s) {
  // Only 8 or 11 characters are accepted. The last three of an 11-character time are added as
  // milliseconds: "14:30:05250" gives 14:30:05 plus 250 ms.
  if (s.size() != 8 && s.size() != 11) return {};
  QTime t = QTime::fromString(s.left(8), QStringLiteral("HH:mm:ss"));
  if (!t.isValid() || s.size() == 8) return t;
  bool ok = false;
  const int ms = s.mid(8).toInt(&ok);
  return ok ? t.addMSecs(ms) : QTime();
}

QDate parseDate(const QString& s) {
  if (s.size() != 8) return {};
  return QDate::fromString(s, QStringLiteral("yyyyMMdd"));
}

// The value of one ROW attribute, or why it cannot be read.
KvResult<QVariant> parseValue(const KvDpField& f, const QString& text) {
  const auto bad = [&] {
    return KvFail(qs("Pacchetto dati non valido: il valore \"%1\" del campo %2 non è del suo tipo.").arg(text, f.name));
  };
  // Text kinds are taken verbatim, an empty value included.
  if (isText(f.type)) return QVariant(text);
  if (isInteger(f.type)) {
    bool ok = false;
    // Every integer kind is read into a qint64, whatever width the field declares.
    const qint64 v = text.toLongLong(&ok);
    if (!ok) return bad();
    return QVariant(v);
  }
  switch (f.type) {
    case KvDpType::Float:
    case KvDpType::Money: {
      bool ok = false;
      const double v = text.toDouble(&ok);  // C locale: the point is the separator
      if (!ok || !std::isfinite(v)) return bad();
      return QVariant(v);
    }
    case KvDpType::Fixed:
      if (!isDecimalText(text)) return bad();
      // Fixed values stay text so no digits are lost to a double, e.g. "12.345".
      return QVariant(text);
    case KvDpType::Boolean:
      // Upper or lower case both count, so "true" and "True" are read as well.
      if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) return QVariant(true);
      if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) return QVariant(false);
      return bad();
    case KvDpType::Date: {
      const QDate d = parseDate(text);
      if (!d.isValid()) return bad();
      return QVariant(d);
    }
    case KvDpType::Time: {
      const QTime t = parseTime(text);
      if (!t.isValid()) return bad();
      return QVariant(t);
    }
    case KvDpType::DateTime: {
      // A DateTime is "yyyyMMdd", optionally followed by "T" and a time as parseTime reads it.
      // Without the "T" the time is midnight.
      const int sep = text.indexOf(QLatin1Char('T'));
      const QDate d = parseDate(sep < 0 ? text : text.left(sep));
      const QTime t = sep < 0 ? QTime(0, 0) : parseTime(text.mid(sep + 1));
      if (!d.isValid() || !t.isValid()) return bad();
      return QVariant(QDateTime(d, t));
    }
    case KvDpType::Blob: {
      // Decoding is strict: any character outside Base64 makes the value fail.
      auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) return bad();
      return QVariant(*decoded);
    }
    default:
      return bad();
  }
}

// A missing or non-numeric attribute gives 0.
int intAttribute(const pugi::xml_node& n, const char* name) { return n.attribute(name).as_int(0); }

}  // namespace

// Linear search without regard to case, so "Name" and "NAME" are the same field.
int KvDataPacket::fieldIndex(const QString& name) const {
  for (int i = 0; i < fields.size(); ++i)
    if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Every existing row gets a null value for the new field, so rows keep one value per field. The
// result is the new field's index.
int KvDataPacket::addField(const QString& name, KvDpType type, int width, int decimals) {
  KvDpField f;
  f.name = name;
  f.type = type;
  f.width = width;
  f.decimals = decimals;
  fields.append(f);
  for (QVariantList& row : rows) row.append(QVariant());
  return int(fields.size()) - 1;
}

// The text a value is written with in a ROW attribute, in the same formats parseValue reads back.
QString KvDataPacketText(KvDpType type, const QVariant& value) {
  if (isText(type)) return value.toString();
  // Fixed (below) passes its text through unchanged; integers are written from toLongLong.
  if (isInteger(type)) return QString::number(value.toLongLong());
  switch (type) {
    case KvDpType::Float:
    case KvDpType::Money:
      return doubleText(value.toDouble());
    case KvDpType::Fixed:
      return value.toString();
    case KvDpType::Boolean:
      return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case KvDpType::Date:
      return value.toDate().toString(QStringLiteral("yyyyMMdd"));
    case KvDpType::Time:
      return timeText(value.toTime());
    case KvDpType::DateTime: {
      const QDateTime dt = value.toDateTime();
      return dt.date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('T') + timeText(dt.time());
    }
    case KvDpType::Blob:
      return QString::fromLatin1(value.toByteArray().toBase64());
    default:
      return value.toString();
  }
}

namespace {

// The packet as UTF-8. A declared encoding other than UTF-8 is converted;
// an undeclared one that is not valid UTF-8 is taken as Latin-1, as older
// writers saved their texts in the system's code page without saying so.
KvResult<QByteArray> asUtf8(const QByteArray& xml) {
  // Only the first 256 bytes are searched for the declaration. They are read as Latin-1, so the
  // ASCII declaration is found whatever the real encoding is.
  static const QRegularExpression declared(QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"));
  const QRegularExpressionMatch m = declared.match(QString::fromLatin1(xml.left(256)));
  const QString encoding = m.hasMatch() ? m.captured(1) : QString();
  if (encoding.isEmpty()) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decode only tests validity; hasError is checked after the whole buffer has been decoded.
    const QString text = utf8(xml);
    if (!utf8.hasError()) return xml;
    return QString::fromLatin1(xml).toUtf8();
  }
  if (encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) return xml;
  // The decoder is chosen by the declared name; a name Qt does not know leaves it invalid and
  // fails below.
  QStringDecoder decoder(encoding.toLatin1().constData());
  if (!decoder.isValid())
    return KvFail(qs("Pacchetto dati non valido: la codifica %1 non è gestita.").arg(encoding));
  const QString text = decoder(xml);
  // The declaration still names the old encoding, but load_buffer below is told encoding_utf8
  // explicitly, so the bytes are read as UTF-8.
  return text.toUtf8();
}

}  // namespace

KvResult<KvDataPacket> KvDataPacketParse(const QByteArray& raw) {
  KvResult<QByteArray> utf8 = asUtf8(raw);
  if (!utf8) return utf8.failure();
  const QByteArray& xml = *utf8;
  pugi::xml_document doc;
  // Line breaks and tabs in a value are written as character references,
  // which attribute normalisation leaves alone, so "\r\n" reads back as written.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed)
    return KvFail(qs("Pacchetto dati non valido: XML errato alla posizione %1 (%2).")
                      .arg(qint64(parsed.offset))
                      .arg(QString::fromUtf8(parsed.description())));
  const pugi::xml_node root = doc.child("DATAPACKET");
  if (!root) return KvFail(qs("Pacchetto dati non valido: manca l'elemento DATAPACKET."));
  const pugi::xml_node metadata = root.child("METADATA");
  // A missing METADATA gives an empty node whose children are empty too, so it fails here with the
  // same message.
  const pugi::xml_node fields = metadata.child("FIELDS");
  if (!fields) return KvFail(qs("Pacchetto dati non valido: manca l'elenco dei campi (METADATA/FIELDS)."));

  KvDataPacket packet;
  for (const pugi::xml_node& fn : fields.children("FIELD")) {
    KvDpField f;
    f.name = QString::fromUtf8(fn.attribute("attrname").value());
    if (f.name.isEmpty()) return KvFail(qs("Pacchetto dati non valido: un campo non ha nome (attrname)."));
    // The duplicate check ignores case, like fieldIndex.
    if (packet.fieldIndex(f.name) >= 0)
      return KvFail(qs("Pacchetto dati non valido: il campo %1 è ripetuto.").arg(f.name));
    const QString fieldtype = QString::fromUtf8(fn.attribute("fieldtype").value());
    const QString subtype = QString::fromUtf8(fn.attribute("SUBTYPE").value());
    const std::optional<KvDpType> type = typeOf(fieldtype, subtype);
    if (!type)
      return KvFail(qs("Pacchetto dati non valido: il tipo \"%1\" del campo %2 non è gestito.").arg(fieldtype, f.name));
    f.type = *type;
    f.width = intAttribute(fn, "WIDTH");
    f.decimals = intAttribute(fn, "DECIMALS");
    // Only "true", in any case, makes a field required.
    f.required = QString::fromUtf8(fn.attribute("required").value()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    // Attributes outside the known list are kept in f.extra, in order, to be written back. SUBTYPE
    // is kept too unless it equals the subtype the kind is written with. Memo with "WideText" maps
    // to Memo, whose writing subtype is "Text", so "WideText" goes to extra and is written back in
    // place of "Text".
    for (const pugi::xml_attribute& a : fn.attributes()) {
      const QString name = QString::fromUtf8(a.name());
      static const QStringList known{QStringLiteral("attrname"), QStringLiteral("fieldtype"), QStringLiteral("WIDTH"),
                                     QStringLiteral("DECIMALS"), QStringLiteral("required")};
      const bool subtypeOfKind = name == QLatin1String("SUBTYPE") && nameOf(f.type).subtype &&
                                 subtype == QLatin1String(nameOf(f.type).subtype);
      if (!known.contains(name) && !subtypeOfKind) f.extra.append({name, QString::fromUtf8(a.value())});
    }
    // Any child node of FIELD is rejected.
    if (fn.first_child())
      return KvFail(qs("Pacchetto dati non valido: il campo %1 contiene una tabella annidata, non gestita.").arg(f.name));
    packet.fields.append(f);
  }
  // PARAMS attributes become name/value pairs; a packet without PARAMS has none.
  for (const pugi::xml_attribute& a : metadata.child("PARAMS").attributes())
    packet.params.append({QString::fromUtf8(a.name()), QString::fromUtf8(a.value())});

  // A packet without ROWDATA has no rows.
  const pugi::xml_node rowdata = root.child("ROWDATA");
  int rowNumber = 0;
  for (const pugi::xml_node& rn : rowdata.children("ROW")) {
    ++rowNumber;
    // The row is sized to the field count; attributes a ROW lacks stay invalid QVariants.
    QVariantList row(packet.fields.size());
    for (const pugi::xml_attribute& a : rn.attributes()) {
      const QString name = QString::fromUtf8(a.name());
      if (name == QLatin1String("RowState")) continue;  // change-log mark, not a field
      const int index = packet.fieldIndex(name);
      if (index < 0)
        return KvFail(qs("Pacchetto dati non valido: la riga %1 ha il valore di un campo inesistente (%2).")
                          .arg(rowNumber)
                          .arg(name));
      KvResult<QVariant> value = parseValue(packet.fields[index], QString::fromUtf8(a.value()));
      // Row numbers in messages count from 1.
      if (!value) return KvFail(value.error() + qs(" (riga %1)").arg(rowNumber));
      row[index] = std::move(*value);
    }
    packet.rows.append(std::move(row));
  }
  return packet;
}

KvResult<KvDataPacket> KvDataPacketLoad(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return KvFail(qs("Impossibile leggere il file %1.").arg(path), file.errorString());
  return KvDataPacketParse(file.readAll());
}

namespace {

// Whether value can be written in a field of kind type without changing it.
bool fits(KvDpType type, const QVariant& value) {
  // The check goes by the value's stored type and not by what it could be converted to. An Int
  // fits a Float field; a QString "1" does not fit an integer field.
  const QMetaType::Type id = QMetaType::Type(value.metaType().id());
  if (isText(type)) return id == QMetaType::QString;
  if (isInteger(type)) {
    bool ok = false;
    // The conversion runs only to get the ok flag.
    value.toLongLong(&ok);
    return ok && (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
                  id == QMetaType::ULongLong || id == QMetaType::Short || id == QMetaType::UShort);
  }
  switch (type) {
    case KvDpType::Float:
    case KvDpType::Money:
      return (id == QMetaType::Double || id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Float) &&
             std::isfinite(value.toDouble());
    case KvDpType::Fixed:
      // Fixed takes decimal text, or an Int or LongLong that toString writes as digits.
      return (id == QMetaType::QString && isDecimalText(value.toString())) || id == QMetaType::Int ||
             id == QMetaType::LongLong;
    case KvDpType::Boolean:
      return id == QMetaType::Bool;
    case KvDpType::Date:
      // Years 1 to 9999 give exactly the 8 characters of "yyyyMMdd" that parseDate requires.
      return id == QMetaType::QDate && value.toDate().isValid() && value.toDate().year() > 0 &&
             value.toDate().year() <= 9999;
    case KvDpType::Time:
      return id == QMetaType::QTime && value.toTime().isValid();
    case KvDpType::DateTime:
      return id == QMetaType::QDateTime && value.toDateTime().isValid() && value.toDateTime().date().year() > 0 &&
             value.toDateTime().date().year() <= 9999;
    case KvDpType::Blob:
      return id == QMetaType::QByteArray;
    default:
      return false;
  }
}

// Whether an attribute name is a valid XML name (field names become ROW attributes).
bool isXmlName(const QString& name) {
  // The first character must be a letter or "_"; the rest may also be digits, "-" or ".".
  // "Prezzo.IVA" passes; "2nd" or a name with a colon fails.
  if (name.isEmpty()) return false;
  for (int i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    const bool start = c.isLetter() || c == QLatin1Char('_');
    if (i == 0 ? !start : !(start || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.'))) return false;
  }
  return true;
}

// Collects pugixml's output in a byte array instead of a stream.
class ByteWriter : public pugi::xml_writer {
 public:
  QByteArray out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

}  // namespace

KvResult<QByteArray> KvDataPacketSerialize(const KvDataPacket& packet) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  decl.append_attribute("standalone") = "yes";
  pugi::xml_node root = doc.append_child("DATAPACKET");
  root.append_attribute("Version") = "2.0";
  pugi::xml_node metadata = root.append_child("METADATA");
  pugi::xml_node fields = metadata.append_child("FIELDS");
  // The UTF-8 names, one per field index, are reused as the ROW attribute names at every row.
  std::vector<QByteArray> names;
  for (const KvDpField& f : packet.fields) {
    if (!isXmlName(f.name)) return KvFail(qs("Il nome di campo \"%1\" non può essere scritto in un pacchetto dati.").arg(f.name));
    names.push_back(f.name.toUtf8());
    pugi::xml_node fn = fields.append_child("FIELD");
    fn.append_attribute("attrname") = names.back().constData();
    const TypeName& n = nameOf(f.type);
    fn.append_attribute("fieldtype") = n.fieldtype;
    // DECIMALS is written only for Fixed, and WIDTH only when it is positive.
    if (f.type == KvDpType::Fixed) fn.append_attribute("DECIMALS") = f.decimals;
    if (f.width > 0) fn.append_attribute("WIDTH") = f.width;
    if (f.required) fn.append_attribute("required") = "true";
    const bool ownSubtype = std::any_of(f.extra.begin(), f.extra.end(), [](const auto& a) { return a.first == QLatin1String("SUBTYPE"); });
    // The kind's default SUBTYPE is skipped when extra carries its own, so the attribute is
    // written only once.
    if (n.subtype && !ownSubtype) fn.append_attribute("SUBTYPE") = n.subtype;
    for (const auto& [name, value] : f.extra)
      fn.append_attribute(name.toUtf8().constData()) = value.toUtf8().constData();
  }
  pugi::xml_node params = metadata.append_child("PARAMS");
  for (const auto& [name, value] : packet.params)
    params.append_attribute(name.toUtf8().constData()) = value.toUtf8().constData();

  pugi::xml_node rowdata = root.append_child("ROWDATA");
  for (qsizetype r = 0; r < packet.rows.size(); ++r) {
    const QVariantList& row = packet.rows[r];
    // Each row must hold exactly one value per field.
    if (row.size() != packet.fields.size())
      return KvFail(qs("La riga %1 ha %2 valori per %3 campi.").arg(r + 1).arg(row.size()).arg(packet.fields.size()));
    pugi::xml_node rn = rowdata.append_child("ROW");
    for (qsizetype i = 0; i < row.size(); ++i) {
      const QVariant& v = row[i];
      // Null or invalid values are left out of the ROW and read back as invalid QVariants.
      if (!v.isValid() || v.isNull()) continue;
      const KvDpField& f = packet.fields[i];
      if (!fits(f.type, v))
        return KvFail(qs("Il valore \"%1\" del campo %2 (riga %3) non è del tipo del campo.")
                          .arg(v.toString(), f.name)
                          .arg(r + 1));
      rn.append_attribute(names[size_t(i)].constData()) = KvDataPacketText(f.type, v).toUtf8().constData();
    }
  }
  ByteWriter writer;
  // format_raw adds no indentation or line breaks between elements.
  doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return writer.out;
}

KvStatus KvDataPacketSave(const KvDataPacket& packet, const QString& path) {
  KvResult<QByteArray> xml = KvDataPacketSerialize(packet);
  if (!xml) return xml.failure();
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves an existing file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(*xml) != xml->size() || !file.commit())
    return KvFail(qs("Impossibile scrivere il file %1.").arg(path), file.errorString());
  return {};
}
