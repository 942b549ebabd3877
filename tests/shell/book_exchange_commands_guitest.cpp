// The Address Book commands that open the reports, import and export forms, the copies of
// address-table records into the book, and dialling from the book, on a real address book in the
// program as shipped (its own start-up wiring and forms, in this process; a stand-in only for the
// modem dialer).
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "addresses/address_book.h"
#include "addresses/old_address_book.h"
#include "shell/address_book/book_exchange_commands.h"
#include "shell/address_table_data_module.h"
#include "shell/dialer_commands.h"
#include "tests/doubles/shell/recording_feature_forms.h"
#include "tests/shell/address_book_program_support.h"
#include "tests/shell/gui_app_support.h"
#include "transfer/forms/book_forms.h"
#include "transfer/forms/contact_forms.h"
#include "transfer/forms/text_export_form.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using testing::BookEntry;
using testing::Component;
using testing::GeneratedEntries;
using testing::OnModal;
using testing::ReadBook;
using transfer::TConvertAddBkForm;
using transfer::TdBaseToBookForm;
using transfer::TSelFieldsForm;

// With the one entry added in Entries the book holds 301 records, the number the window's book
// name shows in the tests below.
constexpr int kGenerated = 300;

// The added entry sorts after every "Person" entry and has all five extras filled, so the dialling
// test can tell which of them are used. Its description, "Smith, Zoe", differs from its first
// line, "Zoe Smith", so a test can tell which of the two was written.
std::vector<BookEntry> Entries() {
    std::vector<BookEntry> entries = GeneratedEntries(kGenerated);
    entries.push_back({"Smith, Zoe",
                       {"Zoe Smith", "12 Oak Road", "Boston, MA 02101-1234"},
                       {"555-0101", "555-0102", "zoe@example.com", "555-0103", "friend"},
                       "",
                       0});
    return entries;
}

class BookExchangeTest : public testing::BookProgramTest {
  protected:
    // The program makes its own command objects when it starts; the fixture finds them by object
    // name among the form's children and does not own them.
    BookExchangeTest() : BookProgramTest(Entries()) {
        commands = Form().findChild<BookExchangeCommands*>("BookExchangeCommands");
        dialer = Form().findChild<DialerCommands*>("DialerCommands");
    }

    addresses::tAddDbi& Dbi() { return program->AddressTable().Module().AddDbi(); }
    // Counts by walking the table the window itself uses, so the current record is left at the
    // end. A test that needs a certain record must move to it afterwards.
    int TableRecords() {
        int count = 0;
        for (Dbi().FirstAddress(); !program->AddressTable().Module().tblAddress().Eof();
             Dbi().NextAddress())
            ++count;
        return count;
    }
    // A Wrenfield book of the entries, written as that program writes them.
    void WriteOldBook(const fs::path& file, const std::vector<BookEntry>& entries) {
        // This book has no file name and stays in memory; it only feeds the conversion to the old
        // format.
        addresses::TBookList book;
        for (const BookEntry& entry : entries)
            book.AddEntry(entry.lines, entry.description, entry.tag, entry.note, entry.extras);
        addresses::TSortList old;
        addresses::FillOldBook(book, old);
        old.SetFileName(file.string());
        // A failed ASSERT leaves only this helper, not the test that called it, and it needs the
        // helper to return void.
        ASSERT_TRUE(old.SaveFile());
    }

    BookExchangeCommands* commands = nullptr;
    DialerCommands* dialer = nullptr;
};

