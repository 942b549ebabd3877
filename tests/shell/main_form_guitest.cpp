// The main window: creation, tabs, menus, toolbars, the address source and shut-down.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

#include <QEventLoop>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "addresses/address_book.h"
#include "shell/address_source.h"
#include "shell/popup_form.h"
#include "shell/scrolling_toolbar.h"
#include "shell/unit_conversions.h"
#include "tests/shell/main_form_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::WriteText;
using testing::Component;
using testing::MainFormHarness;
using testing::MessageTexts;

constexpr MainTab kTabs[] = {MainTab::Documents, MainTab::Database, MainTab::AddressBook,
                             MainTab::Envelopes, MainTab::Labels};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every action reachable from the menu bar now, menus included, by name.
void CollectActions(const QList<QAction*>& actions, std::vector<QAction*>& out) {
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        out.push_back(action);
        if (QMenu* menu = action->menu()) CollectActions(menu->actions(), out);
    }
}

std::vector<QAction*> MenuBarItems(TMainForm& form) {
    std::vector<QAction*> items;
    CollectActions(form.MenuBarActions(), items);
    return items;
}

TEST(MainWindow, AFreshDataFolderGetsItsFoldersAndFiles) {
    MainFormHarness h;
    h.Create();
    const fs::path d = h.Data();
    for (const char* folder : {"Config", "Layouts", "TEMPLATE", "Filters", "FaxArchive", "LocData",
                               "Data", "Logos", "FaxBooks", "Reports", "MACROS", "AddBooks"})
        EXPECT_TRUE(fs::is_directory(d / folder)) << folder;

    const std::string dir = d.string() + "/";
    EXPECT_EQ(ReadText(d / "ConfigDir.loc"),
              dir + "Config/\n" + dir + "Layouts/\n" + dir + "TEMPLATE/\n" + dir + "Filters/\n");
    EXPECT_EQ(ReadText(d / "Config/PREFIXES.CFG"), "Mr\r\nMrs\r\nMs\r\nMr & Mrs\r\nDr\r\nRev.\r\n");
    EXPECT_EQ(ReadText(d / "Config/CATEG.CFG"),
              "Customer\r\nVendor\r\nEmployee\r\nSocial\r\nProspect\r\n");
    EXPECT_EQ(Component<QListWidget>(*h.form, "lbTitles")->count(), 6);
    EXPECT_EQ(Component<QListWidget>(*h.form, "lbBkTitles")->count(), 6);

    // The printer current at start, in the printer-settings file.
    EXPECT_EQ(ReadText(d / "PrnInit.cfg"),
              "Larkspur printer settings 1\nprinter=Fake Printer\n"
              "media=Custom.215.9x279.4mm\norientation-requested=3\n");

    EXPECT_EQ(ReadText(h.Config() / "lksloc.dsp"), dir + "\n");
    EXPECT_TRUE(Contains(h.IniText(), "[PRINT OPTIONS]\nUse Storprn Object=1\n")) << h.IniText();
    EXPECT_TRUE(Contains(h.IniText(), "Path Specified=1")) << h.IniText();
    EXPECT_TRUE(h.globals.PathSpecified);
    EXPECT_EQ(h.table->calls.front(), "OpenLastDatabase");
    // No book file yet: the sample book is made and saved.
    EXPECT_EQ(h.form->Booklist()->Count(), 2);
    EXPECT_TRUE(fs::exists(d / "AddBooks/Default.bks"));
    EXPECT_TRUE(h.dialogs.Messages().empty());
    // The program folder is recorded only once.
    h.Destroy();
    fs::remove(h.Config() / "lksloc.dsp");
    h.Create();
    EXPECT_FALSE(fs::exists(h.Config() / "lksloc.dsp"));
}

