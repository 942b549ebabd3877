// The main window in the program as shipped (its own start-up wiring, in this process): creation,
// tabs, menus, toolbars, the address source and shut-down.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_table_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "addresses/address_book.h"
#include "labels/envelope_printer_settings.h"
#include "letters/memo_form.h"
#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/qt/rich_text.h"
#include "shell/address_source.h"
#include "shell/address_table_data_module.h"
#include "shell/pdf_job_printer.h"
#include "shell/popup_form.h"
#include "shell/scrolling_toolbar.h"
#include "shell/unit_conversions.h"
#include "shell/warn_backup_form.h"
#include "tests/qt_modifier_keys.h"
#include "tests/shell/address_book_program_support.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::WriteText;
using testing::Component;
using testing::OnModal;

// The tabs in the order the menu test visits them on a single window. Because all the visits share
// that window, an action that turns up under two tabs is caught on the later one.
constexpr MainTab kTabs[] = {MainTab::Documents, MainTab::Database, MainTab::AddressBook,
                             MainTab::Envelopes, MainTab::Labels};

// The match is exact: upper and lower case, spaces and line ends all count, so a check can pin a
// whole settings line by putting a newline on either side of it.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every action reachable from the menu bar now, menus included, by name.
void CollectActions(const QList<QAction*>& actions, std::vector<QAction*>& out) {
    // Depth first, with a submenu's own action before its entries, and separators left out. The
    // result therefore reads in the same order as a list of menu definitions from top to bottom
    // without its "-" rows, which lets a test compare the two index by index.
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        out.push_back(action);
        if (QMenu* menu = action->menu()) CollectActions(menu->actions(), out);
    }
}

// Reads the menu bar as it stands at the call. The entries change with the selected tab, so a test
// has to call this again after each SelectTab instead of keeping the list.
std::vector<QAction*> MenuBarItems(TMainForm& form) {
    std::vector<QAction*> items;
    CollectActions(form.MenuBarActions(), items);
    return items;
}

// The program started over a scratch folder; tests that start it more than once over fresh
// folders use Fresh.
class MainWindowTest : public testing::ProgramTest {
  protected:
    // Runs before the script, the scratch folder and the dialog answers are destroyed, so the
    // window can still use them while it goes down. The popup is closed first because it is a
    // window of its own that the test reaches through a global pointer.
    ~MainWindowTest() override {
        ClosePopup();
        program.reset();
    }
    // The first start's greeting, shown over the sample table.
    static void ClosePopup() {
        // A null PopupForm is a normal state here, for example after an earlier close. Restart,
        // Fresh and the destructor can therefore call this without knowing whether a greeting came
        // up.
        if (PopupForm) PopupForm->close();
    }
    fs::path Config() const { return scratch.path() / "config"; }
    // Fetches the globals from the present window at each call. A reference kept over Restart or
    // Fresh would belong to a window that has been destroyed.
    Globals& G() { return Form().Environment().globals; }
    // A missing file reads as an empty text, so a check for a setting simply fails, or for its
    // absence passes, without an error from the read itself. A test that must tell the two apart
    // checks fs::exists(Ini()) as well.
    std::string IniText() const { return fs::exists(Ini()) ? ReadText(Ini()) : std::string(); }
    letters::TMemoForm& Memo() { return *dynamic_cast<letters::TMemoForm*>(Form().MemoForm()); }
    std::string Letter() {
        // Only the plain text is taken, converted from UTF-16 to UTF-8, so an RTF letter can be
        // compared by its words without its formatting codes.
        return QString::fromStdU16String(Memo().RichEditor().GetPlainText()).toStdString();
    }
    // Types into the letter, which is then modified.
    void TypeIntoLetter(const char16_t* text) { Memo().RichEditor().InputText(text); }
    // Belongs to the current program object, so it must not be held past program.reset(). It stays
    // usable after form.close(), which closes the table but does not destroy the program.
    addresses::TDBIDM& Module() { return program->AddressTable().Module(); }
    // Makes the program window without showing it, so that a test can set what the showing
    // asks.
    TMainForm& Make() {
        // The new window is built before the assignment releases a former one, so two would exist
        // for a moment. A test that already has a window must reset program first, as Restart and
        // Fresh do.
        program = std::make_unique<ProgramWindow>(places, dialogs);
        return Form();
    }
    // Closes the program and starts it again over the same folders.
    TMainForm& Restart() {
        // The old program is destroyed completely before the new one starts, so whatever its
        // shut-down writes is on disk when the new start reads the same folders.
        ClosePopup();
        program.reset();
        return Start();
    }
    // Closes the program and empties the scratch folder for a start of its own.
    void Fresh() {
        ClosePopup();
        program.reset();
        // Only these three folders go. Other things a test put in the scratch folder, such as its
        // letters or books, stay, and so do the messages and answers already recorded. A folder
        // that does not exist is no error for remove_all.
        for (const char* folder : {"Larkspur", "config", "state"})
            fs::remove_all(scratch.path() / folder);
        // Made again after the folders are gone. This also discards changes a test made to places,
        // such as a printer factory, so those have to be set after Fresh and before Start.
        places = testing::ScratchProgramPlaces(scratch.path());
    }
    std::vector<std::string> MessagesFrom(std::size_t first) const {
        const std::vector<std::string> all = Messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
    }

    // Answers the letter's save questions by number, in the order queued: 1 is yes, 2 is no and 3
    // is cancel. Message boxes are a separate channel: they go to dialogs, which is answered by
    // button caption.
    testing::FormScript forms;
};
using MainWindow = MainWindowTest;
using MainWindowClose = MainWindowTest;
using MainWindowStartPassword = MainWindowTest;

