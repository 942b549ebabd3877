// The text import and export as the program ships them: the Database tab's menu commands, the
// layout, mapping and export windows, on a real address table. Only the message boxes and
// file dialogs are answered by a script.
// The address data's and the engine's headers come before Qt's, whose keywords they would meet
// otherwise.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "tabledb/session.h"
#include "tabledb/table.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_session.h"
#include "tablestore/language_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/owner_only_file.h"
#include "platform/scope_guard.h"
#include "shell/address_table_data_module.h"
#include "shell/choice_form.h"
#include "shell/core/globals.h"
#include "shell/core/modal_result.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"
#include "transfer/forms/book_forms.h"
#include "transfer/forms/contact_forms.h"
#include "transfer/forms/export_wizard_form.h"
#include "transfer/forms/import_mapping_drops.h"
#include "transfer/forms/import_wizard_form.h"
#include "transfer/forms/spreadsheet_forms.h"
#include "transfer/forms/text_export_form.h"
#include "transfer/forms/text_import_forms.h"
#include "transfer/quattro_notebook.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

using testing::OnModal;

// Reads in binary mode, so the CR LF pairs the tests compare stay as they are on disk. A file that
// cannot be opened gives an empty string, which shows up as a failed comparison and not as an
// exception.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives a test an address table with one record, Smith, and a settings file that names it, both in
// place before the program starts. A test then sets handlers for the windows and answers for the
// message boxes, runs a menu command, and looks at the table, the messages and the files left
// behind. The expected counts and name lists below include that one record.
class TextTransferTest : public testing::ProgramTest {
  protected:
    // The order matters: the table is created inside an engine session of its own, filled and
    // closed, and the settings file is written last. The program started later finds a finished
    // table that this code no longer holds open. The other fields of Smith stay empty, which is
    // why the record reads " Smith, " where first name and city are joined to it.
    TextTransferTest() {
        addresses::WithEngineSession([&](tablestore::TDataSession& session) {
            addresses::CreateAddressTable(session, People());
        });
        tabledb::TLksTable table;
        table.SetTableName(People().string());
        table.Open();
        table.Append();
        table.FieldByName("LAST").SetAsString("Smith");
        table.Post();
        table.Close();
        std::ofstream(Ini()) << "[ADDRESS FILE]\nAddress File Name=" << People().string() << "\n";
    }

    fs::path People() const { return Data() / "Data" / "People.dat"; }

    // Hides the base class's Start of the same name, so the qualified call is needed; without it
    // the method would call itself without end. The Database tab is selected because the menu
    // commands tested here belong to it; a test for the address book tab switches afterwards.
    TMainForm& Start() {
        TMainForm& form = ProgramTest::Start();
        form.SelectTab(MainTab::Database);
        return form;
    }
    // Hands out the program's own table, not a second view of it, so walking it also moves the
    // record the program stands on. The tests call it after Start.
    tabledb::TLksTable& Table() { return program->AddressTable().Module().tblAddress(); }
};

// Takes one file through the whole import, then exports the result twice. The second export runs
// with a field list file that cannot be written, so the parts depend on each other: the first
// export must have left that file, and the import the three records counted at the end.
TEST_F(TextTransferTest, ImportFromTextFileMergesMappedRecordsAndExportWritesThemBack) {
    const fs::path source = scratch.path() / "people.csv";
    // The bytes hold a title row, a quoted note that runs over two lines, an empty line, and a
    // name with a doubled quote and an empty note. That is five line ends outside quotes or less,
    // but just two records once the titles and the empty line are skipped.
    std::ofstream(source, std::ios::binary)
        << "Last,First,Note\r\nJones,Ann,\"two\r\nlines\"\r\n\r\n\"O\"\"Hara\",Bob,\r\n";
    TMainForm& form = Start();

    bool sawWizard = false;
    bool sawMapping = false;
    // A modal window holds up the code that opened it, so its handler must be set before it opens:
    // this one before the command runs, the wizard's before the question is answered, and the
    // mapping window's before the wizard is moved on. Set later, a handler would come after its
    // window was already waiting.
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TGetImportFieldsForm>([&](transfer::TGetImportFieldsForm& wizard) {
            sawWizard = true;
            EXPECT_EQ(wizard.windowTitle(), "Read Import Fields");
            wizard.SetSourceFile(QString::fromStdString(source.string()));
            EXPECT_TRUE(wizard.FileOk());
            // The test sets no layout itself, so this shows that choosing the file is enough to
            // have its format detected.
            EXPECT_EQ(wizard.Layout().format, transfer::RecordFormat::Delimited);
            OnModal<transfer::TImportMemForm>([&](transfer::TImportMemForm& mapping) {
                sawMapping = true;
                // The second argument is the source column counted from 0, so Last, First and Note
                // in the title row are 0, 1 and 2.
                mapping.MapTarget("LAST", 0);
                mapping.MapTarget("FIRST", 1);
                mapping.MapTarget("NOTE", 2);
                mapping.SetSkipHeader(true);
                mapping.SetSkipBlankLines(true);
                EXPECT_TRUE(mapping.RunImport());
                mapping.accept();
            });
            // The first Next stops at the page for separated fields, and the second one leads on
            // to the mapping window. A fixed-width layout would stop at IdxFixPage instead.
            wizard.Next();
            EXPECT_EQ(wizard.Page(), transfer::TGetImportFieldsForm::IdxVarPage);
            wizard.Next();
        });
        // The question has three outcomes across these tests: mrNo adds to the current table,
        // mrYes makes a new one, and mrCancel, in the import of other formats, replaces the
        // records.
        question.done(mrNo);  // "Merge with Current File?"
    });
    dialogs.Answer("OK");  // the closing count
    form.RunCommand("ImportFromTextFile1Click");
    // Expectations inside a handler are not checked if its window does not open. These flags turn
    // a missing window into a failure.
    ASSERT_TRUE(sawWizard);
    ASSERT_TRUE(sawMapping);
    ASSERT_FALSE(dialogs.Messages().empty());
    // The two skipped lines are the title row and the empty line. The note that spans two lines
    // counts as part of its record.
    EXPECT_EQ(dialogs.Messages().back().text, "2 records imported\r\n2 lines were skipped");
    const fs::path config = form.Environment().globals.ConfigDir;
    // An import that ran leaves this file behind. The test that answers No to the list of Japanese
    // names expects it to be missing.
    EXPECT_TRUE(fs::exists(config / "LastImp.tim")) << config;

    std::vector<std::string> lasts;
    std::string note;
    tabledb::TLksTable& table = Table();
    for (table.First(); !table.Eof(); table.Next()) {
        lasts.push_back(table.FieldByName("LAST").AsString());
        if (lasts.back() == "Jones") note = table.FieldByName("NOTE").AsString();
    }
    // Sorting makes the comparison independent of the order in which the table hands out its
    // records.
    std::sort(lasts.begin(), lasts.end());
    // The doubled quote in the source has become a single one, and Smith is still there because
    // the import was a merge.
    EXPECT_EQ(lasts, (std::vector<std::string>{"Jones", "O\"Hara", "Smith"}));
    EXPECT_EQ(note, "two\r\nlines");

    // Export of LAST and NOTE: the note stays, the file is written, not viewed.
    const fs::path exported = scratch.path() / "out.csv";
    OnModal<transfer::TSelFieldsForm>([&](transfer::TSelFieldsForm& window) {
        EXPECT_EQ(window.windowTitle(), "Export Address Data");
        // Emptying the export list first makes the result independent of the fields the window
        // offers as chosen when it opens.
        window.MoveAllBack();
        window.MoveToExport({"LAST", "NOTE"});
        EXPECT_TRUE(window.Export());
        window.accept();
    });
    // Answers are used up in the order in which the program asks, so these three must follow the
    // run of the export: the question about the note, the file dialog, then the offer to view.
    // They are queued before the command because it does not return until the export is over.
    dialogs.Answer("No");  // keep NOTE
    dialogs.Answer(exported.string());
    dialogs.Answer("No");  // do not view
    form.RunCommand("ExporttoTextFile1Click");
    const std::string text = ReadAll(exported);
    // Cuts the text after its first CR LF and expects that line to begin with the quoted title of
    // the LAST field.
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2).find("\"Last"), 0u) << text;
    // The quote inside the name is doubled again on the way out, and the empty note is written as
    // a pair of quotes.
    EXPECT_NE(text.find("\"O\"\"Hara\",\"\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Jones\",\"two\r\nlines\"\r\n"), std::string::npos) << text;
    // The chosen fields are kept by name, one to a line, in the order of the export list.
    EXPECT_EQ(ReadAll(config / "txtexprt.cfg"), "LAST\r\nNOTE\r\n");

    // A field list that cannot be kept is said, and the export is still made and offered.
    fs::permissions(config / "txtexprt.cfg", fs::perms::owner_read);
    // With NOTE left out of the list, the question about keeping it does not come, so the answers
    // below begin with the file dialog.
    OnModal<transfer::TSelFieldsForm>([&](transfer::TSelFieldsForm& window) {
        window.MoveAllBack();
        window.MoveToExport({"LAST"});
        EXPECT_TRUE(window.Export());
        window.accept();
    });
    dialogs.Answer(exported.string());
    dialogs.Answer("Yes");  // overwrite
    // This answers the message that the field list could not be written. It comes after the
    // overwrite question and before the offer to view.
    dialogs.Answer("Ok");
    dialogs.Answer("No");  // do not view
    const std::size_t asked = dialogs.Messages().size();
    form.RunCommand("ExporttoTextFile1Click");
    // Four answers but three messages: the file dialog uses an answer without being counted among
    // the messages.
    ASSERT_EQ(dialogs.Messages().size(), asked + 3);
    // A search from the end limited to position 0 finds the text only at the very start, so this
    // tests how the message begins and leaves the reason after it open.
    EXPECT_EQ(dialogs.Messages()[asked + 1].text.rfind(
                  "Cannot write " + (config / "txtexprt.cfg").string(), 0),
              0u);
    // Three records are counted, Jones, O"Hara and Smith; the title row is not.
    EXPECT_EQ(dialogs.Messages()[asked + 2].text.find("3 Lines saved to "), 0u);
    // The refused write has left the former list whole, with NOTE still in it, although the export
    // itself held LAST alone.
    EXPECT_EQ(ReadAll(config / "txtexprt.cfg"), "LAST\r\nNOTE\r\n");
    EXPECT_EQ(ReadAll(exported).find("\"Last"), 0u);
}