TEST(MainWindow, ExistingPickListsAndAMovedConfigurationFolderAreUsed) {
    MainFormHarness h;
    const fs::path shared = h.scratch / "shared";
    fs::create_directories(shared);
    WriteText(h.Data() / "ConfigDir.loc", shared.string() + "/\n/gone/\n\n");
    WriteText(shared / "PREFIXES.CFG", "Sir\nDame\n");
    h.Create();
    EXPECT_EQ(h.globals.ConfigDir, shared.string() + "/");
    EXPECT_EQ(h.globals.LayoutsDir, h.Data().string() + "/Layouts/");
    ASSERT_EQ(Component<QListWidget>(*h.form, "lbTitles")->count(), 2);
    EXPECT_EQ(Component<QListWidget>(*h.form, "lbBkTitles")->item(1)->text(), "Dame");
    EXPECT_TRUE(fs::exists(shared / "CATEG.CFG"));
    // The file is read, not rewritten.
    EXPECT_EQ(ReadText(h.Data() / "ConfigDir.loc"), shared.string() + "/\n/gone/\n\n");
}

TEST(MainWindow, AVersion1InstallationIsMigratedAndWelcomed) {
    MainFormHarness h;
    fs::create_directories(h.Data() / "LabelData");
    WriteText(h.Data() / "CATEG.CFG", "Old customers\n");
    h.dialogs.Answer("OK");
    h.Create();
    ASSERT_EQ(h.dialogs.Messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.Messages()[0].text.starts_with("Welcome to Larkspur version 2.\n\r"));
    EXPECT_FALSE(fs::exists(h.Data() / "LabelData"));
    EXPECT_EQ(ReadText(h.Data() / "Config/CATEG.cfg"), "Old customers\n");
}

TEST(MainWindow, ShiftAndCtrlKeepTheBuiltInSettingsButReadBooksAndFaxData) {
    for (const bool both : {true, false}) {
        SCOPED_TRACE(both ? "Shift and Ctrl" : "Ctrl alone");
        MainFormHarness h;
        WriteText(h.Ini(),
                  "[PREFERENCES]\nColorScheme=0\n[OPTIONS]\nStart up Tab=2\n"
                  "[ADDRESS BOOKS]\nAddress Book Name=/books/Friends.lst\n"
                  "[FAX DATA]\nSender Name=Pat Post\n[PRINT OPTIONS]\nUse Storprn Object=0\n");
        h.keys.Hold(platform::ModifierKey::Control);
        if (both) h.keys.Hold(platform::ModifierKey::Shift);
        h.Create();
        EXPECT_EQ(h.globals.ColorScheme, both ? 1 : 0);
        EXPECT_EQ(h.globals.StartupTab, both ? 0 : 2);
        EXPECT_EQ(h.globals.AddressBookFileName, "/books/Friends.bks");
        EXPECT_EQ(h.form->Booklist()->FileName(), "/books/Friends.bks");
        EXPECT_EQ(h.form->FaxObj()->Data().SenderName, "Pat Post");
        // Written back with the value in force.
        EXPECT_TRUE(Contains(h.IniText(), both ? "Use Storprn Object=1" : "Use Storprn Object=0"));
        // Shift also opens a new blank table instead of the last one.
        EXPECT_EQ(h.table->calls.front(), both ? "OpenNewBlank" : "OpenLastDatabase");
    }
}

TEST(MainWindow, EachTabSwapsInItsOwnMenu) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    std::set<QAction*> seen;
    for (MainTab tab : kTabs) {
        SCOPED_TRACE(static_cast<int>(tab));
        form.SelectTab(tab);
        // Exactly the tab's own entries, in order, with their captions and shortcuts.
        std::vector<QAction*> items = MenuBarItems(form);
        std::vector<const MenuItemSpec*> expected;
        for (const MenuItemSpec& definition : MainMenuItems(tab))
            if (std::string_view(definition.caption) != "-") expected.push_back(&definition);
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(expected[i]->name);
            EXPECT_EQ(items[i]->objectName(), expected[i]->name);
            if (std::string_view(expected[i]->name).starts_with("MRUdbi")) continue;
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(expected[i]->caption));
            if (std::string_view(expected[i]->name) != "TagCurrentRecord1") {
                EXPECT_EQ(items[i]->shortcut(), QKeySequence(QString(expected[i]->shortcut)));
            }
            EXPECT_TRUE(seen.insert(items[i]).second) << "shared with another tab";
        }
    }
}

