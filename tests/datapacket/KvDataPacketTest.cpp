/*
 * Tests the KvDataPacket reader and writer against the DATAPACKET XML layout: METADATA/FIELDS
 * declare each field's type, PARAMS carries packet attributes, and each ROW under ROWDATA holds
 * one attribute per non-null field. A packet is built with addField and rows, written with
 * KvDataPacketSerialize or KvDataPacketSave, checked with pugixml as an independent reader, and
 * read back with KvDataPacketParse or KvDataPacketLoad. Results come as KvResult or KvStatus; on
 * failure the error text must name what is wrong, down to the field and the row.
 */
#include "KvDataPacket.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <pugixml.hpp>

namespace {

// Source literals are UTF-8, so texts with accents are built through fromUtf8.
QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// The ROW attributes of the first row as an independent XML reader sees them.
std::map<std::string, std::string> firstRowAttributes(const QByteArray& xml) {
  pugi::xml_document doc;
  // EXPECT, not ASSERT: gtest's ASSERT macros can only be used in functions returning void.
  EXPECT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
  std::map<std::string, std::string> out;
  // Only the first ROW is read; attribute names are field names, so a null field simply has no
  // entry in the map.
  for (const pugi::xml_attribute& a : doc.child("DATAPACKET").child("ROWDATA").child("ROW").attributes())
    out[a.name()] = a.value();
  return out;
}

pugi::xml_node fieldNode(const pugi::xml_document& doc, const char* name) {
  // If no FIELD has that attrname, pugixml returns a null node, whose attributes all read as "".
  return doc.child("DATAPACKET").child("METADATA").child("FIELDS").find_child_by_attribute("FIELD", "attrname", name);
}

}  // namespace