// Drags the data over the widget and lets it go there; whether the widget took it.
bool DropOn(QWidget* onto, const QMimeData* data) {
    // Both actions are offered, so the widget has to pick the copy by itself; the last line of the
    // function checks that it did.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(2, 2), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto, &enter);
    // Qt sends no drop to a widget that refused the drag when it entered, so the function stops
    // here as well. The events are delivered directly and handled before sendEvent returns, which
    // is why their accepted state can be read at once.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(2, 2), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto, &drop);
    // An item view in Qt removes the dragged rows from its list when the drop ends as a move.
    // Asking for a copy thus also asks that the source field stays available for a second target.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Maps by drag and drop, by a choice from a target's list, and by moving fields between targets,
// then checks the mapping the window collects and the record the import makes of it.
TEST_F(TextTransferTest, SourceFieldsDraggedOntoTheTargetsMapThem) {
    const fs::path source = scratch.path() / "people.csv";
    std::ofstream(source, std::ios::binary) << "Last,First,Note\r\nJones,Ann,met in Troy\r\n";
    TMainForm& form = Start();
    bool sawMapping = false;
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TGetImportFieldsForm>([&](transfer::TGetImportFieldsForm& wizard) {
            wizard.SetSourceFile(QString::fromStdString(source.string()));
            OnModal<transfer::TImportMemForm>([&](transfer::TImportMemForm& mapping) {
                sawMapping = true;
                // The widgets are found by their object names, so a renamed widget shows up here
                // as a null pointer.
                auto* list = mapping.findChild<QListWidget*>("lbSource");
                ASSERT_NE(list, nullptr);
                // One entry for each title in the first line of the source.
                ASSERT_EQ(list->count(), 3);
                EXPECT_EQ(mapping.findChild<QLabel*>("lCity")->text(), "City");
                // Uses EXPECT_NE because the ASSERT macros return without a value and cannot stand
                // in a lambda that returns the box. A wrong name is reported here and then hands a
                // null pointer to the caller.
                const auto target = [&](const char* name) {
                    auto* box = mapping.findChild<QComboBox*>(name);
                    EXPECT_NE(box, nullptr) << name;
                    return box;
                };
                // What dragging the source list's item carries.
                const auto field = [&](int row) {
                    // Qt's mimeData gives a new object to its caller, so a unique_ptr takes it. In
                    // the calls below that temporary lives to the end of the whole statement, long
                    // enough for both events DropOn sends.
                    return std::unique_ptr<QMimeData>(
                        list->model()->mimeData({list->model()->index(row, 0)}));
                };
                const auto dragged = [](QComboBox* box) {
                    return std::unique_ptr<QMimeData>(
                        transfer::ImportMappingDrops::TargetDragData(*box));
                };
                // Field 1, First, goes onto the organization on purpose. It is moved to its proper
                // target further down, so the test can see that the move empties the place it came
                // from.
                EXPECT_TRUE(DropOn(target("lblLast"), field(0).get()));
                EXPECT_TRUE(DropOn(target("lblOrg"), field(1).get()));
                EXPECT_TRUE(DropOn(target("lblNote"), field(2).get()));
                EXPECT_TRUE(DropOn(target("lblCity"), field(2).get()));  // a field twice
                EXPECT_EQ(target("lblOrg")->currentText(), "First");
                EXPECT_EQ(target("lblCity")->currentText(), "Note");
                // One target onto another moves the field; a target onto the list empties it.
                EXPECT_TRUE(DropOn(target("lblFirst"), dragged(target("lblOrg")).get()));
                // The list takes drops on its viewport, the inner widget that receives an item
                // view's events, so the events go there and not to the list itself.
                EXPECT_TRUE(DropOn(list->viewport(), dragged(target("lblCity")).get()));
                // A source field is not dropped back onto its own list, nor lost from it.
                EXPECT_FALSE(DropOn(list->viewport(), field(0).get()));
                EXPECT_EQ(list->count(), 3);
                EXPECT_EQ(target("lblFirst")->currentText(), "First");
                // Both targets that gave their field away must be empty again, or the import would
                // write First into ORG and Note into CITY.
                EXPECT_EQ(target("lblOrg")->currentText(), "");
                EXPECT_EQ(target("lblCity")->currentText(), "");
                // A click on a target opens its list once the button is let go.
                QComboBox* zip = target("lblZip");
                for (const QEvent::Type type :
                     {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    // The check runs before each of the two events, so the second round shows that
                    // the press alone has not opened the list.
                    EXPECT_FALSE(zip->view()->isVisible());
                    QMouseEvent event(type, QPointF(4, 4), zip->mapToGlobal(QPointF(4, 4)),
                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(zip, &event);
                }
                EXPECT_TRUE(zip->view()->isVisible());
                // Closes the popup again so that it does not stay open over the steps that follow.
                zip->hidePopup();
                // The choice from a target's list maps as a drop does.
                target("lblData1")->setCurrentIndex(3);
                // The entries of a target's list stand one above the source columns: index 3,
                // chosen for DATA1, comes out as column 2 below, the note.
                const transfer::ImportMapping chosen = mapping.CollectMapping();
                std::vector<int> columns(chosen.columns.begin(), chosen.columns.end());
                // A target without a field holds -1. Starting from a full list of -1 also catches
                // a target that was mapped without being asked for.
                std::vector<int> expected(columns.size(), -1);
                // Turns a target's name into its place in kImportTargets. The name must be in that
                // list: for an unknown one find returns the end, and the index would lie one past
                // the last element.
                const auto at = [](std::string_view name) {
                    return std::find(transfer::kImportTargets.begin(),
                                     transfer::kImportTargets.end(), name) -
                           transfer::kImportTargets.begin();
                };
                expected[at("LAST")] = 0;
                expected[at("FIRST")] = 1;
                expected[at("NOTE")] = 2;
                expected[at("DATA1")] = 2;
                EXPECT_EQ(columns, expected);
                mapping.SetSkipHeader(true);
                EXPECT_TRUE(mapping.RunImport());
                mapping.accept();
            });
            wizard.Next();
            wizard.Next();
        });
        question.done(mrNo);  // "Merge with Current File?"
    });
    dialogs.Answer("OK");  // the closing count
    form.RunCommand("ImportFromTextFile1Click");
    // The handler's ASSERT macros leave only the handler, not the test, so the test body needs its
    // own check before it looks at the table.
    ASSERT_TRUE(sawMapping);
    tabledb::TLksTable& table = Table();
    bool found = false;
    // Passes over Smith and checks the imported record. NOTE and DATA1 hold the same text because
    // one source field was given to both, while ORG and CITY show that the fields moved away were
    // not written.
    for (table.First(); !table.Eof(); table.Next()) {
        if (table.FieldByName("LAST").AsString() != "Jones") continue;
        found = true;
        EXPECT_EQ(table.FieldByName("FIRST").AsString(), "Ann");
        EXPECT_EQ(table.FieldByName("ORG").AsString(), "");
        EXPECT_EQ(table.FieldByName("NOTE").AsString(), "met in Troy");
        EXPECT_EQ(table.FieldByName("DATA1").AsString(), "met in Troy");
        EXPECT_EQ(table.FieldByName("CITY").AsString(), "");
    }
    EXPECT_TRUE(found);
}

// Builds the bytes of a UTF-16 file: the byte order mark, then two bytes for each unit. The letter
// U+00FC becomes 00 FC in big-endian order and FC 00 in little-endian order. A character outside
// the basic plane arrives as two units and is written as two pairs.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // The braces make a string of exactly two characters, so a zero byte, the high half of an
        // ASCII letter, is kept and does not end the string.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Files a user really meets, well and badly made, through the text import as shipped into a
// table that already holds a record: each gives its records or its message, and the record
// that was there stays.
TEST_F(TextTransferTest, BadInputGivesItsMessageOrItsRightRecordsAndKeepsTheTable) {
    // One run of the import: the bytes of the file, whether its first line is a title row, and
    // what must be true afterwards. The message is compared in full with the last one shown.
    struct Case {
        const char* what;
        std::string bytes;
        bool skipHeader;
        std::vector<std::string> lasts;  // the table's LAST values afterwards, sorted
        std::string message;
    };
    // Shifting 10 by 20 bits gives 10,485,760 characters, all of them in one field.
    const std::string big(10u << 20, 'x');
    // In the first case the title row and the three lines from the open quote to the end make 4
    // skipped lines. The UTF-8 case has no title row, so a mark left in place would show up in the
    // name Adams. The NUL case gives its length of 23, since the literal alone would end at the
    // NUL. The last case ends its lines with CR LF, LF, CR and the end of the file, and still
    // gives four records.
    const std::vector<Case> cases = {
        {"an unclosed quote",
         "Last,First\r\nJones,Ann\r\n\"Brown,Bob\r\nGreen,Cy\r\nWhite,Di\r\n",
         true,
         {"Jones", "Smith"},
         "Line 3: a quoted field that starts on this line is not closed before the end of the "
         "file, so the record and everything after it was not imported.\r\n\r\n1 records "
         "imported\r\n4 lines were skipped"},
        {"UTF-16 LE with its mark",
         Utf16(u"Last,First\r\nM\u00FCller,Zo\u00EB\r\n", false),
         true,
         {"M\u00FCller", "Smith"},
         "1 records imported\r\n1 line was skipped"},
        {"UTF-16 BE with its mark",
         Utf16(u"Last,First\r\n\u00C5berg,Ann\r\nLee,Bo\r\n", true),
         true,
         {"Lee", "Smith", "\u00C5berg"},
         "2 records imported\r\n1 line was skipped"},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "Adams,Al\r\nBaker,Bea\r\n",
         false,
         {"Adams", "Baker", "Smith"},
         "2 records imported"},
        {"a NUL byte",
         std::string("Last,First\r\nNu\0ll,Ann\r\n", 23),
         true,
         {"Null", "Smith"},
         "1 records imported\r\n1 line was skipped"},
        {"a 10 MB field",
         "Last,First\r\nBig," + big + "\r\nAfter,Bo\r\n",
         true,
         {"After", "Big", "Smith"},
         "2 records imported\r\n1 line was skipped"},
        {"mixed line ends",
         "Last,First\r\nA,1\nB,2\rC,3\r\nD,4",
         true,
         {"A", "B", "C", "D", "Smith"},
         "4 records imported\r\n1 line was skipped"},
    };
    TMainForm& form = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the one record the table held.
        tabledb::TLksTable& table = Table();
        // Deleting brings the following record into place, so the loop steps on just for the
        // record it keeps; a step after a delete would pass over one.
        for (table.First(); !table.Eof();) {
            if (table.FieldByName("LAST").AsString() == "Smith")
                table.Next();
            else
                table.Delete();
        }
        const fs::path source = scratch.path() / "bad.csv";
        // The same file name serves each case, so the old content is cut off first. The stream is
        // a temporary and closes at the end of the statement, before the wizard reads the file.
        std::ofstream(source, std::ios::binary | std::ios::trunc) << c.bytes;
        OnModal<TDlgForm>([&](TDlgForm& question) {
            OnModal<transfer::TGetImportFieldsForm>([&](transfer::TGetImportFieldsForm& wizard) {
                wizard.SetSourceFile(QString::fromStdString(source.string()));
                OnModal<transfer::TImportMemForm>([&](transfer::TImportMemForm& mapping) {
                    mapping.MapTarget("LAST", 0);
                    mapping.MapTarget("FIRST", 1);
                    mapping.SetSkipHeader(c.skipHeader);
                    EXPECT_TRUE(mapping.RunImport());
                    mapping.accept();
                });
                wizard.Next();
                wizard.Next();
            });
            question.done(mrNo);  // "Merge with Current File?"
        });
        dialogs.Answer("OK");
        form.RunCommand("ImportFromTextFile1Click");
        ASSERT_FALSE(dialogs.Messages().empty());
        // Messages pile up over the cases, so the last one is the one that belongs to this run.
        EXPECT_EQ(dialogs.Messages().back().text, c.message);
        std::vector<std::string> lasts;
        tabledb::TLksTable& after = Table();
        for (after.First(); !after.Eof(); after.Next())
            lasts.push_back(after.FieldByName("LAST").AsString());
        std::sort(lasts.begin(), lasts.end());
        // The strings are sorted by their bytes, which puts the name beginning with U+00C5 after
        // Smith in the expected list.
        EXPECT_EQ(lasts, c.lasts);
    }
}

