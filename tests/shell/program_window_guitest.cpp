// The program as shipped, in this process: the main window made and wired by the program's own
// start-up code, on a real address table, the roads through the table password, the
// conversion of version-1 tables, the repair window, the ZIP lookup, the address formats and
// the exception log. Only the message boxes are answered by a script.
// The address data's and the engine's headers come before Qt's, whose keywords they would meet
// otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_formats.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "addresses/forms/repair_form.h"
#include "addresses/forms/user_define_form.h"
#include "addresses/mem_dataset.h"
#include "addresses/zip_data_file.h"
#include "addresses/zip_module.h"
#include "dataset/dataset_error.h"
#include "dataset/field.h"
#include "tabledb/session.h"
#include "tabledb/table.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_session.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "letters/memo_form.h"
#include "mail/exception_log.h"
#include "platform/qt/password_dialog.h"
#include "platform/scope_guard.h"
#include "platform/scripted_dialogs.h"
#include "shell/address_table_data_module.h"
#include "shell/main_form.h"
#include "shell/preferences_form.h"
#include "shell/program_window.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

#include <QTabWidget>

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

using testing::OnModal;

// Password of the encrypted tables made here. It must differ from the wrong one typed first, and
// no message may show it.
constexpr std::string_view kSecret = "Sesame42";

// The fields of an address record that vary between tests; AddPeople gives everyone the same
// street.
struct Person {
    std::string last;
    std::string first;
    std::string city;
    std::string state;
    std::string zip;
};

// Adds the people to the closed address table.
void AddPeople(const fs::path& table, const std::vector<Person>& people) {
    // An encrypted table opens here only if its password is already in the session, so the caller
    // adds it first.
    tabledb::TLksTable cursor;
    cursor.SetTableName(table.string());
    cursor.Open();
    for (const Person& p : people) {
        cursor.Append();
        cursor.FieldByName("LAST").SetAsString(p.last);
        cursor.FieldByName("FIRST").SetAsString(p.first);
        cursor.FieldByName("ADDRESS1").SetAsString("1 Main Street");
        cursor.FieldByName("CITY").SetAsString(p.city);
        cursor.FieldByName("STATE").SetAsString(p.state);
        cursor.FieldByName("ZIP").SetAsString(p.zip);
        cursor.Post();
    }
    cursor.Close();
}

// Reads one field of every record, in the table's current order. It moves the table's own cursor
// and leaves it at the end, and callers that don't depend on the order sort the result.
std::vector<std::string> Column(tabledb::TLksTable& table, const char* field) {
    std::vector<std::string> values;
    for (table.First(); !table.Eof(); table.Next())
        values.push_back(table.FieldByName(field).AsString());
    return values;
}

// Adds to the common fixture the clean-up of the engine session, which outlives a single test.
class ProgramWindowTest : public testing::ProgramTest {
  protected:
    // The window is destroyed first, then the session forgets its passwords. One left behind would
    // open the next test's encrypted table without asking.
    ~ProgramWindowTest() override {
        program.reset();
        tabledb::Session().RemoveAllPasswords();
    }

    // Usable only after Start() has made the program, and not once it has been reset.
    addresses::TDBIDM& Module() { return program->AddressTable().Module(); }
};

