#pragma once

#include <QDir>
#include <QString>

#include <libxml/xmlschemas.h>

#include <string>

// The official schema's complaints about a file (schemaFile in the folder of
// the law-190 schemas); empty when the file is valid.
inline std::string AvcpSchemaErrors(const QString& file, const char* schemaFile = "datasetAppaltiL190.xsd") {
  const QByteArray xsd = QDir(QStringLiteral(PUX_AVCP_XSD_DIR)).filePath(QString::fromLatin1(schemaFile)).toUtf8();
  std::string errors;
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(xsd.constData());
  xmlSchemaPtr schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  if (!schema) return "the schema does not load";
  xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidStructuredErrors(
      valid,
      [](void* out, auto* e) {  // the error is const from libxml2 2.12 on
        static_cast<std::string*>(out)->append(e->message ? e->message : "?");
      },
      &errors);
  const int rc = xmlSchemaValidateFile(valid, file.toUtf8().constData(), 0);
  xmlSchemaFreeValidCtxt(valid);
  xmlSchemaFree(schema);
  if (rc != 0 && errors.empty()) errors = "invalid (" + std::to_string(rc) + ")";
  return errors;
}