// Every kind of field: how it is declared, how its value is written, and that
// the value reads back equal, with a row of nulls beside it.
TEST(KvDataPacket, EveryFieldKindIsDeclaredWrittenAndReadBackExactly) {
  struct Case {
    const char* name;
    KvDpType type;
    int width, decimals;
    QVariant value;
    // This is the exact attribute text expected in the first row, as pugixml returns it after
    // unescaping.
    const char* wire;
    const char* fieldtype;
    const char* subtype;  // "" when none
  } cases[] = {
      {"Stringa", KvDpType::String, 100, 0, qs("Città \"Sant'Anna\" & <figli>"), "Città \"Sant'Anna\" & <figli>", "string", ""},
      {"Unicode", KvDpType::WideString, 40, 0, qs("€ perché"), "€ perché", "string.uni", ""},
      {"Piccolo", KvDpType::Int16, 0, 0, QVariant(qint64(-32768)), "-32768", "i2", ""},
      {"Intero", KvDpType::Int32, 0, 0, QVariant(qint64(2147483647)), "2147483647", "i4", ""},
      {"Grande", KvDpType::Int64, 0, 0, QVariant(qint64(-9007199254740993LL)), "-9007199254740993", "i8", ""},
      {"Reale", KvDpType::Float, 0, 0, QVariant(0.1), "0.1", "r8", ""},
      {"Importo", KvDpType::Money, 0, 0, QVariant(39999.99), "39999.99", "r8", "Money"},
      {"Fisso", KvDpType::Fixed, 18, 6, QVariant(qs("-1234.500000")), "-1234.500000", "fixed", ""},
      {"Flag", KvDpType::Boolean, 0, 0, QVariant(true), "TRUE", "boolean", ""},
      {"Data", KvDpType::Date, 0, 0, QVariant(QDate(2019, 1, 15)), "20190115", "date", ""},
      {"Ora", KvDpType::Time, 0, 0, QVariant(QTime(14, 30, 5, 250)), "14:30:05250", "time", ""},
      {"Istante", KvDpType::DateTime, 0, 0, QVariant(QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59))),
       "20200229T23:59:59000", "dateTime", ""},
      {"Nota", KvDpType::Memo, 0, 0, qs("riga 1\r\nriga 2\tfine "), "riga 1\r\nriga 2\tfine ", "bin.hex", "Text"},
      {"Dati", KvDpType::Blob, 0, 0, QVariant(QByteArray("\x00\xff\x10", 3)), "AP8Q", "bin.hex", "Binary"},
  };
  KvDataPacket packet;
  QVariantList values;
  for (const Case& c : cases) {
    packet.addField(qs(c.name), c.type, c.width, c.decimals);
    values.append(c.value);
  }
  packet.rows.append(values);
  // The second row is made of default, invalid QVariants, the packet's form of null, one for each
  // field.
  packet.rows.append(QVariantList(values.size()));  // every field null

  KvResult<QByteArray> xml = KvDataPacketSerialize(packet);
  ASSERT_TRUE(xml.ok()) << xml.error().toStdString();
  const std::map<std::string, std::string> wire = firstRowAttributes(*xml);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(xml->constData(), size_t(xml->size())));
  for (const Case& c : cases) {
    EXPECT_EQ(wire.at(c.name), c.wire) << c.name;
    const pugi::xml_node f = fieldNode(doc, c.name);
    EXPECT_STREQ(f.attribute("fieldtype").value(), c.fieldtype) << c.name;
    // The SUBTYPE attribute is checked only when the case names one.
    if (*c.subtype) {
      EXPECT_STREQ(f.attribute("SUBTYPE").value(), c.subtype) << c.name;
    }
  }
  EXPECT_STREQ(fieldNode(doc, "Stringa").attribute("WIDTH").value(), "100");
  EXPECT_STREQ(fieldNode(doc, "Fisso").attribute("DECIMALS").value(), "6");
  // The last ROW is the null row; an empty attribute list shows that nulls are left out rather
  // than written as "".
  EXPECT_TRUE(doc.child("DATAPACKET").child("ROWDATA").last_child().attributes().empty()) << "nulls are left out";

  KvResult<KvDataPacket> back = KvDataPacketParse(*xml);
  ASSERT_TRUE(back.ok()) << back.error().toStdString();
  ASSERT_EQ(back->fields.size(), packet.fields.size());
  ASSERT_EQ(back->rows.size(), 2);
  for (qsizetype i = 0; i < packet.fields.size(); ++i) {
    // Fields were added in the order of cases, so field i and cases[i] describe the same field.
    const char* name = cases[i].name;
    EXPECT_EQ(back->fields[i].name, packet.fields[i].name);
    EXPECT_EQ(back->fields[i].type, packet.fields[i].type) << name;
    EXPECT_EQ(back->fields[i].width, packet.fields[i].width) << name;
    EXPECT_EQ(back->fields[i].decimals, packet.fields[i].decimals) << name;
    EXPECT_EQ(back->rows[0][i], values[i]) << name;
    // The value must also come back with the same Qt type as it was written, not only compare
    // equal.
    EXPECT_EQ(back->rows[0][i].metaType(), values[i].metaType()) << name;
    EXPECT_FALSE(back->rows[1][i].isValid()) << name << " null reads back as null";
  }
}

