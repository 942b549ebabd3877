/*
 * Opens the real question and input forms and works them as a user would, with key strokes and
 * mouse clicks. A form shown modally holds up its caller, so a handler is set first; it copies
 * what it needs from the form into local variables and presses a button, and the checks follow
 * once the call has returned. The fake settings supply the colours and keep what the forms write,
 * so the tests can look at both.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "fake_dialog_settings.h"
#include "gui_app_support.h"
#include "shell/core/modal_result.h"
#include "shell/form_shell_dialogs.h"
#include "shell/input_dlg.h"
#include "shell/question_form.h"
#include "shell/question_routines.h"

namespace lks::shell {
namespace {

using testing::Child;
using testing::OnNextModal;

// The settings are declared before the dialogs, which are constructed with them; members are built
// in that order.
class QuestionFormsTest : public ::testing::Test {
  protected:
    // Qt widgets need an application object before the first of them is made.
    void SetUp() override { testing::EnsureQtApp(); }
    testing::FakeDialogSettings settings;
    FormShellDialogs dialogs{settings};
};

TEST_F(QuestionFormsTest, AskWithButtonsShowsOnlyButtonsWithCaptions) {
    bool visible[3] = {};
    QString texts[3];
    QString message;
    OnNextModal([&](QWidget& form) {
        const char* names[] = {"Btn1", "Btn2", "btn3"};
        for (int i = 0; i < 3; ++i) {
            visible[i] = Child<QPushButton>(form, names[i]).isVisible();
            texts[i] = Child<QPushButton>(form, names[i]).text();
        }
        message = Child<QLabel>(form, "Label1").text();
        EXPECT_EQ(form.windowTitle(), "Larkspur");
        EXPECT_FALSE(Child<QCheckBox>(form, "cbAlwaysShow").isVisible());
        QTest::mouseClick(&Child<QPushButton>(form, "btn3"), Qt::LeftButton);
    });
    // The result is the button's place and not its rank among the visible ones: the third gives 3
    // although the second is hidden for its empty caption.
    EXPECT_EQ(dialogs.AskWithButtons("Replace it?", "A", "", "C"), 3);
    EXPECT_TRUE(visible[0]);
    EXPECT_FALSE(visible[1]);
    EXPECT_TRUE(visible[2]);
    EXPECT_EQ(texts[0], "A");
    EXPECT_EQ(texts[2], "C");
    EXPECT_EQ(message, "Replace it?");
}

// The buttons give 1 to 3, which leaves 0 to mean that the form was closed without a choice.
TEST_F(QuestionFormsTest, AskWithButtonsResultPerButtonAndClose) {
    struct Case {
        const char* button;  // nullptr: closed by the window frame
        int result;
    } cases[] = {{"Btn1", 1}, {"Btn2", 2}, {"btn3", 3}, {nullptr, 0}};
    for (const auto& c : cases) {
        OnNextModal([&](QWidget& form) {
            // Without a button name the form is closed as by its window frame.
            if (c.button)
                QTest::mouseClick(&Child<QPushButton>(form, c.button), Qt::LeftButton);
            else
                form.close();
        });
        EXPECT_EQ(dialogs.AskWithButtons("Q", "One", "Two", "Three"), c.result)
            << (c.button ? c.button : "close");
    }
}

// The flag goes both ways: on the way in it decides whether the box is shown, on the way out it
// holds the state of the box.
TEST_F(QuestionFormsTest, AlwaysConfirmBoxShowsOnlyWhenFlagIsSet) {
    bool shown = false;
    bool ticked = false;
    OnNextModal([&](QWidget& form) {
        auto& box = Child<QCheckBox>(form, "cbAlwaysShow");
        shown = box.isVisible();
        ticked = box.isChecked();
        EXPECT_EQ(box.text(), "Always confirm");
        // The box starts ticked, so one click clears it, and the flag comes back false.
        QTest::mouseClick(&box, Qt::LeftButton);
        QTest::mouseClick(&Child<QPushButton>(form, "Btn1"), Qt::LeftButton);
    });
    bool flag = true;
    EXPECT_EQ(dialogs.AskWithButtonsAndCheck("Delete?", "Yes", "No", flag, ""), 1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(flag);

    // A hidden box stays ticked, so a false flag comes back true.
    OnNextModal([&](QWidget& form) {
        // A fresh form, with the box now hidden and left untouched.
        shown = Child<QCheckBox>(form, "cbAlwaysShow").isVisible();
        QTest::mouseClick(&Child<QPushButton>(form, "Btn2"), Qt::LeftButton);
    });
    flag = false;
    EXPECT_EQ(dialogs.AskWithButtonsAndCheck("Delete?", "Yes", "No", flag, ""), 2);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(flag);
}

TEST_F(QuestionFormsTest, MessageColourFollowsScheme) {
    struct Case {
        int scheme;
        QColor text;
    } cases[] = {{0, Qt::white}, {1, QColor(0, 0, 128)}, {2, QColor(0, 0, 128)}};
    // Scheme 0 gives white text, schemes 1 and 2 give navy. The form gets its colours when
    // constructed, so a new one is made for each case; it is never shown and needs no handler.
    for (const auto& c : cases) {
        settings.colors = {QColor(1, 2, 3), QColor(4, 5, 6), c.scheme};
        TDiaForm form(settings.Colors());
        EXPECT_EQ(form.Label1->palette().color(QPalette::WindowText), c.text) << c.scheme;
    }
}

TEST_F(QuestionFormsTest, AskSaveFirstThroughTheRealForm) {
    QString message;
    QString captions[3];
    OnNextModal([&](QWidget& form) {
        message = Child<QLabel>(form, "Label1").text();
        const char* names[] = {"Btn1", "Btn2", "btn3"};
        for (int i = 0; i < 3; ++i) captions[i] = Child<QPushButton>(form, names[i]).text();
        QTest::mouseClick(&Child<QPushButton>(form, "Btn2"), Qt::LeftButton);
    });
    // An empty file name is replaced by "Un-named File" in the question. The 2 is the place of the
    // No button.
    EXPECT_EQ(AskSaveFirst(dialogs, "", true), 2);
    EXPECT_EQ(message, " Do you want to save Un-named File first?");
    EXPECT_EQ(captions[0], " &Yes ");
    EXPECT_EQ(captions[1], " &No ");
    EXPECT_EQ(captions[2], " &Cancel ");
}

// The results are modal result codes and not button places. Escape counts as the third button,
// while the separate abort button has a code of its own.
TEST_F(QuestionFormsTest, ThreeButtonDialogModalResults) {
    struct Case {
        const char* button;  // nullptr: Escape
        int result;
    } cases[] = {{"Button1", mrYes},
                 {"Button2", mrNo},
                 {"Button3", mrCancel},
                 {"AbortCMD", mrAbort},
                 {nullptr, mrCancel}};
    for (const auto& c : cases) {
        OnNextModal([&](QWidget& form) {
            if (c.button)
                QTest::mouseClick(&Child<QPushButton>(form, c.button), Qt::LeftButton);
            else
                QTest::keyClick(&form, Qt::Key_Escape);
        });
        EXPECT_EQ(dialogs.ShowThreeButtonDialog("Import Data", "Import to NEW file?",
                                                "Merge with Current File?", "Replace"),
                  c.result)
            << (c.button ? c.button : "Escape");
    }
}

TEST_F(QuestionFormsTest, ThreeButtonDialogHidesEmptyCaptionsAndHasNoTitleBar) {
    bool visible[3] = {};
    QString cancel;
    QString message;
    bool frameless = false;
    OnNextModal([&](QWidget& form) {
        const char* names[] = {"Button1", "Button2", "Button3"};
        for (int i = 0; i < 3; ++i) visible[i] = Child<QPushButton>(form, names[i]).isVisible();
        cancel = Child<QPushButton>(form, "AbortCMD").text();
        message = Child<QLabel>(form, "Label1").text();
        frameless = form.windowFlags().testFlag(Qt::FramelessWindowHint);
        QTest::mouseClick(&Child<QPushButton>(form, "AbortCMD"), Qt::LeftButton);
    });
    // The empty third caption hides that button. The abort button is always captioned Cancel yet
    // returns mrAbort, so callers can tell it from the third button's mrCancel.
    EXPECT_EQ(dialogs.ShowThreeButtonDialog("Use all records, or only those with phone numbers?",
                                            "&All Records", "&Phone Numbers Only", ""),
              mrAbort);
    EXPECT_TRUE(visible[0]);
    EXPECT_TRUE(visible[1]);
    EXPECT_FALSE(visible[2]);
    EXPECT_EQ(cancel, " &Cancel ");
    EXPECT_EQ(message, "Use all records, or only those with phone numbers?");
    EXPECT_TRUE(frameless);
}

// The input dialog: the user types keys into the edit, then presses a button.
class InputDialogTest : public QuestionFormsTest {
  protected:
    // Types keys into a fresh dialog of the given kind and returns what the edit holds.
    QString TypeInto(TValidInput valid, const QString& keys) {
        // A new dialog each time, so no text is left over from the case before.
        TInputDlg dlg;
        dlg.ValidInput = valid;
        OnNextModal([&](QWidget& form) {
            auto& edit = Child<QLineEdit>(form, "Edit1");
            testing::TypeText(edit, keys);
            // Cancel is enough here, since the dialog stores its text either way; the result of
            // ExecuteInput is not needed.
            QTest::mouseClick(&Child<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
        });
        dialogs.ExecuteInput(dlg);
        return dlg.InputString;
    }
};

// The filters judge single characters, not the whole entry: inInteger makes "1-2-" of "a1 -2b-",
// keeping a minus anywhere. inUpper drops blanks, inLower keeps them, and inAlpha also lets
// through "[" and the backtick, which lie between Z and a in ASCII.
TEST_F(InputDialogTest, KeyFiltersPerKind) {
    struct Case {
        TValidInput valid;
        QString keys;
        QString kept;
    } cases[] = {
        {TValidInput::inAll, "aZ 9-é_!", "aZ 9-é_!"},
        {TValidInput::inUpper, "AB cD1", "ABD"},
        {TValidInput::inLower, "ab Cd1", "ab d"},
        {TValidInput::inAlpha, "a[Z `b1-", "a[Z `b"},
        {TValidInput::inAlphaNumber, "A-1_ é.z", "A-1_ z"},
        {TValidInput::inInteger, "a1 -2b-", "1-2-"},
        {TValidInput::inFloat, "1.5e-3,", "1.5-3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeInto(c.valid, c.keys), c.kept) << c.keys.toStdString();
}

TEST_F(InputDialogTest, BackspaceWorksUnderAFilter) {
    TInputDlg dlg;
    dlg.ValidInput = TValidInput::inInteger;
    OnNextModal([&](QWidget& form) {
        auto& edit = Child<QLineEdit>(form, "Edit1");
        QTest::keyClicks(&edit, "123");
        // Backspace is no digit, yet the filter must let it pass: "123" becomes "12".
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::mouseClick(&Child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
    });
    EXPECT_TRUE(dialogs.ExecuteInput(dlg));
    EXPECT_EQ(dlg.InputString, "12");
}

// The result is true only for OK with some text in the edit. The text is stored in all three
// cases, so a caller must look at the result before using it.
TEST_F(InputDialogTest, ResultAndStoredText) {
    struct Case {
        QString start;
        QString typed;
        const char* button;
        bool result;
        QString stored;
    } cases[] = {
        {"Old", "er", "BitBtn1", true, "Older"},
        {"Old", "er", "BitBtn2", false, "Older"},  // Cancel still stores the text
        {"", "", "BitBtn1", false, ""},            // OK with an empty entry
    };
    for (const auto& c : cases) {
        TInputDlg dlg;
        dlg.LabelCaption = "Enter a name for the layout";
        dlg.InputString = c.start;
        QString label;
        QString okText;
        QString cancelText;
        OnNextModal([&](QWidget& form) {
            label = Child<QLabel>(form, "Label1").text();
            okText = Child<QPushButton>(form, "BitBtn1").text();
            cancelText = Child<QPushButton>(form, "BitBtn2").text();
            auto& edit = Child<QLineEdit>(form, "Edit1");
            // Moves the caret to the end and clears any selection, so the keys are added: "Old"
            // and "er" give "Older".
            edit.end(false);
            QTest::keyClicks(&edit, c.typed);
            QTest::mouseClick(&Child<QPushButton>(form, c.button), Qt::LeftButton);
        });
        EXPECT_EQ(dialogs.ExecuteInput(dlg), c.result) << c.button;
        EXPECT_EQ(dlg.InputString, c.stored);
        EXPECT_EQ(label, "Enter a name for the layout");
        EXPECT_EQ(okText, "&Ok ");
        EXPECT_EQ(cancelText, "&Cancel ");
    }
}

// Keys beyond the limit are dropped, and the first four stay.
TEST_F(InputDialogTest, MaxCharsLimitsTheEntry) {
    TInputDlg dlg;
    dlg.MaxChars = 4;
    OnNextModal([&](QWidget& form) {
        QTest::keyClicks(&Child<QLineEdit>(form, "Edit1"), "abcdefg");
        QTest::mouseClick(&Child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
    });
    EXPECT_TRUE(dialogs.ExecuteInput(dlg));
    EXPECT_EQ(dlg.InputString, "abcd");
}

TEST_F(InputDialogTest, EnterPressesOk) {
    TInputDlg dlg;
    dlg.ValidInput = TValidInput::inUpper;
    OnNextModal([&](QWidget& form) {
        auto& edit = Child<QLineEdit>(form, "Edit1");
        QTest::keyClicks(&edit, "AB");
        // Return has to get past the filter for capitals and act like the OK button.
        QTest::keyClick(&edit, Qt::Key_Return);
    });
    EXPECT_TRUE(dialogs.ExecuteInput(dlg));
    EXPECT_EQ(dlg.InputString, "AB");
}

// The detail adds a line in parentheses to the warning, and an empty detail leaves that line out.
TEST_F(QuestionFormsTest, OverflowFormTextsAndResult) {
    struct Case {
        QString detail;
        const char* button;
        bool result;
    } cases[] = {{"1234 Very Long Street Name Boulevard", "BitBtn1", true},
                 {"", "CloseCMD", false}};
    for (const auto& c : cases) {
        QString memo;
        QString title;
        OnNextModal([&](QWidget& form) {
            title = form.windowTitle();
            auto& text = Child<QPlainTextEdit>(form, "Memo1");
            memo = text.toPlainText();
            // The whole warning shows, nothing scrolled out of sight.
            QApplication::processEvents();
            // A maximum of 0 means that the scroll bar has nowhere to go, so all the text fits.
            // The events are processed first, to let the layout settle.
            EXPECT_EQ(text.verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(Child<QPushButton>(form, "BitBtn1").text(), " &Continue Printing ");
            EXPECT_EQ(Child<QPushButton>(form, "CloseCMD").text(), " C&ancel Printing ");
            QTest::mouseClick(&Child<QPushButton>(form, c.button), Qt::LeftButton);
        });
        EXPECT_EQ(ConfirmTextOverflow(dialogs, settings, "envelope", "address", c.detail),
                  c.result);
        EXPECT_EQ(title, "Text Overflow");
        QString expected =
            "There may not be enough room on the envelope to print the selected address using "
            "the selected font.\n";
        // Follows the same rule as the form, so one expected text serves both cases.
        if (!c.detail.isEmpty()) expected += "( " + c.detail + " )\n";
        expected +=
            "\nTo alleviate the situation, you can:\n"
            "1.   Use a smaller font for this envelope (menu Configure > Fonts).\n"
            "2.   Move the address to the left for this envelope (menu Move > Move Address).\n"
            "3.   Abbreviate the address text as necessary.\n"
            "\nIf you continue, the address prints in a smaller font so that it stays on the "
            "envelope.\n"
            "\nContinue to print?";
        EXPECT_EQ(memo, expected);
    }
}

TEST_F(QuestionFormsTest, OverflowBoxWritesTheWarningSettingAtOnce) {
    // Empty until the handler has run and a value was written, so the comparison with false also
    // fails if nothing was written.
    std::optional<bool> afterTick;
    OnNextModal([&](QWidget& form) {
        auto& box = Child<QCheckBox>(form, "cbWarningOverflow");
        EXPECT_EQ(box.text(), " Don't show this warning in the future ");
        QTest::mouseClick(&box, Qt::LeftButton);
        // Read between the tick and the button, which proves that the setting is written by the
        // tick itself and not on closing.
        afterTick = settings.writtenWarn;
        QTest::mouseClick(&Child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
    });
    EXPECT_TRUE(ConfirmTextOverflow(dialogs, settings, "envelope", "address", ""));
    EXPECT_EQ(afterTick, false);

    // With the warning off the form is not shown at all.
    EXPECT_TRUE(ConfirmTextOverflow(dialogs, settings, "envelope", "address", ""));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace lks::shell
