// The letter window's tool panel as the program ships it (every button, its picture and hint,
// what each runs), the fax method chooser, the status line and the zoom box, the page of a new
// letter, the font dialog with its colour and the table button.
#include "addresses/address_data_module.h"
#include "mail/forms/email_merge_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fax/qt/which_fax_form.h"
#include "letters/dialogs/dialog_kit.h"
#include "letters/dialogs/page_layout_dialog.h"
#include "letters/dialogs/table_select.h"
#include "letters/dialogs/value_units.h"
#include "letters/font_dialog.h"
#include "letters/font_settings.h"
#include "letters/memo_form.h"
#include "letters/print_preview_form.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/status_bar.h"
#include "richtext/editor/qt/tool_panel.h"
#include "shell/email_commands.h"
#include "shell/main_form.h"
#include "tests/pdf_text_lines.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using richtext::TRtStatusItemCont;

class LetterWindowTest : public testing::ProgramTest {
  protected:
    void StartWith(const std::string& ini) {
        std::ofstream(Ini()) << "[OPTIONS]\nConfirm Saved File=0\n" << ini;
        Start();
        Form().SelectTab(MainTab::Documents);
    }
    letters::TMemoForm& Memo() { return *dynamic_cast<letters::TMemoForm*>(Form().MemoForm()); }
    richtext::TRtRichText& Editor() { return Memo().RichEditor(); }
    QToolButton& Button(const char* name) {
        auto* button = Memo().MainToolPanel().findChild<QToolButton*>(name);
        if (button == nullptr) button = Memo().FormatToolPanel().findChild<QToolButton*>(name);
        EXPECT_NE(button, nullptr) << name;
        static QToolButton none;
        return button != nullptr ? *button : none;
    }
    std::string Status(TRtStatusItemCont kind) {
        const richtext::TRtStatusItem* item = Memo().StatusBar().Item(kind);
        return item != nullptr ? item->Text : std::string("(none)");
    }
    std::string Plain() { return QString::fromStdU16String(Editor().GetPlainText()).toStdString(); }
    void Trigger(const char* item) { Form().MenuAction(item)->trigger(); }
    // Each button of both panels shows its picture and its hint.
    void ExpectEveryButtonWithPictureAndHint();
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&Editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(&Editor(), &release);
    }
};

struct PanelButton {
    const char* name;
    const char* hint;
};

// Every button of the main tool panel, by name and hint.
constexpr PanelButton kMainPanelButtons[] = {
    {"NewCMD", "New file"},
    {"RTI_PRINTSETUP", "Printer setup"},
    {"RTI_CUT", "Cut selected text"},
    {"RTI_COPY", "Copy selected text"},
    {"RTI_PASTE", "Paste selected text"},
    {"RTI_FIND", "Find text"},
    {"RTI_REPLACE", "Replace text"},
    {"RTI_SelAll", "Select all"},
    {"RTI_HideSel", "Unselect"},
    {"SaveCMD", "Save file"},
    {"OpenCMD", "Open file"},
    {"SpellCMD", "Spell check"},
    {"PrintCMD", "Print file"},
    {"ThesaurusCMD", "Thesaurus"},
    {"SpeedButton1", "Insert picture"},
    {"SpeedButton2", "Insert date"},
    {"SpeedButton3", "Insert time"},
    {"UndoCMD", "Undo last action"},
    {"PrtPreviewCMD", "Preview printer output"},
    {"EmailCMD", "Email Document"},
    {"FaxCMD", "Send Fax"},
};

void LetterWindowTest::ExpectEveryButtonWithPictureAndHint() {
    for (const PanelButton& b : kMainPanelButtons) {
        QToolButton& button = Button(b.name);
        EXPECT_EQ(button.toolTip().toStdString(), b.hint) << b.name;
        EXPECT_FALSE(button.icon().isNull()) << b.name;
        EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonIconOnly) << b.name;
        EXPECT_TRUE(button.isVisible()) << b.name;
    }
    // The format panel's buttons show pictures too, their hints as tooltips.
    for (const char* name : {"RTI_LEFT", "RTI_SUB", "RTI_SUPER", "RTI_NUMBERS", "RTI_TABLE"}) {
        EXPECT_FALSE(Button(name).icon().isNull()) << name;
        EXPECT_FALSE(Button(name).toolTip().isEmpty()) << name;
    }
}

