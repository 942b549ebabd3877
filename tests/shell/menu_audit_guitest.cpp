// Every item of the Database and Address Book menus (and the book grid's pop-up menu) runs a
// handler of its own: a main window wired as the program wires it, on a real address table and
// book, with stand-ins for the forms of other parts of the program, runs each item once and
// fails for an item with no handler or one that says it is not available.
// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/import_export.h"
#include "tabledb/session.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/address_book/address_book_commands.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/address_book/book_exchange_commands.h"
#include "shell/address_objects.h"
#include "shell/address_table_data_module.h"
#include "shell/address_view_objects.h"
#include "shell/database/preferences_commands.h"
#include "shell/database/table_commands.h"
#include "shell/dialer_commands.h"
#include "shell/help_commands.h"
#include "shell/main_menus.h"
#include "shell/popup_form.h"
#include "tests/doubles/shell/recording_feature_forms.h"
#include "tests/shell/address_book_tab_support.h"

namespace lks::shell {
namespace {

using testing::GeneratedEntries;

// Items whose commands belong to other issues and are not built yet, with where they belong.
// Take an item out once its handler lands.
const std::map<std::string, std::string> kElsewhere = {
    // The current-record tasks, the reports and the re-index form.
    {"PrintEnvelopeForCurrentRecord2", "current-record tasks"},
    {"PrintEnvelopeForCurrentRecord3", "current-record tasks"},
    {"PrintLabelforCurrentRecord1", "current-record tasks"},
    {"PrintLabelforCurrentRecord3", "current-record tasks"},
    {"WriteLetterforCurrentRecord1", "current-record tasks"},
    {"WriteLetterforCurrentRecord3", "current-record tasks"},
    {"EmailCurrentRecord1", "current-record tasks"},
    {"EmailCurrentRecord3", "current-record tasks"},
    {"StartEmailMessageinYourDefaultEmailProgram1", "current-record tasks"},
    {"EmailtoYourEmailClient1", "current-record tasks"},
    {"Reports1", "current-record tasks"},
    {"AddressBookReports1", "the report commands"},
    {"PackandReindexCurrentTable1", "current-record tasks"},
    // The book grid's menu runs the same tasks.
    {"PrintEnvelopefor1", "current-record tasks"},
    {"PrintLabelfor1", "current-record tasks"},
    {"WriteLetterto1", "current-record tasks"},
    {"Emailto1", "current-record tasks"},
    // The tools, update and contact commands.
    {"Calendar2", "tools and updates"},
    {"Calculator2", "tools and updates"},
    {"ProgramUpdate2", "tools and updates"},
    {"ProgramUpdate3", "tools and updates"},
    {"DownloadZipData2", "tools and updates"},
    {"DownloadZipData3", "tools and updates"},
    {"DownloadThesaurus2", "tools and updates"},
    {"DownloadThesaurus3", "tools and updates"},
    {"DownloadAmericanEnglishDictionary1", "tools and updates"},
    {"DownloadAmericanEnglishDictionary2", "tools and updates"},
    {"DownloadHelpFile2", "tools and updates"},
    {"DownloadHelpFile3", "tools and updates"},
    {"DatabaseEngine2", "tools and updates"},
    {"DatabaseEngine3", "tools and updates"},
    {"RevertToPreviousVersion2", "tools and updates"},
    {"ReverttoPreviousVersion3", "tools and updates"},
};

// The import and export forms, doing nothing.
class IdleImportExport final : public addresses::AddressImportExport {
  public:
    void RunImportWizard(tabledb::TLksTable&, addresses::ImportWizardMode) override {}
    int RunExportWizard(tabledb::TLksTable&) override { return 0; }
    int ExportToXls(const std::filesystem::path&, tabledb::TLksTable&) override { return 0; }
    int ExportToExcel(const std::filesystem::path&, tabledb::TLksTable&) override { return 0; }
    void ImportTextFile(bool) override {}
};

bool SaysNotAvailable(const std::string& text) {
    return text.find("is not available in this version of Larkspur yet.") != std::string::npos;
}

class MenuAuditTest : public ::testing::Test {
  protected:
    MenuAuditTest() {
        std::filesystem::create_directories(h.Data() / "AddBooks");
        testing::WriteBook(h.Data() / "AddBooks" / "Default.bks", GeneratedEntries(200));
        h.makers.fieldNames = [this] { return std::make_unique<FieldNamesObject>(h.dialogs); };
        h.makers.addressFormats = [this] {
            return std::make_unique<AddressFormatsObject>(h.dialogs, "support@example.com");
        };
        h.makers.addressTable = [this] {
            auto made = std::make_unique<AddressTableDataModule>(h.globals, *h.settings, h.dialogs);
            module = made.get();
            return made;
        };
        UseAddressViewObjects(h.makers, h.modules, h.globals, h.dialogs);
        form = &h.Create();
        table = std::make_shared<TableCommands>(*form, *module, h.globals, h.dialogs, h.dialogs);
        RegisterTableCommands(*form, table);
        h.ShowAndActivate();
        FillTable();
        InstallStandIns();
        // Any form an item opens modally is closed again at once.
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
        });
        closer.start();
    }
    ~MenuAuditTest() override {
        closer.stop();
        if (PopupForm) PopupForm->close();
        h.Destroy();
        h.modules.addressTable.reset();
        tabledb::Session().SetActive(false);
    }

