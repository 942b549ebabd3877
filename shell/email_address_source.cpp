/*
 * Gives the e-mail code one view of the addresses, whether they lie in the database table or in an
 * address book. Counting, naming the file and collecting recipients branch on IsAddressBook(),
 * while sorting, filtering and field reading work on the table. SortBy and SetEmailOnlyFilter
 * change a table that the main window shows too, so they note its earlier state once and
 * RestoreFilter must be called to put it back. For a merge, Recipients collects the list,
 * SelectRecord moves to one of them, and FieldText, WholeName and WholeAddress then read that
 * current record.
 */
#include "shell/email_address_source.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_filter.h"
#include "addresses/forms/book_saving.h"
#include "addresses/open_address_table.h"
#include "addresses/table_position.h"
#include "addresses/table_walk_scope.h"
#include "platform/text_case.h"
#include "tabledb/table.h"

namespace lks::shell {

namespace {

// Strips spaces and tabs at both ends, but not line breaks. In "\t Ann Lee " the first kept
// character is at 2 and the last at 8, so 7 characters are copied. Text of blanks alone gives an
// empty string, which the callers test for.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The separator is added once there is text before it, so leading empty lines vanish while later
// ones are kept: "", "a", "", "b" joined with ", " give "a, , b".
std::string Joined(const std::vector<std::string>& lines, const char* separator) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : separator) + line;
    return out;
}

}  // namespace

// What SetEmailOnlyFilter changes: the position of the e-mail criterion, its former contents, and
// whether the table was filtered at all.
struct EmailAddressTable::SavedFilter {
    int index = -1;
    addresses::FilterCriterion criterion;
    bool filtered = false;
};

// The book and the filter are asked for at each use, since either may be null at the time. The
// filter function may itself be empty, but the book function must be callable.
EmailAddressTable::EmailAddressTable(addresses::TDBIDM& module, platform::Dialogs& dialogs,
                                     std::function<addresses::TBookList*()> book,
                                     std::function<bool()> databaseMode,
                                     std::function<addresses::TFilterObj*()> filter)
    : module_(module),
      dialogs_(dialogs),
      book_(std::move(book)),
      databaseMode_(std::move(databaseMode)),
      filter_(std::move(filter)) {}

// Defined after SavedFilter, because destroying saved_ needs the complete type.
EmailAddressTable::~EmailAddressTable() = default;

dataset::TDataSource* EmailAddressTable::TableSource() {
    return &module_.srcAddress();
}

void EmailAddressTable::ToggleTag() {
    auto& table = module_.tblAddress();
    if (!table.Active() || table.IsEmpty()) return;
    addresses::tAddDbi& dbi = module_.AddDbi();
    // The tag is a text field: kTagged means tagged, and untagging writes an empty text.
    const bool tagged = dbi.GetFieldText("TAG") == addresses::kTagged;
    dbi.EditRecord();
    dbi.SetFieldText("TAG", tagged ? "" : std::string(addresses::kTagged));
    dbi.PostRecord();
}

void EmailAddressTable::SortBy(std::string_view field) {
    if (!module_.tblAddress().Active()) return;
    addresses::tAddDbi& dbi = module_.AddDbi();
    const std::string name(field);
    // Kept at the first sort only. Sorting by one field and then another must still lead back to
    // the main window's order, not to the first of the two.
    if (!savedIndex_) savedIndex_ = dbi.GetIndexName();
    try {
        // A field without an index gets a temporary one, which has to exist before it can be
        // selected.
        if (dbi.FindIndexNameForFields(name).empty()) dbi.CreateTempIndex(name);
        const addresses::tAddDbi::BusyScope busy(dbi);
        dbi.SelectIndex(name);
    } catch (const std::exception&) {
        // The table keeps the order it had.
    }
}

bool EmailAddressTable::FindOnIndex(std::string_view text) {
    return module_.tblAddress().Active() && module_.AddDbi().FindOnIndex(text);
}

bool EmailAddressTable::LocateByField(std::string_view field, std::string_view value) {
    return module_.tblAddress().Active() &&
           module_.AddDbi().LocateByField(field, value, true, true);
}

