// The report windows as the program ships them: Database > Tasks > "&Reports..." and Address
// Book > File > "Address Book &Reports..." on a real address table of 1,000 records and the
// real address book, printed through the program's printer (PDF files here). Only the message
// boxes and file dialogs are answered by a script.
// The address data's and the engine's headers come before Qt's, whose keywords they would meet
// otherwise.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "tabledb/session.h"
#include "tabledb/table.h"
#include "tablestore/data_session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "letters/charset_form.h"
#include "letters/dialogs/page_layout_dialog.h"
#include "platform/scripted_dialogs.h"
#include "reports/forms/book_report_form.h"
#include "reports/forms/report_fields_form.h"
#include "reports/forms/report_form.h"
#include "reports/forms/report_list_form.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/find_replace_dialog.h"
#include "richtext/editor/qt/print_dialog.h"
#include "richtext/editor/qt/rich_text.h"
#include "shell/address_table_data_module.h"
#include "shell/choice_form.h"
#include "shell/core/globals.h"
#include "shell/core/modal_result.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/pdf_text_lines.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

using testing::OnModal;

// Drives the running program through its report windows and checks the PDFs, files, messages and
// settings they leave behind. The fixture writes a table and an INI file naming it, then a test
// starts the program on a tab and runs a menu command by name. Modal windows hold up the call that
// opens them, so their handlers and the scripted answers are set up first, innermost windows
// inside the handler of the window that opens them. A handler closes its window, after which the
// command returns and the printed result is read.
constexpr int kRecords = 1000;

// Padding to four digits makes alphabetical order equal numeric order for the 1,000 records, so a
// list sorted by last name must count upwards. The buffer holds the prefix, the longest int and
// the terminator.
std::string NameOf(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "Name%04d", i);
    return text;
}

// The numbers of the names in a PDF, in reading order.
std::vector<int> NamesIn(const QString& pdf, const char* pattern) {
    // The pattern must have the number as its first group. Lines are used in the order the PDF
    // reader returns them, without further sorting.
    const QRegularExpression expression(pattern);
    std::vector<int> numbers;
    for (const auto& line : lks::testing::ReadPdfLines(pdf)) {
        auto matches = expression.globalMatch(line.text);
        while (matches.hasNext()) numbers.push_back(matches.next().captured(1).toInt());
    }
    return numbers;
}

class ReportWindowsTest : public testing::ProgramTest {
  protected:
    // Table, INI file and printer variable are all in place before a test calls Start, so the
    // program finds them when it comes up.
    ReportWindowsTest() {
        addresses::WithEngineSession([&](tablestore::TDataSession& session) {
            addresses::CreateAddressTable(session, People());
        });
        tabledb::TLksTable table;
        table.SetTableName(People().string());
        table.Open();
        for (int i = 0; i < kRecords; ++i) {
            table.Append();
            table.FieldByName("LAST").SetAsString(NameOf(i));
            table.FieldByName("FIRST").SetAsString("Pat" + std::to_string(i));
            table.FieldByName("CITY").SetAsString("Springfield");
            // Records divisible by 3 keep an empty phone field, which leaves 666 with a number;
            // record 1 gets "555-1001". The phone list test works out its expected names by the
            // same rule.
            if (i % 3 != 0)
                table.FieldByName("PHONE1").SetAsString("555-" + std::to_string(1000 + i));
            table.Post();
        }
        // The table is closed here, so the program later opens a finished file that this object no
        // longer holds.
        table.Close();
        // The stream is a temporary and closes at the end of the statement, so the settings are on
        // disk before the program reads them.
        std::ofstream(Data() / "Larkspur.INI")
            << "[ADDRESS FILE]\nAddress File Name=" << People().string() << "\n";
        // Sends the program's print jobs to report.pdf in the scratch folder, where the tests look
        // for them.
        qputenv("LARKSPUR_PRINT_TO_PDF", Pdf("report").toUtf8());
    }
    ~ReportWindowsTest() override {
        // The program goes first, while the printer variable and the base fixture's members still
        // exist. Clearing the variable afterwards keeps it from reaching later tests in the same
        // process.
        program.reset();
        qunsetenv("LARKSPUR_PRINT_TO_PDF");
    }

    fs::path People() const { return Data() / "Data" / "People.dat"; }
    QString Pdf(const char* name) const {
        return QString::fromStdString((scratch.path() / name).string()) + ".pdf";
    }

