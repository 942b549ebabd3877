// Windows that show the address table keep the record the user stands on: Quick Filter left
// without a search, and the e-mail form opened and closed (its own filter of records with an
// address comes and goes without moving the main window's current record).
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <string>

#include "addresses/address_data_module.h"
#include "mail/forms/email_merge_form.h"
#include "shell/address_table_data_module.h"
#include "shell/email_commands.h"
#include "shell/main_form.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

class CurrentRecordTest : public testing::ProgramTest {
  protected:
    CurrentRecordTest() { Start(); }
    tabledb::TLksTable& Table() { return program->AddressTable().Module().tblAddress(); }
    // Makes the eighth record current and answers its ID.
    std::string StandOnTheEighth() {
        Table().First();
        Table().MoveBy(7);
        return Table().FieldByName("ID").AsString();
    }
};

TEST_F(CurrentRecordTest, QuickFilterLeftWithoutASearchKeepsTheRecord) {
    ASSERT_GE(Table().RecordCount(), 10);
    const std::string id = StandOnTheEighth();
    testing::OnNextModal([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
    Form().RunCommand("QuickFilterCMDClick");
    EXPECT_EQ(Table().FieldByName("ID").AsString(), id);
}

TEST_F(CurrentRecordTest, TheEmailFormOpensAndClosesOnTheRecord) {
    const std::string id = StandOnTheEighth();
    ASSERT_FALSE(Table().FieldByName("EMAIL").AsString().empty());
    Form().RunCommand("EmailCurrentRecord1Click");
    mail::TEmail2form* email = program->Email()->Form();
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(Table().FieldByName("ID").AsString(), id);
    email->close();
    EXPECT_EQ(Table().FieldByName("ID").AsString(), id);
}

}  // namespace
}  // namespace lks::shell