TEST(MainWindow, MenuCaptionsAndShortcutsAreThoseOfTheProgram) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    struct Item {
        MainTab tab;
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    };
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
        for (QAction* action : MenuBarItems(form))
            if (action->objectName() == item.name ||
                (action->menu() && action->menu()->objectName() == item.name))
                found = action;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(found->shortcut(), item.shortcut);
    }
}

TEST(MainWindow, ClickingTheCheckedMergeModeLeavesNeitherChecked) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    QAction* reformat = form.MenuAction("ReformatEachLetter1");
    QAction* fast = form.MenuAction("FastMergenoreformatting1");
    ASSERT_TRUE(reformat->isChecked());
    fast->trigger();
    EXPECT_FALSE(reformat->isChecked());
    EXPECT_TRUE(fast->isChecked());
    reformat->trigger();
    reformat->trigger();
    EXPECT_FALSE(reformat->isChecked());
    EXPECT_FALSE(fast->isChecked());
}

TEST(MainWindow, ADroppedDocumentOpensOnTheDocumentsTab) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    h.ShowAndActivate();
    form.SelectTab(MainTab::Labels);
    const fs::path letter = h.scratch / "dropped.rtf";
    const fs::path table = h.scratch / "Clients.dat";
    WriteText(letter, "{\\rtf1 }");
    WriteText(table, "x");
    for (const fs::path& file : {table, h.scratch / "missing.txt", letter})
        form.appmessage(QString::fromStdString(file.string()));
    EXPECT_TRUE(form.acceptDrops());
    EXPECT_EQ(h.document.opened, std::vector<std::string>{letter.string()});
    EXPECT_EQ(form.ActiveTab(), MainTab::Documents);
}

TEST(MainWindow, TheWindowPlacementIsKeptBetweenRuns) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    h.ShowAndActivate();
    form.resize(820, 610);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(Contains(ReadText(h.Data() / "Larkspur.set"), "[LKS Grid]"));
    h.Destroy();
    TMainForm& again = h.Create();
    EXPECT_EQ(again.size(), QSize(820, 610));
}

TEST(MainWindow, OpeningTheDatabaseOrAddressBookTabChoosesTheAddressSource) {
    MainFormHarness h;
    h.tableRecords = {{"Ann Archer", "1 Elm St", "Springfield"}};
    TMainForm& form = h.Create();
    ASSERT_TRUE(h.globals.DatabaseMode);
    struct Step {
        MainTab tab;
        bool databaseMode;
        const char* written;  // the setting written, or none
        int helpContext;
        const char* tabCaptions[3];
    };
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
        fs::remove(h.Ini());
        form.SelectTab(step.tab);
        EXPECT_EQ(h.globals.DatabaseMode, step.databaseMode);
        if (step.written)
            EXPECT_TRUE(Contains(h.IniText(), step.written)) << h.IniText();
        else
            EXPECT_FALSE(fs::exists(h.Ini()));
        EXPECT_EQ(form.HelpContext(), step.helpContext);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Component<QTabWidget>(form, "pgControl")->tabText(i + 1),
                      step.tabCaptions[i]);
        if (step.databaseMode) {
            EXPECT_EQ(Component<QLabel>(form, "lblMode")->text(),
                      " Using Database. Click on the Address Book tab to use the Address Book");
            EXPECT_EQ(form.windowTitle(), QString(" Larkspur  Database: SampleLKS.dat") +
                                              QString(10, ' ') + "Current Address: Ann Archer");
            EXPECT_EQ(h.globals.CurrentAddress.front(), "Ann Archer");
            EXPECT_TRUE(Component<QWidget>(form, "pnlNav1")->isHidden());
            EXPECT_TRUE(h.document.navigatorVisible);
        } else {
            EXPECT_EQ(Component<QLabel>(form, "lblMode")->text(),
                      " Using Address Book. Click on the Database tab to use the database");
            EXPECT_EQ(form.windowTitle(), " Larkspur ");
            EXPECT_TRUE(h.globals.CurrentAddress.empty());
            EXPECT_TRUE(Component<QWidget>(form, "DBNavigator1")->isHidden());
            EXPECT_FALSE(h.document.navigatorVisible);
        }
    }
    EXPECT_EQ(form.GridHelpContext(), 30);
}

