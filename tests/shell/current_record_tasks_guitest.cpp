// The current-record tasks of the program as shipped (its own start-up wiring, in this
// process, on a real address table): the envelope, the letter and the message in the user's
// own mail program. Only the message boxes are answered by a script, and the desktop's link
// opener is recorded.
// The address data's and the engine's headers come before Qt's.
#include "addresses/address_data_module.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "tabledb/table.h"
#include "tablestore/data_session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "letters/memo_form.h"
#include "platform/scripted_dialogs.h"
#include "shell/address_table_data_module.h"
#include "shell/current_record_tasks.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

struct Person {
    std::string first;
    std::string last;
    std::string email;
};

class CurrentRecordTasksTest : public testing::ProgramTest {
  protected:
    ~CurrentRecordTasksTest() override { program.reset(); }

    // The program on a table holding one person.
    TMainForm& StartWith(const Person& person) {
        const fs::path people = Data() / "Data" / "People.dat";
        addresses::WithEngineSession([&](tablestore::TDataSession& session) {
            addresses::CreateAddressTable(session, people);
        });
        tabledb::TLksTable cursor;
        cursor.SetTableName(people.string());
        cursor.Open();
        cursor.Append();
        cursor.FieldByName("FIRST").SetAsString(person.first);
        cursor.FieldByName("LAST").SetAsString(person.last);
        cursor.FieldByName("ADDRESS1").SetAsString("1 Main Street");
        cursor.FieldByName("CITY").SetAsString("Lodi");
        cursor.FieldByName("STATE").SetAsString("CA");
        cursor.FieldByName("ZIP").SetAsString("95240");
        cursor.FieldByName("EMAIL").SetAsString(person.email);
        cursor.Post();
        cursor.Close();
        lks::testing::WriteText(Data() / "Larkspur.INI",
                                "[ADDRESS FILE]\nAddress File Name=" + people.string() + "\n");
        TMainForm& form = Start();
        form.SelectTab(MainTab::Database);
        auto* tasks = form.findChild<CurrentRecordTasks*>("CurrentRecordTasks");
        EXPECT_NE(tasks, nullptr);
        if (tasks != nullptr)
            tasks->SetLinkOpener([this](const QUrl& url) {
                opened.push_back(url.toEncoded().toStdString());
                return true;
            });
        return form;
    }
    QString DocumentText(TMainForm& form) {
        auto* memo = dynamic_cast<letters::TMemoForm*>(form.MemoForm());
        return memo != nullptr ? memo->Text() : QString();
    }

    std::vector<std::string> opened;
};

// The link is built field by field and percent-encoded: nothing in a name can add headers or
// recipients, and an address that could is no address.
TEST_F(CurrentRecordTasksTest, TheMailLinkIsEncodedAndABadAddressOpensNothing) {
    struct Case {
        const char* name;
        Person person;
        std::string link;  // empty: nothing opens
        std::string message;
    };
    const Case cases[] = {
        {"plain",
         {"Ann", "Smith", "ann@example.com"},
         "mailto:Ann%20Smith%20%3Cann@example.com%3E",
         ""},
        {"a name with header characters",
         {"Ann?cc=x&bcc=y", "Smith", "ann@example.com"},
         "mailto:Ann%3Fcc%3Dx%26bcc%3Dy%20Smith%20%3Cann@example.com%3E",
         ""},
        {"no at sign",
         {"Ann", "Smith", "ann.example.com"},
         "",
         "Ann Smith has no valid Email Address"},
        {"empty", {"Bob", "Jones", ""}, "", "Bob Jones has no valid Email Address"},
        {"an address adding a recipient",
         {"Ann", "Smith", "ann@example.com?cc=eve@example.com"},
         "",
         "Ann Smith has no valid Email Address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program.reset();
        fs::remove_all(Data() / "Data");
        fs::create_directories(Data() / "Data");
        opened.clear();
        if (!c.message.empty()) dialogs.Answer("OK");
        const std::size_t before = dialogs.Messages().size();
        TMainForm& form = StartWith(c.person);
        form.MenuAction("StartEmailMessageinYourDefaultEmailProgram1")->trigger();
        if (c.link.empty()) {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(dialogs.Messages().size(), before + 1);
            EXPECT_EQ(dialogs.Messages().back().text, c.message);
        } else {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], c.link);
            EXPECT_EQ(opened[0].find('?'), std::string::npos);
            EXPECT_EQ(dialogs.Messages().size(), before);
        }
    }
}

