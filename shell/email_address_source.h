#pragma once

// The address table and the current address book as the e-mail form sends to them and
// merges its messages with them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mail/email_merge.h"

#include <optional>

namespace lks::addresses {
class TBookList;
class TDBIDM;
class TFilterObj;
struct FilterCriterion;
}  // namespace lks::addresses

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class EmailAddressTable final : public mail::EmailAddressSource, public mail::MergeRecords {
  public:
    // databaseMode: whether the address table (else the current book) is the source.
    // filter: the address table's full filter criteria (null: none). A book that cannot be
    // saved is said through `dialogs`.
    EmailAddressTable(addresses::TDBIDM& module, platform::Dialogs& dialogs,
                      std::function<addresses::TBookList*()> book,
                      std::function<bool()> databaseMode,
                      std::function<addresses::TFilterObj*()> filter = {});
    ~EmailAddressTable() override;

    bool IsAddressBook() override { return !databaseMode_(); }
    int Count() override;
    int CountTagged() override;
    std::string FileName() override;
    std::vector<mail::MergeRecipient> Recipients(bool taggedOnly) override;

    dataset::TDataSource* TableSource() override;
    std::string CurrentField(std::string_view field) override { return FieldText(field); }
    void ToggleTag() override;
    void SortBy(std::string_view field) override;
    bool FindOnIndex(std::string_view text) override;
    bool LocateByField(std::string_view field, std::string_view value) override;
    void SetEmailOnlyFilter(bool on) override;
    void RestoreFilter() override;
    std::vector<mail::BookEntryRow> BookEntries(bool emailOnly) override;
    void ToggleBookTag(int index) override;

    bool SelectRecord(const mail::MergeRecipient& recipient) override;
    std::string FieldText(std::string_view field) override;
    std::string WholeName() override;
    std::string WholeAddress() override;

  private:
    addresses::TDBIDM& module_;
    platform::Dialogs& dialogs_;
    std::function<addresses::TBookList*()> book_;
    std::function<bool()> databaseMode_;
    std::function<addresses::TFilterObj*()> filter_;
    // What the e-mail filter replaced, put back by RestoreFilter.
    struct SavedFilter;
    std::unique_ptr<SavedFilter> saved_;
    // The table's order before the first SortBy.
    std::optional<std::string> savedIndex_;
};

// The e-mail address and name of the current record (or address-book entry).
struct CurrentEmailRecipient {
    std::string name;
    std::string address;
};

}  // namespace lks::shell