TEST(MainWindow, BannerColoursAndTheCaptionOfAnEmptyTable) {
    const BannerStyle table = ModeBanner(true);
    EXPECT_EQ(table.background, QColor(128, 0, 0));
    EXPECT_EQ(table.foreground, QColor(0, 255, 255));
    const BannerStyle book = ModeBanner(false);
    EXPECT_EQ(book.background, QColor(0, 128, 128));
    EXPECT_EQ(book.foreground, QColor(0, 255, 255));
    EXPECT_EQ(DatabaseModeCaption(" Larkspur ", "/d/Data/Clients.dat", {}),
              " Larkspur  Database: Clients.dat          Empty Address Table");
}

TEST(MainWindow, TheDatabaseTabGetsCtrlSpaceAndTheSampleHintOnce) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    EXPECT_TRUE(form.MenuAction("TagCurrentRecord1")->shortcut().isEmpty());
    int firstVisits = 0;
    form.SetCommand("DatabaseFirstVisit", [&](QAction*) { ++firstVisits; });
    form.SelectTab(MainTab::Database);
    EXPECT_EQ(form.MenuAction("TagCurrentRecord1")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_Space));
    EXPECT_TRUE(PopupForm != nullptr);  // SampleLKS.dat is open
    if (PopupForm) PopupForm->close();
    form.SelectTab(MainTab::Labels);
    form.SelectTab(MainTab::Database);
    EXPECT_EQ(firstVisits, 1);
    EXPECT_FALSE(form.FirstDatabaseVisit());
}