TEST_F(ProgramWindowTest, AnEncryptedTableAsksForItsPasswordAndOpens) {
    const fs::path secret = Data() / "Data" / "Secret.dat";
    // The program has no part in making the encrypted table; it is created directly through the
    // engine, before the window exists.
    addresses::WithEngineSession([&](tablestore::TDataSession& session) {
        tablestore::TDataDirectory* folder =
            session.OpenDirectory("", secret.parent_path().string());
        {
            // The cursor refers to the folder, so it lives in an inner block and is gone before
            // the folder is closed.
            tablestore::TDataCursor cursor(*folder);
            cursor.SetTableName(secret.filename().string());
            cursor.SetExclusive(true);
            tablestore::TableDefinition definition = addresses::AddressTableDefinition();
            definition.encrypted = true;
            definition.password = std::string(kSecret);
            cursor.CreateTable(definition, true);
        }
        session.CloseDirectory(folder);
    });
    // The password is lent to the session just long enough to fill the table. With it removed
    // again, the program has to ask.
    tabledb::Session().AddPassword(kSecret);
    AddPeople(secret, {{"Smith", "Ann", "Lodi", "CA", "95240"}});
    tabledb::Session().RemoveAllPasswords();

    TMainForm& form = Start();
    int asked = 0;
    // A wrong password first: the dialog comes back until the right one is given.
    const std::vector<std::string> typed{"wrong", std::string(kSecret)};
    // A std::function, because the handler has to name itself to wait for the next dialog.
    std::function<void(platform::TLksPasswordDialog&)> answer =
        [&](platform::TLksPasswordDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Enter password");
            // at() throws if more dialogs come than there are answers, where plain indexing would
            // read past the end.
            QTest::keyClicks(dialog.Edit(), QString::fromStdString(typed.at(asked)));
            ++asked;
            QTest::mouseClick(dialog.OKButton(), Qt::LeftButton);
            // Another dialog is awaited only while an answer is left: after "wrong" asked is 1 of
            // 2 and the handler is set again, after the right password it is 2 and nothing stays
            // waiting.
            if (asked < static_cast<int>(typed.size())) OnModal(answer);
        };
    OnModal(answer);
    // The scripted answer stands for the file chosen, and has to be queued before the command
    // runs, since the command returns only when all its dialogs are done.
    dialogs.Answer(secret.string());
    form.RunCommand("OpenAddressList1Click");

    // Two dialogs mean that the wrong password was refused and the right one accepted at once.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(form.Environment().globals.AddressFileName, secret.string());
    tabledb::TLksTable& table = Module().tblAddress();
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(Column(table, "LAST"), std::vector<std::string>{"Smith"});
    // No message shown on the way may contain the password.
    for (const std::string& text : dialogs.Texts())
        EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
}

TEST_F(ProgramWindowTest, CancelAtThePasswordLeavesTheTableClosedAndSaysSo) {
    const fs::path secret = Data() / "Data" / "Locked.dat";
    // The table needs no records here, because it never gets opened.
    addresses::WithEngineSession([&](tablestore::TDataSession& session) {
        tablestore::TDataDirectory* folder =
            session.OpenDirectory("", secret.parent_path().string());
        {
            tablestore::TDataCursor cursor(*folder);
            cursor.SetTableName(secret.filename().string());
            cursor.SetExclusive(true);
            tablestore::TableDefinition definition = addresses::AddressTableDefinition();
            definition.encrypted = true;
            definition.password = std::string(kSecret);
            cursor.CreateTable(definition, true);
        }
        session.CloseDirectory(folder);
    });
    TMainForm& form = Start();
    const std::string before = form.Environment().globals.AddressFileName;
    int cancelled = 0;
    // Each password dialog is cancelled; the last watcher is stopped with the test, which it
    // refers to.
    QPointer<QObject> watcher;
    // Sets itself again after each dialog, so the test does not depend on how many times the
    // password is asked. One watcher is thus left waiting at the end.
    std::function<void(platform::TLksPasswordDialog&)> cancel =
        [&](platform::TLksPasswordDialog& dialog) {
            ++cancelled;
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            watcher = OnModal(cancel);
        };
    watcher = OnModal(cancel);
    // Runs on every way out, a failed ASSERT included, and before the handler and the watcher
    // pointer go, as it was declared after them. The QPointer is null if the watcher is already
    // gone, and deleting null does nothing.
    const platform::Finally stop([&watcher] { delete watcher.data(); });
    // The answers are used in this order: the file chosen, the failure message, the second choice
    // of a file, and the notice of the blank table.
    dialogs.Answer(secret.string());
    dialogs.Answer("OK");      // "Unable to load"
    dialogs.Answer("Cancel");  // no other table chosen
    dialogs.Answer("OK");      // a new blank table
    form.RunCommand("OpenAddressList1Click");
    EXPECT_GE(cancelled, 1);
    // The name is neither the locked table nor the one open before, so the blank table has taken
    // over.
    EXPECT_NE(form.Environment().globals.AddressFileName, secret.string());
    EXPECT_NE(form.Environment().globals.AddressFileName, before);
    // Four answers give two messages, because the two file choices are not counted among them.
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0], "Unable to load  " + secret.string());
    EXPECT_TRUE(Module().tblAddress().Active());
}

