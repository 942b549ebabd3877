/*
 * Exercises two dialogs built on the table of field names: one renames a field and its grid
 * caption, the other lists the captions and hands back the one picked. Both work on real name
 * objects filled with the defaults, while a fake shell supplies queued answers and records what it
 * was asked. A rename goes from the input dialog through the form into the names object and on to
 * a file in a scratch folder. The column dialog reads its captions through a grid object that sits
 * on top of the names. Answers must be queued before the click that uses them.
 */
#include "addresses/field_names.h"
#include "addresses/forms/conf_grid_form.h"
#include "addresses/forms/fields_form.h"
#include "addresses/grid_layout.h"
#include "forms_app_support.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace lks::addresses {
namespace {

class FakeFieldsShell : public TFieldsFormShell {
  public:
    platform::ScriptedDialogs Messages;
    // Answers of the input dialog in order; nothing stands for Cancel.
    std::deque<std::optional<QString>> Inputs;
    // Label and start text of each input request, in order.
    std::vector<std::pair<QString, QString>> Asked;
    int CaptionChanges = 0;
    QStringList HelpShown;
    int CharSetCalls = 0;

    platform::Dialogs& Dialogs() override { return Messages; }
    // Takes the next queued answer. When none is left it fails the test and then returns as if
    // cancelled, because front() on an empty deque is undefined. EXPECT is used since ASSERT
    // cannot leave a function that returns a value.
    std::optional<QString> InputText(const QString& label, const QString& start) override {
        Asked.emplace_back(label, start);
        EXPECT_FALSE(Inputs.empty()) << label.toStdString();
        if (Inputs.empty()) return std::nullopt;
        std::optional<QString> answer = Inputs.front();
        Inputs.pop_front();
        return answer;
    }
    QWidget* CreateGradientPanel(QWidget& parent) override { return new QWidget(&parent); }
    void ApplyCharSetToForm(QWidget&) override { ++CharSetCalls; }
    void ShowFormHelp(const QWidget& form) override { HelpShown.push_back(form.objectName()); }
    void ShowHelpTopic(int) override {}
    void PaintFormGradient(QPainter& painter, const QSize& client) override {
        painter.fillRect(QRect(QPoint(0, 0), client), Qt::blue);
    }
    void GridCaptionsChanged() override { ++CaptionChanges; }
};

using testing::Child;

class FieldsForm : public ::testing::Test {
  protected:
    FieldsForm() {
        names.SetDefaults();
        // Sets the path without creating the file. Tests rely on this: the file exists later only
        // if the form saved the names.
        names.SetFileName(folder / "FieldNames.cfg");
        form = std::make_unique<TFieldsForm>(names, shell);
    }
    QListWidget* List() { return Child<QListWidget>(*form, "lbFields"); }
    void Click(const char* button) { Child<QPushButton>(*form, button)->click(); }
    void Select(int row) { List()->setCurrentRow(row); }

