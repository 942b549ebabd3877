// Help in the program as it ships: each window's Help item and F1 open that window's page in the
// help window, the main window's F1 the page of its tab, and the help window's search finds the
// pages that mention a word.
#include "tabledb/session.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <string>

#include "fax/qt/fax_log_form.h"
#include "fax/qt/fax_vu_form.h"
#include "mail/forms/connection_wizard.h"
#include "mail/forms/email_log_viewer.h"
#include "mail/sender_profile.h"
#include "richtext/editor/qt/print_dialog.h"
#include "shell/help_window.h"
#include "shell/labels/label_sheet_form.h"
#include "shell/labels/label_tab_commands.h"
#include "shell/labels/office_label_commands.h"
#include "shell/labels/util_label_form.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

// What a window's Help item and F1 showed: "page#section", "(none)" when the help window did
// not show, "(no item)" when the window has no such Help item.
struct Shown {
    std::string item;
    std::string key;
};

// A ModalCase's answer that cancels every other window on the way.
constexpr const char* kCancelOthers = "(cancel the others)";

HelpWindow* FindHelpWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "HelpWindow") return dynamic_cast<HelpWindow*>(widget);
    return nullptr;
}

// The page the help window shows, then closes it.
std::string TakeShown() {
    HelpWindow* help = FindHelpWindow();
    if (help == nullptr || !help->isVisible()) return "(none)";
    const QUrl page = help->Page();
    std::string shown = QFileInfo(page.toLocalFile()).fileName().toStdString();
    if (page.hasFragment()) shown += "#" + page.fragment().toStdString();
    help->close();
    return shown;
}

void PressF1(QWidget& window) {
    QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QTest::keyClick(target, Qt::Key_F1);
}

// Chooses the window's Help item (by its object name; none for F1 only), then presses F1.
Shown AskHelp(QWidget& window, const char* item) {
    Shown shown{"", ""};
    if (item != nullptr) {
        auto* action = window.findChild<QAction*>(item);
        if (action == nullptr) {
            shown.item = "(no item)";
        } else {
            action->trigger();
            shown.item = TakeShown();
        }
    }
    PressF1(window);
    shown.key = TakeShown();
    return shown;
}

class HelpWindowsProgramTest : public testing::ProgramTest {
  protected:
    HelpWindowsProgramTest() {
        // A copy of its own, not the package manager's: it offers the uninstall wizard.
        places.programFile = (scratch.path() / "bin" / "larkspur").string();
        Start();
    }
    ~HelpWindowsProgramTest() override {
        program.reset();
        tabledb::Session().RemoveAllPasswords();
    }

    // Runs the main window's command and asks for help in the modal window named name it opens;
    // a question on the way is answered with the button captioned answer, or every other
    // window on the way cancelled with kCancelOthers.
    Shown FromModal(const char* handler, const char* name, const char* item,
                    const char* answer = nullptr) {
        Shown shown{"(not opened)", "(not opened)"};
        bool done = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (done || modal == nullptr || !modal->isVisible()) return;
            if (answer != nullptr && std::string(answer) == kCancelOthers &&
                modal->objectName() != name) {
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            if (answer != nullptr && modal->objectName() == "DlgForm") {
                for (auto* button : modal->findChildren<QAbstractButton*>())
                    if (button->text().remove('&') == answer) button->click();
                return;
            }
            if (modal->objectName() != name) return;
            done = true;
            shown = AskHelp(*modal, item);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        poll.start();
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&] {
            // A window that never came: close whatever is in the way.
            if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && !done)
                modal->close();
        });
        deadline.start(5000);
        Form().RunCommand(handler);
        return shown;
    }
};

struct ModalCase {
    const char* handler;
    const char* window;
    const char* item;  // the window's Help item, or null for F1 alone
    const char* page;
    const char* answer = nullptr;  // the button that answers a question on the way
};