    // Hides the base fixture's Start and adds the choice of tab, since the database and the
    // address book have separate report commands.
    TMainForm& Start(MainTab tab) {
        TMainForm& form = ProgramTest::Start();
        form.SelectTab(tab);
        return form;
    }

    // The window's menu item of that caption (null when it has none).
    static QAction* Item(QWidget& window, const QString& caption) {
        // The text must match exactly, with the ampersand of the shortcut: "&Find" is found where
        // "Find" is not. The first match wins.
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text() == caption) return action;
        return nullptr;
    }

    // Prints the window's report through its print dialog, all pages.
    static void PrintAll(reports::ReportWindow& window) {
        // The handler accepts the dialog with its settings untouched. It is set before the click
        // because PrintCMDClick does not return while the dialog is open.
        OnModal<richtext::TRtPrintDialog>(
            [](richtext::TRtPrintDialog& dialog) { dialog.accept(); });
        EXPECT_TRUE(window.PrintCMDClick());
    }
};

TEST_F(ReportWindowsTest, PhoneListFromTheDatabaseTabPrintsEveryRecordWithANumber) {
    TMainForm& form = Start(MainTab::Database);
    // Expectations inside a handler count for nothing if the window never opens; this flag,
    // asserted after the command, makes that case fail.
    bool shown = false;
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        shown = true;
        // The title carries the current record's name, here the first record's.
        EXPECT_TRUE(window.windowTitle().startsWith("Reports    Pat0"))
            << window.windowTitle().toStdString();
        OnModal<TDlgForm>([](TDlgForm& question) {
            EXPECT_EQ(question.Label1->text(),
                      "Use all records, or only those with phone numbers?");
            question.done(mrNo);  // "&Phone Numbers Only"
        });
        window.PhoneCMDClick();
        // The editor must already hold a report of several pages before it is printed, so the PDF
        // check below also covers page changes.
        EXPECT_GT(window.Editor().GetPageCount(), 1);
        PrintAll(window);
        window.reject();
    });
    form.RunCommand("Reports1Click");
    ASSERT_TRUE(shown);
    std::vector<int> expected;
    for (int i = 0; i < kRecords; ++i)
        if (i % 3 != 0) expected.push_back(i);
    EXPECT_EQ(NamesIn(Pdf("report"), "Name(\\d{4})"), expected);
    // Building the report goes through the whole table, yet afterwards the program must still
    // stand on the record where the user left it.
    EXPECT_EQ(program->AddressTable().Module().AddDbi().GetFieldText("LAST"), NameOf(0));
}

TEST_F(ReportWindowsTest, SaveReportGivesANameWithoutExtensionTheRichTextOne) {
    TMainForm& form = Start(MainTab::Database);
    // Only a name without an extension gets one added. "Upper.RTF" shows that the check ignores
    // case, as it does not become "Upper.RTF.rtf".
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"phones", "phones.rtf"}, {"kept.rtf", "kept.rtf"}, {"Upper.RTF", "Upper.RTF"}};
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        window.AddressCMDClick();
        for (const auto& one : cases) {
            SCOPED_TRACE(one.typed);
            // The answer is queued before the click, because the file dialog takes it during
            // SaveReportClick.
            dialogs.Answer((scratch.path() / one.typed).string());
            window.SaveReportClick();
            const fs::path saved = scratch.path() / one.saved;
            ASSERT_TRUE(fs::exists(saved));
            // Five bytes are enough to tell rich text from plain text; binary mode reads them
            // unchanged.
            std::ifstream in(saved, std::ios::binary);
            std::string start(5, '\0');
            in.read(start.data(), 5);
            EXPECT_EQ(start, "{\\rtf");
        }
        window.reject();
    });
    form.RunCommand("Reports1Click");
    // Saving as "phones" must create phones.rtf alone, with no second file under the bare name.
    EXPECT_FALSE(fs::exists(scratch.path() / "phones"));
    EXPECT_EQ(dialogs.FileRequests().back().filter, "Rich Text Files (*.rtf)|*.rtf|");
}

