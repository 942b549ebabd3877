/*
 * Builds the close question as a fixed-size form whose three buttons each end it through done()
 * with their own result code. WarnBackupDialog::Show runs it modally, then reads the check box and
 * passes the code back. Nothing here makes a backup or stores the choice: both are left to the
 * caller.
 */
#include "shell/warn_backup_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "shell/core/modal_result.h"
#include "shell/grad_panel.h"
#include "shell/shell_fonts.h"

namespace lks::shell {

TWarnBackupForm::TWarnBackupForm(const SchemeColors& colors, QWidget* parent) : QDialog(parent) {
    setObjectName("WarnBackupForm");
    setWindowTitle(" Back Up Data?");
    setFont(MakeFont("Arial", 8, true));
    setFixedSize(390, 190);

    GradPanel1 = NewDialogGradPanel(this);
    GradPanel1->setObjectName("GradPanel1");
    // Taken after setFixedSize, so that the panel fills the 390 by 190 form.
    GradPanel1->setGeometry(rect());
    GradPanel1->SetColors(colors.gradientBegin, colors.gradientEnd);
    const QColor text = colors.colorScheme == 0 ? QColor(Qt::white) : QColor(0, 0, 128);

    Label1 = new QLabel(" Do you want to back up your data and configuration files before leaving?",
                        GradPanel1);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setGeometry(12, 10, 366, 36);

    cbWarnForBackUpData = new QCheckBox(GradPanel1);
    cbWarnForBackUpData->setObjectName("cbWarnForBackUpData");
    cbWarnForBackUpData->setText(" Always show this prompt ");
    cbWarnForBackUpData->setChecked(true);
    // At 18 pixels wide there is room for the box alone; Label2 beside it shows the caption in the
    // scheme's text colour.
    cbWarnForBackUpData->setGeometry(120, 52, 18, 18);
    Label2 = new QLabel(" Always show this prompt ", GradPanel1);
    Label2->setObjectName("Label2");
    Label2->setGeometry(140, 52, 200, 18);
    Label2->setBuddy(cbWarnForBackUpData);
    for (QLabel* label : {Label1, Label2}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }

    BackUpCMD = new QPushButton(" &Back up Data ", GradPanel1);
    BitBtn1 = new QPushButton(" &Exit Progam ", GradPanel1);
    CancelCMD = new QPushButton(" &Return to Program ", GradPanel1);
    const struct {
        QPushButton* button;
        const char* name;
        int x;
        int modal;
    } buttons[] = {{BackUpCMD, "BackUpCMD", 12, mrYes},
                   {BitBtn1, "BitBtn1", 136, mrNo},
                   {CancelCMD, "CancelCMD", 260, mrCancel}};
    for (const auto& b : buttons) {
        b.button->setObjectName(b.name);
        b.button->setGeometry(b.x, 140, 118, 33);
        b.button->setAutoDefault(false);
        // The code is captured by value because the table is gone once the constructor returns.
        connect(b.button, &QPushButton::clicked, this, [this, m = b.modal] { done(m); });
    }
    // For an available area of 1920 by 1040 at the origin the centres are (959, 519) and (194,
    // 94), which puts the form at (765, 425).
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Escape and the window's close button come through here; QDialog's own reject would end with
// QDialog::Rejected instead of mrCancel.
void TWarnBackupForm::reject() {
    done(mrCancel);
}

int WarnBackupDialog::Show(bool& alwaysShow) {
    TWarnBackupForm form(settings_.Colors(), QApplication::activeWindow());
    const int result = form.exec();
    alwaysShow = form.cbWarnForBackUpData->isChecked();
    return result;
}

}  // namespace lks::shell