// Every window reached from a menu of the main window that has a help page.
const ModalCase kModalWindows[] = {
    {"SetFilterCMDClick", "GetFilterForm", "Help1", "database.html#filters"},
    {"QuickFilterCMDClick", "QuickFilterForm", "Help1", "database.html#quickfilter"},
    {"CustomizeFieldNames1Click", "FieldsForm", "Help1", "database.html#fieldnames"},
    {"EditCategoryList1Click", "EditNotesForm", "Help1", "database.html#lists"},
    {"Import1Click", "SMIWizardDlg1", "Help1", "import.html#wizard", "Append to Current File?"},
    {"ImportFromTextFile1Click", "GetImportFieldsForm", "Help1", "import.html#text",
     "Merge with Current File?"},
    {"ExportDataClick", "SMEWizardDlg1", "Help1", "export.html#wizard"},
    {"ExporttoTextFile1Click", "SelFieldsForm", "Help1", "export.html#text"},
    {"Reports1Click", "ReportForm", "Help1", "reports.html#database"},
    {"AddressBookReports1Click", "BookReportForm", "Help1", "reports.html#book"},
    {"BackupData1Click", "TBkUpRestoreForm", "Help1", "backup.html"},
    {"DownloadHelpFile1Click", "DnLoadForm", "Help1", "updates.html#download"},
    {"UninstallLarkspur1Click", "UninstWizForm", nullptr, "updates.html#uninstall"},
    {"EnvelopeFeedMethodsClick", "EnvFeedForm", "EnvelopeFeedHelp1", "envelopes.html#feed"},
    {"UnprintableMarginReport1Click", "PrtAreaForm", "Help1", "envelopes.html#printablearea"},
    {"RecordMacro1Click", "RecordForm", "Help1", "documents.html#record"},
    {"PlayMacro1Click", "PlayForm", "Help1", "documents.html#play"},
    {"Preferences1Click", "PrefForm", "PageHelp1", "preferences.html#general"},
    {"EditCMDClick", "RecVuForm", "Help1", "database.html#record"},
    {"EditNoteList1Click", "EditNotesForm", "Help1", "database.html#lists"},
    {"EnvelopePrintLog1Click", "EnvPrtLogForm", nullptr, "envelopes.html#log"},
    {"WebZip4Verification1Click", "WebZipForm", nullptr, "database.html#webzip"},
    {"PrinttoIntegralFaxDriver1Click", "SendFaxForm", "Help1", "fax.html#sendfax", kCancelOthers},
    {"SelectFaxDriver1Click", "FaxPrinterForm", "Help1", "fax.html#drivers"},
    {"IntegratedFaxCoverSheetEditor1Click", "CoverPgForm", "Help1", "fax.html#cover"},
};