// The file dialog leaves replacing to the window: a report saved over a file that is there
// (typed without its extension, too) asks first, and No keeps the file.
TEST_F(ReportWindowsTest, SaveReportOverAFileThatIsThereAsksFirst) {
    TMainForm& form = Start(MainTab::Database);
    const fs::path kept = scratch.path() / "letter.rtf";
    lks::testing::WriteText(kept, "the user's own letter");
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        window.AddressCMDClick();
        // Answers are used in the order they are queued: first the file name, then the reply to
        // the overwrite question. The name is typed without its extension, so the question must be
        // about the completed name.
        dialogs.Answer((scratch.path() / "letter").string());
        dialogs.Answer("No");
        window.SaveReportClick();
        EXPECT_TRUE(lks::testing::ReadText(kept) == "the user's own letter");
        ASSERT_FALSE(dialogs.Messages().empty());
        EXPECT_EQ(dialogs.Messages().back().text, kept.string() + " exists. Overwrite?");
        // This time the full name is given and the reply is Yes, so the user's text is replaced by
        // the report.
        dialogs.Answer(kept.string());
        dialogs.Answer("Yes");
        window.SaveReportClick();
        EXPECT_TRUE(lks::testing::ReadText(kept).starts_with("{\\rtf"));
        window.reject();
    });
    form.RunCommand("Reports1Click");
}

TEST_F(ReportWindowsTest, ANewFontRedoesTheReportAndReversePrintingPrintsTheLastPageFirst) {
    TMainForm& form = Start(MainTab::Database);
    int pages = 0;
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        // Before any report the font dialog comes without a question.
        OnModal<QFontDialog>([](QFontDialog& dialog) { dialog.reject(); });
        window.Font1Click();
        EXPECT_TRUE(dialogs.Messages().empty());
        // Yes to the phone list's question means all records, so the last page ends with record
        // 999 and the first begins with 0.
        OnModal<TDlgForm>([](TDlgForm& question) { question.done(mrYes); });
        window.PhoneCMDClick();
        const int small = window.Editor().GetPageCount();
        // Redoing the report runs through three windows: this question, the font dialog, and the
        // phone list's own question again once the font is accepted. That is why the last handler
        // is set inside the font dialog's.
        dialogs.Answer("Yes");  // "Do you want to redo the report using a new font?"
        OnModal<QFontDialog>([](QFontDialog& dialog) {
            dialog.setCurrentFont(QFont("Liberation Sans", 14));
            OnModal<TDlgForm>([](TDlgForm& question) { question.done(mrYes); });
            dialog.accept();
        });
        window.Font1Click();
        // Read after the redo, because the larger font changes the page count, and before the
        // window closes, because the engine belongs to its editor.
        pages = window.Editor().PrinterEngine().PrintedPageCount();
        EXPECT_GT(window.Editor().GetPageCount(), small);
        EXPECT_TRUE(window.PrintReverseClick());
        window.reject();
    });
    form.RunCommand("Reports1Click");
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().text, "Do you want to redo the report using a new font?");
    // One job, one file, per page: the first one holds the last page.
    ASSERT_GT(pages, 2);
    // The first job keeps the plain file name and holds the report's last page, so its final name
    // must be record 999.
    const std::vector<int> first = NamesIn(Pdf("report"), "Name(\\d{4})");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), kRecords - 1);
    // Later jobs get a number after the name. With 20 pages, report-20.pdf is the last job and
    // holds the report's first page.
    const QString last = QString::fromStdString((scratch.path() / "report-").string()) +
                         QString::number(pages) + ".pdf";
    const std::vector<int> lastJob = NamesIn(last, "Name(\\d{4})");
    ASSERT_FALSE(lastJob.empty());
    EXPECT_EQ(lastJob.front(), 0);
    // The settings are read after the window has closed; the chosen font must have been kept under
    // the database reports' own key.
    const std::string ini = [&] {
        std::ifstream in(Data() / "Larkspur.INI");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    EXPECT_NE(ini.find("Database Reports="), std::string::npos) << ini;
}

// The page item of the report window's status bar.
QString PageItem(QWidget& window) {
    // With no such label the result is an empty string, which fails the comparison with "Page: 1
    // of ..." in the test.
    for (QLabel* item : window.findChildren<QLabel*>())
        if (item->text().startsWith("Page: ")) return item->text();
    return {};
}

// The status bar follows the caret through the report, not only the report's builds.
TEST_F(ReportWindowsTest, TheStatusBarNamesThePageOfTheCaret) {
    TMainForm& form = Start(MainTab::Database);
    int pages = 0;
    QString built;
    QString atEnd;
    QString backAtStart;
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        OnModal<TDlgForm>([](TDlgForm& question) { question.done(mrYes); });
        window.PhoneCMDClick();
        pages = window.Editor().GetPageCount();
        // The texts are copied while the window exists and compared after it is gone. This first
        // one is taken before the caret has been moved by any key.
        built = PageItem(window);
        QTest::keyClick(&window.Editor(), Qt::Key_End, Qt::ControlModifier);
        atEnd = PageItem(window);
        QTest::keyClick(&window.Editor(), Qt::Key_Home, Qt::ControlModifier);
        backAtStart = PageItem(window);
        window.reject();
    });
    form.RunCommand("Reports1Click");
    ASSERT_GT(pages, 1);
    EXPECT_EQ(built, QString("Page: 1 of %1").arg(pages));
    // QString::arg replaces each occurrence of the marker, so one number fills both places: with
    // 17 pages the text is "Page: 17 of 17".
    EXPECT_EQ(atEnd, QString("Page: %1 of %1").arg(pages));
    EXPECT_EQ(backAtStart, built);
}