// Breaks of a fixed-width file are dragged with the mouse on the preview, and each is drawn as
// a black line at its column's left edge.
TEST_F(TextTransferTest, ABreakIsDraggedWithTheMouseAndDrawnAtItsColumn) {
    const fs::path source = scratch.path() / "fixed.txt";
    // The second field starts after 10 characters and the third after 15, the two breaks set
    // below.
    std::ofstream(source, std::ios::binary) << "Lee       Ann  Bath\r\nSmith     Bob  York\r\n";
    TMainForm& form = Start();
    bool saw = false;
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TGetImportFieldsForm>([&](transfer::TGetImportFieldsForm& wizard) {
            saw = true;
            wizard.SetSourceFile(QString::fromStdString(source.string()));
            // The layout is set by hand after the file is chosen, so the test does not depend on
            // which breaks the detection would find.
            wizard.Layout().format = transfer::RecordFormat::Fixed;
            wizard.Layout().breaks.Clear();
            wizard.Layout().breaks.Add(10);
            wizard.Layout().breaks.Add(15);
            wizard.Next();
            ASSERT_EQ(wizard.Page(), transfer::TGetImportFieldsForm::IdxFixPage);
            wizard.show();
            auto* grid = wizard.findChild<QTableWidget*>("GrdFixPreview");
            ASSERT_NE(grid, nullptr);
            QWidget* viewport = grid->viewport();
            // A break at column n lies on the left edge of the grid's column n - 1, counted from
            // 0. Break 10 is therefore aimed at grid column 9, two pixels to the right of the edge
            // and five below the top.
            const auto at = [&](int column) {
                return QPointF(grid->columnViewportPosition(column - 1) + 2, 5);
            };
            // The last argument says which buttons are held when the event arrives: the left one
            // during a press or a move, none at the release.
            const auto send = [&](QEvent::Type type, int column, Qt::MouseButtons buttons) {
                QMouseEvent event(type, at(column), viewport->mapToGlobal(at(column)),
                                  Qt::LeftButton, buttons, Qt::NoModifier);
                QApplication::sendEvent(viewport, &event);
            };
            send(QEvent::MouseButtonPress, 10, Qt::LeftButton);
            send(QEvent::MouseMove, 11, Qt::LeftButton);
            send(QEvent::MouseMove, 12, Qt::LeftButton);
            // The marker has followed the mouse to 12 while the button is still down. The layout
            // is checked only after the release.
            EXPECT_EQ(wizard.MarkerColumns(), (std::vector<int>{12, 15}));
            send(QEvent::MouseButtonRelease, 12, Qt::NoButton);
            EXPECT_TRUE(wizard.Layout().breaks.Contains(12));
            EXPECT_FALSE(wizard.Layout().breaks.Contains(10));
            // Dropped on another break: that one goes.
            send(QEvent::MouseButtonPress, 12, Qt::LeftButton);
            send(QEvent::MouseMove, 15, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, 15, Qt::NoButton);
            // The break dragged from 12 to 15 and the one already there have become a single
            // break, so nothing is left at 12 either.
            EXPECT_EQ(wizard.MarkerColumns(), (std::vector<int>{15}));
            // The marker: black at the column's left edge, below its triangle.
            auto* markers = grid->viewport()->findChild<QWidget*>("BreakMarkers");
            ASSERT_NE(markers, nullptr);
            // Paints the marker widget into an image, so its pixels can be read without the grid
            // behind it.
            const QImage picture = markers->grab().toImage();
            // Grid column 14 belongs to the remaining break 15, by the same shift of one as in the
            // mouse positions.
            const int x = grid->columnViewportPosition(14);
            // Measured at half height to stay clear of the triangle at the top. The second pixel,
            // one to the left of the line and three down, is black only if the wider triangle is
            // there.
            EXPECT_EQ(picture.pixelColor(x, picture.height() / 2), QColor(Qt::black));
            EXPECT_EQ(picture.pixelColor(x - 1, 3), QColor(Qt::black)) << "the triangle";
            // Leaves the wizard without going on to the mapping, so no handler for that window and
            // no closing count are needed.
            wizard.reject();
        });
        question.done(mrNo);
    });
    form.RunCommand("ImportFromTextFile1Click");
    EXPECT_TRUE(saw);
}

// A source file too large for the viewer shows its first lines after saying so.
TEST_F(TextTransferTest, TheViewerShowsTheFirstLinesOfASourceTooLargeToLoad) {
    const fs::path source = scratch.path() / "large.csv";
    {
        // The inner block closes the stream before the program opens the file, so that its full
        // size is on disk by then.
        std::ofstream out(source, std::ios::binary);
        out << "Last,First\r\n";
        const std::string filler(200, 'x');
        // The write position serves as the size so far: rows are added until it reaches 17 times
        // 1,048,576, that is 17,825,792 bytes. The running number lets the first row be recognized
        // as Name0.
        for (int i = 0; out.tellp() < (17 << 20); ++i)
            out << "Name" << i << "," << filler << "\r\n";
    }
    TMainForm& form = Start();
    bool viewed = false;
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TGetImportFieldsForm>([&](transfer::TGetImportFieldsForm& wizard) {
            wizard.SetSourceFile(QString::fromStdString(source.string()));
            OnModal<transfer::TImportMemForm>([&](transfer::TImportMemForm& mapping) {
                // The viewer asks for this answer from within ViewSource, so it has to be queued
                // before that call.
                dialogs.Answer("OK");
                mapping.ViewSource();
                auto* memo = mapping.findChild<QPlainTextEdit*>("Memo1");
                ASSERT_NE(memo, nullptr);
                viewed = true;
                // The 26 lines are the titles and the rows Name0 to Name24. The text ends with a
                // line end, and the editor counts the empty paragraph after it as one more.
                EXPECT_EQ(memo->blockCount(), 27) << "26 lines and the empty one after them";
                // The editor gives its text back with a plain LF between the lines, although the
                // file has CR LF.
                EXPECT_TRUE(memo->toPlainText().startsWith("Last,First\nName0,"));
                // Closes the mapping window without an import, as the test is about the view
                // alone.
                mapping.reject();
            });
            wizard.Next();
            wizard.Next();
        });
        question.done(mrNo);
    });
    form.RunCommand("ImportFromTextFile1Click");
    ASSERT_TRUE(viewed);
    bool said = false;
    // Looks through the whole list of messages, so the test does not depend on what else was said
    // before or after.
    for (const auto& message : dialogs.Messages())
        said = said || message.text == "Source file too large to load completely";
    EXPECT_TRUE(said);
}