TEST_F(LetterWindowTest, TheMainToolPanelHasAllItsButtonsWithPicturesAndHints) {
    StartWith("");
    ExpectEveryButtonWithPictureAndHint();
}

// Started on the address table, the letter window is first shown later: it takes commands
// before that, and then looks as it does when the program starts on it.
TEST_F(LetterWindowTest, ALetterWindowFirstShownAfterTheStartTakesCommandsAndShowsItsPictures) {
    std::ofstream(Ini()) << "[OPTIONS]\nConfirm Saved File=0\nStart up Tab=1\n";
    Start();
    ASSERT_FALSE(Memo().isVisible());
    Trigger("LongDate1");
    EXPECT_NE(Plain(), "") << "the date from the main menu";
    const std::string date = Plain();
    Button("SpeedButton3").click();
    EXPECT_GT(Plain().size(), date.size()) << "the time from its button";
    Form().SelectTab(MainTab::Documents);
    ASSERT_TRUE(Memo().isVisible());
    ExpectEveryButtonWithPictureAndHint();
}

TEST_F(LetterWindowTest, TheNewButtonsRunTheirCommands) {
    StartWith("");
    Button("SpeedButton2").click();
    EXPECT_NE(Plain(), "") << "the date";
    const std::string date = Plain();
    Button("SpeedButton3").click();
    EXPECT_GT(Plain().size(), date.size()) << "the time after it";

    // The preview opens on the letter.
    bool previewed = false;
    Memo().SetModalRunner([&](QDialog& dialog) {
        previewed = dynamic_cast<letters::TPrtPreviewForm*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    });
    Button("PrtPreviewCMD").click();
    EXPECT_TRUE(previewed);

    // The picture button asks for a picture file in the picture dialog; cancelled, nothing.
    const std::size_t asked = dialogs.FileRequests().size();
    dialogs.Answer("Cancel");
    Button("SpeedButton1").click();
    ASSERT_EQ(dialogs.FileRequests().size(), asked + 1);
    EXPECT_NE(dialogs.FileRequests().back().filter.find("*.jpg"), std::string::npos);
}

TEST_F(LetterWindowTest, TheEmailButtonHandsTheLetterToTheEmailForm) {
    std::ofstream(Data() / "Signon.cfg")
        << "[SIGN ON]\nService=Non-Dialup\n[NON-DIALUP]\nFull Name=Larkspur Office\n"
           "Return Email=sender@larkspur.test\nDNS Number=None Entered\nModem Always On=1\n";
    StartWith("");
    Editor().InputText(u"Our spring offer");
    Button("EmailCMD").click();
    ASSERT_NE(program->Email(), nullptr);
    mail::TEmail2form* email = program->Email()->Form();
    ASSERT_NE(email, nullptr);
    EXPECT_TRUE(email->isVisible());
    EXPECT_EQ(email->memo1()->toPlainText().toStdString(), "Our spring offer");
}

// The fax button asks for the method while it is 2, stores the answer, and then prints on
// the external fax printer (1) or opens the integrated fax (0).
class FaxButtonTest : public LetterWindowTest {
  protected:
    FaxButtonTest() {
        pdf = out.path() + "/fax.pdf";
        qputenv("LARKSPUR_PRINT_TO_PDF", pdf.toUtf8());
    }
    ~FaxButtonTest() override {
        program.reset();
        qunsetenv("LARKSPUR_PRINT_TO_PDF");
    }
    std::string Method() {
        std::ifstream in(Ini());
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Which Fax Method=", 0) == 0) return line.substr(17);
        return "";
    }
    QTemporaryDir out;
    QString pdf;
};

