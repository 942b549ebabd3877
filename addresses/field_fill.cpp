/*
 * Stores one value in a field of the records that match a FieldFill, by handing a test-and-store
 * step to WalkInStorageOrder, and words the question to ask beforehand.
 */
#include "addresses/field_fill.h"

#include "addresses/table_walk.h"
#include "platform/text_case.h"
#include "tabledb/table.h"

namespace lks::addresses {

namespace {

constexpr std::string_view kAll = "*";
constexpr std::string_view kTagged = "T";

}  // namespace

int ReplaceFieldValue(tabledb::TLksTable& table, const FieldFill& fill,
                      TMemLoadProgress* progress) {
    const std::string lookedFor = platform::AsciiUpperCase(fill.LookedFor);
    // Because "*" stands for every record, a field holding just an asterisk cannot be singled out.
    const bool everyRecord = fill.LookedFor == kAll;
    dataset::TField& field = table.FieldByName(fill.FieldName);
    dataset::TField& tag = table.FieldByName("TAG");
    int changed = 0;
    WalkInStorageOrder(table, progress, [&](tabledb::TLksTable& walked) {
        if (fill.TaggedOnly && tag.AsString() != kTagged) return;
        // The whole value must match, not a part of it; an empty LookedFor takes the records whose
        // field is empty.
        if (!everyRecord && platform::AsciiUpperCase(field.AsString()) != lookedFor) return;
        walked.Edit();
        field.SetAsString(fill.NewValue);
        // Records that already held the new value are counted too.
        ++changed;
    });
    return changed;
}

std::string FillConfirmationText(std::string_view displayName, const FieldFill& fill) {
    std::string text = "Fill the ";
    text += displayName;
    text += " field of all ";
    if (fill.TaggedOnly) text += " tagged";
    text += " records That have  \"" + fill.LookedFor + "\" in them with \"" + fill.NewValue +
            "\"?\r\n";
    return text;
}

}  // namespace lks::addresses