// Reads two contacts from a vCard file, looks at the first one in the window, and imports both
// into the table beside Smith.
TEST_F(TextTransferTest, ImportFromOutlookReadsAVCardFileIntoTheTable) {
    const fs::path cards = scratch.path() / "contacts.vcf";
    // The first card is in version 2.1, with its name as quoted-printable bytes: C3 BC is the
    // UTF-8 form of U+00FC. The second is in version 4.0 and holds plain text. Both give the last
    // name before the first name.
    std::ofstream(cards, std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;Zo="
           "C3=AB\r\n"
           "ADR;WORK:;;1 Main St;Bath;;BA1;UK\r\nEND:VCARD\r\n"
           "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Brown;Bo;;;\r\nEND:VCARD\r\n";
    TMainForm& form = Start();
    // The file dialog comes first and the count of contacts found second, so the path must be
    // queued ahead of the Yes.
    dialogs.Answer(cards.string());
    dialogs.Answer("Yes");  // "We found 2 contacts."
    OnModal<transfer::TOutlookForm>([&](transfer::TOutlookForm& window) {
        EXPECT_EQ(window.windowTitle(), "Import Contacts to Database");
        window.SelectName(0);
        // The preview shows the decoded name, not the bytes of the card.
        EXPECT_EQ(window.DataLines().at(1).toStdString(), "[LastName.................] Müller");
        // Two further answers for ImportAll: one for its question and one for the closing message,
        // checked below as "2 contacts processed".
        dialogs.Answer("Yes");
        dialogs.Answer("OK");
        EXPECT_EQ(window.ImportAll(), 2);
        window.accept();
    });
    OnModal<TDlgForm>([](TDlgForm& question) { question.done(mrNo); });  // merge
    form.RunCommand("ImportAddressesFromOutlook1Click");
    ASSERT_FALSE(dialogs.Messages().empty());
    // The first message of the session is the count, which shows that the file dialog is not
    // recorded as a message.
    EXPECT_EQ(dialogs.Messages()[0].text, "We found 2 contacts.\r\n\r\nContinue?");
    EXPECT_EQ(dialogs.Messages().back().text, "2 contacts processed");
    std::vector<std::string> lasts;
    tabledb::TLksTable& table = Table();
    for (table.First(); !table.Eof(); table.Next())
        lasts.push_back(table.FieldByName("LAST").AsString());
    std::sort(lasts.begin(), lasts.end());
    EXPECT_EQ(lasts, (std::vector<std::string>{"Brown", "Müller", "Smith"}));
}

// Runs the copy twice with the same settings. The first run adds Smith to the book and the second
// finds the entry there, so the book grows by one and not by two.
TEST_F(TextTransferTest, AllAddressesGoToTheBookOnceWithoutDuplicatesAndTheChoiceIsKept) {
    TMainForm& form = Start();
    addresses::TBookList& book = *form.Booklist();
    const int before = book.Count();
    for (int run = 0; run < 2; ++run) {
        OnModal<transfer::TdBaseToBookForm>([&](transfer::TdBaseToBookForm& window) {
            EXPECT_EQ(window.windowTitle(), "Save Database Addresses to Address Book");
            // The count is that of the table's records, and the name is that of the book now open.
            EXPECT_EQ(window.Explanation().text().toStdString(),
                      "Saving 1 addresses to " + book.FileName());
            window.SetCopyMode(transfer::BookCopyMode::NoDuplicates);
            window.SetDescription(transfer::BookDescription::FirstAddressLine);
            window.Save();
        });
        dialogs.Answer("Yes");  // append all records
        form.RunCommand("AlladdressestoAddressBook1Click");
    }
    EXPECT_EQ(book.Count(), before + 1);
    // A second list loads the book from its file, so the count comes from disk and not from the
    // list the program holds in memory.
    addresses::TBookList reread;
    reread.SetFileName(book.FileName());
    ASSERT_TRUE(reread.LoadFromFile());
    EXPECT_EQ(reread.Count(), before + 1) << "the book file is saved";
    // The description chosen in the window is kept under the same number in the running program's
    // settings and in the settings file, where the next start can find it.
    EXPECT_EQ(form.Environment().globals.DescriptionFields, 4);
    EXPECT_NE(ReadAll(Data() / "Larkspur.INI").find("Database to Copy Descr Fields=4"),
              std::string::npos);
}

// Converts the book to the other format and back three ways: merged into the open book, into a new
// book, and from a file that is no such book. The counts build on each other, so the order of the
// parts matters.
TEST_F(TextTransferTest, TheBookGoesToAWrenfieldFileAndComesBackIntoTheCurrentBook) {
    TMainForm& form = Start();
    // The reference is used to the end of the test: when a new book is made, the same list object
    // takes over its name and entries.
    addresses::TBookList& book = *form.Booklist();
    const int entries = book.Count();
    // With an empty book the doubled count further down would also be zero and prove nothing, so
    // the test stops here.
    ASSERT_GT(entries, 0);
    const fs::path old = scratch.path() / "old.add";
    OnModal<transfer::TConvertAddBkForm>([&](transfer::TConvertAddBkForm& window) {
        EXPECT_TRUE(window.windowTitle().endsWith("  Larkspur toWrenfield"));
        EXPECT_TRUE(window.Convert(old.string()));
    });
    dialogs.Answer("No");  // no other book
    form.RunCommand("LarkspurtoWrenfield1Click");
    // The file is made of records of 410 bytes, one for each entry and one more: a book of 3
    // entries gives 4 records, or 1640 bytes.
    EXPECT_EQ(fs::file_size(old), 410u * static_cast<unsigned>(entries + 1));
    EXPECT_EQ(book.Count(), entries) << "the source book is not changed";

    OnModal<transfer::TConvertAddBkForm>([&](transfer::TConvertAddBkForm& window) {
        // Convert itself asks where the entries should go, so the handler for that question is set
        // inside the window's handler and before the call.
        OnModal<TDlgForm>([](TDlgForm& question) { question.done(mrNo); });  // merge
        EXPECT_TRUE(window.Convert(old.string()));
    });
    dialogs.Answer("No");
    form.RunCommand("WrenfieldtoLarkspur1Click");
    // Merging adds the entries without looking for equal ones, so a book merged with its own copy
    // holds each entry twice.
    EXPECT_EQ(book.Count(), 2 * entries);

    // Into a new book, which stays open and is remembered.
    OnModal<transfer::TConvertAddBkForm>([&](transfer::TConvertAddBkForm& window) {
        OnModal<TDlgForm>([&](TDlgForm& question) {
            // Choosing a new book opens a window for its name. The handler for it must be in place
            // before the question is answered with mrYes.
            OnModal<TInputDlgForm>([](TInputDlgForm& name) {
                name.Edit1->setText("Wrens");
                name.BitBtn1->click();
            });
            question.done(mrYes);  // a new book
        });
        EXPECT_TRUE(window.Convert(old.string()));
    });
    dialogs.Answer("No");
    form.RunCommand("WrenfieldtoLarkspur1Click");
    // The typed name has been given the ending .bks.
    EXPECT_EQ(fs::path(book.FileName()).filename(), "Wrens.bks");
    // The new book holds what the file held, the entries from before the merge, and not the
    // doubled list.
    EXPECT_EQ(book.Count(), entries);
    EXPECT_EQ(form.Environment().globals.AddressBookFileName, book.FileName());
    EXPECT_TRUE(fs::exists(book.FileName()));

    const fs::path bad = scratch.path() / "bad.add";
    // The file is as long as one whole record, so its length alone does not give it away; it is
    // the content that makes Convert refuse it.
    std::ofstream(bad, std::ios::binary) << std::string(410, 'x');
    OnModal<transfer::TConvertAddBkForm>([&](transfer::TConvertAddBkForm& window) {
        EXPECT_FALSE(window.Convert(bad.string()));
        // After the failed conversion the test closes the window itself.
        window.reject();
    });
    dialogs.Answer("OK");
    form.RunCommand("WrenfieldtoLarkspur1Click");
    EXPECT_EQ(dialogs.Messages().back().text, "Unable to read " + bad.string());
}

// Exports from the address book instead of the table, with tabs between the fields, and checks
// that this leaves the table's kept field list alone.
TEST_F(TextTransferTest, ExportFromAddressBookWritesTheBookFieldsChosen) {
    TMainForm& form = Start();
    addresses::TBookList& book = *form.Booklist();
    const fs::path exported = scratch.path() / "book.txt";
    OnModal<transfer::TSelFieldsForm>([&](transfer::TSelFieldsForm& window) {
        EXPECT_TRUE(window.ExportsBook());
        window.MoveToExport({"Description", "Email"});
        window.SetTabDelimited(true);
        EXPECT_TRUE(window.Export());
        window.accept();
    });
    // Just two answers are needed here, the file and the offer to view; the question about the
    // note belongs to the table's export.
    dialogs.Answer(exported.string());
    dialogs.Answer("No");  // do not view
    form.RunCommand("ExportfromAddressBook1Click");
    const std::string text = ReadAll(exported);
    // With tabs as separators the titles are written without quotes.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Description\tEmail");
    ASSERT_GT(book.Count(), 0);
    // Builds the expected row from the book's own first entry, so the test does not depend on what
    // that entry contains.
    EXPECT_NE(text.find(book.GetDescription(0) + "\t" + book.GetFieldValue("Email", 0) + "\r\n"),
              std::string::npos)
        << text;
    // The list of fields is kept for exports of the table; a book export must not create it, or
    // the next table export would meet names of book fields.
    EXPECT_FALSE(fs::exists(fs::path(form.Environment().globals.ConfigDir) / "txtexprt.cfg"));
}

// Exports the one record to a workbook, with a file name typed with the older ending.
TEST_F(TextTransferTest, ExportToExcelWritesAWorkbookOfTheTable) {
    TMainForm& form = Start();
    const fs::path typed = scratch.path() / "people.xls";
    const fs::path sheet = scratch.path() / "people.xlsx";
    OnModal<transfer::TExcelExportOptsForm>([](transfer::TExcelExportOptsForm& window) {
        EXPECT_EQ(window.windowTitle(), " Export to an Excel File");
        window.ChooseApplication(false);
        window.Export();
    });
    // The typed name ends in .xls, but the message and the file checked below have .xlsx, so the
    // export puts its own ending in place of the typed one.
    dialogs.Answer(typed.string());
    dialogs.Answer("OK");
    form.RunCommand("ExporttoExcelFile1Click");
    EXPECT_EQ(dialogs.Messages().back().text, "1 records converted to: " + sheet.string());
    // These two letters open the header of a ZIP file, so this tells a real workbook from text
    // saved under its name.
    EXPECT_EQ(ReadAll(sheet).substr(0, 2), "PK") << "a workbook is a ZIP archive";
}

// Imports one contact into the address book through the preview window, changing it there by
// dropped values, and reads the result back from the book's file.
TEST_F(TextTransferTest, ASelectedContactIsEditedInItsPreviewAndGoesIntoTheBook) {
    const fs::path cards = scratch.path() / "contacts.vcf";
    std::ofstream(cards, std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\n"
           "ADR;TYPE=work:;;1 Elm St;Troy;NY;12180;United States of America\r\n"
           "TEL;TYPE=work:555-1\r\nEMAIL:ann@example.com\r\nEND:VCARD\r\n";
    TMainForm& form = Start();
    // The contact import serves both the table and the book. The tab and the command decide which,
    // as the window's title shows.
    form.SelectTab(MainTab::AddressBook);
    addresses::TBookList& book = *form.Booklist();
    const int before = book.Count();
    dialogs.Answer(cards.string());
    dialogs.Answer("Yes");
    OnModal<transfer::TOutlookForm>([&](transfer::TOutlookForm& window) {
        EXPECT_EQ(window.windowTitle(), "Import Contacts to Address Book");
        window.SelectName(0);
        // ImportSelected opens the preview and waits for it, so the preview's handler is set
        // before that call at the end of this one.
        OnModal<transfer::TOut2BookForm>([&](transfer::TOut2BookForm& preview) {
            // The address lines are put together from the card: the full name, the street, then
            // city, state and ZIP code on one line, and the country shortened from United States
            // of America to USA.
            EXPECT_EQ(preview.Lines(),
                      (QStringList{"Ann Lee", "1 Elm St", "Troy NY 12180", "USA"}));
            EXPECT_EQ(preview.Misc(0), "555-1");
            EXPECT_TRUE(preview.Values().contains("USA"));
            preview.DropValue("ann@example.com", "edMisc4");
            preview.DropValue("Room 9", "mmoBook", 2);
            // Queued for the message that Import shows when the contact is stored, before the call
            // that needs it.
            dialogs.Answer("OK");
            EXPECT_TRUE(preview.Import());
            preview.accept();
        });
        window.ImportSelected();
        window.accept();
    });
    OnModal<TDlgForm>([](TDlgForm& question) { question.done(mrNo); });  // merge
    form.RunCommand("ImportfromOutlook981Click");
    EXPECT_EQ(dialogs.Messages().back().text,
              "Contact Ann Lee imported into " + fs::path(book.FileName()).filename().string());
    ASSERT_EQ(book.Count(), before + 1);
    addresses::TBookList reread;
    reread.SetFileName(book.FileName());
    ASSERT_TRUE(reread.LoadFromFile());
    // The place of the new entry in the book is not assumed; it is found by its description. The
    // -1 stays if there is none, and the check below then stops the test before the index is used.
    int ann = -1;
    for (int i = 0; i < reread.Count(); ++i)
        if (reread.GetDescription(i) == "Ann Lee") ann = i;
    ASSERT_GE(ann, 0);
    EXPECT_EQ(reread.GetLine(ann, 2), "Room 9");
    EXPECT_EQ(reread.GetLine(ann, 3), "Troy NY 12180");
    // The address dropped on edMisc4 has been saved as the entry's Comments field.
    EXPECT_EQ(reread.GetFieldValue("Comments", ann), "ann@example.com");
}

// The same preview step for the table: values are dropped onto single fields, and one record is
// appended.
TEST_F(TextTransferTest, TheTablePreviewTakesDroppedValuesAndAppendsOneRecord) {
    const fs::path cards = scratch.path() / "contacts.vcf";
    std::ofstream(cards, std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;Marie;;\r\nNOTE:met in Troy\r\n"
           "ADR;TYPE=work:;;1 Elm St;Troy;NY;12180;United States of America\r\nEND:VCARD\r\n";
    TMainForm& form = Start();
    dialogs.Answer(cards.string());
    dialogs.Answer("Yes");
    OnModal<transfer::TOutlookForm>([&](transfer::TOutlookForm& window) {
        window.SelectName(0);
        OnModal<transfer::TOut2TableForm>([&](transfer::TOut2TableForm& preview) {
            // The initial is taken from the middle name Marie, and the country is shortened as it
            // is for the book.
            EXPECT_EQ(preview.Text("edInit"), "M");
            EXPECT_EQ(preview.Text("edCountry"), "USA");
            preview.DropValue("Troy", "edData1");
            // Dropping the whole name Ann replaces the M, and the saved record holds just its
            // first letter, A.
            preview.DropValue("Ann", "edInit");
            dialogs.Answer("OK");
            EXPECT_TRUE(preview.Import());
            preview.accept();
        });
        window.ImportSelected();
        window.accept();
    });
    OnModal<TDlgForm>([](TDlgForm& question) { question.done(mrNo); });  // merge
    form.RunCommand("ImportAddressesFromOutlook1Click");
    EXPECT_EQ(dialogs.Messages().back().text,
              "Contact for Lee imported into " + form.Environment().globals.AddressFileName);
    tabledb::TLksTable& table = Table();
    bool found = false;
    for (table.First(); !table.Eof(); table.Next()) {
        // Passes over Smith, so the expectations apply to the imported record; the flag set below
        // tells whether there was one.
        if (table.FieldByName("LAST").AsString() != "Lee") continue;
        found = true;
        EXPECT_EQ(table.FieldByName("INIT").AsString(), "A");
        EXPECT_EQ(table.FieldByName("DATA1").AsString(), "Troy");
        EXPECT_EQ(table.FieldByName("COUNTRY").AsString(), "USA");
        EXPECT_EQ(table.FieldByName("ID").AsInteger(), 0);
    }
    EXPECT_TRUE(found);
}

// The wizards of the other formats through the Database tab's commands: an export, an import
// appending it (the main window hidden meanwhile, the table on LAST after), and a dBase import
// replacing the table's records.
TEST_F(TextTransferTest, OtherFormatsExportAndImportAppendOrReplaceThroughTheWizards) {
    TMainForm& form = Start();
    // Exports the whole table in the given format. The number exported is compared with the
    // table's own count at that moment, so the helper serves before and after the imports change
    // it.
    const auto exportAs = [&](transfer::ExportFormat format, const fs::path& file) {
        bool saw = false;
        OnModal<transfer::TExportWizardForm>([&](transfer::TExportWizardForm& wizard) {
            saw = true;
            EXPECT_EQ(wizard.windowTitle(), "Larkspur Exporting...");
            wizard.SetFormat(format);
            wizard.SetTargetFile(QString::fromStdString(file.string()));
            EXPECT_TRUE(wizard.Run());
            EXPECT_EQ(wizard.Exported(), Table().RecordCount());
            wizard.accept();
        });
        form.RunCommand("ExportDataClick");
        // Checked after the command has returned, since the expectations in the handler say
        // nothing if the wizard did not open.
        EXPECT_TRUE(saw);
    };
    const fs::path csv = scratch.path() / "people.csv";
    exportAs(transfer::ExportFormat::Text, csv);
    const std::string text = ReadAll(csv);
    EXPECT_NE(text.find("\"LAST\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Smith\""), std::string::npos) << text;

    // The first argument answers the question that comes before the wizard, and so decides between
    // appending and replacing. The helper also checks that the main window is hidden while the
    // wizard is open and visible again afterwards.
    const auto import = [&](int answer, transfer::ImportFormat format, const fs::path& file) {
        bool saw = false;
        OnModal<TDlgForm>([&](TDlgForm& question) {
            OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
                saw = true;
                EXPECT_EQ(wizard.windowTitle(), "Larkspur Import Dialog");
                EXPECT_FALSE(form.isVisible()) << "the main window is hidden meanwhile";
                wizard.SetFormat(format);
                wizard.SetSourceFile(QString::fromStdString(file.string()));
                EXPECT_TRUE(wizard.Run());
                EXPECT_EQ(wizard.Stats().errors, 0) << wizard.StatisticsText().toStdString();
                // Rows that fail are counted in errors, while a fault that ends the run is told in
                // failure, so both are looked at.
                EXPECT_EQ(wizard.Stats().failure, "");
                EXPECT_TRUE(wizard.StatisticsText().contains("Records added: "));
                wizard.accept();
            });
            question.done(answer);
        });
        form.RunCommand("Import1Click");
        EXPECT_TRUE(saw);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Table().IndexName(), "LAST");
    };
    import(mrNo, transfer::ImportFormat::Text, csv);  // "Append to Current File?"
    // The exported file held Smith, so appending it gives the table a second Smith: 1 + 1 records.
    EXPECT_EQ(Table().RecordCount(), 2);

    // Gives one of the two equal records a first name, so that the dBase file carries two records
    // that can be told apart.
    Table().First();
    Table().Edit();
    Table().FieldByName("FIRST").SetAsString("Ann");
    Table().Post();
    const fs::path dbf = scratch.path() / "people.dbf";
    exportAs(transfer::ExportFormat::DBase, dbf);
    // A record the replaced contents do not hold.
    Table().Append();
    // Added after the dBase file was written. It can disappear only if the import replaces the
    // records and does not add to them.
    Table().FieldByName("LAST").SetAsString("Gone");
    Table().Post();
    // Replacing is asked once more.
    dialogs.Answer("Yes");
    import(mrCancel, transfer::ImportFormat::DBase, dbf);  // "Replace Contents of Current File"
    std::vector<std::string> names;
    for (Table().First(); !Table().Eof(); Table().Next())
        names.push_back(Table().FieldByName("FIRST").AsString() + " " +
                        Table().FieldByName("LAST").AsString());
    std::sort(names.begin(), names.end());
    // The record without a first name begins with the blank that joins the two fields, and so
    // sorts first.
    EXPECT_EQ(names, (std::vector<std::string>{" Smith", "Ann Smith"}));
    EXPECT_FALSE(fs::exists(Data() / "Data" / "People_Sav_0.dat"))
        << "the copy kept meanwhile goes once the import has run through";

    // The clipboard takes tab-separated text with the title row, the fields in table order.
    OnModal<transfer::TExportWizardForm>([&](transfer::TExportWizardForm& wizard) {
        // No target file is set, because the result goes to the clipboard.
        wizard.SetFormat(transfer::ExportFormat::Clipboard);
        // The fields are named here in the opposite order to the table's, so the title row below
        // shows which order counts.
        wizard.SetFields({"FIRST", "LAST"});
        EXPECT_TRUE(wizard.Run());
        wizard.accept();
    });
    form.RunCommand("ExportDataClick");
    const QString clip = QApplication::clipboard()->text();
    EXPECT_TRUE(clip.startsWith("LAST\tFIRST\r\n")) << clip.toStdString();
    EXPECT_TRUE(clip.contains("Smith\tAnn\r\n")) << clip.toStdString();
}