TEST_F(MainWindow, AFreshDataFolderGetsItsFoldersAndFiles) {
    const QString pdf = QString::fromStdString((scratch.path() / "printer.pdf").string());
    // The factory has to be in place before Start, which builds the window and its printer. The
    // path is captured by value, and the same path is used further down for a second, untouched
    // device to compare with.
    places.makePrinter = [pdf] { return std::make_unique<platform::QtPrinterDevice>(pdf); };
    TMainForm& form = Start();
    const fs::path d = Data();
    for (const char* folder : {"Config", "Layouts", "TEMPLATE", "Filters", "FaxArchive", "LocData",
                               "Data", "Logos", "FaxBooks", "Reports", "MACROS", "AddBooks"})
        EXPECT_TRUE(fs::is_directory(d / folder)) << folder;

    // The program stores folders with a trailing slash and puts file names directly behind them,
    // so the expected text is built the same way.
    const std::string dir = d.string() + "/";
    // The order of the four lines carries the meaning: the first is the configuration folder and
    // the second the layouts folder, as the test with a moved configuration folder relies on.
    EXPECT_EQ(ReadText(d / "ConfigDir.loc"),
              dir + "Config/\n" + dir + "Layouts/\n" + dir + "TEMPLATE/\n" + dir + "Filters/\n");
    EXPECT_EQ(ReadText(d / "Config/PREFIXES.CFG"), "Mr\r\nMrs\r\nMs\r\nMr & Mrs\r\nDr\r\nRev.\r\n");
    EXPECT_EQ(ReadText(d / "Config/CATEG.CFG"),
              "Customer\r\nVendor\r\nEmployee\r\nSocial\r\nProspect\r\n");
    // The prefix list just written has six lines, and both the database page and the address book
    // page are filled from it.
    EXPECT_EQ(Component<QListWidget>(form, "lbTitles")->count(), 6);
    EXPECT_EQ(Component<QListWidget>(form, "lbBkTitles")->count(), 6);

    // The printer current at start, in the printer-settings file: saved once something first
    // asks the printer about its settings or changes them, as it was before that.
    EXPECT_FALSE(fs::exists(d / "PrnInit.cfg"));
    platform::PrinterDevice& printer = form.Environment().printer;
    // The first change makes the program save the printer's settings before it applies the change.
    // The second change must not save again, or the file would show the landscape orientation.
    printer.SetOrientation(platform::PageOrientation::Landscape);
    printer.SetPaperSize(platform::paper::kEnvelope10);
    const std::string printers = ReadText(d / "PrnInit.cfg");
    EXPECT_TRUE(printers.starts_with("Larkspur printer settings 1\n")) << printers;
    EXPECT_TRUE(Contains(printers, "\nmedia=")) << printers;
    // The printer is set to landscape and a no. 10 envelope by now, yet the file must equal the
    // settings of a fresh device over the same path. This proves that the state from before the
    // changes was captured, not the present one.
    EXPECT_EQ(printers, labels::FormatPrinterSettings(
                            labels::CaptureCurrentPrinter(platform::QtPrinterDevice(pdf))));

    // Holds the data folder with its trailing slash. The file is deleted further down so that a
    // second write of it would show.
    EXPECT_EQ(ReadText(Config() / "lksloc.dsp"), dir + "\n");
    EXPECT_TRUE(Contains(IniText(), "[PRINT OPTIONS]\nUse Storprn Object=1\n")) << IniText();
    EXPECT_TRUE(Contains(IniText(), "Path Specified=1")) << IniText();
    EXPECT_TRUE(G().PathSpecified);
    // The last table is opened: on a first start, the sample table, made here.
    EXPECT_EQ(G().AddressFileName, d.string() + "/Data/SampleLKS.dat");
    EXPECT_TRUE(Module().tblAddress().Active());
    EXPECT_GT(Module().tblAddress().RecordCount(), 0);
    // No book file yet: the sample book is made and saved.
    EXPECT_EQ(form.Booklist()->Count(), 2);
    EXPECT_TRUE(fs::exists(d / "AddBooks/Default.bks"));
    // A first start over empty folders must run through without one message box; the greeting is a
    // window of its own and is not counted here.
    EXPECT_TRUE(dialogs.Messages().empty());
    // The program folder is recorded only once.
    ClosePopup();
    program.reset();
    // If the second start recorded the folder again, the deleted file would be back after Start.
    fs::remove(Config() / "lksloc.dsp");
    Start();
    EXPECT_FALSE(fs::exists(Config() / "lksloc.dsp"));
}

// An envelope job that never asks the printer before it puts the printer of the start back
// (PDF output, no settings of its own) saves that printer first: it never reads back one that
// an earlier run left in the file.
TEST_F(MainWindow, AnEnvelopeJobSavesTheStartPrinterBeforeReadingItBack) {
    const QString pdf = QString::fromStdString((scratch.path() / "envelope.pdf").string());
    places.makePrinter = [pdf] { return std::make_unique<PdfJobPrinter>(pdf); };
    TMainForm& form = Start();
    const fs::path saved = Data() / "PrnInit.cfg";
    // Written after Start, so only the envelope job can replace it. The value 4 stands for
    // landscape in the print attribute of that name and 3 for portrait. A job that read this file
    // back before saving would leave the printer in landscape, and the two checks at the end would
    // fail.
    WriteText(saved, "Larkspur printer settings 1\norientation-requested=4\n");
    G().EnvelopeFeedMethod = 11;
    G().CurrentEnvelopeNumber = 1;
    // The number in the file name is that of the current envelope set just above. With nothing but
    // the heading line in it, the file gives this envelope no printer settings to apply.
    WriteText(Data() / "PrnDrv1.cfg", "Larkspur printer settings 1\n");
    Component<QTextEdit>(form, "AddressMemo")->clear();
    dialogs.Answer("No");
    form.RunCommand("PrintCMDClick");
    // An answer left in the queue would mean that the job never got as far as its question, and
    // the checks below would then say nothing about saving and restoring the printer.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_EQ(form.Environment().printer.Orientation(), platform::PageOrientation::Portrait);
    EXPECT_TRUE(Contains(ReadText(saved), "\norientation-requested=3\n")) << ReadText(saved);
}

TEST_F(MainWindow, ExistingPickListsAndAMovedConfigurationFolderAreUsed) {
    const fs::path shared = scratch.path() / "shared";
    fs::create_directories(shared);
    // The first line names a folder that exists and is used. The second names one that does not,
    // so the layouts folder falls back to the one under the data folder. The blank line shows that
    // an unfilled line does no harm to the rest.
    WriteText(Data() / "ConfigDir.loc", shared.string() + "/\n/gone/\n\n");
    // Plain line feeds instead of the CR LF pairs the program writes itself. The two lines must
    // still give two entries.
    WriteText(shared / "PREFIXES.CFG", "Sir\nDame\n");
    TMainForm& form = Start();
    EXPECT_EQ(G().ConfigDir, shared.string() + "/");
    EXPECT_EQ(G().LayoutsDir, Data().string() + "/Layouts/");
    ASSERT_EQ(Component<QListWidget>(form, "lbTitles")->count(), 2);
    EXPECT_EQ(Component<QListWidget>(form, "lbBkTitles")->item(1)->text(), "Dame");
    // A pick list missing from the moved folder is made there, while the prefix list that exists
    // is left as it is.
    EXPECT_TRUE(fs::exists(shared / "CATEG.CFG"));
    // The file is read, not rewritten.
    EXPECT_EQ(ReadText(Data() / "ConfigDir.loc"), shared.string() + "/\n/gone/\n\n");
}

TEST_F(MainWindow, AVersion1InstallationIsMigratedAndWelcomed) {
    fs::create_directories(Data() / "LabelData");
    // In the older layout the category list lies directly in the data folder. The migration has to
    // carry the user's own list into Config; if the default list were written first and kept, the
    // text would differ.
    WriteText(Data() / "CATEG.CFG", "Old customers\n");
    dialogs.Answer("OK");
    Start();
    // An assertion, because the next line reads the first message. Further messages are allowed;
    // only the first has to be the welcome.
    ASSERT_GE(dialogs.Messages().size(), 1u);
    EXPECT_TRUE(dialogs.Messages()[0].text.starts_with("Welcome to Larkspur version 2.\n\r"));
    EXPECT_FALSE(fs::exists(Data() / "LabelData"));
    EXPECT_EQ(ReadText(Data() / "Config/CATEG.cfg"), "Old customers\n");
}

