// Windows that show the address table keep the record the user stands on: Quick Filter left
// without a search, the e-mail form opened and closed (its own filter of records with an
// address comes and goes without moving the main window's current record), and the e-mail
// form's list of recipients read from the table.
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <string>

#include "addresses/address_data_module.h"
#include "mail/forms/email_merge_form.h"
#include "shell/address_table_data_module.h"
#include "shell/email_address_source.h"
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

// The list is read as the e-mail form reads it, without the main window following each record
// the walk passes: the title changes at most when the walk ends.
TEST_F(CurrentRecordTest, TheRecipientListIsReadQuietlyAndKeepsTheRecord) {
    ASSERT_GE(Table().RecordCount(), 10);
    const std::string id = StandOnTheEighth();
    const QString title = Form().windowTitle();
    int withAddress = 0;
    for (Table().First(); !Table().Eof(); Table().Next())
        if (!Table().FieldByName("EMAIL").AsString().empty()) ++withAddress;
    StandOnTheEighth();
    int titles = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&Form(), &QWidget::windowTitleChanged, &Form(), [&titles] { ++titles; });
    EmailAddressTable source(
        program->AddressTable().Module(), dialogs, [] { return nullptr; }, [] { return true; });
    const std::vector<mail::MergeRecipient> recipients = source.Recipients(false);
    QObject::disconnect(counting);
    EXPECT_EQ(static_cast<int>(recipients.size()), withAddress);
    EXPECT_LE(titles, 2);
    EXPECT_EQ(Form().windowTitle(), title);
    EXPECT_EQ(Table().FieldByName("ID").AsString(), id);
}

}  // namespace
}  // namespace lks::shell