    QApplication& app = testing::FormsApplication();
    lks::testing::ScratchFolder folder;
    FakeFieldsShell shell;
    // The order of these members matters: names needs shell.Messages when it is built, and form,
    // which refers to names and shell, comes last so that it is destroyed first.
    TFldObj names{shell.Messages};
    std::unique_ptr<TFieldsForm> form;
};

TEST_F(FieldsForm, ShowsTheDisplayNamesWithoutId) {
    form->show();
    EXPECT_EQ(form->windowTitle(), "Field Names");
    EXPECT_EQ(shell.CharSetCalls, 1);
    EXPECT_EQ(Child<QLabel>(*form, "Label1")->text(), "Select a field name to edit");
    EXPECT_EQ(Child<QPushButton>(*form, "EditCMD")->text(), " &Edit Selected Fieldname ");
    EXPECT_EQ(Child<QPushButton>(*form, "DefaultCMD")->text(), " &Restore Default Fieldnames  ");
    EXPECT_NE(form->findChild<QWidget*>("GradPanel1"), nullptr);
    // Rows 0 to 33 match the entry numbers of the names object, so row 12 here is Entry(12) in the
    // tests below.
    ASSERT_EQ(List()->count(), 34);
    EXPECT_EQ(List()->item(12)->text(), "Postal Code");
    EXPECT_EQ(List()->item(33)->text(), "Suffix");
    EXPECT_EQ(List()->currentRow(), 0);
    Child<QAction>(*form, "Help1")->trigger();
    EXPECT_EQ(shell.HelpShown, QStringList{"FieldsForm"});
}

TEST_F(FieldsForm, RenamesAFieldAndItsGridCaption) {
    Select(12);
    // The first answer is the new field name, the second the new caption. The Yes queued below
    // goes to the question asked between them.
    shell.Inputs = {QString("Zip Code of the Place Name"), QString("ZIPCODE")};
    shell.Messages.Answer("Yes");
    Click("EditCMD");
    ASSERT_EQ(shell.Asked.size(), 2u);
    EXPECT_EQ(shell.Asked[0],
              std::make_pair(QString("Enter a new Fieldname"), QString("Postal Code")));
    EXPECT_EQ(shell.Asked[1],
              std::make_pair(QString("Enter a new Grid Caption"), QString("PCODE")));
    EXPECT_EQ(shell.Messages.Texts(),
              std::vector<std::string>{"Do you want to edit the Grid Caption for this field?"});
    // "Zip Code of the " takes 16 characters, which leaves room for four of "Place".
    EXPECT_EQ(names.Entry(12).DisplayName, "Zip Code of the Plac");  // cut to 20
    EXPECT_EQ(names.Entry(12).ShortName, "ZIPCODE");
    EXPECT_EQ(List()->item(12)->text(), "Zip Code of the Plac");
    // The selection stays on the renamed row although its text has changed.
    EXPECT_EQ(List()->currentRow(), 12);
    EXPECT_EQ(shell.CaptionChanges, 1);
    // A second object reads the file back, so the comparison covers what was saved and not what is
    // still in memory.
    TFldObj saved(shell.Messages);
    saved.SetFileName(names.FileName());
    ASSERT_TRUE(saved.ReadFile());
    EXPECT_EQ(saved.Entry(12), names.Entry(12));
}

TEST_F(FieldsForm, NoGridCaptionWhenAnsweredNo) {
    Select(0);
    // One answer is queued on purpose: a request for a caption after the No would find the queue
    // empty and fail in InputText.
    shell.Inputs = {QString("Surname")};
    shell.Messages.Answer("No");
    Click("EditCMD");
    EXPECT_EQ(names.Entry(0).DisplayName, "Surname");
    EXPECT_EQ(names.Entry(0).ShortName, "LAST");
    EXPECT_EQ(shell.CaptionChanges, 0);
    // The new name is saved even though the caption stays as it was.
    EXPECT_TRUE(std::filesystem::exists(names.FileName()));
}

TEST_F(FieldsForm, RefusedNames) {
    // No selection.
    List()->clearSelection();
    shell.Messages.Answer("OK");
    Click("EditCMD");
    EXPECT_EQ(shell.Messages.Texts().back(), "Select a fieldname first");
    EXPECT_TRUE(shell.Asked.empty());
    // The same entry's own name, in another case, is in use.
    Select(1);
    shell.Inputs = {QString("FIRST name")};
    shell.Messages.Answer("OK");
    Click("EditCMD");
    EXPECT_EQ(shell.Messages.Texts().back(),
              "The fieldname \"FIRST name\" is in use.\rSelect a different fieldname");
    // Cancelled and empty answers change nothing.
    shell.Inputs = {std::nullopt, QString()};
    Click("EditCMD");
    Click("EditCMD");
    // A character the file cannot hold.
    shell.Inputs = {QString::fromUtf8("Pr\u0117nom")};
    shell.Messages.Answer("OK");
    Click("EditCMD");
    // The message names the offending character by its code point.
    EXPECT_NE(shell.Messages.Texts().back().find("U+0117"), std::string::npos);
    EXPECT_EQ(names.Entry(1).DisplayName, "First Name");
    // None of the refusals may save, so the file was never created. The check after it shows that
    // each queued answer was used.
    EXPECT_FALSE(std::filesystem::exists(names.FileName()));
    EXPECT_EQ(shell.Messages.PendingAnswers(), 0u);
}

TEST_F(FieldsForm, RestoresTheDefaults) {
    names.SetDisplayName(12, "Zip");
    Click("DefaultCMD");
    EXPECT_EQ(List()->item(12)->text(), "Postal Code");
    // The lookup by display name has to follow the restored default as well, not just the list.
    EXPECT_EQ(names.GetFieldName("Postal Code"), "ZIP");
    EXPECT_TRUE(std::filesystem::exists(names.FileName()));
}

class ConfGridForm : public ::testing::Test {
  protected:
    ConfGridForm() {
        names.SetDefaults();
        // The folder is passed with a trailing slash.
        grid.Init(folder.path().string() + "/");
        form = std::make_unique<TConfGridForm>(grid, shell);
    }
    QListWidget* List() { return Child<QListWidget>(*form, "lbFields"); }

