#include "addresses/field_fill.h"

#include "addresses/address_search.h"
#include "addresses/mem_table_file.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tabledb/table.h"

namespace lks::addresses {

namespace {

constexpr std::string_view kAll = "*";
constexpr std::string_view kTagged = "T";

}  // namespace

int ReplaceFieldValue(tabledb::TLksTable& table, const FieldFill& fill,
                      TMemLoadProgress* progress) {
    const platform::TBookmark saved = table.IsEmpty() ? platform::TBookmark{} : table.GetBookmark();
    const TableOrder order = CurrentOrder(table);
    const std::string lookedFor = platform::AsciiUpperCase(fill.LookedFor);
    const bool everyRecord = fill.LookedFor == kAll;
    int changed = 0;
    {
        table.SetIndexName("");
        table.DisableControls();
        platform::Finally restore([&] {
            if (table.State() == platform::DataSetState::Edit) table.Cancel();
            RestoreOrder(table, order);
            table.EnableControls();
        });
        platform::TField& field = table.FieldByName(fill.FieldName);
        platform::TField& tag = table.FieldByName("TAG");
        const int total = table.RecordCount();
        int walked = 0;
        table.First();
        while (!table.Eof()) {
            if (progress != nullptr) {
                if (progress->PanelVisible())
                    progress->ShowText(MemLoadProgressText(++walked, total));
                progress->ProcessMessages();
            }
            const bool candidate = !fill.TaggedOnly || tag.AsString() == kTagged;
            if (candidate &&
                (everyRecord || platform::AsciiUpperCase(field.AsString()) == lookedFor)) {
                table.Edit();
                field.SetAsString(fill.NewValue);
                table.Post();
                ++changed;
            }
            table.Next();
        }
    }
    if (!saved.empty() && table.BookmarkValid(saved)) table.GotoBookmark(saved);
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
