// The cover-page editor in the program as shipped: opened from the main window's menu, a page
// is written and formatted with the editor's tool panels, gets a table, a picture and a
// letterhead, is saved as a ".cvr" file, opened again unchanged and printed to a PDF file that
// poppler reads back.
#include "tabledb/session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "fax/qt/cover_page_form.h"
#include "letters/dialogs/table_dialog.h"
#include "letters/editor_frame.h"
#include "letters/memo_form.h"
#include "letters/select_letterhead_form.h"
#include "letters/spell_check_form.h"
#include "letters/thesaurus_form.h"
#include "platform/qt/qt_printer_device.h"
#include "platform/scripted_dialogs.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/print_dialog.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/pdf_text_lines.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Answers the next modal window of type Form once it shows; the flag says whether it did.
template <typename Form>
std::shared_ptr<bool> AnswerNext(std::function<void(Form&)> answer) {
    // Shared, because the timer's handler runs after this function has returned, while the caller
    // reads the flag later still.
    auto answered = std::make_shared<bool>(false);
    // Modal windows run their own event loop, and the timer fires inside it. Call this before the
    // step that opens the window, since that step returns only once the window has closed. The
    // timer polls until a matching form shows, passing over modal windows of other types.
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, answered, answer = std::move(answer)] {
        auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget());
        if (form == nullptr || !form->isVisible()) return;
        // Stopped before the answer runs: an answer may open further windows with their own event
        // loops, and a running timer would answer the same form again.
        poll->stop();
        // The timer is inside its own signal here, so it cannot be deleted directly. Qt also holds
        // a deferred deletion back while event loops nested in the answer run, which keeps the
        // stored answer alive until it returns.
        poll->deleteLater();
        *answered = true;
        answer(*form);
    });
    poll->start();
    return answered;
}