    QApplication& app = testing::FormsApplication();
    lks::testing::ScratchFolder folder;
    FakeFieldsShell shell;
    TFldObj names{shell.Messages};
    // Refers to names, so it is declared after it and before the form that uses it.
    TGridObj grid{names, shell.Messages};
    std::unique_ptr<TConfGridForm> form;
};

TEST_F(ConfGridForm, ListsTheCaptionsAndExplainsShortOnes) {
    form->show();
    EXPECT_EQ(form->windowTitle(), "Configure Grid Columns");
    EXPECT_EQ(shell.CharSetCalls, 1);
    EXPECT_EQ(Child<QLabel>(*form, "Label1")->text(), "Select a Field");
    ASSERT_EQ(List()->count(), 34);
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(List()->item(0)->text(), "LAST");
    // One- and two-letter captions are shown with an explanation after two spaces; a longer one
    // such as LAST stands alone.
    EXPECT_EQ(List()->item(2)->text(), "I  (Initial)");
    EXPECT_EQ(List()->item(11)->text(), "ST  (State)");
    EXPECT_EQ(List()->item(29)->text(), "T  (Tag)");
    Child<QAction>(*form, "Help1")->trigger();
    EXPECT_EQ(shell.HelpShown, QStringList{"ConfGridForm"});
}

TEST_F(ConfGridForm, AcceptGivesTheCaption) {
    EXPECT_EQ(form->Caption(), "");
    List()->setCurrentRow(29);
    Child<QPushButton>(*form, "AcceptCMD")->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // Gives the bare caption, not the list text "T  (Tag)"; the grid's lookup on the next line
    // needs it in that form.
    EXPECT_EQ(form->Caption(), "T");
    EXPECT_EQ(grid.GetFieldNameOfCaption(form->Caption().toStdString()), "TAG");
    // A double click accepts as well.
    List()->setCurrentRow(12);
    // The signal is emitted directly, which tests the connection without a simulated mouse click
    // on the row.
    emit List()->itemDoubleClicked(List()->item(12));
    EXPECT_EQ(form->Caption(), "PCODE");
}

TEST_F(ConfGridForm, NothingSelectedAndCancel) {
    List()->clearSelection();
    shell.Messages.Answer("OK");
    Child<QPushButton>(*form, "AcceptCMD")->click();
    EXPECT_EQ(shell.Messages.Texts(), std::vector<std::string>{"Select a Field First"});
    // Accepting without a selection shows the message and leaves the caption empty.
    EXPECT_EQ(form->Caption(), "");
    Child<QPushButton>(*form, "CancelCMD")->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST(ConfGridFormItems, ShortCaptionsMapBothWays) {
    // The last caption looks like an explained one with a letter too many. It must come back
    // whole, so CaptionOf may not simply cut at the first space.
    for (const char* caption : {"T", "ST", "I", "LAST", "T  (Tag)x"})
        EXPECT_EQ(TConfGridForm::CaptionOf(TConfGridForm::ListItemOf(caption)), caption);
}

}  // namespace
}  // namespace lks::addresses
