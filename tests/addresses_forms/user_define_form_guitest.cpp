/*
 * Checks the form that lets a user build an address format by putting fields into up to eight line
 * boxes. The fixture loads names and formats, Open shows one format in a real form, and a test
 * then clicks buttons or calls the drop handlers directly, without a real drag. Results are read
 * from the boxes and the preview, and after Accept from FormatCopy, which holds stored keys such
 * as ZIP and not displayed names such as Postal Code.
 */
#include "addresses/field_names.h"
#include "addresses/forms/user_define_form.h"
#include "forms_app_support.h"
#include "platform/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace lks::addresses {
namespace {

class FakeFormatShell : public TUserDefineFormShell {
  public:
    platform::ScriptedDialogs Messages;
    // Runs in place of the user editing field names; left empty, the call does nothing.
    std::function<void()> OnCustomize;
    QStringList HelpShown;

    platform::Dialogs& Dialogs() override { return Messages; }
    void ApplyCharSetToForm(QWidget&) override {}
    void ShowFormHelp(const QWidget& form) override { HelpShown << form.objectName(); }
    void ShowHelpTopic(int) override {}
    QWidget* CreateGradientPanel(QWidget& parent) override { return new QWidget(&parent); }
    void PaintFormGradient(QPainter& painter, const QSize& client) override {
        painter.fillRect(QRect(QPoint(0, 0), client), Qt::blue);
    }
    void CustomizeFieldNames() override {
        if (OnCustomize) OnCustomize();
    }
};

class UserDefineForm : public ::testing::Test {
  protected:
    UserDefineForm() {
        names.SetDefaults();
        // The folder does not exist, so no saved formats are found and the tests start from the
        // same known formats.
        formats.Load("/nonexistent-config-folder/");
    }
    // Opens format `number` (1 to 4) as the preferences dialog does.
    void Open(int number) {
        // FormatNo counts from 1 and Format() from 0, so Open(2) shows Format(1). A second Open in
        // one test destroys the earlier form.
        form = std::make_unique<TUserDefineForm>(formats, names, shell);
        form->FormatNo = number;
        form->SetLineCount(formats.Format(number - 1).SampleLineCount);
        form->show();
    }
    TFormatListBox* Box(int k) {
        return form->findChild<TFormatListBox*>(QStringLiteral("ListBox%1").arg(k));
    }
    TFormatListBox* Fields() { return form->findChild<TFormatListBox*>("lbFields"); }
    QStringList Texts(QListWidget* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) texts << box->item(i)->text();
        return texts;
    }
    QString Preview() { return form->findChild<QPlainTextEdit*>("mmoDisplay")->toPlainText(); }
    void ChooseLines(int lines) {
        // The first button means 3 lines, so 4 lines is index 1; numbers below 3 have no button.
        form->findChild<QWidget*>("rgLines")->findChildren<QRadioButton*>()[lines - 3]->click();
    }
    void Accept() { form->findChild<QPushButton*>("AcceptCMD")->click(); }

    QApplication& app = testing::FormsApplication();
    FakeFormatShell shell;
    TFldObj names{shell.Messages};
    TAddrFrmtObj formats{shell.Messages, "help@example.org"};
    // Declared last so that it is destroyed first, while the shell, names and formats it was given
    // still exist.
    std::unique_ptr<TUserDefineForm> form;
};

TEST_F(UserDefineForm, OpensTheFormatInItsBoxes) {
    Open(2);  // format 1: four lines
    EXPECT_EQ(form->windowTitle(), "User Defined Address Format");
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(Box(k)->isVisible(), k <= 4) << k;
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblListBox%1").arg(k))->isVisible(),
                  k <= 4);
    }
    // Four boxes of 96 fill the same 384 pixels as the eight boxes of 48 in the next test.
    EXPECT_EQ(Box(1)->height(), 96);
    EXPECT_EQ(Box(2)->y(), 96);
    EXPECT_EQ(Texts(Box(1)), (QStringList{"Prefix", "First Name", "Initial", "Last Name"}));
    EXPECT_EQ(Texts(Box(4)), QStringList{"Country"});
    EXPECT_EQ(
        Preview(),
        "Prefix  First Name  Initial  Last Name\nAddress# 1\nCity  State  Postal Code\nCountry");
    EXPECT_EQ(Fields()->count(), 15);
    form->findChild<QAction*>("Help1")->trigger();
    EXPECT_EQ(shell.HelpShown, QStringList{"UserDefineForm"});
}

TEST_F(UserDefineForm, ManyLinesWarnOnce) {
    Open(2);
    shell.Messages.Answer("OK");
    ChooseLines(8);
    ASSERT_EQ(shell.Messages.Texts().size(), 1u);
    // 57 characters cover the first sentence and its carriage return; the rest of the message is
    // not checked.
    EXPECT_EQ(shell.Messages.Texts()[0].substr(0, 57),
              "Larkspur can use up to eight lines to display addresses.\r");
    EXPECT_EQ(Box(8)->height(), 48);
    EXPECT_TRUE(Box(8)->isVisible());
    ChooseLines(7);
    EXPECT_EQ(shell.Messages.Texts().size(), 1u);
}

