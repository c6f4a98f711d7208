#pragma once

// Dynamic property of a query collection: a map from field name (upper
// case) to the title its list shows, set by the list's model, so that the
// collection's messages name a field as the clerk sees it.
inline constexpr char kKvFieldTitlesProperty[] = "kvFieldTitles";
