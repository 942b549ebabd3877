/*
 * Copies address-table records into the address book and writes the book's entries out as text.
 * Both copy functions end in SaveRecord, which cuts a record's lines to what an entry can hold,
 * looks up their key among the book's known addresses, applies the duplicate mode and adds the
 * entry. The known keys are gathered before copying starts and grow with every entry added, so
 * repeats within one run are noticed too. A single record is placed at once, while a whole-table
 * run appends its entries and sorts when it ends.
 */
#include "transfer/book_transfer.h"

#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/table_walk_scope.h"
#include "platform/atomic_file.h"
#include "platform/scope_guard.h"
#include "tabledb/table.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <unordered_set>

namespace lks::transfer {

namespace {

// Strips blanks only; tabs and line breaks stay. The search from the end needs no check, because a
// text that gets that far has a character other than a blank.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The trim drops the blank left over when one part is empty: "" and "Smith" give "Smith". Two
// empty parts give an empty text, which BookDescriptionOf tests for.
std::string Joined(const std::string& a, const std::string& b) {
    return Trimmed(a + " " + b);
}

// The address lines as the book would hold them: at most eight, cut to their slots.
std::vector<std::string> HeldLines(std::span<const std::string> lines) {
    addresses::TAddressObj held;
    const auto count = std::min<std::size_t>(lines.size(), addresses::TAddressObj::kLineCount);
    std::vector<std::string> out;
    for (std::size_t line = 0; line < count; ++line) {
        held.SetLine(static_cast<int>(line), lines[line]);
        out.push_back(held.Line(static_cast<int>(line)));
    }
    return out;
}

// The addresses the book holds, by the rule of FindIdenticalAddress, looked up at once; the
// entries a copy adds join them.
class KnownAddresses {
  public:
    explicit KnownAddresses(const addresses::TBookList& book) {
        for (int i = 0; i < book.Count(); ++i)
            keys_.insert(addresses::TBookList::IdenticalAddressKey(*book.Entry(i)));
    }
    bool Contains(std::span<const std::string> held) const {
        return keys_.contains(addresses::TBookList::IdenticalAddressKey(held));
    }
    void Add(std::span<const std::string> held) {
        keys_.insert(addresses::TBookList::IdenticalAddressKey(held));
    }

  private:
    std::unordered_set<std::string> keys_;
};

// How an entry joins the book: in its place, or at the end of a run that is sorted once after.
enum class Placing { InOrder, AtEnd };

// SaveRecordToBook with the book's addresses known; the entry added joins them.
bool SaveRecord(const BookRecord& record, addresses::TBookList& book,
                const BookCopyOptions& options, KnownAddresses& known, Placing placing) {
    std::vector<std::string> lines = record.lines;
    if (lines.empty()) lines.emplace_back();
    // A record is compared as the book would hold it.
    std::vector<std::string> held = HeldLines(lines);
    if (known.Contains(held)) {
        if (options.mode == BookCopyMode::NoDuplicates) return false;
        // Without an askSave callback the question counts as declined and the duplicate is
        // skipped. AllowDuplicates passes both tests and goes on to the add.
        if (options.mode == BookCopyMode::AskBeforeSaving &&
            !(options.askSave && options.askSave(book.FindIdenticalAddress(held))))
            return false;
    }
    const std::array<std::string, 5> extras = {record.field("PHONE1"), record.field("FAX"),
                                               record.field("EMAIL"), record.field("PHONE2"), ""};
    // Takes the record, not the padded copy of its lines, so a record without address lines still
    // gets its name or organization as "First Line of Address".
    const std::string description = BookDescriptionOf(record, options.description);
    if (placing == Placing::InOrder)
        book.AddEntry(lines, description, 0, record.field("NOTE"), extras);
    else
        book.AppendEntry(lines, description, 0, record.field("NOTE"), extras);
    // Comes after the add, so a refused record or an add that throws leaves the known keys
    // unchanged.
    known.Add(held);
    return true;
}

}  // namespace

std::string BookDescriptionOf(const BookRecord& record, BookDescription kind) {
    const auto field = [&record](std::string_view name) { return record.field(name); };
    switch (kind) {
        case BookDescription::LastFirst:
            return Joined(field("LAST"), field("FIRST"));
        case BookDescription::FirstLast:
            return Joined(field("FIRST"), field("LAST"));
        case BookDescription::OrganizationLast:
            return Joined(field("ORG"), field("LAST"));
        case BookDescription::Organization:
            return Trimmed(field("ORG"));
        case BookDescription::FirstAddressLine:
            break;
    }
    // Only a record with no lines at all falls back to the name; a first line of blanks gives an
    // empty description.
    if (!record.lines.empty()) return Trimmed(record.lines.front());
    std::string name = Joined(field("LAST"), field("FIRST"));
    return name.empty() ? Trimmed(field("ORG")) : name;
}

bool SaveRecordToBook(const BookRecord& record, addresses::TBookList& book,
                      const BookCopyOptions& options) {
    // Gathers the keys of the whole book on each call; for many records CopyTableToBook does this
    // once.
    KnownAddresses known(book);
    return SaveRecord(record, book, options, known, Placing::InOrder);
}

int CopyTableToBook(addresses::TDBIDM& module, addresses::TBookList& book, bool allRecords,
                    const BookCopyOptions& options) {
    addresses::tAddDbi& dbi = module.AddDbi();
    tabledb::TLksTable& table = module.tblAddress();
    if (!table.Active()) return 0;
    // The field function reads whichever record is current when it is called, so a BookRecord must
    // be used up before the table moves on.
    const auto current = [&dbi] {
        return BookRecord{dbi.GetAddressLines(),
                          [&dbi](std::string_view field) { return dbi.GetFieldText(field); }};
    };
    if (!allRecords) return table.IsEmpty() ? 0 : SaveRecordToBook(current(), book, options);
    const addresses::TableWalkScope walk(module);
    // The entries of the run take their places in one sort (one search each would check
    // the whole list's order first).
    const platform::Finally sort([&book] {
        if (!book.Sorted()) book.SortOnce();
    });
    KnownAddresses known(book);
    int added = 0;
    for (dbi.First(); !table.Eof(); dbi.NextRecord())
        if (SaveRecord(current(), book, options, known, Placing::AtEnd)) ++added;
    return added;
}

int ExportAddressBook(const addresses::TBookList& book, std::span<const std::string> fields,
                      ExportSeparator separator, const std::filesystem::path& file) {
    int count = 0;
    platform::WriteFileAtomicallyFromStream(file, [&](std::ostream& out) {
        int index = 0;
        // Each call hands over one entry and returns false past the last. The row is cleared
        // first, so no value of an earlier entry can stay in it.
        count = WriteTextExport(out, fields, separator, [&](std::vector<std::string>& row) {
            if (index >= book.Count()) return false;
            row.clear();
            for (const std::string& field : fields) row.push_back(book.GetFieldValue(field, index));
            ++index;
            return true;
        });
    });
    return count;
}

}  // namespace lks::transfer
