#include "shell/email_address_source.h"

#include <filesystem>

#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/open_address_table.h"
#include "tabledb/table.h"

namespace lks::shell {

namespace {

std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Joined(const std::vector<std::string>& lines, const char* separator) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : separator) + line;
    return out;
}

}  // namespace

EmailAddressTable::EmailAddressTable(addresses::TDBIDM& module,
                                     std::function<addresses::TBookList*()> book,
                                     std::function<bool()> databaseMode)
    : module_(module), book_(std::move(book)), databaseMode_(std::move(databaseMode)) {}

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

std::vector<mail::MergeRecipient> EmailAddressTable::Recipients(bool taggedOnly) {
    std::vector<mail::MergeRecipient> out;
    if (IsAddressBook()) {
        addresses::TBookList* book = book_();
        if (book == nullptr) return out;
        for (int i = 0; i < book->Count(); ++i) {
            if (taggedOnly && book->GetTag(i) == 0) continue;
            std::string address = Trimmed(book->GetFieldValue("EMAIL", i));
            if (address.empty()) continue;
            out.push_back({Trimmed(book->GetDescription(i)), std::move(address), {}});
        }
        return out;
    }
    auto& table = module_.tblAddress();
    if (!table.Active()) return out;
    addresses::tAddDbi& dbi = module_.AddDbi();
    dbi.SaveBookmark();
    dbi.DisableControls();
    for (dbi.First(); !table.Eof(); dbi.NextRecord()) {
        if (taggedOnly && dbi.GetFieldText("TAG") != addresses::kTagged) continue;
        std::string address = Trimmed(dbi.GetFieldText("EMAIL"));
        if (address.empty()) continue;
        out.push_back({Trimmed(dbi.GetFieldText("FIRST") + " " + dbi.GetFieldText("LAST")),
                       std::move(address), table.GetBookmark()});
    }
    dbi.EnableControls();
    dbi.RestoreBookmark();
    return out;
}

bool EmailAddressTable::SelectRecord(const mail::MergeRecipient& recipient) {
    auto& table = module_.tblAddress();
    if (!table.Active()) return false;
    if (!recipient.record.empty()) {
        if (!table.BookmarkValid(recipient.record)) return false;
        table.GotoBookmark(recipient.record);
        return true;
    }
    if (recipient.address.empty()) return false;
    platform::LocateOptions options;
    options.Set(platform::LocateOption::CaseInsensitive, true);
    return table.Locate("EMAIL", platform::Variant(recipient.address), options);
}

std::string EmailAddressTable::FieldText(std::string_view field) {
    return module_.AddDbi().GetFieldText(field);
}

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