TEST_F(BookExchangeTest, WithoutTheFormsEachCommandSaysItIsNotAvailable) {
    commands->SetForms(nullptr);
    const std::pair<const char*, const char*> cases[] = {
        {"ExportfromAddressBook1Click", "Export from Address Book"},
        {"WrenfieldtoLarkspur1Click", "Wrenfield to Larkspur"},
        {"LarkspurtoWrenfield1Click", "Larkspur to Wrenfield"},
        {"CurrentAddresstoAddressBook1Click", "Current Address to Address Book"},
        {"AlladdressestoAddressBook1Click", "All addresses to Address Book"},
    };
    for (const auto& [handler, caption] : cases) {
        SCOPED_TRACE(handler);
        // Answers are queued before the command runs, because the message box takes its answer
        // while Run is still going.
        dialogs.Answer("OK");
        Run(handler);
        EXPECT_EQ(Messages().back(), "\"" + std::string(caption) +
                                         "\" is not available in this version of Larkspur yet.");
    }
    // Nothing left over shows that each command used up the one answer queued for it.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(BookExchangeTest, ExportWritesTheBooksEntriesToTheChosenFile) {
    const fs::path file = scratch.path() / "book.txt";
    bool book = false;
    // The handler is set up before Run, since the command does not return until its modal window
    // closes. The handler therefore has to close the window itself.
    OnModal<TSelFieldsForm>([&](TSelFieldsForm& window) {
        book = window.ExportsBook();
        window.MoveToExport({"Description", "Line1"});
        // The answers are used in the order queued: first the file name, then the reply to the
        // question about viewing the file.
        dialogs.Answer(file.string());
        dialogs.Answer("No");  // view the file?
        EXPECT_TRUE(window.Export());
        window.reject();
    });
    Run("ExportfromAddressBook1Click");
    EXPECT_TRUE(book);
    ASSERT_TRUE(fs::exists(file));
    const std::string text = ReadText(file);
    EXPECT_NE(text.find("Person 000"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("Zoe Smith"), std::string::npos);
    // There is one line for each entry, 300 generated and one added, so the message starts with
    // 301.
    EXPECT_EQ(Messages().back(), std::to_string(kGenerated + 1) + " Lines saved to " +
                                     file.string() + "\r\n\r\nDo you want to view the file?");
}

TEST_F(BookExchangeTest, ConvertingToWrenfieldWritesTheBookInThatProgramsFormat) {
    const fs::path file = Books() / "Old.add";
    QString title;
    QString select;
    OnModal<TConvertAddBkForm>([&](TConvertAddBkForm& window) {
        title = window.windowTitle();
        select = testing::Child<QPushButton>(window, "SelEMLOcationCMD").text();
        dialogs.Answer(file.string());
        dialogs.Answer("No");  // convert another?
        testing::Child<QPushButton>(window, "SelEMLOcationCMD").click();
    });
    Run("LarkspurtoWrenfield1Click");
    EXPECT_TRUE(title.endsWith("  Larkspur toWrenfield")) << title.toStdString();
    EXPECT_EQ(select, "&Select the Wrenfield Address Book Destination");
    // The file choice is not among the messages, so the closing question is the only one expected.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Do you want to convert another address book?"});
    // The result is read back with the old format's own class, so the check covers the file on
    // disk and not the converter's memory.
    addresses::TSortList old;
    old.SetFileName(file.string());
    ASSERT_TRUE(old.ReadFile());
    ASSERT_EQ(old.Count(), kGenerated + 1);
    std::vector<std::string> firstLines;
    for (int i = 0; i < old.Count(); ++i) firstLines.push_back(old.GetLine(i, 0));
    EXPECT_NE(std::find(firstLines.begin(), firstLines.end(), "Zoe Smith"), firstLines.end());
    // The open book stays as it was.
    EXPECT_EQ(Book().FileName(), DefaultBook().string());
    EXPECT_EQ(BookName(), "Default   301 records");
}

TEST_F(BookExchangeTest, AConversionIntoThisProgramShowsAndRemembersTheBookItLeavesOpen) {
    const fs::path old = Books() / "Friends.add";
    WriteOldBook(old, {{"Old Friend", {"Old Friend", "2 Elm Road"}, {}, "", 0}});
    // The name typed below is just "Converted"; the command has to add the book folder and the
    // extension.
    const fs::path converted = Books() / "Converted.bks";
    QString title;
    QString select;
    OnModal<TConvertAddBkForm>([&](TConvertAddBkForm& window) {
        title = window.windowTitle();
        select = testing::Child<QPushButton>(window, "SelEMLOcationCMD").text();
        // Two queues are filled here: dialogs answers the file choice and the last question, forms
        // answers the choice of target and the name.
        dialogs.Answer(old.string());
        forms.AnswerChoice(1);  // import to a new book
        forms.AnswerInput(true, "Converted");
        dialogs.Answer("No");  // convert another?
        testing::Child<QPushButton>(window, "SelEMLOcationCMD").click();
    });
    Run("WrenfieldtoLarkspur1Click");
    EXPECT_TRUE(title.endsWith("  Wrenfield To Larkspur")) << title.toStdString();
    EXPECT_EQ(select, "&Select the Wrenfield Address Book to Convert");
    EXPECT_EQ(forms.Pending(), 0u);
    // The two calls are the choice of a new book and the request for its name.
    ASSERT_EQ(forms.Calls().size(), 2u);
    EXPECT_EQ(forms.Calls()[1].message, "Enter a name for the new Address Book name");
    EXPECT_EQ(Grid().rowCount(), 1);
    EXPECT_EQ(RowText(0), "Old Friend");
    EXPECT_EQ(Lines(), "Old Friend\n2 Elm Road");
    EXPECT_EQ(BookName(), "Converted   1 records");
    EXPECT_EQ(ReadBook(converted)->Count(), 1);
    // The new book's path must be in the settings file, which is what remembering it means here.
    EXPECT_NE(IniText().find(converted.string()), std::string::npos);
    // The default book keeps its 301 entries, so the import went to the new book alone.
    EXPECT_EQ(ReadBook(DefaultBook())->Count(), kGenerated + 1);
}

TEST_F(BookExchangeTest, CopyingTheCurrentRecordKeepsTheSelectedRowNumber) {
    // A table record whose entry sorts above the selected row.
    std::string last;
    // The break leaves the table on the record it found, and that is the current record the
    // command copies. A name below "P" sorts above all the "Person" entries, so the new entry
    // lands in row 0.
    for (Dbi().FirstAddress(); !program->AddressTable().Module().tblAddress().Eof();
         Dbi().NextAddress()) {
        last = Dbi().GetFieldText("LAST");
        if (!last.empty() && last < "P") break;
    }
    ASSERT_LT(last, "P");
    // Row 5 shows "Person 005" now. The copy pushes each row down by one, so the same row number
    // shows "Person 004" afterwards.
    Tab().SelectRow(5);
    QString title;
    OnModal<TdBaseToBookForm>([&](TdBaseToBookForm& window) {
        title = window.windowTitle();
        // Save returns how many records it copied.
        EXPECT_EQ(window.Save(), 1);
    });
    Run("CurrentAddresstoAddressBook1Click");
    EXPECT_EQ(title, "Save Database Addresses to Address Book");
    EXPECT_EQ(Grid().rowCount(), kGenerated + 2);
    EXPECT_TRUE(RowText(0).starts_with(last)) << RowText(0);
    // Row 5 now holds the entry that was above it.
    EXPECT_EQ(Grid().currentRow(), 5);
    EXPECT_EQ(Description(), "Person 004");
    EXPECT_EQ(Lines(), "Person 004\n104 Main Street\nSpringfield, IL 62701");
    EXPECT_EQ(BookName(), "Default   302 records");
    EXPECT_EQ(ReadBook(DefaultBook())->Count(), kGenerated + 2);
}

TEST_F(BookExchangeTest, ARowThatIsGoneAfterTheCopyGivesWayToTheFirstRow) {
    // With 301 rows this is row 300. After one entry is deleted the rows run from 0 to 299, so row
    // 300 no longer exists and the selection has to move.
    const int last = Grid().rowCount() - 1;
    Tab().SelectRow(last);
    // The book loses an entry while the form is open; nothing is copied.
    OnModal<TdBaseToBookForm>([&](TdBaseToBookForm& window) {
        // The entry is removed straight from the book, behind the grid's back. The row count below
        // then shows that the command refills the grid even when the form is cancelled.
        Book().Delete(0);
        window.reject();
    });
    Run("CurrentAddresstoAddressBook1Click");
    EXPECT_EQ(Grid().rowCount(), last);
    EXPECT_EQ(Grid().currentRow(), 0);
    EXPECT_EQ(Description(), RowText(0));
}

TEST_F(BookExchangeTest, CopyingAllRecordsAsksFirst) {
    // Counted before any copy, as the number of entries the book must gain.
    const int records = TableRecords();
    ASSERT_GT(records, 0);
    int shown = 0;
    // The watcher is kept because the form should not appear in the first run. Left in place, it
    // would catch the window of the second run and cancel it.
    QPointer<QObject> watcher = OnModal<TdBaseToBookForm>([&](TdBaseToBookForm& window) {
        ++shown;
        window.reject();
    });
    dialogs.Answer("No");
    Run("AlladdressestoAddressBook1Click");
    // Pending events are handled first, so a form that was opened by mistake would still be caught
    // and counted.
    QApplication::processEvents();
    // The QPointer turns null if the watcher has already gone, and deleting null does nothing.
    delete watcher.data();
    EXPECT_EQ(shown, 0);
    const platform::MessageRequest& warning = dialogs.Messages().back();
    EXPECT_EQ(warning.kind, platform::MessageKind::Warning);
    EXPECT_EQ(warning.text,
              "This will append all records into the current address book.\r\nIf you want a "
              "separate address book for these addresses, go to the Address Book tab and start a "
              "new book first.\r\n\r\nContinue?");
    EXPECT_EQ(ReadBook(DefaultBook())->Count(), kGenerated + 1);

    OnModal<TdBaseToBookForm>([&](TdBaseToBookForm& window) {
        ++shown;
        EXPECT_EQ(window.Save(), records);
    });
    dialogs.Answer("Yes");
    Run("AlladdressestoAddressBook1Click");
    // The count runs over both halves of the test: none after "No", one after "Yes".
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(BookName(), "Default   " + std::to_string(kGenerated + 1 + records) + " records");
    EXPECT_EQ(ReadBook(DefaultBook())->Count(), kGenerated + 1 + records);
}

TEST_F(BookExchangeTest, OutlookImportWithoutTheFormsSaysOutlookIsNotThere) {
    commands->SetForms(nullptr);
    dialogs.Answer("OK");
    Form().RunCommand("ImportfromOutlook981Click", Form().MenuAction("ImportfromOutlook981"));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Importing contacts from Outlook needs Microsoft Outlook, "
                                       "which is not available on Linux."});
    // The message must come before the question about where to import to, so no choice form was
    // shown.
    EXPECT_TRUE(forms.Calls().empty());
}