// Texts and amounts that a careless writer or reader changes: an empty text is
// not a null, line breaks and edge blanks survive attribute normalisation, a
// double comes back to the last bit.
TEST(KvDataPacket, TextsAndAmountsSurviveASaveAndALoad) {
  const QString texts[] = {QString(""), qs("  spazi ai lati  "), qs("Partecipante A\r\nPartecipante B"),
                           qs("àèéìòù ÀÈ ß “virgolette” «» 😀"), qs("a\"b'c&d<e>f"), qs("tab\tdopo")};
  // 0.1 + 0.2 is not exactly 0.3 as a double, and EXPECT_EQ compares exactly, so the writer must
  // keep every bit of each amount.
  const double amounts[] = {40000.0, 39999.99, 0.1 + 0.2, 1e-300, 123456789012.34567, -0.5};
  KvDataPacket packet;
  packet.addField(qs("Testo"), KvDpType::String, 4096);
  packet.addField(qs("Importo"), KvDpType::Money);
  for (size_t i = 0; i < std::size(texts); ++i) packet.rows.append({texts[i], amounts[i]});
  // Packet parameters are written with the packet and must read back equal.
  packet.params = {{qs("LCID"), qs("1040")}};

  // The temporary directory and the file in it are removed when dir goes out of scope.
  QTemporaryDir dir;
  const QString path = dir.filePath(qs("avcp.xml"));
  ASSERT_TRUE(KvDataPacketSave(packet, path).ok());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith(R"(<?xml version="1.0" encoding="UTF-8")")) << bytes.left(60).toStdString();
  EXPECT_TRUE(bytes.contains("\xc3\xa0\xc3\xa8")) << "accents are written as UTF-8, as declared";

  KvResult<KvDataPacket> back = KvDataPacketLoad(path);
  ASSERT_TRUE(back.ok()) << back.error().toStdString();
  ASSERT_EQ(back->rows.size(), qsizetype(std::size(texts)));
  for (size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(back->rows[i][0].toString(), texts[i]) << i;
    // An empty text must read back as a valid QVariant, not as null.
    EXPECT_TRUE(back->rows[i][0].isValid()) << i;
    EXPECT_EQ(back->rows[i][1].toDouble(), amounts[i]) << i;
  }
  EXPECT_EQ(back->params, packet.params);
}

// Packets written by older programs: no encoding declared and texts in the
// Windows code page, change-log marks on rows, attributes this library does
// not use. They read, and what is not understood is kept for the next save.
TEST(KvDataPacket, OlderPacketsReadAndKeepWhatTheyCarry) {
  // Without a declared encoding, the bytes of the row are read in the Windows code page: the
  // expected text at the check below gives "Città". The entities &#13;&#10; become a CR LF line
  // break.
  const QByteArray latin1 =
      "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"Row1\" fieldtype=\"string\" WIDTH=\"255\" fieldname=\"Riga 1\"/>"
      "<FIELD attrname=\"Id\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/></FIELDS>"
      "<PARAMS CHANGE_LOG=\"1 0 4\" LCID=\"1040\"/></METADATA>"
      "<ROWDATA><ROW RowState=\"4\" Row1=\"Citt\xe0 di Ferrara&#13;&#10;Anno 2019\" Id=\"7\"/></ROWDATA></DATAPACKET>";
  KvResult<KvDataPacket> p = KvDataPacketParse(latin1);
  ASSERT_TRUE(p.ok()) << p.error().toStdString();
  EXPECT_EQ(p->rows.at(0).at(0).toString(), qs("Città di Ferrara\r\nAnno 2019"));
  EXPECT_EQ(p->rows.at(0).at(1).toLongLong(), 7);
  // CHANGE_LOG is not used, but it is kept among the params for the next save.
  const KvDpAttributes params{{qs("CHANGE_LOG"), qs("1 0 4")}, {qs("LCID"), qs("1040")}};
  EXPECT_EQ(p->params, params);

  // Writing the packet again keeps FIELD attributes the library does not use, such as fieldname
  // and SUBTYPE="Autoinc".
  KvResult<QByteArray> again = KvDataPacketSerialize(*p);
  ASSERT_TRUE(again.ok());
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(again->constData(), size_t(again->size())));
  EXPECT_STREQ(fieldNode(doc, "Row1").attribute("fieldname").value(), "Riga 1");
  EXPECT_STREQ(fieldNode(doc, "Id").attribute("SUBTYPE").value(), "Autoinc");

  // Here the encoding is declared, and the reader must follow it; the expected text is "€ è".
  const QByteArray declared1252 =
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"10\"/></FIELDS><PARAMS/></METADATA>"
      "<ROWDATA><ROW T=\"\x80 \xe8\"/></ROWDATA></DATAPACKET>";
  KvResult<KvDataPacket> q = KvDataPacketParse(declared1252);
  ASSERT_TRUE(q.ok()) << q.error().toStdString();
  EXPECT_EQ(q->rows.at(0).at(0).toString(), qs("€ è"));
}