// A version-1 table file of three people, as the first version wrote it.
fs::path MakeDta(const fs::path& file) {
    // The table is built in memory, field by field, and written out in one go by SaveToFile. Only
    // LAST and CITY get values; the other fields stay unset.
    addresses::TMemDataSet table;
    using dataset::FieldType;
    table.FieldsDefinition().Add("LAST", FieldType::String, 30);
    for (const char* field : {"FIRST", "INIT", "PREFIX", "TITLE", "ORG", "ADDRESS1", "ADDRESS2",
                              "CITY", "STATE", "ZIP", "COUNTRY"})
        table.FieldsDefinition().Add(field, FieldType::String, 40);
    table.FieldsDefinition().Add("ENTDATE", FieldType::Date, 0);
    table.FieldsDefinition().Add("LASTUSED", FieldType::Date, 0);
    for (const char* field : {"PHONE1", "PHONE2", "FAX", "EMAIL", "NOTE", "CATEGORY"})
        table.FieldsDefinition().Add(field, FieldType::String, 80);
    table.FieldsDefinition().Add("TAG", FieldType::String, 1);
    table.FieldsDefinition().Add("ID", FieldType::Float, 0);
    for (const char* field : {"DATA1", "DATA2", "DATA3", "SUFFIX"})
        table.FieldsDefinition().Add(field, FieldType::String, 30);
    table.Open();
    // The names are not in alphabetical order, so the test sorts what it reads back before
    // comparing.
    for (const char* last : {"Carter", "Adams", "Baker"}) {
        table.Append();
        table.FieldByName("LAST").SetAsString(last);
        table.FieldByName("CITY").SetAsString("Lodi");
        table.Post();
    }
    table.SaveToFile(file);
    return file;
}

TEST_F(ProgramWindowTest, OpenAVersion1DatabaseConvertsItAndOpensTheNewTable) {
    // The file has to be there before the command is run, and its capital extension has to be
    // accepted too.
    const fs::path dta = MakeDta(Data() / "Data" / "Friends.DTA");
    TMainForm& form = Start();
    // The file chosen, the consent to convert, and the closing message, in that order.
    dialogs.Answer(dta.string());
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    form.RunCommand("OpenVersion1xDatabase1Click");

    // The new table keeps the folder and the base name and changes the extension: Friends.DTA
    // becomes Friends.dat.
    const fs::path converted = Data() / "Data" / "Friends.dat";
    EXPECT_TRUE(fs::exists(converted));
    EXPECT_EQ(form.Environment().globals.AddressFileName, converted.string());
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1], "The table has been converted to: \"" + converted.string());
    tabledb::TLksTable& table = Module().tblAddress();
    ASSERT_TRUE(table.Active());
    // Count and names together show that no record was lost or doubled.
    EXPECT_EQ(table.RecordCount(), 3);
    auto names = Column(table, "LAST");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Adams", "Baker", "Carter"}));
}

TEST_F(ProgramWindowTest, ALastUsedDbaseTableIsConvertedWhenTheDatabaseTabOpens) {
    const fs::path dbf = Data() / "Data" / "ADDR.dbf";
    // The program works on a copy, so the fixture in the source tree stays as it is.
    fs::copy_file(fs::path(LKS_TEST_SOURCE_DIR) / "tests/fixtures/addresses/v1_addresses.dbf", dbf);
    const std::string original = lks::testing::ReadText(dbf);
    // Written before Start(), so that the program finds the dBase table as its last-used one when
    // it comes up.
    lks::testing::WriteText(Ini(), "[ADDRESS FILE]\nAddress File Name=" + dbf.string() + "\n");
    TMainForm& form = Start();
    // Until then a blank table stands in, and the dBase table stays the last-used one.
    EXPECT_EQ(form.Environment().globals.AddressFileName, dbf.string());
    // Nothing has been asked yet, which shows that the start itself does not convert.
    EXPECT_TRUE(Messages().empty());

    // Queued only now, as the question comes with the change to the Database tab.
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    form.SelectTab(MainTab::Database);
    const fs::path converted = Data() / "Data" / "ADDR.dat";
    EXPECT_EQ(form.Environment().globals.AddressFileName, converted.string());
    tabledb::TLksTable& table = Module().tblAddress();
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 3);
    auto names = Column(table, "LAST");
    std::sort(names.begin(), names.end());
    // The umlaut and the apostrophe have to survive the conversion.
    EXPECT_EQ(names, (std::vector<std::string>{"Müller", "O'Brien", "Smith"}));
    // The stand-in is gone, and the dBase file is only read (its index flag excepted).
    for (const auto& entry : fs::directory_iterator(Data()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("Blank")) << entry.path();
    // Sizes are compared and not contents, since the index flag may differ.
    EXPECT_EQ(lks::testing::ReadText(dbf).size(), original.size());
    // The settings file now names the converted table, so the dBase file is no longer the
    // last-used one.
    EXPECT_NE(lks::testing::ReadText(Ini()).find("ADDR.dat"), std::string::npos);
}