// The click runs the button's handler before it returns. If that opens a modal window, Click comes
// back only after the window has closed, so its answer must be set up beforehand. A missing button
// ends this helper but not the calling test.
void Click(QWidget& window, const char* name) {
    auto* button = window.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// Picks the item of the tool panel's box as the user does.
void Choose(QWidget& window, const char* box, const QString& item) {
    auto* combo = window.findChild<QComboBox*>(box);
    ASSERT_NE(combo, nullptr) << box;
    // The whole text has to match, including the leading space in sizes such as " 18".
    const int index = combo->findText(item);
    ASSERT_GE(index, 0) << box << " " << item.toStdString();
    combo->setCurrentIndex(index);
    // Setting the index from code does not raise activated, which Qt keeps for the user's own
    // choice, so it is emitted by hand.
    emit combo->activated(index);
}

// Only standard output is returned. A program that cannot be started fails the wait and gives an
// empty string.
QString RunPeer(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each test starts a program of its own whose printer writes to a PDF file in the scratch folder.
// The tests do their work inside InEditor, because the editor is modal and blocks the code that
// opens it.
class CoverPageEditorProgramTest : public testing::ProgramTest {
  protected:
    CoverPageEditorProgramTest() {
        // Set before Start, which launches the program with these places. The path is worked out
        // when a printer is asked for, not here.
        places.makePrinter = [this] { return std::make_unique<platform::QtPrinterDevice>(Pdf()); };
        Start();
    }
    ~CoverPageEditorProgramTest() override {
        // The program goes first, while the fixture that its printer factory refers to still
        // exists, and only then are the session's passwords dropped.
        program.reset();
        tabledb::Session().RemoveAllPasswords();
    }

    QString Pdf() const { return QString::fromStdString((scratch.path() / "cover.pdf").string()); }
    fs::path Books() const { return Data() / "FaxBooks"; }

    // Opens the editor with the main window's "Cover Sheet Editor for Integrated Fax" and runs
    // work on it while it shows; the editor is closed afterwards.
    void InEditor(const std::function<void(fax::TCoverPgForm&)>& work) {
        bool shown = false;
        // Capturing local variables by reference works here because the trigger below returns only
        // after the editor has closed, and with it this function's use of the answer is over.
        AnswerNext<fax::TCoverPgForm>([&](fax::TCoverPgForm& editor) {
            shown = true;
            work(editor);
            // The work may have closed the editor already. If it has not, it must be closed here,
            // or the menu action would never return. This also holds after a failed ASSERT in the
            // work, which leaves just that function.
            if (editor.isVisible()) editor.reject();
        });
        Form().MenuAction("IntegratedFaxCoverSheetEditor1")->trigger();
        // Without this check a menu action that opens nothing would skip the work and let the test
        // pass.
        ASSERT_TRUE(shown);
    }
};

// The attributes of the character at pos.
richtext::TAttr AttrAt(richtext::TRtCustomRtfEdit& editor, int32_t pos) {
    // The caret stays at pos afterwards, so later input would go there.
    editor.SetCaretPos(pos);
    return editor.GetAttrAtCaret();
}

std::string FontOf(richtext::TRtCustomRtfEdit& editor, const richtext::TAttr& attr) {
    // The attribute holds an index into this document's own font table, so names are compared, not
    // numbers.
    return editor.RtfText().Header().Fonts().FontNames()[attr.FontNr];
}

QRgb ColourOf(richtext::TRtCustomRtfEdit& editor, const richtext::TAttr& attr) {
    // The colour number goes through TextColorIndex, which takes the document's 256-colour option
    // into account, before it is used as an index into the colour table.
    const auto& entry = editor.RtfText().Header().ColorTable().Entries()[static_cast<std::size_t>(
        richtext::TextColorIndex(attr, editor.RtfText().Options().ColorMode256))];
    return qRgb(entry.Red, entry.Green, entry.Blue);
}

// Counts paragraphs that belong to cells, which equals the number of cells as long as each holds
// one paragraph.
int TableCells(richtext::TRtCustomRtfEdit& editor) {
    int cells = 0;
    for (richtext::TParagraph* p = editor.RtfText().FirstPar(); p != nullptr; p = p->Next().get())
        cells += p->IsTableCell() ? 1 : 0;
    return cells;
}

// Text objects of other kinds fail the cast and add 0.
int Pictures(richtext::TRtCustomRtfEdit& editor) {
    int pictures = 0;
    for (const auto& record : editor.RtfText().TextObjects())
        pictures += dynamic_cast<const richtext::TRtOImage*>(record.Object.get()) != nullptr;
    return pictures;
}

TEST_F(CoverPageEditorProgramTest, APageFormattedWithThePanelsIsSavedReopenedAndPrinted) {
    const fs::path logo = scratch.path() / "logo.png";
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(QColor(0, 64, 160));
    ASSERT_TRUE(image.save(QString::fromStdString(logo.string()), "PNG"));
    const QString title = "Fax from Larkspur";
    // The letter window's frame holds the picture folder that the cover-page editor is expected to
    // share, as checked below.
    auto& letter = dynamic_cast<letters::TMemoForm&>(*Form().MemoForm());

    InEditor([&](fax::TCoverPgForm& editor) {
        EXPECT_EQ(editor.windowTitle(), " Create Fax Cover Page   Untitled");
        // The Part's panels, each tied to the editor.
        for (const char* tool :
             {"RTI_CUT",       "RTI_COPY",    "RTI_PASTE",      "RTI_FIND",     "RTI_REPLACE",
              "RTI_SelAll",    "RTI_HideSel", "SpellCMD",       "ThesaurusCMD", "SpeedButton3",
              "UndoCMD",       "PrintCMD",    "RTI_PRINTSETUP", "RTI_LEFT",     "RTI_CENTER",
              "RTI_JUSTIFIED", "RTI_RIGHT",   "RTI_SUB",        "RTI_SUPER",    "RTI_BOLD",
              "RTI_ITALIC",    "RTI_UNDER",   "RTI_STRIKEOUT"})
            EXPECT_NE(editor.findChild<QToolButton*>(tool), nullptr) << tool;
        // The page's own buttons: a picture above the caption, flat as the program's toolbars.
        const auto* open = editor.findChild<QToolButton*>("OpenCMD");
        ASSERT_NE(open, nullptr);
        EXPECT_FALSE(open->icon().isNull());
        EXPECT_EQ(open->text(), "Open Cover");
        EXPECT_EQ(open->autoRaise(), Form().Environment().globals.ToolBarAppearance);
        EXPECT_NE(editor.findChild<QWidget*>("RtRuler1"), nullptr);
        EXPECT_NE(editor.findChild<QWidget*>("RtVertRuler1"), nullptr);
        EXPECT_EQ(editor.findChild<QComboBox*>("cmboZoom")->currentText(), "100");
        EXPECT_EQ(editor.findChild<QComboBox*>("cmboFontName")->currentText(), "Arial");
        EXPECT_EQ(editor.findChild<QComboBox*>("cmboFontSize")->currentText(), " 10");
        EXPECT_EQ(editor.findChild<QLineEdit*>("Memo2")->text(), "Leave room for Note Area");

        richtext::TRtCustomRtfEdit& text = editor.Editor();
        // Typing goes to the page from the start.
        EXPECT_EQ(editor.focusWidget(), &text);
        text.setFocus();
        QTest::keyClicks(&text, title);
        // The buttons and boxes that follow format the selection, so the whole title has to be
        // selected first.
        Click(editor, "RTI_SelAll");
        Click(editor, "RTI_BOLD");
        Choose(editor, "cmboFontName", "Liberation Serif");
        Choose(editor, "cmboFontSize", " 18");
        Choose(editor, "cmboFontColor", "1");  // red
        Click(editor, "RTI_CENTER");

        // Ctrl+End moves off the selected title, so that Return starts a new paragraph instead of
        // replacing it. The left alignment then applies to that paragraph, and the title stays
        // centred.
        QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&text, Qt::Key_Return);
        Click(editor, "RTI_LEFT");
        // Two columns by two rows give the four cells counted after the page is opened again.
        const auto table = AnswerNext<letters::TRtTableDialog>([](letters::TRtTableDialog& form) {
            form.seColumns->setText("2");
            form.seRows->setText("2");
            form.btnOk->click();
        });
        editor.findChild<QAction*>("InsertTable1")->trigger();
        EXPECT_TRUE(*table);
        // Moves the caret to the end of the page, so that the picture goes in there.
        QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
        // The picture dialog opens in the letter window's picture folder, which then follows
        // the picture chosen.
        letter.Frame().SetPictureFolder(Data().string());
        // The reply is queued before the click, which asks for the file and uses it before
        // returning.
        dialogs.Answer(logo.string());
        Click(editor, "SpeedButton3");
        EXPECT_EQ(dialogs.FileRequests().back().folder, Data().string());
        EXPECT_EQ(letter.Frame().PictureFolder(), logo.parent_path().string());
        EXPECT_TRUE(text.Modified());

        // " Save Cover " asks a name for a new page.
        const auto named = AnswerNext<TInputDlgForm>([](TInputDlgForm& form) {
            EXPECT_EQ(form.Label1->text(), "Save Cover Page As");
            // Typed without an extension; the editor adds ".cvr" and puts the file in the FaxBooks
            // folder.
            form.Edit1->setText("Office");
            form.BitBtn1->click();
        });
        Click(editor, "SaveCMD");
        EXPECT_TRUE(*named);
        EXPECT_EQ(editor.FileName(), Books() / "Office.cvr");
        EXPECT_EQ(editor.windowTitle(), " Create Fax Cover Page   Office.cvr");

        // A new page, then the saved one opened again.
        Click(editor, "NewCMD");
        // The empty page proves that what is read below comes from the file and is not left over
        // from typing.
        EXPECT_TRUE(text.GetPlainText().empty());
        dialogs.Answer((Books() / "Office.cvr").string());
        Click(editor, "OpenCMD");
        const QString plain = QString::fromStdU16String(text.GetPlainText());
        EXPECT_TRUE(plain.startsWith(title)) << plain.toStdString();
        // Position 2 lies inside the title, away from its edges, where the formatting could be
        // that of a neighbour.
        const richtext::TAttr attr = AttrAt(text, 2);
        EXPECT_TRUE(attr.Style.Contains(richtext::TOneWrtStyle::afsBold));
        EXPECT_EQ(FontOf(text, attr), "Liberation Serif");
        EXPECT_EQ(attr.Size, 18);
        EXPECT_EQ(ColourOf(text, attr), qRgb(255, 0, 0));
        EXPECT_EQ(text.RtfText().FirstPar()->Alignment(), richtext::TParAlign::paralCenter);
        EXPECT_EQ(TableCells(text), 4);
        EXPECT_EQ(Pictures(text), 1);
        // Opening a page must not count as a change to it.
        EXPECT_FALSE(text.Modified());

        // Printed through the print dialog.
        const auto printed = AnswerNext<richtext::TRtPrintDialog>(
            [](richtext::TRtPrintDialog& form) { form.accept(); });
        // The dialog is accepted as it stands, and the output goes to the device from makePrinter,
        // the PDF file read below.
        Click(editor, "PrintCMD");
        EXPECT_TRUE(*printed);
    });
    // The streamed text is evaluated only on failure, when there is at least one message, so
    // front() is not called on an empty list.
    EXPECT_TRUE(dialogs.Messages().empty()) << dialogs.Messages().front().text;

    // The saved page carries its formatting.
    std::ifstream in(Books() / "Office.cvr", std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};

    // RTF gives sizes in half points, so 18 points are \fs36. \qc is centred, \trowd begins a
    // table row and \pict holds the picture.
    for (const char* mark :
         {"Liberation", "\\b", "\\fs36", "\\qc", "\\red255\\green0\\blue0", "\\trowd", "\\pict"})
        EXPECT_NE(saved.find(mark), std::string::npos) << mark;

    // The title, in its font, centred between the page's margins near the top.
    const std::vector<lks::testing::FoundLine> lines = lks::testing::ReadPdfLines(Pdf());
    const auto line =
        std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.text == title; });
    ASSERT_NE(line, lines.end());
    // Positions are in inches: 4.25 is the middle of a page 8.5 wide, and 18 points are 18 / 72 =
    // 0.25.
    EXPECT_NEAR((line->xMin + line->xMax) / 2, 4.25, 0.1);
    EXPECT_GT(line->yMin, 0.95);
    EXPECT_LT(line->yMax, 1.5);
    EXPECT_NEAR(line->yMax - line->yMin, 0.25, 0.08);  // 18 points
    // The embedded font's name shows that a real bold face was used. The search is for a part of
    // the output because pdffonts may put a subset tag before the name.
    EXPECT_TRUE(RunPeer("pdffonts", {Pdf()}).contains("LiberationSerif-Bold"))
        << RunPeer("pdffonts", {Pdf()}).toStdString();
}