TEST_F(UserDefineForm, FiveFieldsStayAndThreeLinesEmptyTheRest) {
    // All five places of the line are filled before Open, and changing the line count must not
    // drop the fifth.
    formats.Format(0).Lines[0] = {"PREFIX", "FIRST", "INIT", "LAST", "SUFFIX"};
    formats.Format(0).MaxLineLength = 100;
    Open(1);
    ChooseLines(4);
    Accept();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->FormatCopy.Lines[0], formats.Format(0).Lines[0]);
    EXPECT_EQ(form->FormatCopy.MaxLineLength, 100);
    EXPECT_EQ(form->FormatCopy.SampleLineCount, 4);

    Open(3);  // six lines
    ChooseLines(3);
    Accept();
    for (std::size_t k = 3; k < 8; ++k) EXPECT_EQ(form->FormatCopy.Lines[k], TAddressFormatLine{});
    EXPECT_EQ(form->FormatCopy.Lines[2], (TAddressFormatLine{"ADDRESS2", "", "", "", ""}));
}

TEST_F(UserDefineForm, DraggingFields) {
    Open(1);
    // From the field list: a sixth field in line 1, at the end; only five are stored.
    Fields()->clearSelection();
    Fields()->item(4)->setSelected(true);  // Suffix
    Fields()->item(5)->setSelected(true);  // Title
    // Here -1 means no drop position, so both fields go to the end. The field list is a source to
    // copy from and keeps its 15 items.
    form->TargetDragDrop(*Box(1), Fields(), -1);
    EXPECT_EQ(Texts(Box(1)).size(), 6);
    EXPECT_EQ(Fields()->count(), 15);
    // Within a box: the item where the click began moves to the drop point.
    QTest::mouseClick(Box(3)->viewport(), Qt::LeftButton, {},
                      Box(3)->visualItemRect(Box(3)->item(2)).center());
    // The click above began on row 2, Postal Code; dropped at 0, it moves ahead of City and State.
    form->TargetDragDrop(*Box(3), Box(3), 0);
    EXPECT_EQ(Texts(Box(3)), (QStringList{"Postal Code", "City", "State"}));
    EXPECT_EQ(Box(3)->currentRow(), 0);
    // From another box: inserted at the drop point and removed from its box.
    Box(2)->setCurrentRow(0);
    form->TargetDragDrop(*Box(3), Box(2), 1);
    EXPECT_EQ(Texts(Box(3)), (QStringList{"Postal Code", "Address# 1", "City", "State"}));
    EXPECT_EQ(Box(2)->count(), 0);
    // Back to the field list: removed from its box, the field selected in the list.
    Box(3)->setCurrentRow(3);
    form->lbFieldsDragDrop(Box(3));
    EXPECT_EQ(Texts(Box(3)), (QStringList{"Postal Code", "Address# 1", "City"}));
    EXPECT_EQ(Fields()->currentItem()->text(), "State");
    Accept();
    EXPECT_EQ(form->FormatCopy.Lines[0],
              (TAddressFormatLine{"PREFIX", "FIRST", "INIT", "LAST", "SUFFIX"}));
    EXPECT_EQ(form->FormatCopy.Lines[1], TAddressFormatLine{});
    EXPECT_EQ(form->FormatCopy.Lines[2], (TAddressFormatLine{"ZIP", "ADDRESS1", "CITY", "", ""}));
}

TEST_F(UserDefineForm, ClearCustomizeShowAllAndInvalidFormat) {
    Open(1);
    form->findChild<QPushButton*>("Button1")->click();
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(Box(k)->count(), 0);
    EXPECT_EQ(Fields()->count(), 15);
    EXPECT_EQ(Preview(), "");
    shell.OnCustomize = [this] { names.SetDisplayName(0, "Surname"); };
    form->findChild<QAction*>("CustomizeFieldnames1")->trigger();
    EXPECT_EQ(Fields()->item(3)->text(), "Surname");
    // Box 1 was emptied above, yet it is full again: after the names change the form fills its
    // boxes from the format, now with the new name.
    EXPECT_EQ(Texts(Box(1)), (QStringList{"Prefix", "First Name", "Initial", "Surname"}));
    form->findChild<QAction*>("ShowAllAvailableFieldNames1")->trigger();
    EXPECT_EQ(Fields()->count(), 27);
    // Valid numbers are 1 to 4. Accept must refuse 5 with a message and leave the result at 0, so
    // the form does not count as accepted.
    form->FormatNo = 5;
    shell.Messages.Answer("OK");
    Accept();
    EXPECT_EQ(shell.Messages.Texts().back(), "invalid format selection");
    EXPECT_EQ(form->result(), 0);
}

}  // namespace
}  // namespace lks::addresses