TEST_F(ProgramWindowTest, ReIndexDatabaseTablesRepairsADamagedTable) {
    const fs::path other = Data() / "Data" / "Other.dat";
    addresses::WithEngineSession(
        [&](tablestore::TDataSession& session) { addresses::CreateAddressTable(session, other); });
    // Filled while the index is still good; the damage comes afterwards.
    AddPeople(other,
              {{"Smith", "Ann", "Lodi", "CA", "95240"}, {"Adams", "Bob", "Reno", "NV", "89501"}});
    // Replaces the whole index with plain text. The stream is a temporary, so the file is written
    // and closed by the end of the statement.
    std::ofstream(addresses::CompanionFile(other, ".idx"), std::ios::binary | std::ios::trunc)
        << "not an index file at all";
    {
        tabledb::TLksTable damaged;
        damaged.SetTableName(other.string());
        // Proves that the table really is damaged; otherwise the repair could seem to work on a
        // good one.
        EXPECT_THROW(damaged.Open(), dataset::EDatabaseError);
    }

    TMainForm& form = Start();
    bool logShown = false;
    // The handler for the log is set inside the one for the repair form, before RepairFile is
    // called, because the log opens during that call and holds it up until closed.
    OnModal<addresses::TRepairForm>([&](addresses::TRepairForm& repair) {
        EXPECT_EQ(repair.windowTitle(), "Re Index Database Tables");
        OnModal<addresses::TRepairLogDlg>([&](addresses::TRepairLogDlg& log) {
            logShown = true;
            log.CloseBtnClick();
        });
        repair.RepairFile(QString::fromStdString(other.string()));
    });
    // Answers the message that reports the successful repair.
    dialogs.Answer("OK");
    form.SelectTab(MainTab::Database);
    form.MenuAction("PackandReindexCurrentTable1")->trigger();

    // Guards against a repair that passes without ever showing its log.
    EXPECT_TRUE(logShown);
    EXPECT_EQ(Messages(), std::vector<std::string>{"The table " + other.string() +
                                                   " was successfully repaired."});
    // A new table object opens the file from the start, so the repaired index is what gets read.
    tabledb::TLksTable repaired;
    repaired.SetTableName(other.string());
    repaired.Open();
    auto names = Column(repaired, "LAST");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Adams", "Smith"}));
}

TEST_F(ProgramWindowTest, TheZipLookupFindsACityFromTheInstalledTables) {
    // The ZIP files are in place before Start(), and the menu command is then expected to be
    // visible.
    fs::create_directories(Data() / "LocData");
    const std::vector<addresses::TZipDataRow> zero{{"00501", "HOLTSVILLE", "NY"}};
    const std::vector<addresses::TZipDataRow> nine{{"95240", "LODI", "CA"},
                                                   {"99501", "ANCHORAGE", "AK"}};
    // The file number is the first digit of the ZIP code: 00501 goes into file 0, 95240 and 99501
    // go into file 9.
    addresses::WriteZipDataFile(Data() / "LocData" / addresses::TZipModule::ZipDataFileName(0),
                                zero);
    addresses::WriteZipDataFile(Data() / "LocData" / addresses::TZipModule::ZipDataFileName(9),
                                nine);
    TMainForm& form = Start();
    QAction* command = form.MenuAction("ZipCodeLookUp1");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isVisible());
    QString city, state;
    // The labels are copied while the form is open, since they can't be counted on after it
    // closes. trigger() returns only once the handler has closed the form, so the strings are
    // filled when they are checked.
    OnModal<QDialog>([&](QDialog& modal) {
        EXPECT_EQ(modal.windowTitle(), "Zip Code Lookup Form");
        QTest::keyClicks(&testing::Child<QLineEdit>(modal, "edZip"), "95240");
        QTest::mouseClick(&testing::Child<QPushButton>(modal, "SEarchCMD"), Qt::LeftButton);
        city = testing::Child<QLabel>(modal, "lblCity").text();
        state = testing::Child<QLabel>(modal, "lblState").text();
        // Inserts the result into the letter; the form stays open and is closed by the next click.
        QTest::mouseClick(&testing::Child<QPushButton>(modal, "Button2"), Qt::LeftButton);
        QTest::mouseClick(&testing::Child<QPushButton>(modal, "CloseCMD"), Qt::LeftButton);
    });
    auto* letter = dynamic_cast<letters::TMemoForm*>(form.MemoForm());
    ASSERT_NE(letter, nullptr);
    // Puts the caret behind some text, so that the insertion shows its place and leaves what was
    // there.
    letter->TypeText("To: ");
    command->trigger();
    // The table holds LODI in capitals, and the lookup shows it as Lodi. The state keeps its
    // capitals.
    EXPECT_EQ(city, "Lodi");
    EXPECT_EQ(state, "CA");
    EXPECT_TRUE(Messages().empty());
    // "Insert in Document" typed the result at the letter's caret.
    EXPECT_EQ(letter->Text(), "To: Lodi, CA  95240");
    EXPECT_TRUE(letter->IsModified());
}