TEST_F(FaxButtonTest, ChoosingExternalStoresItAndPrintsOnTheFaxPrinter) {
    StartWith("[FAX DRIVER]\nFax Driver Name=FXF Fax Printer\n");
    Editor().InputText(u"A fax for Ann");
    bool asked = false;
    testing::OnModal<fax::TWhichFaxForm>([&asked](fax::TWhichFaxForm& form) {
        asked = true;
        EXPECT_EQ(form.windowTitle(), "Select a Fax Method");
        EXPECT_EQ(form.ChosenMethod(), fax::TWhichFaxForm::AskEachTime);
        form.findChild<QRadioButton*>("rbExternal")->setChecked(true);
        form.findChild<QPushButton*>("BitBtn1")->click();
    });
    Button("FaxCMD").click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(Method(), "1");
    ASSERT_TRUE(fs::exists(pdf.toStdString()));
    bool found = false;
    for (const lks::testing::FoundLine& line : lks::testing::ReadPdfLines(pdf))
        found = found || line.text == "A fax for Ann";
    EXPECT_TRUE(found);

    // Stored: the next fax does not ask.
    asked = false;
    Button("FaxCMD").click();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(fs::exists((out.path() + "/fax-2.pdf").toStdString()));
}

TEST_F(FaxButtonTest, ClosingTheQuestionFaxesNothing) {
    StartWith("[FAX DRIVER]\nFax Driver Name=FXF Fax Printer\n");
    testing::OnModal<fax::TWhichFaxForm>([](fax::TWhichFaxForm& form) { form.reject(); });
    Button("FaxCMD").click();
    EXPECT_FALSE(fs::exists(pdf.toStdString()));
    EXPECT_NE(Method(), "1");
    // "&Close" with no method chosen keeps asking, and faxes nothing.
    testing::OnModal<fax::TWhichFaxForm>(
        [](fax::TWhichFaxForm& form) { form.findChild<QPushButton*>("BitBtn1")->click(); });
    Button("FaxCMD").click();
    EXPECT_EQ(Method(), "2");
    EXPECT_FALSE(fs::exists(pdf.toStdString()));
}

TEST_F(FaxButtonTest, IntegratedOpensTheSendFaxCommand) {
    StartWith("Which Fax Method=0\n");
    std::vector<std::string> ran;
    Form().SetCommandObserver([&ran](const std::string& handler, bool) { ran.push_back(handler); });
    // Whatever the integrated fax shows is closed.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    closer.start(20);
    Button("FaxCMD").click();
    Form().SetCommandObserver(nullptr);
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.front(), "PrinttoIntegralFaxDriver1Click");
}

// "Pos: " with the caret's column, "Insert" or "Overwrite" as the Insert key switches.
TEST_F(LetterWindowTest, TheStatusLineShowsColumnAndInsertMode) {
    StartWith("");
    Editor().InputText(u"Dear Ann");
    Key(Qt::Key_Home);
    EXPECT_EQ(Status(TRtStatusItemCont::stNum), "Pos: 1");
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(Status(TRtStatusItemCont::stNum), "Pos: 3");
    Key(Qt::Key_End);
    EXPECT_EQ(Status(TRtStatusItemCont::stNum), "Pos: 9");
    EXPECT_EQ(Status(TRtStatusItemCont::stInsert), "Insert");
    Key(Qt::Key_Insert);
    EXPECT_EQ(Status(TRtStatusItemCont::stInsert), "Overwrite");
    Key(Qt::Key_Insert);
    EXPECT_EQ(Status(TRtStatusItemCont::stInsert), "Insert");
}

TEST_F(LetterWindowTest, ThePageGapNamesThePageThatEnds) {
    StartWith("");
    std::u16string text;
    ASSERT_TRUE(Editor().RtfText().Notify().OnGetPageGapText);
    Editor().RtfText().Notify().OnGetPageGapText(3, text);
    EXPECT_EQ(QString::fromStdU16String(text).toStdString(), " end of Page 3");
    EXPECT_TRUE(Editor().RtfText().View().ShowPageNRinGap);
}