TEST(MainWindow, ToolbarModesSetCaptionsGlyphsAndHeights) {
    MainFormHarness h;
    QPixmap quick(8, 8), spy(8, 8);
    quick.fill(Qt::red);
    spy.fill(Qt::green);
    h.bitmaps.bitmaps = {{"QFILTER", quick}, {"SPYGLASS", spy}};
    TMainForm& form = h.Create();
    auto button = [&](const char* name) {
        return Component<QWidget>(form, "pnlTools")->findChild<QToolButton*>(name);
    };
    auto colour = [](QToolButton* b) {
        return b->icon().isNull() ? QColor() : QColor(b->icon().pixmap(8, 8).toImage().pixel(1, 1));
    };
    struct Case {
        int mode;
        int height;
        const char* searchCaption;
        QColor searchGlyph;
        QColor quickGlyph;
    };
    const Case cases[] = {
        {0, 18, "Search", QColor(), QColor()},
        {1, 24, "", QColor(Qt::red), QColor(Qt::green)},
        {2, 41, "Search", QColor(Qt::green), QColor(Qt::red)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        h.globals.DatabaseTabToolBar = static_cast<std::uint8_t>(c.mode);
        form.SelectTab(MainTab::Database);
        EXPECT_EQ(button("searchDibCMD")->text(), c.searchCaption);
        EXPECT_EQ(button("NewCMD")->text(), c.mode == 1 ? "" : "Ne&w Addr.");
        EXPECT_EQ(colour(button("searchDibCMD")), c.searchGlyph);
        EXPECT_EQ(colour(button("QuickFilterCMD")), c.quickGlyph);
        EXPECT_EQ(button("VoiceDialCMD")->maximumHeight(), ScaleForScreen(c.height));
        EXPECT_EQ(
            static_cast<TScrollingToolbar*>(Component<QWidget>(form, "pnlTools"))->ButtonHeight(),
            ScaleForScreen(c.height));
        form.SelectTab(MainTab::Documents);
        EXPECT_EQ(button("searchDibCMD")->text(), "");  // captions cleared on every change
    }
    // Another stored mode leaves the cleared buttons and the bar as they are.
    h.globals.DatabaseTabToolBar = 5;
    form.SelectTab(MainTab::Database);
    EXPECT_EQ(button("searchDibCMD")->text(), "");
    EXPECT_EQ(static_cast<TScrollingToolbar*>(Component<QWidget>(form, "pnlTools"))->ButtonHeight(),
              ScaleForScreen(41));
}

TEST(MainWindow, ToolbarModeCommandsSetUpTheBarAndWriteTheMode) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    form.SelectTab(MainTab::Envelopes);
    form.MenuAction("ToolbarCaptionsOnly3")->trigger();
    EXPECT_EQ(h.globals.EnvelopeTabToolBar, 0);
    EXPECT_TRUE(Contains(h.IniText(), "Envelope Tab Tool Bar=0"));
    EXPECT_EQ(Component<QWidget>(form, "pnlEnvToolBar")->maximumHeight(), ScaleForScreen(22));
    EXPECT_EQ(
        Component<QWidget>(form, "pnlEnvToolBar")->findChild<QToolButton*>("PrintCMD")->text(),
        "Print E&nv");
    form.SelectTab(MainTab::AddressBook);
    form.MenuAction("ToolbarGlyphsOnly2")->trigger();
    EXPECT_TRUE(Contains(h.IniText(), "Address Book Tab Tool Bar=1"));
    EXPECT_EQ(Component<QWidget>(form, "pnlBookToolbar")->maximumHeight(), ScaleForScreen(28));

    // Opening the View menu checks the stored mode and names the alphabet tabs' state.
    form.SelectTab(MainTab::Database);
    h.globals.DatabaseTabToolBar = 0;
    form.RunCommand("View3Click");
    EXPECT_TRUE(form.MenuAction("ToolbarCaptionsOnly1")->isChecked());
    EXPECT_FALSE(form.MenuAction("ToolbarGlyphsandCaptions1")->isChecked());
    EXPECT_EQ(form.MenuAction("AlphaTabsVisible1")->text(), "Hide Alpha Tabs");
    Component<QTabBar>(form, "tabsetAlpha")->hide();
    form.RunCommand("View3Click");
    EXPECT_EQ(form.MenuAction("AlphaTabsVisible1")->text(), "Show Alpha Tabs");
}

TEST(MainWindow, CommandsSayWhenTheirPartIsNotThereAndRunOnceRegistered) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    form.SelectTab(MainTab::Database);
    h.dialogs.Answer("OK");
    form.MenuAction("TagAllRecords1")->trigger();
    EXPECT_EQ(MessageTexts(h.dialogs).back(),
              "\"Tag All Records\" is not available in this version of Larkspur yet.");

    QAction* chosen = nullptr;
    form.SetCommand("TagAllRecords1Click", [&](QAction* sender) { chosen = sender; });
    form.MenuAction("TagAllRecords1")->trigger();
    EXPECT_EQ(chosen, form.MenuAction("TagAllRecords1"));

    // An exception in a command is shown and the window goes on.
    form.SetCommand("Sort1Click", [](QAction*) { throw std::runtime_error("Sorting failed"); });
    h.dialogs.Answer("OK");
    form.MenuAction("Sort1")->trigger();
    EXPECT_EQ(MessageTexts(h.dialogs).back(), "Sorting failed");

    // The Documents menu passes its commands on to the document window.
    form.SelectTab(MainTab::Documents);
    form.MenuAction("New1")->trigger();
    form.MenuAction("N751")->trigger();
    form.MenuAction("Preferences1")->trigger();
    EXPECT_EQ(h.document.commands, (std::vector<DocumentCommand>{
                                       DocumentCommand::NewCMDClick, DocumentCommand::ZoomMenuClick,
                                       DocumentCommand::Preferences1Click}));
    h.document.offersCommands = false;
    h.dialogs.Answer("OK");
    form.MenuAction("SaveasTemplate1")->trigger();
    EXPECT_EQ(MessageTexts(h.dialogs).back(),
              "\"Save as Template\" is not available in this version of Larkspur yet.");
}