TEST_F(ProgramWindowTest, AddressFormatsChangeTheFormatAndTheAddressLinesFollow) {
    const fs::path people = Data() / "Data" / "People.dat";
    addresses::WithEngineSession(
        [&](tablestore::TDataSession& session) { addresses::CreateAddressTable(session, people); });
    AddPeople(people, {{"Smith", "Ann", "Lodi", "CA", "95240"}});
    {
        // AddPeople leaves the organisation and the country unset, so they are added here. The
        // table has one record, and Edit works on it right after opening. It is closed again
        // before the program starts.
        tabledb::TLksTable table;
        table.SetTableName(people.string());
        table.Open();
        table.Edit();
        table.FieldByName("ORG").SetAsString("Acme Tools");
        table.FieldByName("COUNTRY").SetAsString("USA");
        table.Post();
        table.Close();
    }
    lks::testing::WriteText(Ini(), "[ADDRESS FILE]\nAddress File Name=" + people.string() + "\n");
    TMainForm& form = Start();
    form.SelectTab(MainTab::Database);
    auto* memo = form.findChild<QTextEdit*>("AddressMemo");
    ASSERT_NE(memo, nullptr);
    // Format 4 (the default) has the organisation and the country.
    const auto lines = program->AddressTable().GetAddressLines();
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "Acme Tools ");

    // Format 1 chosen, then format 1 redefined with the organisation on its second line.
    OnModal<TPrefForm>([&](TPrefForm& modal) {
        TPrefForm* preferences = &modal;
        // The command opens the preferences directly on the page for the address format.
        EXPECT_EQ(preferences->Pages()->tabText(preferences->Pages()->currentIndex()),
                  "Address Format");
        // Formats count from 0 in the code and from 1 on the form, so FormatText(0) is format 1.
        // The settings file below stores the same 0.
        EXPECT_EQ(
            preferences->FormatText(0).toStdString(),
            "Prefix / First Name / Initial / Last Name\nAddress# 1\nCity / State / Postal Code");
        testing::Child<QRadioButton>(modal, "rgMemo1").click();
        // The choice is made with the radio button, and saved by this call.
        preferences->SaveChangesCMDClick();
    });
    form.RunCommand("AddressFormats1Click");
    // The memo has to follow at once, without the tab being left and entered again.
    EXPECT_FALSE(memo->toPlainText().contains("Acme Tools")) << memo->toPlainText().toStdString();
    EXPECT_FALSE(memo->toPlainText().contains("USA"));
    EXPECT_TRUE(memo->toPlainText().contains("Lodi"));
    EXPECT_NE(lks::testing::ReadText(Ini()).find("Address Active Format=0"), std::string::npos);

    OnModal<TPrefForm>([&](TPrefForm& modal) {
        TPrefForm* preferences = &modal;
        // Set before the click on the Redefine button, which does not return until the inner form
        // is closed.
        OnModal<addresses::TUserDefineForm>([&](addresses::TUserDefineForm& define) {
            EXPECT_EQ(define.windowTitle(), "User Defined Address Format");
            // The second list box holds the second address line, which already has the street in
            // it.
            auto& line2 = testing::Child<QListWidget>(define, "ListBox2");
            line2.addItem("Organization");
            define.AcceptCMDClick();
        });
        QTest::mouseClick(&testing::Child<QPushButton>(modal, "Redefine1CMD"), Qt::LeftButton);
        // The preferences show the new format as soon as the inner form is accepted, before
        // anything is saved.
        EXPECT_TRUE(preferences->FormatText(0).contains("Organization"))
            << preferences->FormatText(0).toStdString();
        preferences->SaveChangesCMDClick();
    });
    form.RunCommand("AddressFormats1Click");
    EXPECT_TRUE(memo->toPlainText().contains("Acme Tools")) << memo->toPlainText().toStdString();
    // Format 1 still has no country; only the organisation was added.
    EXPECT_FALSE(memo->toPlainText().contains("USA"));
    // The formats file keeps the new format.
    addresses::TAddrFrmtObj saved(dialogs, "support@example.com");
    saved.Load(form.Environment().globals.ConfigDir);
    EXPECT_EQ(saved.Format(0).Lines[1][1], "ORG");
}

