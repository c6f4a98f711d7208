#pragma once

#include "KvResult.h"

#include <QList>
#include <QString>

// Report templates kept in the database: the suite's templates, and the
// customised copies a school makes of them (ids from 1,000,000 upward).
// A copy prints with its own text and the data of the template it derives
// from.
namespace KvReportStore {

constexpr int kFirstCustomId = 1000000;

inline bool IsCustomId(int id) { return id >= kFirstCustomId; }

struct StoredTemplate {
  int id = 0;          // the id asked for
  int templateId = 0;  // the template whose data it prints (itself, for a template)
  QString description;
  QString text;
};

// One line of the report tree: a template, or a copy of the template
// listed just before it.
struct Entry {
  int id = 0;
  int templateId = 0;
  QString description;
  QString category;  // the template's folder (a copy's is its template's)
  bool custom = false;
};
// The templates of an application by folder and description, each followed
// by its customised copies (by id).
KvResult<QList<Entry>> List(int applicationId);

// The template or customised copy with that id; a missing or deleted one,
// or one without text, is a failure that names the id.
KvResult<StoredTemplate> Load(int id);
// The template a copy derives from; a template's own id for a template.
KvResult<int> TemplateOf(int id);
// Writes a new customised copy of templateId (a copy's id is taken as its
// template's) and gives its id.
KvResult<int> SaveCopy(int templateId, const QString& description, const QString& text);

}  // namespace KvReportStore
