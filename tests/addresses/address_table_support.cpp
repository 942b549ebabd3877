/*
 * Creates an empty ADDR.dat in a scratch folder through an engine session, then keeps it open
 * through the table component so tests can add and read records by field name.
 */
#include "address_table_support.h"

#include "addresses/address_table.h"
#include "tabledb/session.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"

namespace lks::addresses::testing {

namespace fs = std::filesystem;

AddressTableFixture::AddressTableFixture() {
    {
        // This session lives only inside the block, so it is gone before the component opens the
        // same file.
        tablestore::TDataSession session(tablestore::TDataTable::Factory());
        fs::create_directories(folder_.path() / "work");
        session.SetPrivateDirectory((folder_.path() / "work").string() + "/");
        CreateAddressTable(session, folder_.path() / "ADDR.dat");
    }
    table_ = std::make_unique<tabledb::TLksTable>();
    table_->SetTableName((folder_.path() / "ADDR.dat").string());
    table_->Open();
}

AddressTableFixture::~AddressTableFixture() {
    // The table is destroyed before the default session it was opened under is made inactive.
    table_.reset();
    tabledb::Session().SetActive(false);
}

void AddressTableFixture::Add(const FieldValues& values) {
    table_->Append();
    for (const auto& [field, text] : values) table_->FieldByName(field).SetAsString(text);
    table_->Post();
}

std::vector<std::string> AddressTableFixture::Column(const std::string& field) {
    std::vector<std::string> texts;
    // The walk starts at the first record and leaves the table at its end.
    table_->First();
    while (!table_->Eof()) {
        texts.push_back(table_->FieldByName(field).AsString());
        table_->Next();
    }
    return texts;
}

}  // namespace lks::addresses::testing