TEST_F(CoverPageEditorProgramTest, ALetterheadGoesOnTopAndThePageKeepsItsOwnMargins) {
    fs::create_directories(Data() / "TEMPLATE");
    // A letterhead on a narrow page with wide margins.
    std::ofstream(Data() / "TEMPLATE" / "Office.LHD")
        << "{\\rtf1\\ansi\\paperw8000\\paperh9000\\margl3000\\margr3000\\qc Larkspur Office\\par}";

    InEditor([&](fax::TCoverPgForm& editor) {
        richtext::TRtCustomRtfEdit& text = editor.Editor();
        text.InputText(u"[Recipient]");
        // None chosen: nothing happens.
        AnswerNext<letters::TSelectLetterHeadForm>(
            [](letters::TSelectLetterHeadForm& chooser) { chooser.CloseForm(); });
        Click(editor, "LHeadCMD");
        EXPECT_EQ(text.GetPlainText(), u"[Recipient]");

        const auto chosen =
            AnswerNext<letters::TSelectLetterHeadForm>([](letters::TSelectLetterHeadForm& chooser) {
                // The first row has to be the letterhead written above, since its text is what the
                // page must start with.
                chooser.Descriptions().setCurrentRow(0);
                chooser.UseNow();
            });
        Click(editor, "LHeadCMD");
        EXPECT_TRUE(*chosen);
        const QString plain = QString::fromStdU16String(text.GetPlainText());
        EXPECT_TRUE(plain.startsWith("Larkspur Office")) << plain.toStdString();
        EXPECT_TRUE(plain.contains("[Recipient]")) << plain.toStdString();
        const richtext::TTextHeader& page = text.RtfText().Header();
        // The letterhead asks for a page of 8000 by 9000 twips with side margins of 3000, which
        // would leave 8000 - 6000 = 2000 for text. None of this may reach the cover page, while
        // the centring of its paragraph does.
        EXPECT_EQ(page.PageWidth(), fax::TCoverPgForm::kPageWidth);
        EXPECT_EQ(page.PageHeight(), fax::TCoverPgForm::kPageHeight);
        EXPECT_EQ(page.LeftMargin(), fax::TCoverPgForm::kSideMargin);
        EXPECT_EQ(page.RightMargin(), fax::TCoverPgForm::kSideMargin);
        EXPECT_EQ(text.RtfText().FirstPar()->Alignment(), richtext::TParAlign::paralCenter);
        EXPECT_TRUE(text.Modified());
        // Cleared so that InEditor closes an unmodified page.
        text.SetModified(false);
    });
}