TEST(MainWindow, TheRecentTablesFillTheReopenMenuAndAreWrittenAtTheEnd) {
    MainFormHarness h;
    WriteText(h.Data() / "MRUDBI.MRU", "/t/Clients.dat\n/t/Friends.dat\n");
    TMainForm& form = h.Create();
    EXPECT_TRUE(form.MenuAction("ReopenaDatabase1")->isVisible());
    EXPECT_EQ(form.MenuAction("MRUdbi1")->text(), "/t/Friends.dat");
    EXPECT_FALSE(form.MenuAction("MRUdbi2")->isVisible());
    form.RecentDatabases()->Add("/t/New.dat");
    h.Destroy();
    EXPECT_EQ(ReadText(h.Data() / "MRUDBI.MRU"), "/t/New.dat\n/t/Clients.dat\n/t/Friends.dat\n");
}

TEST(MainWindow, FirstActivationOpensTheStartTabDocksTheDocumentAndOpensTheArgumentOnce) {
    struct Case {
        int stored;
        MainTab shown;
    };
    for (const Case c :
         {Case{3, MainTab::Envelopes}, Case{9, MainTab::Documents}, Case{-1, MainTab::Documents}}) {
        SCOPED_TRACE(c.stored);
        MainFormHarness h;
        WriteText(h.Ini(), "[OPTIONS]\nStart up Tab=" + std::to_string(c.stored) + "\n");
        const fs::path letter = h.scratch / "letter.TXT";
        WriteText(letter, "Dear Ann");
        h.arguments = {letter.string()};
        TMainForm& form = h.Create();
        h.ShowAndActivate();
        EXPECT_EQ(form.ActiveTab(), c.shown);
        EXPECT_EQ(h.document.parentWidget(), Component<QWidget>(form, "EditorSheet"));
        EXPECT_EQ(h.document.opened, std::vector<std::string>{letter.string()});
        EXPECT_EQ(h.document.engineMode, 2);
        EXPECT_EQ(h.document.spellSettings, h.Data().string() + "/spell.cfg Speller");
        form.FormActivate();
        EXPECT_EQ(h.document.opened.size(), 1u);
    }
}

TEST(MainWindow, OnlyAnExistingRtfOrTxtArgumentIsOpened) {
    for (const char* name : {"notes.rtf", "missing.txt", "table.dat"}) {
        SCOPED_TRACE(name);
        MainFormHarness h;
        const fs::path file = h.scratch / name;
        if (std::string_view(name) != "missing.txt") WriteText(file, "x");
        h.arguments = {file.string()};
        h.Create();
        h.ShowAndActivate();
        EXPECT_EQ(h.document.opened.size(), std::string_view(name) == "notes.rtf" ? 1u : 0u);
    }
}

TEST(MainWindow, OldTablesAreConvertedOnlyWhenAnsweredYes) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    EXPECT_EQ(form.ConvertOldTable("/d/Clients"), "/d/Clients.dat");
    EXPECT_EQ(form.ConvertOldTable("/d/Clients.DAT"), "/d/Clients.dat");
    EXPECT_TRUE(h.dialogs.Messages().empty());

    h.dialogs.Answer("No");
    EXPECT_EQ(form.ConvertOldTable("/d/old.dta"), "");
    EXPECT_TRUE(h.dialogs.Messages().back().text.starts_with(
        "This version provides a new and improved database engine.\r\n\r\nIn order for the "
        "address data in: \"old.dta\" to work"));

    h.table->convertedName = "/d/old.dat";
    h.dialogs.Answer("Yes");
    h.dialogs.Answer("OK");
    EXPECT_EQ(form.ConvertOldTable("/d/old.dta"), "/d/old.dat");
    EXPECT_EQ(MessageTexts(h.dialogs).back(), "The table has been converted to: \"/d/old.dat");

    // A kind of file nothing converts: say so.
    h.dialogs.Answer("Yes");
    h.dialogs.Answer("OK");
    EXPECT_EQ(form.ConvertOldTable("/d/list.xyz"), "");
    EXPECT_EQ(MessageTexts(h.dialogs).back(), "unable to convert /d/list.xyz");
}