TEST_F(MainWindow, ShiftAndCtrlKeepTheBuiltInSettingsButReadBooksAndFaxData) {
    // Both rounds use the same settings file, whose values differ from the built-in ones. With
    // both keys held the built-in colour scheme 1 and start tab 0 stand; with Ctrl alone the
    // file's 0 and 2 are read. Book and fax data must come from the file in either case.
    for (const bool both : {true, false}) {
        SCOPED_TRACE(both ? "Shift and Ctrl" : "Ctrl alone");
        Fresh();
        const fs::path books = scratch.path() / "books";
        fs::create_directories(books);
        testing::WriteBook(books / "Friends.bks", testing::GeneratedEntries(3));
        // The book is stored under a .lst name while the file on disk is Friends.bks. The checks
        // below expect the .bks name, so the extension is exchanged before the book is opened.
        WriteText(Ini(),
                  "[PREFERENCES]\nColorScheme=0\n[OPTIONS]\nStart up Tab=2\n"
                  "[ADDRESS BOOKS]\nAddress Book Name=" +
                      (books / "Friends.lst").string() +
                      "\n[FAX DATA]\nSender Name=Pat Post\n[PRINT OPTIONS]\n"
                      "Use Storprn Object=0\n");
        // The keys are held as the program starts.
        QWidget target;
        // Releasing no button does nothing to the widget, but the event carries the modifiers, and
        // Qt reports those of the latest input event as the keys now held. It must come before
        // Start, which looks at them.
        QTest::mouseRelease(&target, Qt::NoButton,
                            both ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        TMainForm& form = Start();
        // The simulated keys stay down until they are released. Left alone, Shift from the first
        // round would reach the second, and either key would reach the tests that follow.
        lks::testing::ReleaseModifierKeys();
        EXPECT_EQ(G().ColorScheme, both ? 1 : 0);
        EXPECT_EQ(G().StartupTab, both ? 0 : 2);
        EXPECT_EQ(G().AddressBookFileName, (books / "Friends.bks").string());
        EXPECT_EQ(form.Booklist()->FileName(), (books / "Friends.bks").string());
        EXPECT_EQ(form.Booklist()->Count(), 3);
        EXPECT_EQ(form.FaxObj()->Data().SenderName, "Pat Post");
        // Written back with the value in force.
        EXPECT_TRUE(Contains(IniText(), both ? "Use Storprn Object=1" : "Use Storprn Object=0"));
        // Shift also opens a new blank table instead of the last one.
        EXPECT_TRUE(Module().tblAddress().Active());
        if (both)
            EXPECT_EQ(Module().tblAddress().RecordCount(), 0);
        else
            EXPECT_EQ(G().AddressFileName, Data().string() + "/Data/SampleLKS.dat");
    }
}

TEST_F(MainWindow, EachTabSwapsInItsOwnMenu) {
    TMainForm& form = Start();
    // Kept outside the loop so that it spans all tabs. The insertion fails for an action that an
    // earlier tab already had, which shows that two menus share it.
    std::set<QAction*> seen;
    for (MainTab tab : kTabs) {
        SCOPED_TRACE(static_cast<int>(tab));
        form.SelectTab(tab);
        // Exactly the tab's own entries, in order, with their captions and shortcuts.
        std::vector<QAction*> items = MenuBarItems(form);
        std::vector<const MenuItemSpec*> expected;
        // Separators are definitions with the caption "-". CollectActions leaves them out on the
        // other side, so both lists must have the same length and index i means the same entry in
        // each.
        for (const MenuItemSpec& definition : MainMenuItems(tab))
            if (std::string_view(definition.caption) != "-") expected.push_back(&definition);
        // The loop below indexes one list by the length of the other, so a difference in length
        // has to end the test here.
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(expected[i]->name);
            EXPECT_EQ(items[i]->objectName(), expected[i]->name);
            // The recent-table entries take their captions from the stored file list, so only
            // their names are fixed. The jump also passes over the check for sharing between tabs.
            if (std::string_view(expected[i]->name).starts_with("MRUdbi")) continue;
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(expected[i]->caption));
            // This shortcut is not constant: it is given to the action when the Database tab is
            // opened, which has a test of its own.
            if (std::string_view(expected[i]->name) != "TagCurrentRecord1") {
                EXPECT_EQ(items[i]->shortcut(), QKeySequence(QString(expected[i]->shortcut)));
            }
            EXPECT_TRUE(seen.insert(items[i]).second) << "shared with another tab";
        }
    }
}

TEST_F(MainWindow, MenuCaptionsAndShortcutsAreThoseOfTheProgram) {
    TMainForm& form = Start();
    struct Item {
        MainTab tab;
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    };
    // Captions are compared to the last character, with leading and repeated spaces. A single
    // ampersand marks the access key and a double one shows as "&". An empty shortcut is an
    // expectation too: "Ctrl+Shift+F" in the first caption is only text, and its action has no key
    // sequence of its own.
    const Item items[] = {
        {MainTab::Documents, "FontDialogCtrlShiftF1", "Font &Dialog...      Ctrl+Shift+F", {}},
        {MainTab::Documents, "HideRowBorders1", "&Hide  Borders", {}},
        {MainTab::Documents, "Gridlines1", " Show &Gridlines", {}},
        {MainTab::Documents, "FastMergenoreformatting1", "&Fast Merge (no re-formatting)", {}},
        {MainTab::Documents, "PrinttoIntegralFaxDriver1", "Print to &Integrated Fax Driver", {}},
        {MainTab::Documents, "UninstallLarkspur1", "U&N-INSTALL Larkspur...", {}},
        {MainTab::Database, "TagCurrentRecord1", "Tag / Untag Current Record ",
         QKeySequence(Qt::CTRL | Qt::Key_Space)},
        {MainTab::Database, "TagAllRecords1", "Tag All Records", QKeySequence("Ctrl+T")},
        {MainTab::Database, "ClearAllTags1", "Un-Tag All", QKeySequence("Ctrl+U")},
        {MainTab::Database, "InvertallTags1", "Invert Tags", QKeySequence("Ctrl+I")},
        {MainTab::Database, "SaveTaggedListtonewList1", "&Save Tagged List to new List",
         QKeySequence("Ctrl+S")},
        {MainTab::Database,
         "EditTaggedRecords1",
         "Change Values in Individual Fields of Tagged Records",
         {}},
        {MainTab::Database, "CurrectRecordtoLowercase1", "Current Record to Lowercase", {}},
        {MainTab::Database, "BackupData1", "&Backup / Restore Configuration && Data...", {}},
        {MainTab::Database, "Sort1", "&Sort", {}},
        {MainTab::Database, "GridConfiguration1", "&Grid", {}},
        {MainTab::AddressBook, "AddressBookReports1", "Address Book &Reports...", {}},
        {MainTab::AddressBook, "DeleteAllTaggedrecords2", "&Delete All Tagged records", {}},
        {MainTab::Envelopes, "SelectAddRezizeLogo1", "Sele&ct / Add / Logo...", {}},
        {MainTab::Envelopes, "WrenfieldDefaultPrinter1", "&Envelope Default Printer", {}},
        {MainTab::Labels, "ChangeLabelLayout1", "&Configure new label Sheet...", {}},
        {MainTab::Labels, "MenuItem48", "Fon&ts", {}},
        {MainTab::Labels, "LabelHelp1", "Selecting &Labels Help", {}},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        form.SelectTab(item.tab);
        QAction* found = nullptr;
        // An entry that opens a submenu may carry the name on the menu and not on its action, so
        // both are tried. In that case the caption still comes from the action.
        for (QAction* action : MenuBarItems(form))
            if (action->objectName() == item.name ||
                (action->menu() && action->menu()->objectName() == item.name))
                found = action;
        // The lines below use the pointer, so a name that is not in this tab's menu ends the test
        // here.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(found->shortcut(), item.shortcut);
    }
}

