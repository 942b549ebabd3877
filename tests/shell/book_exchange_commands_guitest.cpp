// The Address Book commands that open the reports, import and export forms, the copies of
// address-table records into the book, and dialling from the book, on a real address book.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "addresses/address_book.h"
#include "shell/address_book/book_exchange_commands.h"
#include "shell/dialer_commands.h"
#include "tests/doubles/shell/recording_feature_forms.h"
#include "tests/shell/address_book_tab_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::BookEntry;
using testing::BookTabHarness;
using testing::Component;
using testing::GeneratedEntries;
using testing::MessageTexts;

constexpr int kGenerated = 300;

std::vector<BookEntry> Entries() {
    std::vector<BookEntry> entries = GeneratedEntries(kGenerated);
    entries.push_back({"Smith, Zoe",
                       {"Zoe Smith", "12 Oak Road", "Boston, MA 02101-1234"},
                       {"555-0101", "555-0102", "zoe@example.com", "555-0103", "friend"},
                       "",
                       0});
    return entries;
}

class BookExchangeTest : public ::testing::Test {
  protected:
    BookExchangeTest() : t(Entries()) {
        commands = t.Form().findChild<BookExchangeCommands*>("BookExchangeCommands");
        dialer = t.Form().findChild<DialerCommands*>("DialerCommands");
    }

    std::string BookName() {
        return Component<QLabel>(t.Form(), "lblBookName")->text().toStdString();
    }
    void AddEntry(const std::string& description) {
        const std::vector<std::string> lines{description, "1 New Street"};
        t.Book().AddEntry(lines, description, 0, "", {});
    }

    BookTabHarness t;
    BookExchangeCommands* commands = nullptr;
    DialerCommands* dialer = nullptr;
    RecordingExchangeForms forms;
};

TEST_F(BookExchangeTest, WithoutTheFormsEachCommandSaysItIsNotAvailable) {
    const std::pair<const char*, const char*> cases[] = {
        {"ExportfromAddressBook1Click", "Export from Address Book"},
        {"WrenfieldtoLarkspur1Click", "Wrenfield to Larkspur"},
        {"LarkspurtoWrenfield1Click", "Larkspur to Wrenfield"},
        {"CurrentAddresstoAddressBook1Click", "Current Address to Address Book"},
        {"AlladdressestoAddressBook1Click", "All addresses to Address Book"},
    };
    for (const auto& [handler, caption] : cases) {
        SCOPED_TRACE(handler);
        t.harness.dialogs.Answer("OK");
        t.Form().RunCommand(handler);
        EXPECT_EQ(
            MessageTexts(t.harness.dialogs).back(),
            "\"" + std::string(caption) + "\" is not available in this version of Larkspur yet.");
    }
    EXPECT_EQ(t.harness.dialogs.PendingAnswers(), 0u);
}

TEST_F(BookExchangeTest, ExportAndConversionsTellTheFormsWhatTheyAreFor) {
    commands->SetForms(&forms);
    t.Form().RunCommand("ExportfromAddressBook1Click");
    t.Form().RunCommand("LarkspurtoWrenfield1Click");
    EXPECT_EQ(
        forms.calls,
        (std::vector<std::string>{
            "fields book",
            "to wrenfield|&Select the Wrenfield Address Book Destination|  Larkspur toWrenfield"}));
    EXPECT_TRUE(MessageTexts(t.harness.dialogs).empty());
}

TEST_F(BookExchangeTest, AConversionIntoThisProgramShowsAndRemembersTheBookItLeavesOpen) {
    commands->SetForms(&forms);
    const fs::path converted = t.Books() / "Converted.bks";
    // The form converts into a book of its own and opens it, as the real form does.
    forms.whileOpen = [&] {
        addresses::TBookList& book = t.Book();
        book.Clear();
        book.SetFileName(converted.string());
        const std::vector<std::string> lines{"Old Friend", "2 Elm Road"};
        book.AddEntry(lines, "Old Friend", 0, "", {});
        ASSERT_TRUE(book.SaveToFile());
        t.harness.globals.AddressBookFileName = converted.string();
    };
    t.Form().RunCommand("WrenfieldtoLarkspur1Click");
    EXPECT_EQ(forms.calls.back(),
              "to larkspur|&Select the Wrenfield Address Book to Convert|  Wrenfield To Larkspur");
    EXPECT_EQ(t.Grid().rowCount(), 1);
    EXPECT_EQ(t.RowText(0), "Old Friend");
    EXPECT_EQ(t.Lines(), "Old Friend\n2 Elm Road");
    EXPECT_EQ(BookName(), "Converted   1 records");
    EXPECT_NE(t.harness.IniText().find(converted.string()), std::string::npos);
}