TEST_F(HelpWindowsProgramTest, EachWindowsHelpItemAndF1OpenItsPage) {
    for (const ModalCase& window : kModalWindows) {
        const Shown shown = FromModal(window.handler, window.window, window.item, window.answer);
        if (window.item != nullptr) {
            EXPECT_EQ(shown.item, window.page) << window.window;
        }
        EXPECT_EQ(shown.key, window.page) << window.window << " (F1)";
    }
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(HelpWindowsProgramTest, ThePrintDialogsHelpButtonAndF1OpenItsPage) {
    richtext::TRtPrintDialog dialog(Form().Environment().printer, 3, &Form());
    dialog.show();
    auto* help = dialog.findChild<QAbstractButton*>("HelpButton");
    ASSERT_NE(help, nullptr);
    help->click();
    EXPECT_EQ(TakeShown(), "documents.html#print");
    PressF1(dialog);
    EXPECT_EQ(TakeShown(), "documents.html#print");
    dialog.reject();
}

TEST_F(HelpWindowsProgramTest, F1InTheMainWindowOpensThePageOfItsTab) {
    const std::pair<MainTab, const char*> tabs[] = {
        {MainTab::Documents, "documents.html"},     {MainTab::Database, "database.html"},
        {MainTab::AddressBook, "addressbook.html"}, {MainTab::Envelopes, "envelopes.html"},
        {MainTab::Labels, "labels.html"},
    };
    for (const auto& [tab, page] : tabs) {
        Form().SelectTab(tab);
        PressF1(Form());
        EXPECT_EQ(TakeShown(), page) << page;
    }
    // The tab's own Help item, and the grid's.
    Form().SelectTab(MainTab::Database);
    Form().MenuAction("AddressGridHelp1")->trigger();
    EXPECT_EQ(TakeShown(), "database.html#grid");
}

TEST_F(HelpWindowsProgramTest, TheLabelWindowsHelpMenuOpensItsThreeTopics) {
    Form().SelectTab(MainTab::Labels);
    QTest::mouseClick(Form().findChild<QAbstractButton*>("Label5160CMD"), Qt::LeftButton);
    auto* commands = Form().findChild<LabelTabCommands*>("LabelTabCommands");
    ASSERT_NE(commands, nullptr);
    ASSERT_NE(commands->Window(), nullptr);
    TNewLabelForm& window = *commands->Window();
    EXPECT_EQ(AskHelp(window, "PrintingHelp1").item, "labels.html#printing");
    EXPECT_EQ(AskHelp(window, "FormattingHelp1").item, "labels.html#formatting");
    const Shown labels = AskHelp(window, "FormattingLabels1");
    EXPECT_EQ(labels.item, "labels.html#window");
    EXPECT_EQ(labels.key, "labels.html#window");
    window.close();
}

TEST_F(HelpWindowsProgramTest, TheOfficeLabelWindowsHelpOpensItsPage) {
    Form().SelectTab(MainTab::Labels);
    auto* list = Form().findChild<QComboBox*>("cbMisc");
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(11);
    emit list->activated(11);
    auto* commands = Form().findChild<OfficeLabelCommands*>("OfficeLabelCommands");
    ASSERT_NE(commands, nullptr);
    ASSERT_NE(commands->Window(), nullptr);
    const Shown shown = AskHelp(*commands->Window(), "UtilityLabelHelp1");
    EXPECT_EQ(shown.item, "labels.html#utility");
    EXPECT_EQ(shown.key, "labels.html#utility");
    commands->Window()->close();
}

TEST_F(HelpWindowsProgramTest, ThePhoneDialersHelpOpensItsPage) {
    Form().SelectTab(MainTab::Database);
    Form().RunCommand("VoiceDialCMDClick");
    auto* dialer = Form().findChild<QWidget*>("NonTapiForm");
    ASSERT_NE(dialer, nullptr) << ::testing::PrintToString(Messages());
    const Shown shown = AskHelp(*dialer, "Help1");
    EXPECT_EQ(shown.item, "fax.html#dialer");
    EXPECT_EQ(shown.key, "fax.html#dialer");
    dialer->close();
}

TEST_F(HelpWindowsProgramTest, TheEmailFormsHelpOpensItsPage) {
    Form().SelectTab(MainTab::Database);
    // The question whether to set up the connection first is answered No.
    QTimer poll;
    poll.setInterval(5);
    std::string asked;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked = modal->objectName().toStdString();
            modal->reject();
        }
    });
    poll.start();
    Form().RunCommand("EmailCurrentRecord1Click");
    poll.stop();
    QWidget* email = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Email2form" && widget->isVisible()) email = widget;
    ASSERT_NE(email, nullptr) << asked << ::testing::PrintToString(Messages());
    const Shown shown = AskHelp(*email, "Help1");
    EXPECT_EQ(shown.item, "email.html#form");
    EXPECT_EQ(shown.key, "email.html#form");
    email->close();
}

// The e-mail and fax windows that other windows open, made as those do while the program runs:
// their Help reaches the program's help window.
TEST_F(HelpWindowsProgramTest, TheEmailAndFaxWindowsHelpOpensTheirPages) {
    const std::string folder = places.dataDir;
    mail::TEmailLogVuForm log(dialogs, folder, 0, &Form());
    log.show();
    EXPECT_EQ(AskHelp(log, "Help1").item, "email.html#log");
    mail::TSignOnRec profile;
    mail::TConnectionWizForm wizard(folder + "Signon.cfg", profile, "/nonexistent", nullptr,
                                    &Form());
    wizard.show();
    auto* wizardHelp = wizard.findChild<QAbstractButton*>("HelpCMD");
    ASSERT_NE(wizardHelp, nullptr);
    wizardHelp->click();
    EXPECT_EQ(TakeShown(), "email.html#wizard");
    EXPECT_EQ(AskHelp(wizard, nullptr).key, "email.html#wizard");
    fax::TFaxVuForm viewer(&Form());
    viewer.show();
    EXPECT_EQ(AskHelp(viewer, "Help1").item, "fax.html#viewer");
    fax::TFaxLogVuForm faxLog(dialogs, folder, 0, &Form());
    faxLog.show();
    const Shown faxShown = AskHelp(faxLog, "Help1");
    EXPECT_EQ(faxShown.item, "fax.html#log");
    EXPECT_EQ(faxShown.key, "fax.html#log");
}