// Rewrites the filter's e-mail criterion and applies the filter again. Nothing happens when there
// is no filter or none of its criteria names the field.
void EmailAddressTable::SetEmailOnlyFilter(bool on) {
    addresses::TFilterObj* filter = filter_ ? filter_() : nullptr;
    auto& table = module_.tblAddress();
    if (filter == nullptr) return;
    int index = -1;
    for (int i = 0; i < addresses::TFilterObj::kCriterionCount; ++i)
        if (platform::AsciiUpperCase(filter->Criterion(i).FieldName) == "EMAIL") index = i;
    if (index < 0) return;
    // Saved before the first change only; a later call would otherwise save the e-mail form's own
    // criterion as the one to restore.
    if (!saved_)
        saved_ = std::make_unique<SavedFilter>(
            SavedFilter{index, filter->Criterion(index), table.Filtered()});
    addresses::FilterCriterion& criterion = filter->Criterion(index);
    criterion.StartValue = " ";
    criterion.EndValue = "z";
    criterion.Mode = static_cast<std::uint8_t>(addresses::MatchMode::StartsWith);
    criterion.Exclude = false;
    // Only this flag follows the argument. With false the filter is still applied below, but
    // without this criterion.
    criterion.Active = on;
    // The criterion is already changed at this point, so with a closed table it still awaits
    // RestoreFilter.
    if (!table.Active()) return;
    // The filter applied anew; the current record stays when it passes.
    addresses::SavedPosition place(table);
    table.SetFiltered(false);
    table.SetFiltered(true);
    place.Restore();
}

// Undoes SortBy and SetEmailOnlyFilter, each only if it had saved something. The saved state is
// dropped afterwards, so a second call does nothing and the next change saves afresh.
void EmailAddressTable::RestoreFilter() {
    // The main window's grid gets back the order it showed.
    if (savedIndex_ && module_.tblAddress().Active()) {
        try {
            module_.AddDbi().SelectIndexIfPresent(*savedIndex_);
        } catch (const std::exception&) {
            // The table keeps the e-mail form's order.
        }
    }
    savedIndex_.reset();
    if (!saved_) return;
    addresses::TFilterObj* filter = filter_ ? filter_() : nullptr;
    // The old criterion goes back before the table is filtered again, so that the filter works
    // with it.
    if (filter != nullptr) filter->Criterion(saved_->index) = saved_->criterion;
    auto& table = module_.tblAddress();
    if (table.Active()) {
        addresses::SavedPosition place(table);
        table.SetFiltered(false);
        if (saved_->filtered) table.SetFiltered(true);
        place.Restore();
    }
    saved_.reset();
}

// Each row carries its index in the book, not in the result. If the second of three entries has no
// "@" and emailOnly is set, the rows carry 0 and 2, which are the indexes ToggleBookTag expects.
std::vector<mail::BookEntryRow> EmailAddressTable::BookEntries(bool emailOnly) {
    std::vector<mail::BookEntryRow> rows;
    addresses::TBookList* book = book_();
    if (book == nullptr) return rows;
    for (int i = 0; i < book->Count(); ++i) {
        std::string address = Trimmed(book->GetFieldValue("EMAIL", i));
        if (emailOnly && address.find('@') == std::string::npos) continue;
        rows.push_back({i, book->GetTag(i) != 0, Trimmed(book->GetDescription(i)),
                        Trimmed(book->GetLine(i, 0)), std::move(address)});
    }
    return rows;
}

void EmailAddressTable::ToggleBookTag(int index) {
    addresses::TBookList* book = book_();
    if (book == nullptr || index < 0 || index >= book->Count()) return;
    // Any value other than 0 counts as tagged and becomes 0; the book is saved after each toggle.
    book->SetTag(index, book->GetTag(index) != 0 ? 0 : 1);
    addresses::SaveBook(*book, dialogs_);
}