TEST(MainWindow, TheOfficeLabelListHoldsTheLabelsOfTheCurrentUnits) {
    MainFormHarness h;
    h.officeLabelDefinitions = {{false, "Disk"}, {true, "Disque"}, {false, "Folder"}};
    TMainForm& form = h.Create();
    form.SelectTab(MainTab::Labels);
    ASSERT_EQ(Component<QComboBox>(form, "cbMisc")->count(), 3);
    EXPECT_EQ(Component<QComboBox>(form, "cbMisc")->itemText(0), "NONE");
    EXPECT_EQ(Component<QComboBox>(form, "cbMisc")->itemText(2), "Folder");
    EXPECT_EQ(Component<QComboBox>(form, "cbMisc")->itemData(2).toInt(), 2);
    EXPECT_GT(h.labels.loads, 0);
}

// --- Shut-down ---

TEST(MainWindowClose, CancelAtTheSaveQuestionKeepsTheWindowAndSkipsTheBackupWarning) {
    MainFormHarness h;
    WriteText(h.Ini(), "[PREFERENCES]\nWarn for Back Up Data=1\n");
    TMainForm& form = h.Create();
    h.ShowAndActivate();
    h.document.modified = true;
    h.document.lastFileName = "/letters/Smith.rtf";
    h.dialogs.AnswerAsk(3);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(h.dialogs.Calls().size(), 1u);
    EXPECT_EQ(h.dialogs.Calls()[0].message, " Do you want to save Smith.rtf first?");
    EXPECT_EQ(h.backupWarning, nullptr);
    EXPECT_FALSE(Contains(h.IniText(), "DIRECTORIES"));  // the close handler did not run

    // Yes saves, then the backup warning follows.
    h.dialogs.AnswerAsk(1);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(h.document.saves, 1);
    EXPECT_NE(h.backupWarning, nullptr);
}

TEST(MainWindowClose, UntickingTheBackupPromptWritesTheSetting) {
    MainFormHarness h;
    WriteText(h.Ini(), "[PREFERENCES]\nWarn for Back Up Data=1\n");
    h.backupWarningUnticks = true;
    TMainForm& form = h.Create();
    h.ShowAndActivate();
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(h.globals.WarnForBackUpData);
    EXPECT_TRUE(Contains(h.IniText(), "Warn for Back Up Data=0"));
}

TEST(MainWindowClose, SkippingThePromptsClosesAModifiedDocumentWithoutAQuestion) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    h.ShowAndActivate();
    h.document.modified = true;
    form.SetSkipClosePrompts(true);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(h.dialogs.Calls().empty());
}

TEST(MainWindowClose, AFailingSaveShowsInCloseQueryAndTheWindowStillCloses) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    h.ShowAndActivate();
    h.document.modified = true;
    h.document.saveThrows = true;
    h.dialogs.AnswerAsk(1);
    h.dialogs.Answer("OK");
    EXPECT_TRUE(form.close());
    EXPECT_EQ(MessageTexts(h.dialogs), std::vector<std::string>{"in CloseQuery"});
}

TEST(MainWindowClose, TheCloseQueryRefusesWhileAWalkRuns) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    h.ShowAndActivate();
    {
        TMainForm::WalkScope walk(form);
        EXPECT_FALSE(Component<QMenuBar>(form, "MainMenuBar")->isEnabled());
        h.dialogs.Answer("OK");
        EXPECT_FALSE(form.close());
        EXPECT_EQ(MessageTexts(h.dialogs).back(), TMainForm::kWalkRunningText);
    }
    EXPECT_TRUE(Component<QMenuBar>(form, "MainMenuBar")->isEnabled());
    EXPECT_TRUE(form.close());
}

