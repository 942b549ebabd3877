#pragma once

// The address table and the current address book as the e-mail form sends to them and
// merges its messages with them.

#include <functional>
#include <string>
#include <vector>

#include "mail/email_merge.h"

namespace lks::addresses {
class TBookList;
class TDBIDM;
}  // namespace lks::addresses

namespace lks::shell {

class EmailAddressTable final : public mail::EmailAddressSource, public mail::MergeRecords {
  public:
    // databaseMode: whether the address table (else the current book) is the source.
    EmailAddressTable(addresses::TDBIDM& module, std::function<addresses::TBookList*()> book,
                      std::function<bool()> databaseMode);

    bool IsAddressBook() override { return !databaseMode_(); }
    int Count() override;
    int CountTagged() override;
    std::string FileName() override;
    std::vector<mail::MergeRecipient> Recipients(bool taggedOnly) override;

    bool SelectRecord(const mail::MergeRecipient& recipient) override;
    std::string FieldText(std::string_view field) override;
    std::string WholeName() override;
    std::string WholeAddress() override;

  private:
    addresses::TDBIDM& module_;
    std::function<addresses::TBookList*()> book_;
    std::function<bool()> databaseMode_;
};

// The e-mail address and name of the current record (or address-book entry).
struct CurrentEmailRecipient {
    std::string name;
    std::string address;
};

}  // namespace lks::shell
