#pragma once

#include "../KvResult.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// A table in the client data set's XML data-packet format:
//
//   <DATAPACKET Version="2.0">
//     <METADATA><FIELDS><FIELD attrname="CIG" fieldtype="string" WIDTH="100"/>...</FIELDS>
//       <PARAMS/></METADATA>
//     <ROWDATA><ROW CIG="Z1A2B3C4D5" .../></ROWDATA>
//   </DATAPACKET>
//
// A row carries one attribute per non-null field; a missing attribute is a
// null. Values in memory, by field kind (a null is an invalid QVariant):
//   String, WideString, Memo     QString
//   Int8 ... UInt32, Int64       qint64
//   Float, Money                 double (written in the shortest exact form)
//   Fixed                        QString, the decimal text as written ("1234.50")
//   Boolean                      bool
//   Date / Time / DateTime       QDate / QTime / QDateTime (no time zone)
//   Blob                         QByteArray (base64 on the wire)
enum class KvDpType {
  String,
  WideString,
  Int8,
  Int16,
  Int32,
  Int64,
  UInt8,
  UInt16,
  UInt32,
  Float,
  Money,
  Fixed,
  Boolean,
  Date,
  Time,
  DateTime,
  Memo,
  Blob,
};

using KvDpAttributes = QList<QPair<QString, QString>>;

struct KvDpField {
  QString name;
  KvDpType type = KvDpType::String;
  int width = 0;     // characters of a string, digits of a fixed number
  int decimals = 0;  // fixed numbers
  bool required = false;
  KvDpAttributes extra;  // other attributes of the FIELD element, kept as read
};

struct KvDataPacket {
  QList<KvDpField> fields;
  KvDpAttributes params;  // attributes of PARAMS, kept as read
  QList<QVariantList> rows;  // one value per field, in field order

  // Index of the field named name (letter case ignored), -1 when none.
  int fieldIndex(const QString& name) const;
  // Appends a field and returns its index; rows already there get a null.
  int addField(const QString& name, KvDpType type, int width = 0, int decimals = 0);
};

// Parses a packet; a malformed one gives a failure that says what and where.
KvResult<KvDataPacket> KvDataPacketParse(const QByteArray& xml);
KvResult<KvDataPacket> KvDataPacketLoad(const QString& path);

// The packet as UTF-8 XML with its encoding declared. A value whose kind
// does not fit its field (text in an integer field) is a failure, not a
// silently different file.
KvResult<QByteArray> KvDataPacketSerialize(const KvDataPacket& packet);
KvStatus KvDataPacketSave(const KvDataPacket& packet, const QString& path);

// The value as the packet writes it ("20190115", "1234.5", "TRUE").
QString KvDataPacketText(KvDpType type, const QVariant& value);