TEST_F(BookExchangeTest, CopyingTheCurrentRecordKeepsTheSelectedRowNumber) {
    commands->SetForms(&forms);
    t.Tab().SelectRow(5);
    // The copy sorts to the top, so row 5 now holds the entry that was above it.
    forms.whileOpen = [&] { AddEntry("Aaron Able"); };
    t.Form().RunCommand("CurrentAddresstoAddressBook1Click");
    EXPECT_EQ(forms.calls, std::vector<std::string>{"to book current"});
    EXPECT_EQ(t.Grid().rowCount(), kGenerated + 2);
    EXPECT_EQ(t.RowText(0), "Aaron Able");
    EXPECT_EQ(t.Grid().currentRow(), 5);
    EXPECT_EQ(t.Description(), "Person 004");
    EXPECT_EQ(t.Lines(), "Person 004\n104 Main Street\nSpringfield, IL 62701");
    EXPECT_EQ(BookName(), "Default   302 records");
}

TEST_F(BookExchangeTest, ARowThatIsGoneAfterTheCopyGivesWayToTheFirstRow) {
    commands->SetForms(&forms);
    const int last = t.Grid().rowCount() - 1;
    t.Tab().SelectRow(last);
    forms.whileOpen = [&] { t.Book().Delete(0); };
    t.Form().RunCommand("CurrentAddresstoAddressBook1Click");
    EXPECT_EQ(t.Grid().currentRow(), 0);
    EXPECT_EQ(t.Description(), t.RowText(0));
}

TEST_F(BookExchangeTest, CopyingAllRecordsAsksFirst) {
    commands->SetForms(&forms);
    t.harness.dialogs.Answer("No");
    t.Form().RunCommand("AlladdressestoAddressBook1Click");
    EXPECT_TRUE(forms.calls.empty());
    const platform::MessageRequest& warning = t.harness.dialogs.Messages().back();
    EXPECT_EQ(warning.kind, platform::MessageKind::Warning);
    EXPECT_EQ(warning.text,
              "This will append all records into the current address book.\r\nIf you want a "
              "separate address book for these addresses, go to the Address Book tab and start a "
              "new book first.\r\n\r\nContinue?");

    forms.whileOpen = [&] { AddEntry("Zed Last"); };
    t.harness.dialogs.Answer("Yes");
    t.Form().RunCommand("AlladdressestoAddressBook1Click");
    EXPECT_EQ(forms.calls, std::vector<std::string>{"to book all"});
    EXPECT_EQ(BookName(), "Default   302 records");
}

TEST_F(BookExchangeTest, OutlookImportSaysOutlookIsNotThere) {
    t.harness.dialogs.Answer("OK");
    t.Form().RunCommand("ImportfromOutlook981Click", t.Form().MenuAction("ImportfromOutlook981"));
    EXPECT_EQ(MessageTexts(t.harness.dialogs),
              std::vector<std::string>{"Importing contacts from Outlook needs Microsoft Outlook, "
                                       "which is not available on Linux."});
    EXPECT_TRUE(t.harness.dialogs.Calls().empty());
}

TEST_F(BookExchangeTest, DiallingHandsTheDescriptionAndBothPhonesToOneDialerWindow) {
    std::vector<std::vector<QString>> shown;
    int made = 0;
    dialer->SetDialerMaker([&] {
        ++made;
        return std::make_unique<RecordingPhoneDialer>(shown);
    });
    t.Tab().SelectRow(t.RowOf("Smith, Zoe"));
    t.Form().RunCommand("VoicePhone2CMDClick", t.Form().MenuAction("DialCurrentRecord2"));
    t.Tab().SelectRow(0);
    // The grid's pop-up menu dials the same way.
    t.Tab().PopupMenu().findChild<QAction*>("DialPhonefor1")->trigger();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (std::vector<QString>{"Smith, Zoe", "555-0101", "555-0103"}));
    EXPECT_EQ(shown[1], (std::vector<QString>{"Person 000", "555-1000", ""}));
    EXPECT_EQ(made, 1);
}

TEST_F(BookExchangeTest, DiallingWithoutADialerSaysSoAndAnEmptyBookDialsNothing) {
    t.harness.dialogs.Answer("OK");
    t.Form().RunCommand("VoicePhone2CMDClick");
    EXPECT_EQ(MessageTexts(t.harness.dialogs),
              std::vector<std::string>{
                  "\"Dial Phone\" is not available in this version of Larkspur yet."});

    std::vector<std::vector<QString>> shown;
    dialer->SetDialerMaker([&] { return std::make_unique<RecordingPhoneDialer>(shown); });
    t.Book().Clear();
    t.Tab().FillGrid();
    t.Form().RunCommand("VoicePhone2CMDClick");
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace lks::shell