// Format > "Select Character Set" runs the program's chooser; the report's font at the caret
// then carries the accepted set, as the letter window's fonts do.
// Picks an item of a box of the format panel as the mouse would.
void Pick(QWidget& window, const char* box, const QString& item) {
    auto* combo = window.findChild<QComboBox*>(box);
    // A failed assertion leaves only this helper; the calling test goes on to its next step.
    ASSERT_NE(combo, nullptr) << box;
    const int row = combo->findText(item);
    ASSERT_GE(row, 0) << box << " " << item.toStdString();
    // Setting the index does not emit activated, which Qt reserves for a choice by the user, so
    // the signal is emitted by hand for the handlers that listen to it.
    combo->setCurrentIndex(row);
    emit combo->activated(row);
}

// The report is edited by hand with the letter window's format panel: the font name, the text
// and background colours and the bullets go on the selected text, and the zoom on the view.
TEST_F(ReportWindowsTest, TheFormatPanelGivesTheReportTextItsFontColoursAndBullets) {
    TMainForm& form = Start(MainTab::Database);
    bool shown = false;
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        shown = true;
        auto* panel = window.findChild<QWidget*>("pnlFormat");
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        for (const char* tool :
             {"RTI_LEFT", "RTI_CENTER", "RTI_RIGHT", "RTI_SUB", "RTI_SUPER", "RTI_BOLD",
              "RTI_ITALIC", "RTI_UNDER", "RTI_STRIKEOUT", "RTI_BULLETS", "RTI_NUMBERS",
              "cmboFontName", "cmboFontSize", "cmboFontColor", "cmboFontBkColor", "cmboZoom"})
            EXPECT_NE(panel->findChild<QWidget*>(tool), nullptr) << tool;
        richtext::TRtRichText& editor = window.Editor();
        editor.setFocus();
        QTest::keyClicks(&editor, "Noted by hand");
        // The end position lies far beyond the 13 characters typed, so the selection covers them
        // all and the following choices apply to each.
        editor.SelectText(0, 16777215);
        auto* fonts = window.findChild<QComboBox*>("cmboFontName");
        ASSERT_NE(fonts, nullptr);
        QString family;
        // Takes the first family that differs from the current one, as picking the current one
        // again would prove nothing.
        for (int row = 0; row < fonts->count() && family.isEmpty(); ++row)
            if (fonts->itemText(row) != fonts->currentText()) family = fonts->itemText(row);
        Pick(window, "cmboFontName", family);
        Pick(window, "cmboFontColor", "4");
        Pick(window, "cmboFontBkColor", "14");
        panel->findChild<QToolButton*>("RTI_BULLETS")->click();
        Pick(window, "cmboZoom", "50");
        EXPECT_EQ(editor.Zooming(), 50);

        // The colour mode decides how the colour indexes are read from an attribute, so it is
        // passed to both index functions below.
        const bool colors256 = editor.RtfText().Options().ColorMode256;
        const richtext::FontTable& table = editor.RtfText().Header().Fonts();
        std::string text;
        // Walks the editor's own paragraphs and lines, so the attributes of each character are
        // checked and not just those at the caret. Lines without attributes are passed over.
        for (const richtext::TParagraph* p = editor.RtfText().FirstPar(); p != nullptr;
             p = p->Next().get())
            for (const richtext::TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
                for (int32_t i = 0; l->HasAttrs() && i < l->Length(); ++i) {
                    const richtext::TAttr& attr = l->Attrs()[i];
                    text += static_cast<char>(l->Chars()[i]);
                    EXPECT_EQ(table.FontNames()[attr.FontNr], family.toStdString());
                    EXPECT_EQ(richtext::TextColorIndex(attr, colors256), 4);
                    EXPECT_EQ(richtext::BackColorIndex(attr, colors256), 14);
                }
        // Collecting the characters proves that the loop visited all of them; if it had found
        // none, the expectations inside it would have passed unnoticed.
        EXPECT_EQ(text, "Noted by hand");
        // Bullets belong to the paragraph, not to characters, so they are read from the paragraph
        // at the caret.
        editor.SetCaretPos(0);
        EXPECT_NE(editor.GetAttrControl().NumberStyle(), 0);
        EXPECT_EQ(editor.GetAttrControl().OutlineStyle(), richtext::TRtNumberStyle::wp_bullet);
        window.reject();
    });
    form.RunCommand("Reports1Click");
    EXPECT_TRUE(shown);
}