TEST_F(MainWindow, ClickingTheCheckedMergeModeLeavesNeitherChecked) {
    TMainForm& form = Start();
    QAction* reformat = form.MenuAction("ReformatEachLetter1");
    QAction* fast = form.MenuAction("FastMergenoreformatting1");
    ASSERT_TRUE(reformat->isChecked());
    fast->trigger();
    EXPECT_FALSE(reformat->isChecked());
    EXPECT_TRUE(fast->isChecked());
    // Fast merge is on at this point. The first call turns reformatting back on; the second is the
    // click on the checked entry and leaves both off. An exclusive action group in Qt would keep
    // one of them checked.
    reformat->trigger();
    reformat->trigger();
    EXPECT_FALSE(reformat->isChecked());
    EXPECT_FALSE(fast->isChecked());
}

TEST_F(MainWindow, ADroppedDocumentOpensOnTheDocumentsTab) {
    TMainForm& form = Start();
    ClosePopup();
    // Starts from another tab so that the change to Documents at the end is the work of the drop.
    form.SelectTab(MainTab::Labels);
    const fs::path letter = scratch.path() / "dropped.rtf";
    const fs::path table = scratch.path() / "Clients.dat";
    WriteText(letter, "{\\rtf1 Dear Ann}");
    WriteText(table, "x");
    const std::string tableName = G().AddressFileName;
    // The table and the missing file come first, the letter last. Whatever the first two did
    // wrong, a message box or another open table, would still be there to see after the letter has
    // opened.
    for (const fs::path& file : {table, scratch.path() / "missing.txt", letter})
        form.appmessage(QString::fromStdString(file.string()));
    EXPECT_TRUE(form.acceptDrops());
    EXPECT_EQ(Memo().LastFileName(), letter.string());
    EXPECT_TRUE(Contains(Letter(), "Dear Ann")) << Letter();
    EXPECT_EQ(form.ActiveTab(), MainTab::Documents);
    EXPECT_EQ(G().AddressFileName, tableName);  // a dropped table is not a document
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(MainWindow, TheWindowPlacementIsKeptBetweenRuns) {
    TMainForm& form = Start();
    ClosePopup();
    form.resize(820, 610);
    // The placement is on disk as soon as close() returns, while the window object still exists.
    // Restart then destroys it and lets a new window read the file.
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(Contains(ReadText(Data() / "Larkspur.set"), "[LKS Grid]"));
    TMainForm& again = Restart();
    EXPECT_EQ(again.size(), QSize(820, 610));
}

TEST_F(MainWindow, OpeningTheDatabaseOrAddressBookTabChoosesTheAddressSource) {
    // The sample table holds one record.
    addresses::MakeAddressTable(Data() / "Data" / "SampleLKS.dat");
    TMainForm& form = Start();
    ClosePopup();
    tabledb::TLksTable& table = Module().tblAddress();
    table.Append();
    table.FieldByName("FIRST").SetAsString("Ann");
    table.FieldByName("LAST").SetAsString("Archer");
    table.FieldByName("ADDRESS1").SetAsString("1 Elm St");
    table.FieldByName("CITY").SetAsString("Springfield");
    table.Post();
    // Puts the table on the record that the caption and the current address are taken from; the
    // steps below expect "Ann Archer" there.
    table.First();
    // The first step is the Envelopes tab, which keeps whatever source is in force, so its
    // expected value holds only if the start was in database mode.
    ASSERT_TRUE(G().DatabaseMode);
    struct Step {
        MainTab tab;
        bool databaseMode;
        const char* written;  // the setting written, or none
        int helpContext;
        const char* tabCaptions[3];
    };
    // The order matters, because each step starts from the mode the one before it left. Only
    // Address Book and Database change the mode; Envelopes, Labels and Documents keep it.
    // Envelopes therefore appears twice, once under each source, and must not alter either.
    const Step steps[] = {
        // The envelope page's load writes the current envelope's number.
        {MainTab::Envelopes,
         true,
         "WHICH ENVELOPE=1",
         70,
         {"&Database", "&Address Book", "Envelopes"}},
        {MainTab::AddressBook,
         false,
         "DatabaseMode=0",
         334,
         {"&Database", "Address Book", "E&nvelopes"}},
        {MainTab::Labels, false, nullptr, 113, {"&Database", "&Address Book", "E&nvelopes"}},
        {MainTab::Documents, false, nullptr, 114, {"&Database", "&Address Book", "E&nvelopes"}},
        // The envelope page's load writes the current envelope's number.
        {MainTab::Envelopes,
         false,
         "WHICH ENVELOPE=1",
         70,
         {"&Database", "&Address Book", "Envelopes"}},
        {MainTab::Database,
         true,
         "DatabaseMode=1",
         30,
         {"Database", "&Address Book", "E&nvelopes"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.tab));
        // With the file removed before each step, a setting found in it was written by this step.
        // For the steps that write nothing, the file must not even be created.
        fs::remove(Ini());
        form.SelectTab(step.tab);
        EXPECT_EQ(G().DatabaseMode, step.databaseMode);
        if (step.written)
            EXPECT_TRUE(Contains(IniText(), step.written)) << IniText();
        else
            EXPECT_FALSE(fs::exists(Ini()));
        EXPECT_EQ(form.HelpContext(), step.helpContext);
        // Index 0 is the Documents tab, which is not compared, so the three captions belong to
        // indexes 1 to 3. The tab that is open shows its caption without the access-key ampersand
        // and the others have it back.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Component<QTabWidget>(form, "pgControl")->tabText(i + 1),
                      step.tabCaptions[i]);
        if (step.databaseMode) {
            EXPECT_EQ(Component<QLabel>(form, "lblMode")->text(),
                      " Using Database. Click on the Address Book tab to use the Address Book");
            // Checked before front() is called, which must not be used on an empty list.
            ASSERT_FALSE(G().CurrentAddress.empty());
            EXPECT_TRUE(G().CurrentAddress.front().starts_with("Ann Archer"))
                << G().CurrentAddress.front();
            // The title is the plain program caption, the table's file name without its folder,
            // ten spaces and the first line of the current address. In address book mode it goes
            // back to the plain caption, spaces included.
            EXPECT_EQ(form.windowTitle().toStdString(),
                      " Larkspur  Database: SampleLKS.dat" + std::string(10, ' ') +
                          "Current Address: " + G().CurrentAddress.front());
            // Each source hides the navigation controls of the other: this panel in database mode
            // and DBNavigator1 in address book mode.
            EXPECT_TRUE(Component<QWidget>(form, "pnlNav1")->isHidden());
        } else {
            EXPECT_EQ(Component<QLabel>(form, "lblMode")->text(),
                      " Using Address Book. Click on the Database tab to use the database");
            EXPECT_EQ(form.windowTitle(), " Larkspur ");
            EXPECT_TRUE(G().CurrentAddress.empty());
            EXPECT_TRUE(Component<QWidget>(form, "DBNavigator1")->isHidden());
        }
    }
    EXPECT_EQ(form.GridHelpContext(), 30);
}

TEST_F(MainWindow, BannerColoursAndTheCaptionOfAnEmptyTable) {
    const BannerStyle table = ModeBanner(true);
    EXPECT_EQ(table.background, QColor(128, 0, 0));
    EXPECT_EQ(table.foreground, QColor(0, 255, 255));
    const BannerStyle book = ModeBanner(false);
    EXPECT_EQ(book.background, QColor(0, 128, 128));
    EXPECT_EQ(book.foreground, QColor(0, 255, 255));
    // The third argument is the current address, empty here, so the caption ends with the text for
    // an empty table. From "/d/Data/Clients.dat" only the last part is shown.
    EXPECT_EQ(DatabaseModeCaption(" Larkspur ", "/d/Data/Clients.dat", {}),
              " Larkspur  Database: Clients.dat          Empty Address Table");
}