// An export into a folder others may write: a file someone left there under the name the
// export's work file would have (".part" beside the target) gets none of the addresses, and
// the exported file is its owner's alone, whatever that file's mode.
TEST_F(TextTransferTest, AnExportIntoASharedFolderWritesNothingIntoAFileLeftThereByAnother) {
    // The program's own rule over the usual session mask, as its start sets it.
    const mode_t sessionMask = ::umask(022);
    // Called after the mask has been set to 022, so what it does is tested against that mask and
    // not against the one the test process happened to start with.
    platform::MakeNewFilesOwnerOnly();
    // The mask belongs to the whole process. The guard puts the former one back on each way out of
    // the test, including the early return of a failed ASSERT, so that later tests do not inherit
    // it.
    const platform::Finally restoreMask([sessionMask] { ::umask(sessionMask); });
    TMainForm& form = Start();
    const fs::path shared = scratch.path() / "shared";
    fs::create_directories(shared);
    // Set in a step of its own, because the mode of a newly made folder is cut down by the mask.
    fs::permissions(shared, fs::perms(0777));
    struct Case {
        transfer::ExportFormat format;
        std::string file;
        std::vector<std::string> workNames;  // what the work files would be called
    };
    // The dBase export is checked under two names, the table's work file and a second file ending
    // in .dbt.
    const std::vector<Case> cases = {
        {transfer::ExportFormat::Text, "people.csv", {"people.csv.part"}},
        {transfer::ExportFormat::DBase, "people.dbf", {"people.dbf.part", "people.dbf.dbt"}},
        {transfer::ExportFormat::Lotus, "people.wks", {"people.wks.part"}},
        {transfer::ExportFormat::Pdf, "people.pdf", {"people.pdf.part"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Another user's file, readable by all, linked in under the work file's name.
        std::vector<fs::path> planted;
        // Both names lead to one file, through a hard link. If the export wrote into the name it
        // finds in the shared folder, the bytes would show up in the size of the file outside it.
        for (const std::string& name : c.workNames) {
            planted.push_back(scratch.path() / ("others-" + name));
            std::ofstream(planted.back()).flush();
            // The mode is set after creation, since the mask in force would have kept the file
            // from being open to others.
            fs::permissions(planted.back(), fs::perms(0666));
            fs::create_hard_link(planted.back(), shared / name);
        }
        const fs::path file = shared / c.file;
        OnModal<transfer::TExportWizardForm>([&](transfer::TExportWizardForm& wizard) {
            wizard.SetFormat(c.format);
            wizard.SetTargetFile(QString::fromStdString(file.string()));
            EXPECT_TRUE(wizard.Run());
            wizard.accept();
        });
        form.RunCommand("ExportDataClick");
        ASSERT_TRUE(fs::is_regular_file(file));
        EXPECT_GT(fs::file_size(file), 0u);
        // Just the permission bits are compared: read and write for the owner, nothing for the
        // group or others, although the folder is open to everyone.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600));
        // The planted files must still be empty, which shows that the export did not write its
        // work through them.
        for (const fs::path& other : planted) EXPECT_EQ(fs::file_size(other), 0u) << other;
    }
    // The work folders went with the exports.
    std::vector<std::string> left;
    // Collects entries whose names begin with a dot. The planted links and the exported files do
    // not, so they can stay in the folder without disturbing the check.
    for (const auto& entry : fs::directory_iterator(shared))
        if (entry.path().filename().string().starts_with('.')) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<std::string>{});
}

// A notebook of another spreadsheet program (the one the export wizard writes) through the
// Database tab's import: its records are appended to the table's, the letters beyond ASCII
// written and read in the PC's code page.
TEST_F(TextTransferTest, AQuattroProNotebookIsImportedIntoTheTable) {
    // Without a spreadsheet program on the machine the test is skipped and not failed.
    if (transfer::SpreadsheetApplication().empty()) GTEST_SKIP() << "soffice is not installed";
    const fs::path notebook = scratch.path() / "people.wb2";
    {
        const std::vector<transfer::ExportColumn> columns = {{"LAST"}, {"FIRST"}, {"CITY"}};
        std::vector<std::vector<std::string>> values = {{"No\u00ebl", "Zo\u00eb", "Lyon"},
                                                        {"Brown", "Ann", "Leeds"}};
        std::size_t next = 0;
        // The writer asks for rows until the callback returns false, and returns how many it
        // wrote. The callback gets the writer's own row object, so it clears it before filling in
        // the three values in the order of the columns.
        ASSERT_EQ(transfer::WriteQuattroExport(notebook, columns,
                                               [&](transfer::ExportRow& row) {
                                                   if (next == values.size()) return false;
                                                   row.clear();
                                                   for (const std::string& text : values[next])
                                                       row.push_back({.null = false, .text = text});
                                                   ++next;
                                                   return true;
                                               }),
                  2);
    }
    TMainForm& form = Start();
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
            wizard.SetFormat(transfer::ImportFormat::Quattro);
            wizard.SetSourceFile(QString::fromStdString(notebook.string()));
            // On failure the texts of the messages shown so far are printed, since a refused run
            // tells its reason there.
            EXPECT_TRUE(wizard.Run()) << ::testing::PrintToString(dialogs.Texts());
            EXPECT_EQ(wizard.Stats().added, 2) << wizard.StatisticsText().toStdString();
            EXPECT_EQ(wizard.Stats().errors, 0) << wizard.StatisticsText().toStdString();
            wizard.accept();
        });
        question.done(mrNo);  // "Append to Current File?"
    });
    form.RunCommand("Import1Click");
    std::vector<std::string> read;
    for (Table().First(); !Table().Eof(); Table().Next())
        read.push_back(Table().FieldByName("FIRST").AsString() + " " +
                       Table().FieldByName("LAST").AsString() + ", " +
                       Table().FieldByName("CITY").AsString());
    std::sort(read.begin(), read.end());
    // Smith has neither first name nor city, so the joined text is a blank, the name, a comma and
    // a blank. The two names with letters beyond ASCII have come through the notebook unchanged.
    EXPECT_EQ(read, (std::vector<std::string>{" Smith, ", "Ann Brown, Leeds",
                                              "Zo\u00eb No\u00ebl, Lyon"}));
}