// The zoom box shows the zoom however it was set: View > Zoom, Ctrl with the keypad's plus
// and minus, the box itself.
TEST_F(LetterWindowTest, TheZoomBoxFollowsEveryWayOfZooming) {
    StartWith("");
    auto* box = Memo().FormatToolPanel().findChild<QComboBox*>("cmboZoom");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), "100");
    Trigger("N1501");
    EXPECT_EQ(Editor().Zooming(), 150);
    EXPECT_EQ(box->currentText(), "150");
    Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Editor().Zooming(), 175);
    EXPECT_EQ(box->currentText(), "175");
    Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(box->currentText(), "225") << "beyond the box's items";
    // Down from 30: as far as the editor zooms (it stops at 10), the box showing it.
    Memo().SetZoom(30);
    Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_LE(Editor().Zooming(), 10);
    EXPECT_EQ(box->currentText(), QString::number(Editor().Zooming()));
    Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(box->currentText(), QString::number(Editor().Zooming()));
    // Typing into the box changes nothing.
    const QString shown = box->currentText();
    QTest::keyClicks(box, "9");
    EXPECT_EQ(box->currentText(), shown);
    box->setCurrentIndex(box->findText("75"));
    box->activated(box->currentIndex());
    EXPECT_EQ(Editor().Zooming(), 75);
}

// New, and a start that opens no document, take the page and the indents of PAPER MARGINS:
// the letter's first paragraph, and the ones typed after it, start indented.
TEST_F(LetterWindowTest, NewAndAnEmptyStartTakeThePaperMargins) {
    std::ofstream(Data() / "MRUFILES.MRU") << (Data() / "gone.rtf").string() << "\n";
    letters::DialogUnitType = letters::TRtEditUnit::euInch;
    // The unit is the program's for its whole run: the next test starts in inches again.
    struct Inches {
        ~Inches() { letters::DialogUnitType = letters::TRtEditUnit::euInch; }
    } inches;
    StartWith(
        "[PAPER MARGINS]\nLeft Margin=1000\nRight Margin=1100\nTop Margin=1200\n"
        "Bottom Margin=1300\nPaper Width=11906\nPaper Height=16838\nFirst Indent=360\n"
        "Left Indent=720\nRight Indent=540\nMeasurement Units=1\n");
    const auto& header = Editor().RtfText().Header();
    EXPECT_EQ(header.PageWidth(), 11906);
    EXPECT_EQ(header.LeftMargin(), 1000);
    EXPECT_EQ(header.BottomMargin(), 1300);
    EXPECT_FALSE(Memo().IsModified());
    EXPECT_EQ(letters::DialogUnitType, letters::TRtEditUnit::euCm);
    auto expectIndents = [&](const char* where) {
        SCOPED_TRACE(where);
        int paragraphs = 0;
        for (const richtext::TParagraph* p = Editor().RtfText().FirstPar(); p != nullptr;
             p = p->Next().get(), ++paragraphs) {
            EXPECT_EQ(p->IndentFirst(), 360);
            EXPECT_EQ(p->IndentLeft(), 720);
            EXPECT_EQ(p->IndentRight(), 540);
        }
        EXPECT_GE(paragraphs, 1);
        EXPECT_FALSE(Form().MenuAction("Undo1")->isEnabled()) << "a new letter has no undo";
    };
    expectIndents("empty start");
    Editor().InputString(u"Dear Ann,\rthe second paragraph");
    int paragraphs = 0;
    for (const richtext::TParagraph* p = Editor().RtfText().FirstPar(); p != nullptr;
         p = p->Next().get(), ++paragraphs)
        EXPECT_EQ(p->IndentLeft(), 720);
    EXPECT_EQ(paragraphs, 2);

    // Another page and other indents, then New: the stored ones again.
    Editor().SelectAll();
    Editor().RtfText().SetIndents(false, 0, 0, 0);
    Editor().ClearSelection();
    Editor().RtfText().Header().SetPageWidth(12240);
    Editor().RtfText().Header().SetLeftMargin(1880);
    Memo().Editor().SetModified(false);  // dropped without the save question
    Form().MenuAction("New1")->trigger();
    EXPECT_EQ(header.PageWidth(), 11906);
    EXPECT_EQ(header.LeftMargin(), 1000);
    EXPECT_EQ(header.RightMargin(), 1100);
    EXPECT_EQ(header.TopMargin(), 1200);
    EXPECT_EQ(header.PageHeight(), 16838);
    EXPECT_FALSE(Memo().IsModified());
    expectIndents("New");
}