TEST_F(CurrentRecordTasksTest, TheProgramsEmailFormIsNotOpenedForARecordWithoutAnAddress) {
    TMainForm& form = StartWith({"Bob", "Jones", "bob.example.com"});
    dialogs.Answer("OK");
    form.MenuAction("EmailCurrentRecord1")->trigger();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Bob Jones has no valid Email Address");
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window->objectName().contains("Email"))
            << window->objectName().toStdString();
}

TEST_F(CurrentRecordTasksTest, AnEnvelopeForTheRecordTakesItsAddressToTheEnvelopesTab) {
    TMainForm& form = StartWith({"Ann", "Smith", "ann@example.com"});
    auto* memo = form.findChild<QTextEdit*>("AddressMemo");
    ASSERT_NE(memo, nullptr);
    memo->clear();
    form.MenuAction("PrintEnvelopeForCurrentRecord2")->trigger();
    EXPECT_EQ(form.ActiveTab(), MainTab::Envelopes);
    EXPECT_TRUE(memo->toPlainText().contains("Ann Smith")) << memo->toPlainText().toStdString();
    EXPECT_TRUE(memo->toPlainText().contains("Lodi"));
}

TEST_F(CurrentRecordTasksTest, ALetterToTheRecordStartsANewDocumentWithItsAddress) {
    TMainForm& form = StartWith({"Ann", "Smith", "ann@example.com"});
    // A default letterhead that is missing is asked about once, and the letter goes on.
    form.Environment().globals.DefaultLetterhead = "Gone";
    dialogs.Answer("No");
    form.MenuAction("WriteLetterforCurrentRecord1")->trigger();
    EXPECT_EQ(form.ActiveTab(), MainTab::Documents);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("\"Gone.LHD\" can't be found.", 0), 0u) << Messages()[0];
    const QString text = DocumentText(form);
    EXPECT_TRUE(text.contains("Ann Smith")) << text.toStdString();
    EXPECT_TRUE(text.contains("1 Main Street"));
    EXPECT_TRUE(form.MemoForm()->IsModified());

    // Without a current address: an empty letter and the notice.
    form.Environment().globals.DefaultLetterhead.clear();
    form.Environment().globals.CurrentAddress.clear();
    // The letter so far is let go (the save question has its own test in the document window's).
    dynamic_cast<letters::TMemoForm*>(form.MemoForm())->SetModified(0);
    dialogs.Answer("OK");
    form.MenuAction("WriteLetterforCurrentRecord1")->trigger();
    EXPECT_EQ(Messages().back(), "No address is activated.");
    EXPECT_FALSE(DocumentText(form).contains("Ann Smith"));
}

// The Tasks menus name the current address when they open; the Address Book's label item
// ends in "?" and its clipboard item has two blanks before the parenthesis.
TEST_F(CurrentRecordTasksTest, TheTasksMenusNameTheCurrentAddress) {
    TMainForm& form = StartWith({"Ann", "Smith", "ann@example.com"});
    auto captions = [&](const char* menu) {
        std::map<std::string, std::string> texts;
        for (QAction* action : form.MenuAction(menu)->menu()->actions())
            texts[action->objectName().toStdString()] = action->text().toStdString();
        return texts;
    };
    form.RunCommand("Tasks1Click");
    // The address line as the address format gives it, its trailing blank included.
    auto database = captions("Tasks1");
    EXPECT_EQ(database["PrintEnvelopeForCurrentRecord2"], "Print &Envelope for: Ann Smith ");
    EXPECT_EQ(database["PrintLabelforCurrentRecord1"], "Print &Label for: Ann Smith ");
    EXPECT_EQ(database["WriteLetterforCurrentRecord1"], "&Write Letter to: Ann Smith ");
    EXPECT_EQ(database["EmailCurrentRecord1"], "Em&ail to: Ann Smith ");
    EXPECT_EQ(database["DialCurrentRecord1"], "Dial Phone for: Ann Smith ");
    EXPECT_EQ(database["SavetoAddressBook1"], "&Save to Address Book (Ann Smith )");
    EXPECT_EQ(database["CurrentAddresstoClipboard1"], "Current Address to Clipboard (Ann Smith )");

    form.findChild<QLineEdit*>("edDescription")->setText("Bob Jones");
    form.RunCommand("Tasks2Click");
    auto book = captions("Tasks2");
    EXPECT_EQ(book["PrintLabelforCurrentRecord3"], "Print &Label for: Bob Jones?");
    EXPECT_EQ(book["CurrentBookAddresstoClipboard1"], "Current Address to Clipboard  (Bob Jones)");
    EXPECT_EQ(book["WriteLetterforCurrentRecord3"], "&Write Letter to: Bob Jones");
}

}  // namespace
}  // namespace lks::shell