TEST_F(MainWindow, TheDatabaseTabGetsCtrlSpaceAndTheSampleHintOnce) {
    // Keeps the start away from the Database tab, so that opening it below is the first visit and
    // the hint is still to come.
    WriteText(Ini(), "[OPTIONS]\nStart up Tab=0\n");
    TMainForm& form = Start();
    ClosePopup();
    form.SelectTab(MainTab::Documents);
    // The action exists from the start, but its shortcut is only assigned when the Database tab is
    // opened.
    EXPECT_TRUE(form.MenuAction("TagCurrentRecord1")->shortcut().isEmpty());
    form.SelectTab(MainTab::Database);
    EXPECT_EQ(form.MenuAction("TagCurrentRecord1")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_Space));
    EXPECT_TRUE(PopupForm != nullptr);  // SampleLKS.dat is open
    ClosePopup();
    // Lets the events left by closing the popup run before the tab is visited again, so that the
    // old popup is not taken for a new one.
    QApplication::processEvents();
    form.SelectTab(MainTab::Labels);
    form.SelectTab(MainTab::Database);
    // Either state is right after the close: the pointer may be null, or the form may still exist
    // but be hidden. Only a visible popup means that the hint came twice.
    EXPECT_FALSE(PopupForm != nullptr && PopupForm->isVisible());
    EXPECT_FALSE(form.FirstDatabaseVisit());
}

