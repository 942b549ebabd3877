#pragma once

// The record operations the record form uses, on the address table it edits. They keep the
// meaning of the address table's record operations and work on the table's fields directly.

#include <string>
#include <string_view>

namespace lks::platform {
class TDataSet;
}

namespace lks::addresses::recvu {

// The field's text; empty on any error.
std::string GetFieldText(const platform::TDataSet& table, std::string_view fieldName);
// Enters edit state unless editing, then sets the field's text.
void SetFieldText(platform::TDataSet& table, std::string_view fieldName, std::string_view text);
// Posts when the table is open and editing.
void PostRecord(platform::TDataSet& table);
// Posts a pending edit, then appends a new empty record.
void AppendRecord(platform::TDataSet& table);
// When the table is open, deletes the current record.
void DeleteRecord(platform::TDataSet& table);
// 1: every text field but TAG in upper case, 0: in lower case (ASCII letters only); then ZIP in
// upper case whatever was asked; posts.
void SetRecordCase(platform::TDataSet& table, int upperCase);

}  // namespace lks::addresses::recvu