// Each of the 150 rows has a date that does not exist, so each one causes an error. The run stops
// at the first error past the hundred.
TEST_F(TextTransferTest, AnImportStopsAfterMoreThanAHundredErrorsKeepingWhatItAdded) {
    const fs::path source = scratch.path() / "bad.csv";
    {
        std::ofstream out(source, std::ios::binary);
        out << "LAST,ENTDATE\r\n";
        for (int i = 0; i < 150; ++i) out << "Bad" << i << ",31/31/2020\r\n";
    }
    TMainForm& form = Start();
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
            wizard.SetSourceFile(QString::fromStdString(source.string()));
            // Run tells whether the import went ahead, so it is true even for one that stopped
            // early; the aborted flag carries that news.
            EXPECT_TRUE(wizard.Run());
            EXPECT_TRUE(wizard.Stats().aborted);
            EXPECT_EQ(wizard.Stats().errors, 101);
            EXPECT_TRUE(wizard.StatisticsText().contains("stopped after more than 100 errors"))
                << wizard.StatisticsText().toStdString();
            wizard.accept();
        });
        question.done(mrNo);
    });
    form.RunCommand("Import1Click");
    // A row with a bad date is still added, without the date, so the 101 rows read before the stop
    // stand beside Smith.
    EXPECT_EQ(Table().RecordCount(), 1 + 101);
    EXPECT_TRUE(form.isVisible());
}

// The same bad file, but replacing the records. As the run does not reach its end, the copy of the
// former records must be kept and its place told to the user.
TEST_F(TextTransferTest, AReplacingImportStoppedByItsErrorsKeepsTheFormerRecordsInACopy) {
    const fs::path source = scratch.path() / "bad.csv";
    {
        std::ofstream out(source, std::ios::binary);
        out << "LAST,ENTDATE\r\n";
        for (int i = 0; i < 150; ++i) out << "Bad" << i << ",31/31/2020\r\n";
    }
    TMainForm& form = Start();
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
            wizard.SetSourceFile(QString::fromStdString(source.string()));
            EXPECT_TRUE(wizard.Run());
            EXPECT_TRUE(wizard.Stats().aborted) << wizard.StatisticsText().toStdString();
            // Queued here, inside the wizard's handler, so that it stands behind the Yes queued
            // below before the command starts. The Yes confirms the replacing, and this one closes
            // the message about the copy.
            dialogs.Answer("OK");
            wizard.accept();
        });
        question.done(mrCancel);  // "Replace Contents of Current File"
    });
    dialogs.Answer("Yes");
    form.RunCommand("Import1Click");
    // Only the rows of the stopped import are in the table; Smith is no longer among them.
    EXPECT_EQ(Table().RecordCount(), 101);
    const fs::path copy = Data() / "Data" / "People_Sav_0.dat";
    EXPECT_EQ(dialogs.Messages().back().text,
              "The records the table had before the import are kept in " + copy.string());
    // The copy holds Smith, the one record from before. After an import that runs to its end this
    // file is gone, as the test of the other formats checks.
    EXPECT_EQ(addresses::CountTableRecords(copy), 1);
}

// Imports the file through Import From Other Formats into a new table of that name, answering
// the messages the wizard asks with the answers; whether the wizard's run went ahead.
bool ImportIntoNewTable(TMainForm& form, platform::ScriptedDialogs& dialogs, const fs::path& table,
                        const fs::path& file, transfer::ImportFormat format,
                        const std::vector<std::string>& answers,
                        transfer::WizardImportStats& stats) {
    // Stays false if the wizard does not open, so the caller's check of the result covers that
    // case too.
    bool ran = false;
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
            wizard.SetFormat(format);
            wizard.SetSourceFile(QString::fromStdString(file.string()));
            // Queued when the wizard is already open. By then the file name queued before the
            // command has been used up, so these answers meet the questions of the run itself.
            for (const std::string& answer : answers) dialogs.Answer(answer);
            ran = wizard.Run();
            // Copied out while the wizard exists, since the caller looks at the numbers after the
            // window is gone. They are also filled in when the run was refused.
            stats = wizard.Stats();
            wizard.accept();
        });
        question.done(mrYes);  // "Import to NEW file?"
    });
    // Set before the command, and so first in the queue: the name of the new table is asked before
    // the wizard opens.
    dialogs.Answer(table.string());  // "Name for new Database"
    form.RunCommand("Import1Click");
    return ran;
}

// Names in Polish and Cyrillic letters, from UTF-8, UTF-16 and XML files, into a new table: the
// table takes the language whose code page holds them, and its records hold the names.
TEST_F(TextTransferTest, ANewTableTakesTheLanguageThatHoldsTheImportedNames) {
    struct Case {
        const char* file;
        std::string bytes;
        transfer::ImportFormat format;
        const char* language;
        std::vector<std::string> names;  // "FIRST LAST, CITY" of each record
    };
    // The expected names are listed in byte order, which need not be the order of the file: in the
    // Russian case the second row comes first. The letters rule out the language a new table
    // starts with, ANSI Standard, and each set fits the single language named.
    const std::vector<Case> cases = {
        {"polish.csv",
         "Last,First,City,State,Zip\r\n\u0141ukasiewicz,J\u00f3zef,Krak\u00f3w,MP,30-001\r\n"
         "Wa\u0142\u0119sa,Lech,Gda\u0144sk,PM,80-001\r\n",
         transfer::ImportFormat::Text,
         "Polish",
         {"J\u00f3zef \u0141ukasiewicz, Krak\u00f3w", "Lech Wa\u0142\u0119sa, Gda\u0144sk"}},
        {"russian.csv",
         Utf16(u"Last,First,City,State,Zip\r\n\u0418\u0432\u0430\u043d\u043e\u0432,"
               u"\u041f\u0451\u0442\u0440,\u041c\u043e\u0441\u043a\u0432\u0430,MO,101000\r\n"
               u"\u0427\u0435\u0445\u043e\u0432,\u0410\u043d\u0442\u043e\u043d,"
               u"\u042f\u043b\u0442\u0430,KR,298600\r\n",
               false),
         transfer::ImportFormat::Text,
         "Russian",
         {"\u0410\u043d\u0442\u043e\u043d \u0427\u0435\u0445\u043e\u0432, \u042f\u043b\u0442\u0430",
          "\u041f\u0451\u0442\u0440 \u0418\u0432\u0430\u043d\u043e\u0432, "
          "\u041c\u043e\u0441\u043a\u0432\u0430"}},
        {"maria.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Records>\n"
         "  <Record LAST=\"Sk\u0142odowska\" FIRST=\"Maria\" CITY=\"Warszawa\" ZIP=\"00-001\"/>\n"
         "</Records>\n",
         transfer::ImportFormat::Xml,
         "Polish",
         {"Maria Sk\u0142odowska, Warszawa"}},
    };
    TMainForm& form = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = scratch.path() / c.file;
        std::ofstream(file, std::ios::binary) << c.bytes;
        // The table is named after the source file, so polish.csv goes into polish.dat and each
        // case gets a table of its own.
        const fs::path table = Data() / "Data" / (fs::path(c.file).stem().string() + ".dat");
        const std::size_t asked = dialogs.Messages().size();
        transfer::WizardImportStats stats;
        ASSERT_TRUE(ImportIntoNewTable(form, dialogs, table, file, c.format, {"Yes"}, stats))
            << ::testing::PrintToString(dialogs.Texts());
        EXPECT_EQ(stats.errors, 0);
        EXPECT_EQ(stats.added, static_cast<int>(c.names.size()));
        // The number of messages taken before the run makes the check independent of earlier
        // cases. One more means that the language was asked and that no value had to be listed as
        // lost.
        ASSERT_EQ(dialogs.Messages().size(), asked + 1) << "only the language is asked";
        EXPECT_EQ(dialogs.Messages().back().text,
                  file.string() +
                      " holds names that the new table's language, ANSI Standard, cannot hold; "
                      "the language " +
                      c.language + " holds them all.\r\n\r\nMake " + c.language +
                      " the new table's language?");
        // The new table has become the program's current one, which is why Table() below reads the
        // imported records.
        EXPECT_EQ(form.Environment().globals.AddressFileName, table.string());
        ASSERT_NE(Table().Handle(), nullptr);
        // The language is compared by its number in the open table, looked up from the same name
        // the question used.
        EXPECT_EQ(Table().Handle()->GetLanguageId(), tablestore::LanguageNameToId(c.language));
        std::vector<std::string> read;
        for (Table().First(); !Table().Eof(); Table().Next())
            read.push_back(Table().FieldByName("FIRST").AsString() + " " +
                           Table().FieldByName("LAST").AsString() + ", " +
                           Table().FieldByName("CITY").AsString());
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, c.names);
    }
    // The tables read back the same when opened again.
    tabledb::TLksTable polish;
    // Opened through a table object of its own. The program has gone on to the tables of the later
    // cases, so this reads what was saved in the file.
    polish.SetTableName((Data() / "Data" / "polish.dat").string());
    polish.Open();
    std::vector<std::string> lasts;
    for (polish.First(); !polish.Eof(); polish.Next())
        lasts.push_back(polish.FieldByName("LAST").AsString());
    std::sort(lasts.begin(), lasts.end());
    // Sorted by bytes, the plain W comes before the first byte of the letter U+0141.
    EXPECT_EQ(lasts, (std::vector<std::string>{"Wa\u0142\u0119sa", "\u0141ukasiewicz"}));
}