TEST_F(ReportWindowsTest, SelectCharacterSetTagsTheReportsFontWithTheChosenSet) {
    TMainForm& form = Start(MainTab::Database);
    bool chosen = false;
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        QAction* item = nullptr;
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text() == "Select Character Set") item = action;
        ASSERT_NE(item, nullptr);
        OnModal<letters::TCharsetForm>([&](letters::TCharsetForm& chooser) {
            chooser.ListBox1Click(15);  // RUSSIAN_CHARSET
            chooser.AcceptCMDClick();
            chosen = true;
        });
        item->trigger();
        richtext::TRtCustomRtfEdit& editor = window.Editor();
        // A character holds only a font number; the character set is looked up in the document's
        // font table under that number.
        EXPECT_EQ(editor.RtfText().Header().Fonts().FontCharsets()[editor.GetCurrentAttr().FontNr],
                  204);
        window.reject();
    });
    form.RunCommand("Reports1Click");
    EXPECT_TRUE(chosen);
    // The choice also becomes the program's setting, not just a property of this report.
    EXPECT_EQ(form.Environment().globals.InternationalCharSet, 204);
}

// Edit > "&Find" selects the next match in the report, "&Replace" replaces it; Format >
// "&Page Setup" changes the report's page on OK and leaves it on Cancel.
TEST_F(ReportWindowsTest, FindReplaceAndPageSetupWorkOnTheReport) {
    TMainForm& form = Start(MainTab::Database);
    bool shown = false;
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        shown = true;
        OnModal<TDlgForm>([](TDlgForm& question) { question.done(mrYes); });  // all records
        window.PhoneCMDClick();
        richtext::TRtRichText& editor = window.Editor();
        // Reads the text afresh on each call, so the checks after a replacement see the changed
        // report.
        const auto plain = [&] { return QString::fromStdU16String(editor.GetPlainText()); };

        QAction* find = Item(window, "&Find");
        ASSERT_NE(find, nullptr);
        find->trigger();
        richtext::TRtFindReplaceDialog* dialog = editor.FindReplaceWindow();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->ReplaceMode());
        dialog->FindEdit().setText("Name0500");
        dialog->FindNextClick();
        EXPECT_EQ(editor.GetSelectedText(), u"Name0500");
        // The failed search below reports through a message box, which takes this answer.
        dialogs.Answer("OK");
        dialog->FindEdit().setText("Nobody");
        dialog->FindNextClick();
        ASSERT_FALSE(dialogs.Messages().empty());
        EXPECT_EQ(dialogs.Messages().back().text, "Text not found");

        QAction* replace = Item(window, "&Replace");
        ASSERT_NE(replace, nullptr);
        replace->trigger();
        // The dialog opened by Find is the one that switches to replacing; the pointer obtained
        // earlier stays in use.
        EXPECT_TRUE(dialog->ReplaceMode());
        // The caret goes back to the top because the last match, Name0500, stands after Name0007.
        editor.SetCaretPos(0);
        dialog->FindEdit().setText("Name0007");
        dialog->ReplaceEdit().setText("Smith");
        dialog->ReplaceClick();
        EXPECT_TRUE(plain().contains("Smith"));
        EXPECT_FALSE(plain().contains("Name0007"));
        editor.SetCaretPos(0);
        // The shorter text matches Name0990 to Name0999, so ten replacements are expected, each
        // leaving the last digit behind: "Jones0" to "Jones9".
        dialog->FindEdit().setText("Name099");
        dialog->ReplaceEdit().setText("Jones");
        dialog->ReplaceAllClick();
        EXPECT_EQ(plain().count("Jones"), 10);
        EXPECT_FALSE(plain().contains("Name099"));
        dialog->close();

        QAction* pageSetup = Item(window, "&Page Setup");
        ASSERT_NE(pageSetup, nullptr);
        // The header is held by reference, so later checks read its present state, while the left
        // margin is copied to have the old value for comparison.
        const richtext::TTextHeader& header = editor.RtfText().Header();
        ASSERT_FALSE(header.Landscape());
        const int32_t left = header.LeftMargin();
        OnModal<letters::TRtPageProp>([](letters::TRtPageProp& page) {
            page.SetLandscape(true);
            page.ML().SetValue(2880);
            // Both values are changed before the dialog is cancelled, so a dialog that wrote to
            // the report at once would be caught.
            page.reject();
        });
        pageSetup->trigger();
        EXPECT_FALSE(header.Landscape());
        EXPECT_EQ(header.LeftMargin(), left);
        const int portraitPages = editor.GetPageCount();
        OnModal<letters::TRtPageProp>([](letters::TRtPageProp& page) {
            page.SetLandscape(true);
            page.ML().SetValue(2880);
            // Presses the OK button itself, so whatever the dialog does on that button runs as it
            // would for a user.
            page.findChild<QPushButton*>("btnOK")->click();
        });
        pageSetup->trigger();
        EXPECT_TRUE(header.Landscape());
        EXPECT_EQ(header.LeftMargin(), 2880);
        // A landscape page has less height, and the wider margin takes width away, so the same
        // text needs more pages.
        EXPECT_GT(editor.GetPageCount(), portraitPages);
        window.reject();
    });
    form.RunCommand("Reports1Click");
    EXPECT_TRUE(shown);
}