TEST_F(MainWindow, ToolbarModesSetCaptionsGlyphsAndHeights) {
    TMainForm& form = Start();
    ClosePopup();
    const BitmapResources& bitmaps = form.Environment().bitmaps;
    auto button = [&](const char* name) {
        return Component<QWidget>(form, "pnlTools")->findChild<QToolButton*>(name);
    };
    // The button's glyph is the bitmap of that name.
    auto shows = [&](QToolButton* b, const char* bitmap) {
        // The icon is asked for at the bitmap's own size so that no scaling changes the pixels,
        // and both images are brought to the same format before they are compared. A missing icon
        // or an unknown bitmap counts as not shown, so two empty images never pass as equal.
        const QPixmap expected = bitmaps.Bitmap(bitmap);
        if (b->icon().isNull() || expected.isNull()) return false;
        return b->icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32) ==
               expected.toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // The two glyphs change places between modes 1 and 2. If their pictures were the same, the
    // test could not notice a mix-up.
    ASSERT_NE(bitmaps.Bitmap("QFILTER").toImage(), bitmaps.Bitmap("SPYGLASS").toImage());
    struct Case {
        int mode;
        int height;
        const char* searchCaption;
        const char* searchGlyph;
        const char* quickGlyph;
    };
    // Mode 0 has captions only, mode 1 glyphs only and mode 2 both. From mode 1 to mode 2 the
    // search and quick-filter buttons exchange their glyphs. The heights are design values and go
    // through ScaleForScreen before they are compared.
    const Case cases[] = {
        {0, 18, "Search", nullptr, nullptr},
        {1, 24, "", "QFILTER", "SPYGLASS"},
        {2, 41, "Search", "SPYGLASS", "QFILTER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Set before the tab is opened, since opening it is what reads the mode and builds the
        // bar. Going to Documents at the end of the round clears the captions, so each round
        // starts from bare buttons.
        G().DatabaseTabToolBar = static_cast<std::uint8_t>(c.mode);
        form.SelectTab(MainTab::Database);
        EXPECT_EQ(button("searchDibCMD")->text(), c.searchCaption);
        EXPECT_EQ(button("NewCMD")->text(), c.mode == 1 ? "" : "Ne&w Addr.");
        if (c.searchGlyph == nullptr) {
            EXPECT_TRUE(button("searchDibCMD")->icon().isNull());
            EXPECT_TRUE(button("QuickFilterCMD")->icon().isNull());
        } else {
            EXPECT_TRUE(shows(button("searchDibCMD"), c.searchGlyph));
            EXPECT_TRUE(shows(button("QuickFilterCMD"), c.quickGlyph));
        }
        EXPECT_EQ(button("VoiceDialCMD")->maximumHeight(), ScaleForScreen(c.height));
        EXPECT_EQ(
            static_cast<TScrollingToolbar*>(Component<QWidget>(form, "pnlTools"))->ButtonHeight(),
            ScaleForScreen(c.height));
        form.SelectTab(MainTab::Documents);
        EXPECT_EQ(button("searchDibCMD")->text(), "");  // captions cleared on every change
    }
    // Another stored mode leaves the cleared buttons and the bar as they are.
    G().DatabaseTabToolBar = 5;
    form.SelectTab(MainTab::Database);
    EXPECT_EQ(button("searchDibCMD")->text(), "");
    // The height is still that of mode 2, the last round above, because an unknown mode sets
    // nothing.
    EXPECT_EQ(static_cast<TScrollingToolbar*>(Component<QWidget>(form, "pnlTools"))->ButtonHeight(),
              ScaleForScreen(41));
}

TEST_F(MainWindow, ToolbarModeCommandsSetUpTheBarAndWriteTheMode) {
    TMainForm& form = Start();
    ClosePopup();
    form.SelectTab(MainTab::Envelopes);
    // One command has four effects, all checked here: the value in the globals, the line in the
    // settings file, the height of the bar and the captions of its buttons. Each tab has its own
    // entry, setting and heights, but 0 means captions only and 1 glyphs only on each tab tried.
    form.MenuAction("ToolbarCaptionsOnly3")->trigger();
    EXPECT_EQ(G().EnvelopeTabToolBar, 0);
    EXPECT_TRUE(Contains(IniText(), "Envelope Tab Tool Bar=0"));
    EXPECT_EQ(Component<QWidget>(form, "pnlEnvToolBar")->maximumHeight(), ScaleForScreen(22));
    EXPECT_EQ(
        Component<QWidget>(form, "pnlEnvToolBar")->findChild<QToolButton*>("PrintCMD")->text(),
        "Print E&nv");
    form.SelectTab(MainTab::AddressBook);
    form.MenuAction("ToolbarGlyphsOnly2")->trigger();
    EXPECT_TRUE(Contains(IniText(), "Address Book Tab Tool Bar=1"));
    EXPECT_EQ(Component<QWidget>(form, "pnlBookToolbar")->maximumHeight(), ScaleForScreen(28));

    // Opening the View menu checks the stored mode and names the alphabet tabs' state.
    form.SelectTab(MainTab::Database);
    // Set directly and not through the menu command, so the check marks can only come from
    // View3Click reading the stored mode.
    G().DatabaseTabToolBar = 0;
    form.RunCommand("View3Click");
    EXPECT_TRUE(form.MenuAction("ToolbarCaptionsOnly1")->isChecked());
    EXPECT_FALSE(form.MenuAction("ToolbarGlyphsandCaptions1")->isChecked());
    EXPECT_EQ(form.MenuAction("AlphaTabsVisible1")->text(), "Hide Alpha Tabs");
    // Hidden behind the program's back. The caption must follow the real state of the tab bar when
    // the menu is opened again.
    Component<QTabBar>(form, "tabsetAlpha")->hide();
    form.RunCommand("View3Click");
    EXPECT_EQ(form.MenuAction("AlphaTabsVisible1")->text(), "Show Alpha Tabs");
}

TEST_F(MainWindow, CommandsSayWhenTheirPartIsNotThereAndRunOnceRegistered) {
    TMainForm& form = Start();
    ClosePopup();
    form.SelectTab(MainTab::Database);
    // A handler of no part of the program.
    dialogs.Answer("OK");
    form.RunCommand("NoSuchPart1Click");
    EXPECT_EQ(Messages().back(),
              "\"NoSuchPart1Click\" is not available in this version of Larkspur yet.");

    QAction* chosen = nullptr;
    // Registering a handler under a name replaces what that command did. The handler receives the
    // action that was triggered, so one handler could tell several menu entries apart.
    form.SetCommand("TagAllRecords1Click", [&](QAction* sender) { chosen = sender; });
    form.MenuAction("TagAllRecords1")->trigger();
    EXPECT_EQ(chosen, form.MenuAction("TagAllRecords1"));

    // An exception in a command is shown and the window goes on.
    form.SetCommand("Sort1Click", [](QAction*) { throw std::runtime_error("Sorting failed"); });
    // The error box offers to send a report. The answer must be queued before the command is
    // triggered, because the question is asked while trigger() is still running.
    dialogs.Answer("No");  // send the report?
    form.MenuAction("Sort1")->trigger();
    EXPECT_TRUE(Contains(Messages().back(), "Sorting failed")) << Messages().back();
    EXPECT_TRUE(form.isVisible());

    // The Documents menu passes its commands on to the letter window.
    form.SelectTab(MainTab::Documents);
    TypeIntoLetter(u"Dear Ann");
    // A zoom entry of the Documents menu: the window does not act on it itself, and the effect
    // shows in the letter's editor.
    form.MenuAction("N751")->trigger();
    EXPECT_EQ(Memo().RichEditor().Zooming(), 75);
    forms.AnswerAsk(2);  // the letter is not saved first
    form.MenuAction("New1")->trigger();
    EXPECT_EQ(Letter(), "");
    EXPECT_FALSE(Memo().IsModified());
    int preferences = 0;
    // Has to be armed before the entry is triggered, because the dialog is modal and trigger()
    // returns only after it is closed. The count shows that a dialog did open and was not merely
    // skipped.
    OnModal<QDialog>([&](QDialog& dialog) {
        ++preferences;
        dialog.reject();
    });
    form.MenuAction("Preferences1")->trigger();
    EXPECT_EQ(preferences, 1);
}

TEST_F(MainWindow, TheRecentTablesFillTheReopenMenuAndAreWrittenAtTheEnd) {
    // Two names in the file: MRUdbi1 shows the second of them, and there is none left for MRUdbi2,
    // which is therefore hidden.
    WriteText(Data() / "MRUDBI.MRU", "/t/Clients.dat\n/t/Friends.dat\n");
    TMainForm& form = Start();
    ClosePopup();
    EXPECT_TRUE(form.MenuAction("ReopenaDatabase1")->isVisible());
    EXPECT_EQ(form.MenuAction("MRUdbi1")->text(), "/t/Friends.dat");
    EXPECT_FALSE(form.MenuAction("MRUdbi2")->isVisible());
    form.RecentDatabases()->Add("/t/New.dat");
    // Destroying the program without closing its window is enough to write the list.
    program.reset();
    // The newest name goes to the front and the older ones move down. The sample table that this
    // start opened is not in the list.
    EXPECT_EQ(ReadText(Data() / "MRUDBI.MRU"), "/t/New.dat\n/t/Clients.dat\n/t/Friends.dat\n");
}

TEST_F(MainWindow, FirstActivationOpensTheStartTabDocksTheDocumentAndOpensTheArgumentOnce) {
    struct Case {
        int stored;
        MainTab shown;
    };
    // 3 is the Envelopes tab. 9 lies above the range of tabs and -1 below it, and both fall back
    // to Documents.
    for (const Case c :
         {Case{3, MainTab::Envelopes}, Case{9, MainTab::Documents}, Case{-1, MainTab::Documents}}) {
        SCOPED_TRACE(c.stored);
        Fresh();
        WriteText(Ini(), "[OPTIONS]\nStart up Tab=" + std::to_string(c.stored) + "\n");
        // The extension is in capitals, which shows that the argument is accepted whatever its
        // case.
        const fs::path letter = scratch.path() / "letter.TXT";
        WriteText(letter, "Dear Ann");
        TMainForm& form = Start({letter.string()});
        ClosePopup();
        EXPECT_EQ(form.ActiveTab(), c.shown);
        // The letter window is made on its own and becomes a child of the Documents page at the
        // first activation.
        EXPECT_EQ(Memo().parentWidget(), Component<QWidget>(form, "EditorSheet"));
        EXPECT_EQ(Memo().LastFileName(), letter.string());
        EXPECT_EQ(Letter(), "Dear Ann");
        // A second activation opens nothing again: what was typed stays.
        Memo().RichEditor().SelectAll();
        TypeIntoLetter(u"Changed");
        // Called directly to stand for the window being activated again. If the argument were
        // opened a second time, the file's "Dear Ann" would replace what was just typed.
        form.FormActivate();
        EXPECT_EQ(Letter(), "Changed");
        Memo().RichEditor().SelectAll();
        TypeIntoLetter(u"Dear Ann");
    }
}

TEST_F(MainWindow, OnlyAnExistingRtfOrTxtArgumentIsOpened) {
    for (const char* name : {"notes.rtf", "missing.txt", "table.dat"}) {
        SCOPED_TRACE(name);
        Fresh();
        const fs::path file = scratch.path() / name;
        // Both existing files hold the same RTF text, so table.dat is refused for its extension
        // alone and not for its content. missing.txt has an allowed extension but is never
        // written.
        if (std::string_view(name) != "missing.txt") WriteText(file, "{\\rtf1 Notes}");
        Start({file.string()});
        ClosePopup();
        const bool opened = std::string_view(name) == "notes.rtf";
        EXPECT_EQ(Memo().LastFileName(), opened ? file.string() : "") << Memo().LastFileName();
        EXPECT_EQ(Contains(Letter(), "Notes"), opened) << Letter();
    }
}

TEST_F(MainWindow, OldTablesAreConvertedOnlyWhenAnsweredYes) {
    TMainForm& form = Start();
    ClosePopup();
    // Names that need no conversion are only brought to the .dat ending, one from no extension and
    // one from capitals. No question is asked, and the folder /d need not exist.
    EXPECT_EQ(form.ConvertOldTable("/d/Clients"), "/d/Clients.dat");
    EXPECT_EQ(form.ConvertOldTable("/d/Clients.DAT"), "/d/Clients.dat");
    EXPECT_TRUE(dialogs.Messages().empty());

    const fs::path old = scratch.path() / "old.dta";
    WriteText(old, "not a table");
    dialogs.Answer("No");
    // An empty result tells the caller that there is no table to open. After a No nothing is
    // written beside the old file.
    EXPECT_EQ(form.ConvertOldTable(old.string()), "");
    EXPECT_TRUE(dialogs.Messages().back().text.starts_with(
        "This version provides a new and improved database engine.\r\n\r\nIn order for the "
        "address data in: \"old.dta\" to work"));
    EXPECT_FALSE(fs::exists(scratch.path() / "old.dat"));

    // Yes converts a dBase table into a table of this program beside it.
    const fs::path dbf = scratch.path() / "Clients.dbf";
    // The conversion writes its result next to the file it reads, so it works on a copy in the
    // scratch folder and leaves the fixtures alone.
    fs::copy_file(fs::path(LKS_TEST_SOURCE_DIR) / "tests/fixtures/addresses/v1_addresses.dbf", dbf);
    const fs::path converted = scratch.path() / "Clients.dat";
    // Two answers: the first is for the question whether to convert, the second for the message
    // with the result.
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    EXPECT_EQ(form.ConvertOldTable(dbf.string()), converted.string());
    EXPECT_EQ(Messages().back(), "The table has been converted to: \"" + converted.string());
    EXPECT_TRUE(fs::exists(converted));

    // A kind of file nothing converts: say so.
    dialogs.Answer("Yes");
    // The question still comes first, and the failure is reported only after Yes. The result is
    // empty, as it is after a No.
    dialogs.Answer("OK");
    EXPECT_EQ(form.ConvertOldTable("/d/list.xyz"), "");
    EXPECT_EQ(Messages().back(), "unable to convert /d/list.xyz");
}

TEST_F(MainWindow, TheOfficeLabelListHoldsTheLabelsOfTheCurrentUnits) {
    TMainForm& form = Start();
    ClosePopup();
    form.SelectTab(MainTab::Labels);
    ASSERT_NE(form.lblUT(), nullptr);
    const auto definitions = form.lblUT()->Definitions();
    // Builds the list the box should show: "NONE" with row -1, then the labels of the current
    // unit, each with its row in the full list. If rows 0 and 2 fit, the data are -1, 0 and 2, so
    // the row can differ from the place in the box.
    QStringList expected{"NONE"};
    std::vector<int> rows{-1};
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].metric == G().MetricMode) {
            expected << QString::fromStdString(definitions[i].name);
            rows.push_back(static_cast<int>(i));
        }
    ASSERT_GT(expected.size(), 1);
    // With labels of one unit only, the expected list would be as long as all definitions plus
    // "NONE", and a box that did not filter at all would pass. The line above likewise makes sure
    // that at least one label fits.
    ASSERT_LT(static_cast<std::size_t>(expected.size()), definitions.size() + 1);  // both units
    auto* list = Component<QComboBox>(form, "cbMisc");
    ASSERT_EQ(list->count(), expected.size());
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_EQ(list->itemText(i), expected[i]);
        EXPECT_EQ(list->itemData(i).toInt(), rows[static_cast<std::size_t>(i)]);
    }
}