// Names no table language holds: the values are listed before anything is written, and No
// leaves the new table empty.
TEST_F(TextTransferTest, NamesNoLanguageHoldsAreListedAndNoWritesNothing) {
    const fs::path file = scratch.path() / "japanese.csv";
    // One row that no table language can hold and one in plain ASCII. The second would import
    // without loss, so the test can tell that No stops the whole run and not just the row
    // concerned.
    std::ofstream(file, std::ios::binary)
        << "Last,First,City,State,Zip\r\n\u5c71\u7530,\u592a\u90ce,\u6771\u4eac,TK,100-0001\r\n"
           "Smith,Ann,Troy,NY,12180\r\n";
    TMainForm& form = Start();
    const fs::path table = Data() / "Data" / "Japanese.dat";
    const std::size_t asked = dialogs.Messages().size();
    transfer::WizardImportStats stats;
    EXPECT_FALSE(ImportIntoNewTable(form, dialogs, table, file, transfer::ImportFormat::Text,
                                    {"No"}, stats));
    // One message and not two: with no language that fits, the list comes straight away.
    ASSERT_EQ(dialogs.Messages().size(), asked + 1) << "no language is offered";
    EXPECT_EQ(dialogs.Messages().back().text,
              "The table's language, ANSI Standard, cannot hold these values of " + file.string() +
                  ":\r\n  line 2, field Last: \u5c71\u7530\r\n  line 2, field First: "
                  "\u592a\u90ce\r\n  line 2, field City: \u6771\u4eac\r\n\r\nImport the records "
                  "without these values?");
    // The new table has been made and opened before the wizard asks, so it stays the current one,
    // empty, when the answer is No.
    EXPECT_EQ(form.Environment().globals.AddressFileName, table.string());
    EXPECT_EQ(Table().RecordCount(), 0);
    EXPECT_EQ(stats.read, 0);
}

// An existing table keeps its language: the Polish names it cannot hold are listed, and the
// import goes on without them when the user says so.
TEST_F(TextTransferTest, PolishNamesForAnExistingWesternTableAreListedBeforeTheImport) {
    const fs::path file = scratch.path() / "polish.csv";
    // The city is spelled without its Polish letter, so one value alone is at fault. The letters
    // of the second row fit the Western table and must not be listed.
    std::ofstream(file, std::ios::binary)
        << "Last,First,City\r\nWa\u0142\u0119sa,Lech,Gdansk\r\nNo\u00ebl,Zo\u00eb,Lyon\r\n";
    TMainForm& form = Start();
    const std::size_t asked = dialogs.Messages().size();
    bool ran = false;
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
            wizard.SetSourceFile(QString::fromStdString(file.string()));
            dialogs.Answer("Yes");  // without those values
            ran = wizard.Run();
            // Both records are added. The value left out counts as an error although its record
            // went in.
            EXPECT_EQ(wizard.Stats().added, 2);
            EXPECT_EQ(wizard.Stats().errors, 1);
            wizard.accept();
        });
        question.done(mrNo);  // "Append to Current File?"
    });
    form.RunCommand("Import1Click");
    EXPECT_TRUE(ran);
    ASSERT_EQ(dialogs.Messages().size(), asked + 1);
    EXPECT_EQ(dialogs.Messages().back().text,
              "The table's language, ANSI Standard, cannot hold these values of " + file.string() +
                  ":\r\n  line 2, field Last: Wa\u0142\u0119sa\r\n\r\nImport the records without "
                  "these values?");
    // The table has the same language number as before, since a language is offered to new tables
    // and not to one that holds records.
    EXPECT_EQ(Table().Handle()->GetLanguageId(), 0);
    std::vector<std::string> read;
    for (Table().First(); !Table().Eof(); Table().Next())
        read.push_back(Table().FieldByName("FIRST").AsString() + " " +
                       Table().FieldByName("LAST").AsString() + ", " +
                       Table().FieldByName("CITY").AsString());
    std::sort(read.begin(), read.end());
    // The record of Lech has an empty last name, so the blank before it is followed directly by
    // the comma.
    EXPECT_EQ(read,
              (std::vector<std::string>{" Smith, ", "Lech , Gdansk", "Zo\u00eb No\u00ebl, Lyon"}));
}

// The table that is open serves as its own source. The wizard must refuse before it reads or
// writes, so the count stays at one record.
TEST_F(TextTransferTest, AnImportOfTheOpenTableIntoItselfIsRefused) {
    TMainForm& form = Start();
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TImportWizardForm>([&](transfer::TImportWizardForm& wizard) {
            wizard.SetFormat(transfer::ImportFormat::Table);
            wizard.SetSourceFile(QString::fromStdString(People().string()));
            // Answers the message of the refusal, which comes from within Run.
            dialogs.Answer("OK");
            EXPECT_FALSE(wizard.Run());
            wizard.accept();
        });
        question.done(mrNo);
    });
    form.RunCommand("Import1Click");
    EXPECT_EQ(dialogs.Messages().back().text, "A database can't be imported into itself.");
    EXPECT_EQ(Table().RecordCount(), 1);
    EXPECT_TRUE(form.isVisible());
}

// Imports the file through Import From Text File, into a new table of that name when `table` is
// given, else merged into the current one: Last, First and City are mapped, the header skipped,
// and the messages asked answered with the answers. Whether the run went ahead.
bool ImportTextFile(TMainForm& form, platform::ScriptedDialogs& dialogs,
                    const std::optional<fs::path>& table, const fs::path& file,
                    const std::vector<std::string>& answers) {
    // Set from the mapping window's result, so it stays false if the windows do not come up as
    // expected.
    bool ran = false;
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TGetImportFieldsForm>([&](transfer::TGetImportFieldsForm& wizard) {
            wizard.SetSourceFile(QString::fromStdString(file.string()));
            EXPECT_TRUE(wizard.FileOk());
            OnModal<transfer::TImportMemForm>([&](transfer::TImportMemForm& mapping) {
                mapping.MapTarget("LAST", 0);
                mapping.MapTarget("FIRST", 1);
                mapping.MapTarget("CITY", 2);
                mapping.SetSkipHeader(true);
                // Queued in the mapping window, just before the run that asks for them. A file
                // name queued before the command has been used by then.
                for (const std::string& answer : answers) dialogs.Answer(answer);
                ran = mapping.RunImport();
                // A refused run leaves the mapping window open, so it is closed as cancelled;
                // accepting it is kept for an import that was made.
                if (ran)
                    mapping.accept();
                else
                    mapping.reject();
            });
            wizard.Next();
            wizard.Next();
        });
        question.done(table ? mrYes : mrNo);  // "Import to NEW file?" or "Merge with Current File?"
    });
    // Merging asks for no file name. An answer queued without need would be taken by the next
    // question and shift the ones after it.
    if (table) dialogs.Answer(table->string());  // "Name for new Database"
    form.RunCommand("ImportFromTextFile1Click");
    return ran;
}

// Each record of the open table as "FIRST LAST, CITY", sorted.
std::vector<std::string> FirstLastCity(tabledb::TLksTable& table) {
    // Walks the given table from its first record to its end, which leaves it there. Empty fields
    // still leave their blank and comma: the fixture's record gives " Smith, ".
    std::vector<std::string> read;
    for (table.First(); !table.Eof(); table.Next())
        read.push_back(table.FieldByName("FIRST").AsString() + " " +
                       table.FieldByName("LAST").AsString() + ", " +
                       table.FieldByName("CITY").AsString());
    std::sort(read.begin(), read.end());
    return read;
}