TEST(MainWindowClose, EachCloseStepFailsWithItsOwnMessageAndTheNextStillRuns) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    h.ShowAndActivate();
    h.document.lastFileName = "/letters/Jones.rtf";
    h.formats->failSave = true;
    h.table->failing = {"DeleteTempIndexes"};
    h.dialogs.Answer("OK");
    h.dialogs.Answer("OK");
    EXPECT_TRUE(form.close());
    EXPECT_EQ(MessageTexts(h.dialogs),
              (std::vector<std::string>{"Error in DeleteTempIndexes",
                                        "Error in AddrFrmtObj.SaveToFile"}));
    // The table is flushed and closed all the same.
    const std::vector<std::string> tail(h.table->calls.end() - 6, h.table->calls.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"DisableControls", "SaveConfigRecord", "DeleteTempIndexes",
                                        "FlushBuffers", "EnableControls", "CloseTable"}));
    const std::string ini = h.IniText();
    EXPECT_TRUE(Contains(ini, "[DIRECTORIES]")) << ini;
    EXPECT_TRUE(Contains(ini, "Show Database - Address Book Label=1")) << ini;
    EXPECT_TRUE(Contains(ini, "Last File Name=/letters/Jones.rtf")) << ini;
    EXPECT_FALSE(form.LayoutReady());
}

TEST(MainWindowClose, AReadOnlySettingsFileFailsEachWriteAloneAndTheEndStillSavesTheTables) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    h.ShowAndActivate();
    ::chmod(h.Ini().c_str(), 0444);
    for (int i = 0; i < 4; ++i) h.dialogs.Answer("OK");
    EXPECT_TRUE(form.close());
    EXPECT_EQ(MessageTexts(h.dialogs),
              (std::vector<std::string>{
                  "Error in SetIniDirectories", "Error in SetIniShowDatabase_BookLabel",
                  "Error in SetIniDefaultEnvNote", "Error in SetIniLastFileLoaded"}));
    h.Destroy();
    EXPECT_TRUE(fs::exists(h.Data() / "MRUDBI.MRU"));
}

TEST(MainWindowClose, TheDestroyHandlerGoesOnAfterAFailedStep) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    fs::create_directories(h.Data() / "MRUDBI.MRU");  // cannot be written
    h.dialogs.Answer("OK");
    form.FormDestroy();
    EXPECT_EQ(MessageTexts(h.dialogs), std::vector<std::string>{"Error freeing RT"});
    EXPECT_EQ(form.Booklist(), nullptr);
    EXPECT_EQ(form.FldObj(), nullptr);
    EXPECT_EQ(form.FaxObj(), nullptr);
    EXPECT_EQ(form.StorePrn(), nullptr);
}

// --- The start-up password ---

TEST(MainWindowPassword, ARefusedPasswordEndsTheProgramWithoutTheCloseQuery) {
    MainFormHarness h;
    fs::create_directories(h.Config());
    WriteText(h.Config() / "lkspwd.dll", "x\r\n$argon2id$\r\nx\r\nx\r\n");
    TMainForm& form = h.Create();
    EXPECT_TRUE(h.globals.PasswordRequired);
    int asked = 0;
    form.SetPasswordPrompt([&] {
        ++asked;
        return false;
    });
    h.document.modified = true;  // a close query would ask about it
    form.show();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form.TerminateRequested());
    EXPECT_FALSE(form.isVisible());
    h.Destroy();
    EXPECT_TRUE(h.dialogs.Calls().empty());
    EXPECT_FALSE(Contains(h.IniText(), "DIRECTORIES"));  // no close handler
    EXPECT_TRUE(fs::exists(h.Data() / "MRUDBI.MRU"));    // the destroy handler ran
    // No event loop was running to end: the loops that come later still run.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

TEST(MainWindowPassword, AnAcceptedPasswordLetsTheStartGoOn) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    h.globals.PasswordRequired = true;
    form.SetPasswordPrompt([] { return true; });
    h.ShowAndActivate();
    EXPECT_FALSE(form.TerminateRequested());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.FirstActivation());
}

}  // namespace
}  // namespace lks::shell