TEST_F(LetterWindowTest, TheVeryFirstStartKeepsTheEditorsPage) {
    StartWith("[PAPER MARGINS]\nLeft Margin=1000\n");
    EXPECT_EQ(Editor().RtfText().Header().LeftMargin(), 1880);
}

// The font dialog shows the caret's font with its colour, and sets face, size, colour and
// styles on the selection; a long face name is kept as its first 40 characters.
TEST_F(LetterWindowTest, TheFontDialogSetsTheColourToo) {
    StartWith("");
    Editor().InputString(u"Dear Ann");
    Editor().SelectText(0, 4);
    letters::FontSettingsRecord shown;
    Memo().SetModalRunner([&](QDialog& dialog) {
        auto* fonts = dynamic_cast<letters::TLetterFontDialog*>(&dialog);
        if (fonts == nullptr) return int(QDialog::Rejected);
        shown = fonts->Font();
        QFont font(QFontDatabase::families().back(), 18);
        font.setItalic(true);
        fonts->Fonts().setCurrentFont(font);
        fonts->Colors().setCurrentIndex(13);  // silver
        return int(QDialog::Accepted);
    });
    Trigger("FontDialogCtrlShiftF1");
    EXPECT_EQ(shown.Color, 0);
    Editor().SetCaretPos(2);
    Editor().UpdateAttrDisplay();
    EXPECT_EQ(Editor().GetCurrentAttr().Size, 18);
    EXPECT_TRUE(Editor().GetCurrentAttr().Style.Contains(richtext::TOneWrtStyle::afsItalic));
    EXPECT_EQ(letters::GetEditorFontSettings(Editor()).Color, 13);
    Editor().SetCaretPos(7);
    Editor().UpdateAttrDisplay();
    EXPECT_NE(Editor().GetCurrentAttr().Size, 18) << "outside the selection";
    EXPECT_EQ(letters::GetEditorFontSettings(Editor()).Color, 0) << "outside the selection";

    // The dialog opens on the caret's colour.
    Editor().SetCaretPos(2);
    Editor().UpdateAttrDisplay();
    Memo().SetModalRunner([&](QDialog& dialog) {
        if (auto* fonts = dynamic_cast<letters::TLetterFontDialog*>(&dialog)) shown = fonts->Font();
        return int(QDialog::Rejected);
    });
    Trigger("FontDialogCtrlShiftF1");
    EXPECT_EQ(shown.Color, 13);
    EXPECT_EQ(shown.Size, 18);
}

// A face the system shows under another name keeps its own name when the face is not changed.
TEST(LetterFontDialog, KeepsTheLettersFaceNameWhenUnchanged) {
    testing::EnsureQtApp();
    letters::TLetterFontDialog dialog;
    letters::FontSettingsRecord font;
    font.Name = "Arial";
    font.Size = 12;
    dialog.SetFont(font);
    EXPECT_EQ(dialog.Font().Name, "Arial");
    EXPECT_EQ(dialog.Font().Size, 12);
}

TEST(LetterFontDialog, KeepsTheFirst40CharactersOfAName) {
    testing::EnsureQtApp();
    letters::TLetterFontDialog dialog;
    const QString name = QString(45, 'N');
    QFont font(name, 12);
    dialog.Fonts().setCurrentFont(font);
    const std::string stored = dialog.Font().Name;
    EXPECT_LE(stored.size(), 40u);
}