// --- Shut-down ---

TEST_F(MainWindowClose, CancelAtTheSaveQuestionKeepsTheWindowAndSkipsTheBackupWarning) {
    WriteText(Ini(), "[PREFERENCES]\nWarn for Back Up Data=1\n");
    TMainForm& form = Start();
    ClosePopup();
    const fs::path letter = scratch.path() / "Smith.rtf";
    WriteText(letter, "{\\rtf1 Dear Ann}");
    Memo().OpenDocument(letter.string());
    TypeIntoLetter(u"Hello ");
    int warnings = 0;
    // Armed once for both closes. The count must still be 0 after the cancelled close and 1 after
    // the second, which shows that the warning comes only after the save question has been
    // settled.
    QPointer<QObject> watcher = OnModal<TWarnBackupForm>([&](TWarnBackupForm& warning) {
        ++warnings;
        warning.BitBtn1->click();  // leave without a backup
    });
    // Cancel: the close has to be refused before anything is written.
    forms.AnswerAsk(3);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(forms.Calls().size(), 1u);
    EXPECT_EQ(forms.Calls()[0].message, " Do you want to save Smith.rtf first?");
    EXPECT_EQ(warnings, 0);
    EXPECT_FALSE(Contains(IniText(), "DIRECTORIES"));  // the close handler did not run

    // Yes saves, then the backup warning follows.
    forms.AnswerAsk(1);
    forms.AnswerAsk(1);  // "Save File to: ...?"
    EXPECT_TRUE(form.close());
    // The calls add up over the whole test: one from the cancelled close and two from this one, so
    // index 2 is the question about the file name.
    ASSERT_EQ(forms.Calls().size(), 3u);
    EXPECT_EQ(forms.Calls()[2].message,
              "Save File to: " + QString::fromStdString(letter.string()) + "?");
    EXPECT_TRUE(Contains(ReadText(letter), "Hello")) << ReadText(letter);
    EXPECT_EQ(warnings, 1);
}

// The close handler saves the address formats; a formats file that did not load at the start
// is kept beside the defaults it writes, not written over.
TEST_F(MainWindowClose, AnAddressFormatsFileThatDidNotLoadIsKeptWhenTheProgramCloses) {
    // One record takes 448 bytes. With the three bytes added below the file has 451, which is not
    // a multiple of 448, so it cannot be read as whole records.
    std::string damaged(448, '\0');
    damaged[440] = 50;  // a longest line of 50: a whole, valid record
    damaged += "cut";   // and a second one cut short
    fs::create_directories(Data() / "Config");
    WriteText(Data() / "Config" / "AddrFrmt.Cfg", damaged);
    // The main window and the address data module each load the formats.
    dialogs.Answer("OK");
    dialogs.Answer("OK");
    TMainForm& form = Start();
    ClosePopup();
    ASSERT_FALSE(Messages().empty());
    EXPECT_TRUE(Messages()[0].starts_with("Error loading address format file")) << Messages()[0];
    EXPECT_TRUE(form.close());
    // Byte for byte the file that was there at the start, including the record that was valid.
    EXPECT_EQ(ReadText(Data() / "Config" / "AddrFrmt.Cfg.bad"), damaged);
    // The defaults are four whole records, 4 times 448 or 1792 bytes, so the new file can be
    // loaded again.
    EXPECT_EQ(fs::file_size(Data() / "Config" / "AddrFrmt.Cfg"), 4u * 448u);
}

TEST_F(MainWindowClose, UntickingTheBackupPromptWritesTheSetting) {
    WriteText(Ini(), "[PREFERENCES]\nWarn for Back Up Data=1\n");
    TMainForm& form = Start();
    ClosePopup();
    OnModal<TWarnBackupForm>([](TWarnBackupForm& warning) {
        // The box has to be cleared before the button is clicked, because the click closes the
        // form and ends the modal call that the close is waiting in.
        warning.cbWarnForBackUpData->setChecked(false);
        warning.BitBtn1->click();
    });
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(G().WarnForBackUpData);
    EXPECT_TRUE(Contains(IniText(), "Warn for Back Up Data=0"));
}