TEST_F(ProgramWindowTest, HintsWaitTheProgramsDelayAndTheControlsDrawInTheApplicationsStyle) {
    TMainForm& form = Start();
    // The delay, in milliseconds, is asked from the application's style, where Qt looks it up for
    // tooltips.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
    for (const char* name : {"pgControl", "NewCMD", "PrintCMD", "dbgMain"}) {
        auto* control = form.findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        // Compares the pointers: the controls must use the very style object of the application,
        // not one of their own.
        EXPECT_EQ(control->style(), QApplication::style()) << name;
    }
    // A second start in the same process keeps the delay.
    program.reset();
    Start();
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
}

// With the disk full the log keeps nothing, but the error is still offered and the program
// goes on (it once ended, taking the unsaved letter with it).
TEST_F(ProgramWindowTest, AnErrorWhenTheLogCannotBeWrittenIsStillOfferedAndTheProgramGoesOn) {
    // /dev/full is a Linux device on which each write fails for lack of space; elsewhere the test
    // is skipped.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
    fs::create_directories(scratch.path() / "state");
    // The link takes the place of the log file before the program starts, so what is written to
    // the log ends in that error.
    fs::create_symlink("/dev/full", scratch.path() / "state" / "errorlog.log");
    TMainForm& form = Start();
    // Registers a command that does nothing but throw, so the error takes the same way as one from
    // a real command.
    form.SetCommand("FailingCommand",
                    [](QAction*) { throw std::runtime_error("Cannot write CATEG.CFG"); });
    // Declines the offered report, so no further form opens.
    dialogs.Answer("No");
    form.RunCommand("FailingCommand");
    ASSERT_EQ(Messages().size(), 1u);
    // rfind from position 0 tests for the beginning only; more text may follow the error message.
    EXPECT_EQ(Messages()[0].rfind("An error has occured.\r\n\r\nCannot write CATEG.CFG", 0), 0u);
    // The second run shows that the first error left the program working and still able to report.
    dialogs.Answer("No");
    form.RunCommand("FailingCommand");
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(ProgramWindowTest, AnErrorOfACommandIsLoggedWithWhereItWasRaisedAndOfferedAsAReport) {
    TMainForm& form = Start();
    // Raises the engine's error from within this file, which is why the report below has to name
    // this file as the unit.
    form.SetCommand("FailingCommand",
                    [](QAction*) { dataset::DatabaseError("Field 'NOPE' not found"); });
    dialogs.Answer("No");
    form.RunCommand("FailingCommand");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("An error has occured.\r\n\r\nField 'NOPE' not found", 0), 0u);
    // The entry must already be in the file when the message has been answered, even though the
    // report was declined.
    const std::string log = lks::testing::ReadText(scratch.path() / "state" / "errorlog.log");
    EXPECT_NE(log.find("Message: Exception lks::dataset::EDatabaseError"), std::string::npos)
        << log;
    // The separator closes the entry, so a later one begins on a line of its own.
    EXPECT_TRUE(log.ends_with("\r\n======\r\n"));

    // The report names the source position the exception carries.
    mail::ErrorReport shown;
    // An ASSERT inside the handler leaves the handler alone, not the test. The flag then stays
    // false, and the check after the command stops the test.
    bool reported = false;
    OnModal<QDialog>([&](QDialog& modal) {
        auto* text = modal.findChild<QPlainTextEdit*>("memoErrorInfo");
        ASSERT_NE(text, nullptr);
        shown.error_text = text->toPlainText().toStdString();
        reported = true;
        modal.close();
    });
    // This time the report is accepted, which opens the form that the handler reads.
    dialogs.Answer("Yes");
    form.RunCommand("FailingCommand");
    ASSERT_TRUE(reported);
    EXPECT_NE(shown.error_text.find("Unit:      program_window_guitest.cpp"), std::string::npos)
        << shown.error_text;
    EXPECT_NE(shown.error_text.find("Line No:"), std::string::npos);
}

}  // namespace
}  // namespace lks::shell