// Entries without an e-mail address are counted too, so this can exceed the number of Recipients.
// A missing book or a closed table counts as 0.
int EmailAddressTable::Count() {
    if (IsAddressBook()) return book_() != nullptr ? book_()->Count() : 0;
    auto& table = module_.tblAddress();
    return table.Active() ? table.RecordCount() : 0;
}

int EmailAddressTable::CountTagged() {
    if (IsAddressBook()) return book_() != nullptr ? book_()->CountTagged() : 0;
    return module_.tblAddress().Active() ? module_.AddDbi().CountTagged() : 0;
}

std::string EmailAddressTable::FileName() {
    if (IsAddressBook())
        return book_() != nullptr ? std::filesystem::path(book_()->FileName()).filename().string()
                                  : std::string();
    return std::filesystem::path(module_.OpenTable().AddressFileName()).filename().string();
}

// Collects the entries that have an address, and only the tagged ones on request. The address need
// only be non-empty; unlike BookEntries with emailOnly, no "@" is asked for.
std::vector<mail::MergeRecipient> EmailAddressTable::Recipients(bool taggedOnly) {
    std::vector<mail::MergeRecipient> out;
    if (IsAddressBook()) {
        addresses::TBookList* book = book_();
        if (book == nullptr) return out;
        for (int i = 0; i < book->Count(); ++i) {
            if (taggedOnly && book->GetTag(i) == 0) continue;
            std::string address = Trimmed(book->GetFieldValue("EMAIL", i));
            if (address.empty()) continue;
            // A book entry has no table record, so its bookmark stays empty and SelectRecord goes
            // by the address.
            out.push_back({Trimmed(book->GetDescription(i)), std::move(address), {}});
        }
        return out;
    }
    auto& table = module_.tblAddress();
    if (!table.Active()) return out;
    addresses::tAddDbi& dbi = module_.AddDbi();
    // Held for the whole loop, which moves the table's current record from first to last.
    const addresses::TableWalkScope walk(module_);
    for (dbi.FirstAddress(); !table.Eof(); dbi.NextAddress()) {
        if (taggedOnly && dbi.GetFieldText("TAG") != addresses::kTagged) continue;
        std::string address = Trimmed(dbi.GetFieldText("EMAIL"));
        if (address.empty()) continue;
        // Trimming the joined name removes the blank left by a missing part: an empty FIRST with
        // "Lee" gives "Lee". The bookmark tells apart records that share one address.
        out.push_back({Trimmed(dbi.GetFieldText("FIRST") + " " + dbi.GetFieldText("LAST")),
                       std::move(address), table.GetBookmark()});
    }
    return out;
}

bool EmailAddressTable::SelectRecord(const mail::MergeRecipient& recipient) {
    auto& table = module_.tblAddress();
    if (!table.Active()) return false;
    if (!recipient.record.empty()) {
        // A bookmark that is no longer valid gives false; there is no second try by address, which
        // might find another person's record.
        if (!table.BookmarkValid(recipient.record)) return false;
        table.GotoBookmark(recipient.record);
        return true;
    }
    if (recipient.address.empty()) return false;
    dataset::LocateOptions options;
    // Case is ignored, but partial matching is not asked for, so the whole address has to agree.
    options.Set(dataset::LocateOption::CaseInsensitive, true);
    return table.Locate("EMAIL", dataset::Variant(recipient.address), options);
}

std::string EmailAddressTable::FieldText(std::string_view field) {
    return module_.AddDbi().GetFieldText(field);
}

// Reads the current record and skips empty parts, so no double blanks arise: "Dr", "Ann", an empty
// INIT and "Lee" give "Dr Ann Lee".
std::string EmailAddressTable::WholeName() {
    addresses::tAddDbi& dbi = module_.AddDbi();
    std::vector<std::string> parts;
    for (const char* field : {"PREFIX", "FIRST", "INIT", "LAST"}) {
        std::string text = Trimmed(dbi.GetFieldText(field));
        if (!text.empty()) parts.push_back(std::move(text));
    }
    return Joined(parts, " ");
}

std::string EmailAddressTable::WholeAddress() {
    return Joined(module_.AddDbi().GetAddressLines(), "\n");
}

}  // namespace lks::shell
