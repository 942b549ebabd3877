#include "transfer/book_transfer.h"

#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "platform/atomic_file.h"
#include "tabledb/table.h"

#include <ostream>
#include <stdexcept>

namespace lks::transfer {

namespace {

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string Joined(const std::string& a, const std::string& b) {
    return Trimmed(a + " " + b);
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
    if (!record.lines.empty()) return Trimmed(record.lines.front());
    std::string name = Joined(field("LAST"), field("FIRST"));
    return name.empty() ? Trimmed(field("ORG")) : name;
}

bool SaveRecordToBook(const BookRecord& record, addresses::TBookList& book,
                      const BookCopyOptions& options) {
    std::vector<std::string> lines = record.lines;
    if (lines.empty()) lines.emplace_back();
    std::vector<std::string> compared = lines;
    const std::string existing = book.FindIdenticalAddress(compared);
    if (!existing.empty()) {
        if (options.mode == BookCopyMode::NoDuplicates) return false;
        if (options.mode == BookCopyMode::AskBeforeSaving &&
            !(options.askSave && options.askSave(existing)))
            return false;
    }
    const std::array<std::string, 5> extras = {record.field("PHONE1"), record.field("FAX"),
                                               record.field("EMAIL"), record.field("PHONE2"), ""};
    book.AddEntry(lines, BookDescriptionOf(record, options.description), 0, record.field("NOTE"),
                  extras);
    return true;
}

int CopyTableToBook(addresses::TDBIDM& module, addresses::TBookList& book, bool allRecords,
                    const BookCopyOptions& options) {
    addresses::tAddDbi& dbi = module.AddDbi();
    tabledb::TLksTable& table = module.tblAddress();
    if (!table.Active()) return 0;
    const auto current = [&dbi] {
        return BookRecord{dbi.GetAddressLines(),
                          [&dbi](std::string_view field) { return dbi.GetFieldText(field); }};
    };
    if (!allRecords) return table.IsEmpty() ? 0 : SaveRecordToBook(current(), book, options);
    const addresses::tAddDbi::BusyScope busy(dbi);
    dbi.DisableControls();
    dbi.SaveBookmark();
    struct Restore {
        addresses::tAddDbi& dbi;
        ~Restore() {
            try {
                dbi.RestoreBookmark();
            } catch (...) {
                // The record may be gone; the table stays where the walk left it.
            }
            dbi.EnableControls();
        }
    } restore{dbi};
    int added = 0;
    for (dbi.First(); !table.Eof(); dbi.NextRecord())
        if (SaveRecordToBook(current(), book, options)) ++added;
    return added;
}

int ExportAddressBook(const addresses::TBookList& book, std::span<const std::string> fields,
                      ExportSeparator separator, const std::filesystem::path& file) {
    int count = 0;
    platform::WriteFileAtomicallyFromStream(file, [&](std::ostream& out) {
        int index = 0;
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