TEST_F(ReportWindowsTest, AllDataTwoToAPageWithChosenFields) {
    TMainForm& form = Start(MainTab::Database);
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        // The field chooser opens first and the question about the number of sheets follows; both
        // replies are ready before AllRecordsCMDClick.
        OnModal<reports::TReptFieldsForm>([](reports::TReptFieldsForm& chooser) {
            EXPECT_EQ(chooser.windowTitle(), "Select Report Fields");
            for (const char* wanted : {"Last Name", "First Name", "City"})
                for (QListWidgetItem* item : chooser.SrcList().findItems(wanted, Qt::MatchExactly))
                    item->setSelected(true);
            chooser.IncBtnClick();
            EXPECT_EQ(chooser.DestList().count(), 3);
            // This box selects two records a page, which gives the 500 sheets in the question and
            // the 500 pages counted in the PDF.
            testing::Child<QCheckBox>(chooser, "cbPageBreak").setChecked(true);
            chooser.ExportCMDClick();
        });
        dialogs.Answer("Yes");  // "There are 1000 Records. ... Continue?"
        window.AllRecordsCMDClick();
        PrintAll(window);
        window.reject();
    });
    form.RunCommand("Reports1Click");
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().front().text,
              "There are 1000 Records.\rAt two records per page, it will require 500 sheets of "
              "paper.\r\rIt may take several minutes to generate this report.\r\rContinue?");
    EXPECT_EQ(lks::testing::PdfPageCount(Pdf("report")), kRecords / 2);
    std::vector<int> all;
    for (int i = 0; i < kRecords; ++i) all.push_back(i);
    // Matching the whole title counts a record once, though its last name is printed among the
    // chosen fields too.
    EXPECT_EQ(NamesIn(Pdf("report"), "Record for Pat\\d+ Name(\\d{4})"), all);
    const fs::path config = form.Environment().globals.ConfigDir;
    // Accepting the chooser also stores the field list and remembers the two-to-a-page choice for
    // later use.
    EXPECT_TRUE(fs::exists(config / "ReportFlds2.cfg"));
    EXPECT_TRUE(form.Environment().globals.ReportTwoPerPage);
}