TEST(KvDataPacket, AMalformedPacketIsRefusedWithWhatIsWrong) {
  // Wraps the given FIELD and ROW markup in an otherwise valid packet, so each case breaks exactly
  // one thing.
  const auto packet = [](const char* fields, const char* rows) {
    return QByteArray("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>") + fields +
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
  };
  const char* dateField = "<FIELD attrname=\"D\" fieldtype=\"date\"/>";
  const char* intField = "<FIELD attrname=\"N\" fieldtype=\"i4\"/>";
  struct Case {
    QByteArray xml;
    // This is a part of the error text that must appear, not the whole message.
    const char* expected;
  } cases[] = {
      {"questo non è XML", "XML errato"},
      {"<?xml version=\"1.0\"?><TABELLA/>", "manca l'elemento DATAPACKET"},
      {"<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>", "METADATA/FIELDS"},
      {packet("<FIELD fieldtype=\"i4\"/>", ""), "un campo non ha nome"},
      {packet("<FIELD attrname=\"X\" fieldtype=\"variant\"/>", ""), "il tipo \"variant\" del campo X"},
      {packet("<FIELD attrname=\"X\" fieldtype=\"i4\"/><FIELD attrname=\"x\" fieldtype=\"i4\"/>", ""), "ripetuto"},
      {packet(dateField, "<ROW D=\"20190231\"/>"), "il valore \"20190231\" del campo D"},
      {packet(dateField, "<ROW D=\"2019-01-15\"/>"), "il valore \"2019-01-15\" del campo D"},
      {packet(intField, "<ROW N=\"1\"/><ROW N=\"12a\"/>"), "(riga 2)"},
      {packet(intField, "<ROW M=\"1\"/>"), "campo inesistente (M)"},
      {"<?xml version=\"1.0\" encoding=\"x-nessuna\"?><DATAPACKET/>", "codifica x-nessuna"},
  };
  // Each case must fail, and its error must contain the expected words. Field names that differ
  // only in case ("X" and "x") count as repeated, and rows are counted from 1, so the bad second
  // ROW is "riga 2".
  for (const Case& c : cases) {
    KvResult<KvDataPacket> p = KvDataPacketParse(c.xml);
    ASSERT_FALSE(p.ok()) << c.xml.toStdString();
    EXPECT_TRUE(p.error().contains(qs(c.expected))) << p.error().toStdString();
  }
  // When the file is missing, the error must include its path.
  KvResult<KvDataPacket> missing = KvDataPacketLoad(qs("/nessuna/cartella/avcp.xml"));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().contains(qs("/nessuna/cartella/avcp.xml")));
}

// The writer refuses what it could not read back the same, and writes no file.
TEST(KvDataPacket, AValueOfAnotherKindIsRefusedNotWrittenDifferently) {
  struct Case {
    KvDpType type;
    QVariant value;
  } cases[] = {
      {KvDpType::Int32, qs("12a")},
      {KvDpType::Date, QVariant(QDate())},
      {KvDpType::Fixed, qs("12,50")},
      {KvDpType::Money, QVariant(std::numeric_limits<double>::infinity())},
      {KvDpType::String, QVariant(QDate(2019, 1, 1))},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    KvDataPacket packet;
    packet.addField(qs("Campo"), c.type);
    packet.rows.append({c.value});
    // Every case uses the same path; checking that it does not exist after each failure shows that
    // nothing was written, not even in part.
    const QString path = dir.filePath(qs("p.xml"));
    KvStatus saved = KvDataPacketSave(packet, path);
    ASSERT_FALSE(saved.ok()) << c.value.toString().toStdString();
    EXPECT_TRUE(saved.error().contains(qs("campo Campo (riga 1)"))) << saved.error().toStdString();
    EXPECT_FALSE(QFile::exists(path));
  }
  // Row values are written as XML attributes named after the fields, and an XML attribute name
  // cannot contain spaces, so this packet is refused.
  KvDataPacket badName;
  badName.addField(qs("Nome con spazi"), KvDpType::String, 10);
  EXPECT_FALSE(KvDataPacketSerialize(badName).ok());
}