// The text import into a new table: Polish and Cyrillic names from UTF-8 and UTF-16 files make
// the table take the language whose code page holds them, asked before anything is written,
// and the records hold the names.
TEST_F(TextTransferTest, ATextImportIntoANewTableTakesTheLanguageThatHoldsItsNames) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* language;
        std::vector<std::string> names;  // "FIRST LAST, CITY" of each record
    };
    // Each text is written down once as UTF-16 and turned into the bytes of both encodings below,
    // so the two files of a language hold the same names and must give the same records.
    const std::u16string polish =
        u"Last,First,City\r\n\u0141ukasiewicz,J\u00f3zef,Krak\u00f3w\r\n"
        u"Wa\u0142\u0119sa,Lech,Gda\u0144sk\r\n";
    const std::u16string russian =
        u"Last,First,City\r\n\u0418\u0432\u0430\u043d\u043e\u0432,\u041f\u0451\u0442\u0440,"
        u"\u041c\u043e\u0441\u043a\u0432\u0430\r\n\u0427\u0435\u0445\u043e\u0432,"
        u"\u0410\u043d\u0442\u043e\u043d,\u042f\u043b\u0442\u0430\r\n";
    const std::vector<std::string> polishNames = {"J\u00f3zef \u0141ukasiewicz, Krak\u00f3w",
                                                  "Lech Wa\u0142\u0119sa, Gda\u0144sk"};
    const std::vector<std::string> russianNames = {
        "\u0410\u043d\u0442\u043e\u043d \u0427\u0435\u0445\u043e\u0432, \u042f\u043b\u0442\u0430",
        "\u041f\u0451\u0442\u0440 \u0418\u0432\u0430\u043d\u043e\u0432, "
        "\u041c\u043e\u0441\u043a\u0432\u0430"};
    // The Polish UTF-16 file is little-endian and the Russian one big-endian, so both byte orders
    // are read on this path.
    const std::vector<Case> cases = {
        {"polish8.csv", QString::fromStdU16String(polish).toStdString(), "Polish", polishNames},
        {"polish16.csv", Utf16(polish, false), "Polish", polishNames},
        {"russian8.csv", QString::fromStdU16String(russian).toStdString(), "Russian", russianNames},
        {"russian16.csv", Utf16(russian, true), "Russian", russianNames},
    };
    TMainForm& form = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = scratch.path() / c.file;
        std::ofstream(file, std::ios::binary) << c.bytes;
        const fs::path table = Data() / "Data" / (fs::path(c.file).stem().string() + ".dat");
        const std::size_t asked = dialogs.Messages().size();
        // The Yes accepts the language that is offered, and the OK closes the message with the
        // counts.
        ASSERT_TRUE(ImportTextFile(form, dialogs, table, file, {"Yes", "OK"}))
            << ::testing::PrintToString(dialogs.Texts());
        ASSERT_EQ(dialogs.Messages().size(), asked + 2)
            << ::testing::PrintToString(dialogs.Texts());
        // The count taken before the run is the index of the first new message, so this is the
        // question about the language, ahead of the closing count.
        EXPECT_EQ(dialogs.Messages()[asked].text,
                  file.string() +
                      " holds names that the new table's language, ANSI Standard, cannot hold; "
                      "the language " +
                      c.language + " holds them all.\r\n\r\nMake " + c.language +
                      " the new table's language?");
        // The skipped line is the title row; both names of each file were imported.
        EXPECT_EQ(dialogs.Messages().back().text, "2 records imported\r\n1 line was skipped");
        EXPECT_EQ(form.Environment().globals.AddressFileName, table.string());
        ASSERT_NE(Table().Handle(), nullptr);
        EXPECT_EQ(Table().Handle()->GetLanguageId(), tablestore::LanguageNameToId(c.language));
        EXPECT_EQ(FirstLastCity(Table()), c.names);
    }
    // The table reads back the same when opened again.
    tabledb::TLksTable russian16;
    // A second table object opens the last table by its file name, apart from the one the program
    // uses.
    russian16.SetTableName((Data() / "Data" / "russian16.dat").string());
    russian16.Open();
    EXPECT_EQ(FirstLastCity(russian16), russianNames);
}

// Names no table language holds, into a new table by the text import: no language is offered,
// the values are listed with their lines before anything is written, and No writes nothing.
TEST_F(TextTransferTest, ATextImportListsNamesNoLanguageHoldsAndNoWritesNothing) {
    const fs::path file = scratch.path() / "japanese.csv";
    std::ofstream(file, std::ios::binary)
        << "Last,First,City\r\nSmith,Ann,Troy\r\n\u5c71\u7530,\u592a\u90ce,\u6771\u4eac\r\n";
    TMainForm& form = Start();
    const fs::path table = Data() / "Data" / "Japanese.dat";
    const std::size_t asked = dialogs.Messages().size();
    EXPECT_FALSE(ImportTextFile(form, dialogs, table, file, {"No"}));
    ASSERT_EQ(dialogs.Messages().size(), asked + 1) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(dialogs.Messages().back().kind, platform::MessageKind::Warning);
    // Here the fields carry the names of the targets they are mapped to, such as Last Name, and
    // not the titles in the file.
    EXPECT_EQ(dialogs.Messages().back().text,
              "The table's language, ANSI Standard, cannot hold these values of " + file.string() +
                  ":\r\n  line 3, field Last Name: \u5c71\u7530\r\n  line 3, field First Name: "
                  "\u592a\u90ce\r\n  line 3, field City: \u6771\u4eac\r\n\r\nImport the records "
                  "without these values?");
    EXPECT_EQ(form.Environment().globals.AddressFileName, table.string());
    EXPECT_EQ(Table().RecordCount(), 0);
    // The count is also taken from the table's file, so that nothing written behind the program's
    // open table goes unnoticed.
    EXPECT_EQ(addresses::CountTableRecords(table), 0);
    // A refused import does not leave the file that a completed one does.
    EXPECT_FALSE(fs::exists(form.Environment().globals.ConfigDir + "/LastImp.tim"));
}

// Merging into the existing Western table: it keeps its language, the Polish name it cannot hold
// is listed first, and Yes imports the records without it.
TEST_F(TextTransferTest, ATextImportListsPolishNamesAnExistingWesternTableCannotHold) {
    const fs::path file = scratch.path() / "polish.csv";
    std::ofstream(file, std::ios::binary)
        << "Last,First,City\r\nWa\u0142\u0119sa,Lech,Gdansk\r\nNo\u00ebl,Zo\u00eb,Lyon\r\n";
    TMainForm& form = Start();
    const std::size_t asked = dialogs.Messages().size();
    // Without a table name the helper merges into the current table. The Yes accepts the loss of
    // the listed value, and the OK closes the counts.
    EXPECT_TRUE(ImportTextFile(form, dialogs, std::nullopt, file, {"Yes", "OK"}));
    ASSERT_EQ(dialogs.Messages().size(), asked + 2) << ::testing::PrintToString(dialogs.Texts());
    EXPECT_EQ(dialogs.Messages()[asked].text,
              "The table's language, ANSI Standard, cannot hold these values of " + file.string() +
                  ":\r\n  line 2, field Last Name: Wa\u0142\u0119sa\r\n\r\nImport the records "
                  "without these values?");
    EXPECT_EQ(Table().Handle()->GetLanguageId(), 0);
    // The record of Lech is there without his last name, and the name in the other row, whose
    // letters the table can hold, is complete.
    EXPECT_EQ(FirstLastCity(Table()),
              (std::vector<std::string>{" Smith, ", "Lech , Gdansk", "Zo\u00eb No\u00ebl, Lyon"}));

    // No leaves the table as it was.
    const std::size_t before = dialogs.Messages().size();
    EXPECT_FALSE(ImportTextFile(form, dialogs, std::nullopt, file, {"No"}));
    // One more message, the list itself: after a No there is no closing count.
    EXPECT_EQ(dialogs.Messages().size(), before + 1);
    // Smith and the two records of the first run; the second run added nothing.
    EXPECT_EQ(Table().RecordCount(), 3);
}

// A run stopped at the list and tried again checks against the language the new table took the
// first time: it is not offered again, and the list names it.
TEST_F(TextTransferTest, ATextImportTriedAgainKnowsTheLanguageTheNewTableTook) {
    const fs::path file = scratch.path() / "mixed.csv";
    // The first record fits the Polish language, the second fits none, so the run asks for the
    // language first and then still has a value to list.
    std::ofstream(file, std::ios::binary)
        << "Last,First,City\r\nWa\u0142\u0119sa,Lech,Gda\u0144sk\r\n\u5c71\u7530,Ann,Troy\r\n";
    TMainForm& form = Start();
    const fs::path table = Data() / "Data" / "Mixed.dat";
    const std::size_t asked = dialogs.Messages().size();
    // Written out here and not through the helper, because the helper closes the mapping window
    // after one run, and this test needs a second run in the same window.
    OnModal<TDlgForm>([&](TDlgForm& question) {
        OnModal<transfer::TGetImportFieldsForm>([&](transfer::TGetImportFieldsForm& wizard) {
            wizard.SetSourceFile(QString::fromStdString(file.string()));
            OnModal<transfer::TImportMemForm>([&](transfer::TImportMemForm& mapping) {
                mapping.MapTarget("LAST", 0);
                mapping.MapTarget("FIRST", 1);
                mapping.MapTarget("CITY", 2);
                mapping.SetSkipHeader(true);
                dialogs.Answer("Yes");  // Polish
                // The first run uses up both answers. It has changed the language of the new table
                // by the time it is stopped, but has written no record.
                dialogs.Answer("No");   // not without the Japanese name
                EXPECT_FALSE(mapping.RunImport());
                EXPECT_EQ(Table().RecordCount(), 0);
                // The second run asks for the list again but not for the language, so one Yes and
                // the OK for the counts are enough.
                dialogs.Answer("Yes");  // without it
                dialogs.Answer("OK");
                EXPECT_TRUE(mapping.RunImport());
                mapping.accept();
            });
            wizard.Next();
            wizard.Next();
        });
        question.done(mrYes);
    });
    dialogs.Answer(table.string());
    form.RunCommand("ImportFromTextFile1Click");
    std::vector<std::string> texts;
    for (const auto& message : dialogs.Messages()) texts.push_back(message.text);
    // Four messages in all: the language, the list, the list again, and the closing count. A fifth
    // would mean that the language was offered twice.
    ASSERT_EQ(texts.size(), asked + 4) << ::testing::PrintToString(texts);
    EXPECT_NE(texts[asked].find("Make Polish the new table's language?"), std::string::npos);
    const std::string list = "The table's language, Polish, cannot hold these values of " +
                             file.string() +
                             ":\r\n  line 3, field Last Name: \u5c71\u7530\r\n\r\nImport the "
                             "records without these values?";
    // Both lists are the same and name Polish, so both runs checked the values against the
    // language taken and not against ANSI Standard.
    EXPECT_EQ(texts[asked + 1], list);
    EXPECT_EQ(texts[asked + 2], list);
    EXPECT_EQ(Table().Handle()->GetLanguageId(), tablestore::LanguageNameToId("Polish"));
    // The record whose last name was left out keeps its first name and city, and the Polish names
    // are stored with their letters.
    EXPECT_EQ(FirstLastCity(Table()),
              (std::vector<std::string>{"Ann , Troy", "Lech Wa\u0142\u0119sa, Gda\u0144sk"}));
}

}  // namespace
}  // namespace lks::shell