// Field lists that cannot be written are said to be so; the report still has the fields
// chosen, and the files stay as they were.
TEST_F(ReportWindowsTest, ChosenFieldsThatCannotBeKeptAreSaid) {
    TMainForm& form = Start(MainTab::Database);
    const fs::path config = form.Environment().globals.ConfigDir;
    fs::create_directories(config);
    const std::pair<const char*, const char*> lists[] = {{"Reportflds1.cfg", "CITY\r\n"},
                                                         {"ReportFlds2.cfg", "LAST\r\n"}};
    for (const auto& [name, text] : lists) {
        // The stream closes at the end of the statement, so the text is written before the file is
        // made read-only on the next line.
        std::ofstream(config / name) << text;
        fs::permissions(config / name, fs::perms::owner_read, fs::perm_options::replace);
    }
    std::vector<std::string> chosen;
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        OnModal<reports::TReptFieldsForm>([&](reports::TReptFieldsForm& chooser) {
            for (QListWidgetItem* item : chooser.SrcList().findItems("City", Qt::MatchExactly))
                item->setSelected(true);
            chooser.IncBtnClick();
            // One reply for each of the two files that cannot be written.
            dialogs.Answer("OK");
            dialogs.Answer("OK");
            chooser.ExportCMDClick();
            chosen = chooser.ChosenFields();
            EXPECT_EQ(chooser.result(), QDialog::Accepted);
        });
        window.OneRecCMDClick();
        window.reject();
    });
    form.RunCommand("Reports1Click");
    // City was picked here; Last Name was not, and comes from the list already kept in
    // ReportFlds2.cfg, where it stands as LAST.
    EXPECT_EQ(chosen, (std::vector<std::string>{"City", "Last Name"}));
    std::vector<std::string> texts;
    for (const auto& message : dialogs.Messages()) texts.push_back(message.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"can't make " + (config / "Reportflds1.cfg").string(),
                                        "can't make " + (config / "ReportFlds2.cfg").string()}));
    for (const auto& [name, text] : lists) {
        // The contents are compared before the permissions are restored, and restoring them leaves
        // no write-protected files in the scratch folder.
        EXPECT_EQ(lks::testing::ReadText(config / name), text);
        fs::permissions(config / name, fs::perms::owner_all, fs::perm_options::replace);
    }
}

TEST_F(ReportWindowsTest, AUserReportIsDefinedSavedLoadedAndPrinted) {
    TMainForm& form = Start(MainTab::Database);
    const fs::path reportsDir = form.Environment().globals.ReportsDir;
    OnModal<reports::TReportForm>([&](reports::TReportForm& window) {
        OnModal<reports::TReportListForm>([&](reports::TReportListForm& list) {
            OnModal<reports::TUserReptForm>([&](reports::TUserReptForm& designer) {
                // Replaces the prompt for a column heading with a function that changes the
                // default. The added "My" shows in the print that the heading came from the saved
                // definition.
                designer.AskHeading = [](const std::string&, const std::string& heading) {
                    return std::optional<std::string>("My " + heading);
                };
                for (const char* field : {"Last Name", "Phone# 1"}) {
                    designer.Fields().setCurrentItem(
                        designer.Fields().findItems(field, Qt::MatchExactly).front());
                    designer.AddSelectedField();
                }
                EXPECT_EQ(designer.Definition().GetColumnCount(), 2);
                // The preview: a header row and five records of two cells.
                EXPECT_EQ(designer.Preview().RtfText().GetParagraphCount(), 12);
                OnModal<TInputDlgForm>([](TInputDlgForm& input) {
                    // The name typed here becomes both the file Phones.rpc in the reports folder
                    // and the entry in the list of reports.
                    input.Edit1->setText("Phones");
                    input.accept();
                });
                dialogs.Answer("OK");  // "Configuration saved to: "
                EXPECT_TRUE(designer.SaveCMDClick());
                // Closing the designer by rejecting it does not undo the save: the list opened
                // next has to show the report.
                designer.reject();
            });
            list.DefineCMDClick();
            list.reject();
        });
        window.UserCMDClick();
        // The report list is opened a second time, now to load what was just defined, so this
        // handler can only be set after the first UserCMDClick has returned.
        OnModal<reports::TReportListForm>([](reports::TReportListForm& list) {
            ASSERT_EQ(list.Reports().count(), 1);
            EXPECT_EQ(list.Reports().item(0)->text(), "Phones");
            list.Reports().setCurrentRow(0);
            list.LoadCMDClick();
        });
        window.UserCMDClick();
        PrintAll(window);
        window.reject();
    });
    form.RunCommand("Reports1Click");
    // The exact size pins the file's layout, so a change in what is stored shows up here.
    EXPECT_EQ(fs::file_size(reportsDir / "Phones.rpc"), 1271u);
    const auto lines = lks::testing::ReadPdfLines(Pdf("report"));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().text.contains("My Last Name")) << lines.front().text.toStdString();
    std::vector<int> all;
    for (int i = 0; i < kRecords; ++i) all.push_back(i);
    EXPECT_EQ(NamesIn(Pdf("report"), "Name(\\d{4})"), all);
}