TEST_F(MainWindowClose, SkippingThePromptsClosesAModifiedDocumentWithoutAQuestion) {
    TMainForm& form = Start();
    ClosePopup();
    TypeIntoLetter(u"Dear Ann");
    // Without a modified letter no question would be due anyway, and the test would prove nothing
    // about skipping it.
    ASSERT_TRUE(Memo().IsModified());
    form.SetSkipClosePrompts(true);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(forms.Calls().empty());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(MainWindowClose, AFailingSaveIsShownAndKeepsTheWindowWithTheLetter) {
    TMainForm& form = Start();
    ClosePopup();
    const fs::path folder = scratch.path() / "letters";
    fs::create_directories(folder);
    WriteText(folder / "Smith.rtf", "{\\rtf1 Dear Ann}");
    Memo().OpenDocument((folder / "Smith.rtf").string());
    TypeIntoLetter(u"Hello ");
    // The letter's folder is gone: the save cannot write it.
    fs::remove_all(folder);
    forms.AnswerAsk(1);
    forms.AnswerAsk(1);  // "Save File to: ...?"
    // The queue follows the path of the close: save, confirm the name, then acknowledge the error.
    // A failed save counts as a refused close, so the text is not lost.
    dialogs.Answer("OK");
    EXPECT_FALSE(form.close());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].starts_with("The document could not be saved to " +
                                          (folder / "Smith.rtf").string()))
        << Messages()[0];
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(Contains(Letter(), "Hello"));
    // Not saving lets the window close.
    forms.AnswerAsk(2);
    // The letter still counts as modified after the failed save, so the question comes again, and
    // No is what lets the window go.
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(fs::exists(folder / "Smith.rtf"));
}

TEST_F(MainWindowClose, TheCloseQueryRefusesWhileAWalkRuns) {
    TMainForm& form = Start();
    ClosePopup();
    {
        // The scope object is the walk: creating it disables the menu bar and marks the walk as
        // running, and its destructor undoes both. The inner block ends it before the second close
        // is tried.
        TMainForm::WalkScope walk(form);
        EXPECT_FALSE(Component<QMenuBar>(form, "MainMenuBar")->isEnabled());
        dialogs.Answer("OK");
        EXPECT_FALSE(form.close());
        EXPECT_EQ(Messages().back(), TMainForm::kWalkRunningText);
    }
    EXPECT_TRUE(Component<QMenuBar>(form, "MainMenuBar")->isEnabled());
    EXPECT_TRUE(form.close());
}

TEST_F(MainWindowClose, EachCloseStepFailsWithItsOwnMessageAndTheNextStillRuns) {
    TMainForm& form = Start();
    ClosePopup();
    const fs::path letter = scratch.path() / "Jones.rtf";
    WriteText(letter, "{\\rtf1 Dear Ann}");
    // An open, unmodified letter raises no question but gives the close handler a file name to
    // record.
    Memo().OpenDocument(letter.string());
    // The address formats' file cannot be written.
    const fs::path formats = fs::path(G().ConfigDir) / "ADDRFRMT.cfg";
    // The file must go first, as a folder cannot be made where a file of that name stands. The
    // folder gets a subfolder so that it is not empty and cannot simply be deleted and replaced.
    fs::remove(formats);
    fs::create_directories(formats / "in the way");
    dialogs.Answer("OK");
    EXPECT_TRUE(form.close());
    // Exactly one message: the formats step failed, and none of the steps after it did.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].starts_with("can't make " + G().ConfigDir)) << Messages()[0];
    // The table is flushed and closed all the same.
    EXPECT_FALSE(Module().tblAddress().Active());
    const std::string ini = IniText();
    EXPECT_TRUE(Contains(ini, "[DIRECTORIES]")) << ini;
    EXPECT_TRUE(Contains(ini, "Show Database - Address Book Label=1")) << ini;
    EXPECT_TRUE(Contains(ini, "Last File Name=" + letter.string())) << ini;
    // The close handler ends the window's layout state too, even though an earlier step failed.
    EXPECT_FALSE(form.LayoutReady());
}

TEST_F(MainWindowClose, AReadOnlySettingsFileFailsEachWriteAloneAndTheEndStillSavesTheTables) {
    TMainForm& form = Start();
    ClosePopup();
    ::chmod(Ini().c_str(), 0444);
    // One answer for each of the four settings that the close tries to write. Each failure has its
    // own box and does not keep the next write from being tried.
    for (int i = 0; i < 4; ++i) dialogs.Answer("OK");
    EXPECT_TRUE(form.close());
    // The whole list is compared, so the order of the writes is fixed as well as their number.
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Error in SetIniDirectories", "Error in SetIniShowDatabase_BookLabel",
                              "Error in SetIniDefaultEnvNote", "Error in SetIniLastFileLoaded"}));
    // The recent-table list is a file of its own in the data folder, so the read-only settings
    // file does not stop it from being written as the program is destroyed.
    program.reset();
    EXPECT_TRUE(fs::exists(Data() / "MRUDBI.MRU"));
}

TEST_F(MainWindowClose, TheDestroyHandlerGoesOnAfterAFailedStep) {
    TMainForm& form = Start();
    ClosePopup();
    // A folder in the place of the file makes the write of the recent-table list fail.
    fs::create_directories(Data() / "MRUDBI.MRU");  // cannot be written
    dialogs.Answer("OK");
    // Called directly so that the window object still exists and its pointers can be looked at.
    // The failing step reports itself, and the objects released after it must be gone all the
    // same.
    form.FormDestroy();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error freeing RT"});
    EXPECT_EQ(form.Booklist(), nullptr);
    EXPECT_EQ(form.FldObj(), nullptr);
    EXPECT_EQ(form.FaxObj(), nullptr);
    EXPECT_EQ(form.StorePrn(), nullptr);
}

// --- The start-up password ---

TEST_F(MainWindowStartPassword, ARefusedPasswordEndsTheProgramWithoutTheCloseQuery) {
    fs::create_directories(Config());
    // The file has to be there before the window is made, since PasswordRequired is already set
    // when Make returns. The prompt set below gives the result itself.
    WriteText(Config() / "lkspwd.dll", "x\r\n$argon2id$\r\nx\r\nx\r\n");
    // Made without being shown, because showing the window is what asks for the password; the
    // prompt has to be replaced before that.
    TMainForm& form = Make();
    EXPECT_TRUE(G().PasswordRequired);
    int asked = 0;
    form.SetPasswordPrompt([&] {
        ++asked;
        return false;
    });
    TypeIntoLetter(u"Dear Ann");  // a close query would ask about it
    form.show();
    EXPECT_EQ(asked, 1);
    // The refusal only asks for the end and hides the window; the test destroys the program itself
    // further down, which runs the destroy handler but not the close query or close handler.
    EXPECT_TRUE(form.TerminateRequested());
    EXPECT_FALSE(form.isVisible());
    ClosePopup();
    program.reset();
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_TRUE(forms.Calls().empty());
    // No close handler: its settings are not written.
    EXPECT_FALSE(Contains(IniText(), "Last File Name=")) << IniText();
    EXPECT_FALSE(Contains(IniText(), "Show Database - Address Book Label=")) << IniText();
    EXPECT_TRUE(fs::exists(Data() / "MRUDBI.MRU"));  // the destroy handler ran
    // No event loop was running to end: the loops that come later still run.
    QEventLoop loop;
    // The 7 is an arbitrary code that a loop does not return by itself. It comes back only if the
    // loop really ran and the timer fired; a quit left over from the refusal would end exec()
    // early with another value.
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

TEST_F(MainWindowStartPassword, AnAcceptedPasswordLetsTheStartGoOn) {
    TMainForm& form = Make();
    // Set by hand, with no password file in the folder, so the prompt is asked when the window is
    // shown.
    G().PasswordRequired = true;
    form.SetPasswordPrompt([] { return true; });
    form.show();
    // Called directly, so the first activation does not depend on the platform giving this window
    // the focus. The last check shows that the start went on past the password and completed that
    // activation.
    form.FormActivate();
    ClosePopup();
    EXPECT_FALSE(form.TerminateRequested());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.FirstActivation());
}

}  // namespace
}  // namespace lks::shell
