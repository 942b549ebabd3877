/*
 * Works on the current record of an address table directly through its fields. The functions that
 * change field values bring the table into edit state themselves, so callers need not prepare it.
 * SetFieldText leaves its change pending until something posts it, while SetRecordCase posts at
 * the end.
 */
#include "addresses/forms/rec_vu_record.h"

#include "platform/dataset.h"
#include "platform/field.h"
#include "platform/text_case.h"

namespace lks::addresses::recvu {

namespace {

bool Editing(const platform::TDataSet& table) {
    return table.State() == platform::DataSetState::Edit ||
           table.State() == platform::DataSetState::Insert;
}

void EnsureEditing(platform::TDataSet& table) {
    if (!Editing(table)) table.Edit();
}

}  // namespace

// A name the table does not have, a lookup that throws and an empty field all give an empty
// string, so the caller cannot tell them apart.
std::string GetFieldText(const platform::TDataSet& table, std::string_view fieldName) {
    try {
        const platform::TField* field = table.FindField(fieldName);
        return field != nullptr ? field->AsString() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

void SetFieldText(platform::TDataSet& table, std::string_view fieldName, std::string_view text) {
    EnsureEditing(table);
    table.FieldByName(fieldName).SetAsString(text);
}

void PostRecord(platform::TDataSet& table) {
    if (table.Active() && Editing(table)) table.Post();
}

void AppendRecord(platform::TDataSet& table) {
    PostRecord(table);
    table.Append();
}

void DeleteRecord(platform::TDataSet& table) {
    if (table.Active()) table.Delete();
}

void SetRecordCase(platform::TDataSet& table, int upperCase) {
    EnsureEditing(table);
    for (int i = 0; i < table.FieldCount(); ++i) {
        platform::TField& field = table.Fields(i);
        // Null fields are passed over so that they stay null.
        if (field.DataType() != platform::FieldType::String || field.FieldName() == "TAG" ||
            field.IsNull())
            continue;
        // Any value other than 0 or 1 changes nothing here, yet ZIP below is still put in upper
        // case and the record posted.
        if (upperCase == 0)
            field.SetAsString(platform::AsciiLowerCase(field.AsString()));
        else if (upperCase == 1)
            field.SetAsString(platform::AsciiUpperCase(field.AsString()));
    }
    platform::TField& zip = table.FieldByName("ZIP");
    if (!zip.IsNull()) zip.SetAsString(platform::AsciiUpperCase(zip.AsString()));
    table.Post();
}

}  // namespace lks::addresses::recvu
