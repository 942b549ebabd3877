/*
 * Checks the prompt shown before the program is left, first as a bare form and then through the
 * dialog that runs it modally. The form tests read its texts, the ticked box and the label colours
 * for each scheme. The dialog tests compare the answer that Show returns, and the state of the box
 * that it writes to its argument. Show does not return until the form closes, so what acts on the
 * form is queued with OnNextModal beforehand.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "fake_dialog_settings.h"
#include "gui_app_support.h"
#include "shell/core/address_services.h"
#include "shell/warn_backup_form.h"

namespace lks::shell {
namespace {

using testing::Child;
using testing::OnNextModal;

class WarnBackupFormTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::EnsureQtApp(); }
    testing::FakeDialogSettings settings;
};

TEST_F(WarnBackupFormTest, ShowsItsTextsWithTheBoxTicked) {
    TWarnBackupForm form(settings.Colors());
    EXPECT_EQ(form.windowTitle(), " Back Up Data?");
    EXPECT_EQ(form.Label1->text(),
              " Do you want to back up your data and configuration files before leaving?");
    EXPECT_EQ(form.Label2->text(), " Always show this prompt ");
    EXPECT_EQ(form.cbWarnForBackUpData->text(), " Always show this prompt ");
    EXPECT_TRUE(form.cbWarnForBackUpData->isChecked());
    EXPECT_EQ(form.BackUpCMD->text(), " &Back up Data ");
    EXPECT_EQ(form.BitBtn1->text(), " &Exit Progam ");
    EXPECT_EQ(form.CancelCMD->text(), " &Return to Program ");
}

TEST_F(WarnBackupFormTest, LabelsAreWhiteOnlyInTheFirstScheme) {
    for (const auto& [scheme, colour] : std::vector<std::pair<int, QColor>>{
             {0, Qt::white}, {1, QColor(0, 0, 128)}, {2, QColor(0, 0, 128)}}) {
        SchemeColors colors;
        colors.colorScheme = scheme;
        TWarnBackupForm form(colors);
        // WindowText is the palette role a QLabel draws its text with, so this is the colour the
        // user sees.
        EXPECT_EQ(form.Label1->palette().color(QPalette::WindowText), colour) << scheme;
        EXPECT_EQ(form.Label2->palette().color(QPalette::WindowText), colour) << scheme;
    }
}

TEST_F(WarnBackupFormTest, EachButtonGivesItsAnswerAndTheBoxIsReported) {
    struct Case {
        const char* button;
        bool untick;
        int result;
    };
    for (const Case c : {Case{"BackUpCMD", false, BackupWarning::kBackUp},
                         Case{"BitBtn1", true, BackupWarning::kExit},
                         Case{"CancelCMD", false, BackupWarning::kReturn}}) {
        // The lambda holds `c` by reference, which works because it runs during the Show call of
        // the same pass.
        OnNextModal([&](QWidget& form) {
            // The box has to be changed before the click, since the click ends the dialog.
            if (c.untick) Child<QCheckBox>(form, "cbWarnForBackUpData").setChecked(false);
            Child<QPushButton>(form, c.button).click();
        });
        WarnBackupDialog dialog(settings);
        // Starts as false, so the two cases that leave the box ticked pass only if Show writes
        // true.
        bool alwaysShow = false;
        EXPECT_EQ(dialog.Show(alwaysShow), c.result) << c.button;
        EXPECT_EQ(alwaysShow, !c.untick) << c.button;
    }
    // Closed otherwise: the program stays open.
    OnNextModal([](QWidget& form) { static_cast<QDialog&>(form).reject(); });
    WarnBackupDialog dialog(settings);
    bool alwaysShow = false;
    EXPECT_EQ(dialog.Show(alwaysShow), BackupWarning::kReturn);
}

}  // namespace
}  // namespace lks::shell