TEST_F(ReportWindowsTest, TheDesignerAsksBeforeUsingAFieldTwiceAndKeepsTwentyColumns) {
    TMainForm& form = Start(MainTab::Database);
    // The designer is made directly, without the report and list windows, but on the running
    // program's table and with the scripted dialogs.
    reports::TUserReptForm designer({dialogs,
                                     form.Environment().globals.ReportsDir,
                                     program->AddressTable().Module(),
                                     reports::ReportFont{},
                                     {}},
                                    &form);
    // Accepts each suggested heading unchanged, so adding a field needs no answer except when it
    // is already in use.
    designer.AskHeading = [](const std::string&, const std::string& heading) {
        return std::optional<std::string>(heading);
    };
    // The available fields: every field but ID.
    EXPECT_EQ(designer.Fields().count(), 34);
    EXPECT_TRUE(designer.Fields().findItems("ID", Qt::MatchExactly).isEmpty());
    const auto add = [&](const char* field) {
        designer.Fields().setCurrentItem(
            designer.Fields().findItems(field, Qt::MatchExactly).front());
        designer.AddSelectedField();
    };
    add("Last Name");
    // The first use of a field asks nothing. The second asks, and with No the count stays at one.
    dialogs.Answer("No");
    add("Last Name");
    EXPECT_EQ(dialogs.Messages().back().text,
              "The Field\" \"Last Name\" is already is used.\r\nDo you want to use it again?");
    EXPECT_EQ(designer.Definition().GetColumnCount(), 1);
    dialogs.Answer("Yes");
    add("Last Name");
    EXPECT_EQ(designer.Definition().GetColumnCount(), 2);
    EXPECT_EQ(designer.ReportFields().count(), 2);

    // Removing a column asks as well. One of the two Last Name columns goes, and one is left for
    // the loop below.
    designer.ReportFields().setCurrentRow(0);
    dialogs.Answer("Yes");
    designer.RemoveSelectedColumn();
    EXPECT_EQ(dialogs.Messages().back().text, "Remove Field: Last Name?");
    EXPECT_EQ(designer.Definition().GetColumnCount(), 1);

    // Starting from one column, items 1 to 19 are added, which makes twenty. The byte array from
    // toUtf8 lives until the call is over, so passing its pointer is fine.
    for (int i = 0; designer.Definition().GetColumnCount() < 20; ++i)
        add(designer.Fields().item(i + 1)->text().toUtf8().constData());
    EXPECT_EQ(designer.ReportFields().count(), 20);
    // A twenty-first column is not stored, nor listed.
    add(designer.Fields().item(designer.Fields().count() - 1)->text().toUtf8().constData());
    EXPECT_EQ(designer.Definition().GetColumnCount(), 20);
    EXPECT_EQ(designer.ReportFields().count(), 20);
    // The preview: a header row and five records of twenty cells.
    EXPECT_EQ(designer.Preview().RtfText().GetParagraphCount(), 6 * 20);
}

TEST_F(ReportWindowsTest, AddressBookReportsListTheBooksEntries) {
    TMainForm& form = Start(MainTab::AddressBook);
    addresses::TBookList* book = form.Booklist();
    ASSERT_NE(book, nullptr);
    // The expected number is taken from the program's own book before the report is made, and it
    // must not be zero or the comparison would mean little.
    const int count = book->Count();
    ASSERT_GT(count, 0);
    OnModal<reports::TBookReportForm>([&](reports::TBookReportForm& window) {
        OnModal<TDlgForm>([](TDlgForm& question) { question.done(mrYes); });  // all
        window.AllRecordsCMDClick();
        for (const char* caption : {"&Find", "&Replace", "&Page Setup"})
            EXPECT_NE(Item(window, caption), nullptr) << caption;
        Item(window, "&Find")->trigger();
        richtext::TRtFindReplaceDialog* find = window.Editor().FindReplaceWindow();
        ASSERT_NE(find, nullptr);
        // The text searched for starts an entry's title, so finding it shows that the search works
        // on this window's report too.
        find->FindEdit().setText("Record for:");
        find->FindNextClick();
        EXPECT_EQ(window.Editor().GetSelectedText(), u"Record for:");
        find->close();
        PrintAll(window);
        window.reject();
    });
    form.RunCommand("AddressBookReports1Click");
    const auto lines = lks::testing::ReadPdfLines(Pdf("report"));
    // Each entry has one title line, so the number of such lines must equal the number of entries
    // in the book.
    std::vector<std::string> titles;
    for (const auto& line : lines)
        if (line.text.startsWith("Record for:")) titles.push_back(line.text.toStdString());
    // Asserted rather than expected, because the next line reads the first title; with a count
    // above zero the list cannot be empty there.
    ASSERT_EQ(static_cast<int>(titles.size()), count);
    EXPECT_EQ(titles.front(), "Record for: " + book->GetDescription(0));
}

}  // namespace
}  // namespace lks::shell