TEST_F(BookExchangeTest, OutlookImportReadsTheContactsOfAVCardFileIntoTheBook) {
    const fs::path cards = scratch.path() / "contacts.vcf";
    lks::testing::WriteText(cards,
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Archer;Ann;;;\r\nFN:Ann Archer\r\n"
                            "ADR;TYPE=WORK:;;1 Elm Street;Dover;DE;19901;\r\n"
                            "TEL;TYPE=WORK:555-0150\r\nEND:VCARD\r\n");
    // Stays at -1 until the import window has really run, which tells a cancelled import from one
    // that found nothing.
    int imported = -1;
    // This handler is set up once for both runs. The first run is cancelled before the window
    // opens, so the handler is still waiting when the second run opens it.
    OnModal<transfer::TOutlookForm>([&](transfer::TOutlookForm& window) {
        // Queued only when the window is open, so these answers follow the file name and the first
        // "Yes" given below.
        dialogs.Answer("Yes");  // import all?
        dialogs.Answer("OK");   // processed
        imported = window.ImportAll();
        window.accept();
    });
    // The import first asks where to; its own Cancel ends it.
    forms.AnswerChoice(0);
    Form().RunCommand("ImportfromOutlook981Click", Form().MenuAction("ImportfromOutlook981"));
    EXPECT_EQ(imported, -1);
    // Cancelling the first question must end the command before it asks for a contact file.
    EXPECT_TRUE(dialogs.FileRequests().empty());
    forms.AnswerChoice(2);  // merge with the open book
    dialogs.Answer(cards.string());
    dialogs.Answer("Yes");  // we found 1 contact
    Form().RunCommand("ImportfromOutlook981Click", Form().MenuAction("ImportfromOutlook981"));
    // One choice was asked in each run, so the second entry belongs to the run that went through.
    ASSERT_EQ(forms.Calls().size(), 2u);
    EXPECT_EQ(forms.Calls()[1].message, "Import to NEW file?");
    EXPECT_EQ(forms.Calls()[1].caption1, "Merge with Current File?");
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(dialogs.FileRequests().back().title, "Select a Contact File");
    EXPECT_EQ(Messages().back(), "1 contacts processed");
    const auto saved = ReadBook(DefaultBook());
    ASSERT_EQ(saved->Count(), kGenerated + 2);
    EXPECT_EQ(BookName(), "Default   302 records");
    EXPECT_EQ(Grid().rowCount(), kGenerated + 2);
    // The new entry's place in the book is not assumed, so all entries are searched.
    bool found = false;
    for (int i = 0; i < saved->Count(); ++i)
        if (saved->GetLine(i, 0).find("Ann Archer") != std::string::npos) found = true;
    EXPECT_TRUE(found);
}