// The table button of the format panel: a paragraph of its own after text, and borders as
// the picker's toggle says.
TEST_F(LetterWindowTest, TheTableButtonFollowsBordersAndStartsANewParagraph) {
    StartWith("");
    Editor().InputString(u"Dear Ann,");
    Memo().SetModalRunner([](QDialog& dialog) {
        auto* picker = dynamic_cast<letters::TRtTableSelect*>(&dialog);
        if (picker == nullptr) return int(QDialog::Rejected);
        picker->show();
        const int h = picker->CellSize();
        QTest::mousePress(picker->PaintBox1, Qt::LeftButton, {}, QPoint(2 * h, 2 * h));
        QTest::mouseRelease(picker->PaintBox1, Qt::LeftButton, {}, QPoint(2 * h, 2 * h));
        picker->ShowBord->click();  // no borders
        picker->OKButton->click();
        return dialog.result();
    });
    Button("RTI_TABLE").click();
    EXPECT_TRUE(Editor().InTable());
    EXPECT_EQ(Editor().GetRowCount(), 2);
    EXPECT_EQ(Editor().GetColumnCount(), 2);
    const richtext::TParagraph* first = Editor().RtfText().FirstPar();
    EXPECT_EQ(QString::fromStdU16String(std::u16string(first->FirstLine()->Text())), "Dear Ann,");
    EXPECT_FALSE(first->IsTableCell());
    for (const richtext::TParagraph* p = first; p != nullptr; p = p->Next().get())
        if (p->IsTableCell()) {
            EXPECT_EQ(p->Border().Flags & richtext::kBorderPresent, 0);
        }
    EXPECT_TRUE(Memo().IsModified());
}

// "Tool Bar Appearance" and the colour scheme reach the letter's panels.
struct LookCase {
    const char* ini;
    bool flat;
    bool green;
};

class LetterPanelLookTest : public LetterWindowTest,
                            public ::testing::WithParamInterface<LookCase> {};

TEST_P(LetterPanelLookTest, ThePanelsTakeTheButtonLookAndTheSchemeColour) {
    StartWith(GetParam().ini);
    for (richtext::TRtToolPanel* panel : {&Memo().MainToolPanel(), &Memo().FormatToolPanel()}) {
        for (const char* name : {"NewCMD", "RTI_CUT", "FaxCMD", "RTI_BOLD"})
            if (auto* button = panel->findChild<QToolButton*>(name)) {
                EXPECT_EQ(button->autoRaise(), GetParam().flat) << name;
            }
        EXPECT_EQ(panel->autoFillBackground(), GetParam().green);
        if (GetParam().green) {
            EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(192, 220, 192));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, LetterPanelLookTest,
    ::testing::Values(
        LookCase{"[VIEW OPTIONS]\nTool Bar Appearance=1\n[PREFERENCES]\nColorScheme=1\n", true,
                 true},
        LookCase{"[VIEW OPTIONS]\nTool Bar Appearance=0\n[PREFERENCES]\nColorScheme=2\n", false,
                 false}));

// Page Setup: the printer button reads "&Printer", the page is drawn on a shaded panel.
TEST_F(LetterWindowTest, PageSetupShowsThePrinterButtonAndTheShadedPreview) {
    StartWith("");
    QString caption;
    bool shaded = false;
    Memo().SetModalRunner([&](QDialog& dialog) {
        if (auto* button = dialog.findChild<QPushButton*>("btnPrinter")) caption = button->text();
        auto* panel = dialog.findChild<letters::TRtShadedPanel*>("PreviewPanel");
        shaded = panel != nullptr && panel->findChild<QWidget*>("PagePreview") != nullptr;
        return int(QDialog::Rejected);
    });
    Trigger("PageSetup1");
    EXPECT_EQ(caption, "&Printer");
    EXPECT_TRUE(shaded);
}

}  // namespace
}  // namespace lks::shell