    void FillTable() {
        tabledb::TLksTable& records = module->Module().tblAddress();
        for (int i = 0; i < 300; ++i) {
            records.Append();
            records.FieldByName("LAST").SetAsString("Last" + std::to_string(i));
            records.FieldByName("FIRST").SetAsString("First" + std::to_string(i));
            records.FieldByName("ADDRESS1").SetAsString(std::to_string(i) + " Main Street");
            records.FieldByName("CITY").SetAsString("Springfield");
            records.FieldByName("ZIP").SetAsString("62701");
            records.FieldByName("PHONE1").SetAsString("555-01" + std::to_string(i));
            records.Post();
        }
        records.First();
    }

    void InstallStandIns() {
        table->SetImportExport(&importExport);
        table->SetExchangeForms(&exchange);
        table->SetTextFileViewer([](const std::string&) { return true; });
        form->findChild<BookExchangeCommands*>("BookExchangeCommands")->SetForms(&exchange);
        form->findChild<HelpCommands*>("HelpCommands")->SetViewer(&help);
        form->findChild<PreferencesCommands*>("PreferencesCommands")->SetDialog(&preferences);
        form->findChild<DialerCommands*>("DialerCommands")->SetDialerMaker([this] {
            return std::make_unique<RecordingPhoneDialer>(dialled);
        });
    }

    // Runs the handler with nothing answered: an item that asks something stops there.
    // The problem with the item, or empty.
    std::string Run(const std::string& handler, QAction* sender) {
        if (!form->HasCommand(handler)) return "no handler " + handler;
        const size_t asked = h.dialogs.Texts().size();
        try {
            form->RunCommand(handler, sender);
        } catch (const std::exception&) {
            // A question nobody answered.
        }
        const std::vector<std::string>& texts = h.dialogs.Texts();
        for (size_t i = asked; i < texts.size(); ++i)
            if (SaysNotAvailable(texts[i])) return handler + " says: " + texts[i];
        return {};
    }

    // The problems of every item of the tab's menus.
    std::vector<std::string> Audit(MainTab tab) {
        form->SelectTab(tab);
        std::vector<std::string> problems;
        const auto items = MainMenuItems(tab);
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItemSpec& item = items[i];
            const bool isMenu = i + 1 < items.size() && items[i + 1].depth > item.depth;
            if (std::string(item.caption) == "-" || isMenu || kElsewhere.count(item.name)) continue;
            const std::string handler = item.HandlerName();
            // Exit closes the window: only its handler is looked for.
            if (std::string(item.name).starts_with("Exit")) {
                if (!form->HasCommand(handler)) problems.push_back(item.name + (": no " + handler));
                continue;
            }
            const std::string problem = Run(handler, form->MenuAction(item.name));
            if (!problem.empty()) problems.push_back(item.name + (": " + problem));
        }
        return problems;
    }

    testing::MainFormHarness h;
    TMainForm* form = nullptr;
    AddressTableDataModule* module = nullptr;
    std::shared_ptr<TableCommands> table;
    IdleImportExport importExport;
    RecordingExchangeForms exchange;
    RecordingHelpViewer help;
    RecordingPreferencesDialog preferences;
    std::vector<std::vector<QString>> dialled;
    QTimer closer;
};

TEST_F(MenuAuditTest, EveryDatabaseMenuItemRunsAHandler) {
    EXPECT_EQ(Audit(MainTab::Database), std::vector<std::string>{});
}

TEST_F(MenuAuditTest, EveryAddressBookMenuItemRunsAHandler) {
    EXPECT_EQ(Audit(MainTab::AddressBook), std::vector<std::string>{});
}

TEST_F(MenuAuditTest, AnItemThatSaysItIsNotAvailableIsReported) {
    table->SetExchangeForms(nullptr);
    const std::vector<std::string> problems = Audit(MainTab::Database);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0],
              "ExporttoTextFile1: ExporttoTextFile1Click says: \"Export to Text File\" is not "
              "available in this version of Larkspur yet.");
    EXPECT_TRUE(problems[1].starts_with("ExporttoExcelFile1: ")) << problems[1];
}

TEST_F(MenuAuditTest, EveryItemOfTheBookGridsMenuRunsAHandler) {
    form->SelectTab(MainTab::AddressBook);
    // Each item runs one of the tab's handlers, which the menu audit runs itself; here each
    // handler is replaced by a note of its name.
    std::set<std::string> run;
    for (const MenuItemSpec& item : MainMenuItems(MainTab::AddressBook)) {
        const std::string handler = item.HandlerName();
        if (form->HasCommand(handler))
            form->SetCommand(handler, [&run, handler](QAction*) { run.insert(handler); });
    }
    std::vector<std::string> problems;
    for (QAction* action : form->BookCommands().Tab().PopupMenu().actions()) {
        if (action->isSeparator() || kElsewhere.count(action->objectName().toStdString())) continue;
        const size_t before = run.size();
        const size_t asked = h.dialogs.Texts().size();
        h.dialogs.Answer("OK");
        action->trigger();
        if (run.size() == before || h.dialogs.Texts().size() != asked)
            problems.push_back(action->objectName().toStdString());
        while (h.dialogs.PendingAnswers() > 0) h.dialogs.ShowMessage({});
    }
    EXPECT_EQ(problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace lks::shell