TEST_F(BookExchangeTest, DiallingHandsTheDescriptionAndBothPhonesToOneDialerWindow) {
    std::vector<std::vector<QString>> shown;
    int made = 0;
    // The maker counts its calls, and each dialer it makes records into the same list. Two dials
    // with one dialer made show that the window is kept and used again.
    dialer->SetDialerMaker([&] {
        ++made;
        return std::make_unique<RecordingPhoneDialer>(shown);
    });
    Tab().SelectRow(RowOf("Smith, Zoe"));
    Form().RunCommand("VoicePhone2CMDClick", Form().MenuAction("DialCurrentRecord2"));
    Tab().SelectRow(0);
    // The grid's pop-up menu dials the same way.
    Tab().PopupMenu().findChild<QAction*>("DialPhonefor1")->trigger();
    ASSERT_EQ(shown.size(), 2u);
    // The numbers are the first and fourth extras; "555-0102", the second, is not passed on.
    EXPECT_EQ(shown[0], (std::vector<QString>{"Smith, Zoe", "555-0101", "555-0103"}));
    // A missing second phone is handed over as empty text, so the dialer still gets three values.
    EXPECT_EQ(shown[1], (std::vector<QString>{"Person 000", "555-1000", ""}));
    EXPECT_EQ(made, 1);
}

TEST_F(BookExchangeTest, DiallingWithoutADialerSaysSoAndAnEmptyBookDialsNothing) {
    // No modem dialer can be made.
    dialer->SetDialerMaker([] { return std::unique_ptr<PhoneDialer>(); });
    dialogs.Answer("OK");
    Form().RunCommand("VoicePhone2CMDClick");
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "\"Dial Phone\" is not available in this version of Larkspur yet."});

    std::vector<std::vector<QString>> shown;
    // A working dialer is put back, so an empty list at the end is due to the empty book and not
    // to a missing dialer.
    dialer->SetDialerMaker([&] { return std::make_unique<RecordingPhoneDialer>(shown); });
    Book().Clear();
    // Clear changes only the book; the grid has to be refilled to lose its rows as well.
    Tab().FillGrid();
    Form().RunCommand("VoicePhone2CMDClick");
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace lks::shell