TEST_F(CoverPageEditorProgramTest, TheEditorOpensNoTallerThanTheScreenLetsIt) {
    InEditor([](fax::TCoverPgForm& editor) {
        const int room = editor.screen()->availableGeometry().height();
        // A window cannot be made smaller than its contents need. If the screen leaves 600 pixels
        // and the contents need 700, the limit is 700.
        EXPECT_LE(editor.height(), std::max(room, editor.minimumSizeHint().height()));
    });
}

TEST_F(CoverPageEditorProgramTest, TheLetterWindowsSpellCheckAndThesaurusWorkOnThePage) {
    auto& letter = dynamic_cast<letters::TMemoForm&>(*Form().MemoForm());
    InEditor([&](fax::TCoverPgForm& editor) {
        richtext::TRtCustomRtfEdit& text = editor.Editor();
        text.InputText(u"A big fax");
        // Cleared so that the Modified check below tells of the spell check and not of the typing.
        text.SetModified(false);
        dialogs.Answer("OK");
        Click(editor, "SpellCMD");
        ASSERT_FALSE(dialogs.Messages().empty());
        EXPECT_EQ(dialogs.Messages().back().text, letters::TSpellCheckForm::kCompleteText);
        // The page counts as changed although the check replaced no word: the thesaurus step below
        // still finds "big".
        EXPECT_TRUE(text.Modified());

        // The synonym typed in the thesaurus takes the place of the word at the caret.
        text.SetCaretPos(3);
        // Caret position 3 is inside "big", which takes up positions 2 to 4, so the whole word is
        // replaced and not just the part after the caret.
        const auto looked = AnswerNext<letters::TThesaurusForm>([](letters::TThesaurusForm& form) {
            form.ReplaceWith->setText("large");
            form.ReplaceButton->click();
        });
        Click(editor, "ThesaurusCMD");
        EXPECT_TRUE(*looked);
        EXPECT_EQ(text.GetPlainText(), u"A large fax");
        text.SetModified(false);
    });
    // The letter itself is left as it was.
    EXPECT_FALSE(letter.IsModified());
    // Both tools belong to the letter window, so a mix-up of editors would show as text or a
    // change there.
    EXPECT_TRUE(letter.Editor().GetPlainText().empty());
}

}  // namespace
}  // namespace lks::shell