TEST_F(HelpWindowsProgramTest, OverAModalWindowTheHelpWindowStaysUsableFromPageToPage) {
    bool checked = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (checked || modal == nullptr || modal->objectName() != "GetFilterForm") return;
        checked = true;
        PressF1(*modal);
        HelpWindow* help = FindHelpWindow();
        ASSERT_NE(help, nullptr);
        // On top of the filter window, and answering the user there.
        EXPECT_EQ(QApplication::activeModalWidget(), help);
        help->findChild<QAction*>("ContentsCMD")->trigger();
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), help);
        EXPECT_EQ(TakeShown(), "index.html");
        qobject_cast<QDialog*>(modal)->reject();
    });
    poll.start();
    Form().RunCommand("SetFilterCMDClick");
    EXPECT_TRUE(checked);
    // Asked for from the main window again, it leaves the main window usable.
    PressF1(Form());
    HelpWindow* help = FindHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowModality(), Qt::NonModal);
    EXPECT_EQ(TakeShown(), "documents.html");
}

TEST_F(HelpWindowsProgramTest, TheHelpWindowsSearchListsThePagesThatMentionAWord) {
    Form().MenuAction("Search1")->trigger();
    HelpWindow* help = FindHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(QFileInfo(help->Page().toLocalFile()).fileName(), "search.html");
    help->Search("ttyUSB0");
    EXPECT_TRUE(help->PageText().contains("Faxing")) << help->PageText().toStdString();
    EXPECT_FALSE(help->PageText().contains("Envelopes"));
    help->Search("nosuchwordanywhere");
    EXPECT_TRUE(help->PageText().contains("No page mentions it."));
    help->close();
}

// F1 pressed at once after the record form opened, before the focus is in it: the key still
// goes to the main window, which the form blocks, and the form's page opens.
TEST_F(HelpWindowsProgramTest, F1ReachesARecordFormJustOpened) {
    Form().SelectTab(MainTab::Database);
    std::string shown = "(not opened)";
    QWidget& main = Form();
    testing::OnNextModalWhere(
        [](QWidget& modal) { return modal.objectName() == "RecVuForm"; },
        [&](QWidget& modal) {
            QTest::keyClick(main.focusWidget() != nullptr ? main.focusWidget() : &main, Qt::Key_F1);
            shown = TakeShown();
            if (auto* dialog = qobject_cast<QDialog*>(&modal)) dialog->reject();
        },
        2000);
    Form().RunCommand("EditCMDClick");
    EXPECT_EQ(shown, "database.html#record");
}

// Alt+E (Edit Addr.) and F1 typed at once: the button clicks a moment after its letter, and
// F1 waits for it, so the page is the record form's it opens.
TEST_F(HelpWindowsProgramTest, F1TypedRightAfterAltEReachesTheRecordForm) {
    Form().SelectTab(MainTab::Database);
    QApplication::processEvents();
    std::string shown = "(not opened)";
    testing::OnNextModalWhere([](QWidget& modal) { return modal.objectName() == "RecVuForm"; },
                              [&](QWidget& modal) {
                                  (void)QTest::qWaitFor(
                                      [] {
                                          HelpWindow* help = FindHelpWindow();
                                          return help != nullptr && help->isVisible();
                                      },
                                      2000);
                                  shown = TakeShown();
                                  if (auto* dialog = qobject_cast<QDialog*>(&modal))
                                      dialog->reject();
                              },
                              2000);
    QWidget& main = Form();
    QWidget* target = main.focusWidget() != nullptr ? main.focusWidget() : &main;
    QTest::keyClick(target, Qt::Key_E, Qt::AltModifier);
    QTest::keyClick(target, Qt::Key_F1);
    (void)QTest::qWaitFor([&] { return shown != "(not opened)"; }, 3000);
    EXPECT_EQ(shown, "database.html#record");
}

}  // namespace
}  // namespace lks::shell
