/*
 * Builds a frameless dialog of fixed size with a message, three choice buttons and a cancel
 * button, and reports the choice as its modal result. Prepare sets the texts and hides the unused
 * buttons, so it is called before the form is shown. Each button ends the dialog through done with
 * its own code, and other ways of closing go through reject.
 */
#include "shell/choice_form.h"

#include <QLabel>
#include <QPushButton>

#include "shell/core/modal_result.h"
#include "shell/grad_panel.h"
#include "shell/shell_fonts.h"

namespace lks::shell {

TDlgForm::TDlgForm(const SchemeColors& colors, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("DlgForm");
    setWindowTitle(" ");
    setFont(MakeFont("Arial", 8, true));
    setFixedSize(383, 239);

    GradPanel1 = NewDialogGradPanel(this);
    GradPanel1->setObjectName("GradPanel1");
    // This must follow setFixedSize, since rect() has to give the final size; no layout adjusts
    // the panel later.
    GradPanel1->setGeometry(rect());
    GradPanel1->SetColors(colors.gradientBegin, colors.gradientEnd);

    Label1 = new QLabel(GradPanel1);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setGeometry(8, 8, 367, 36);

    Panel1 = new QWidget(GradPanel1);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(26, 48, 331, 133);

    Button1 = new QPushButton(Panel1);
    Button2 = new QPushButton(Panel1);
    Button3 = new QPushButton(Panel1);
    // Ties each button to its object name, top edge and result code. With a height of 33, Button1
    // covers 13 to 46 and Button2 starts at 49, so a taller button needs new offsets.
    const struct {
        QPushButton* button;
        const char* name;
        int y;
        int modal;
    } buttons[] = {{Button1, "Button1", 13, mrYes},
                   {Button2, "Button2", 49, mrNo},
                   {Button3, "Button3", 84, mrCancel}};
    for (const auto& b : buttons) {
        b.button->setObjectName(b.name);
        b.button->setGeometry(46, b.y, 239, 33);
        b.button->setAutoDefault(false);
        // The code is copied into the lambda, as the table does not outlive the constructor.
        connect(b.button, &QPushButton::clicked, this, [this, m = b.modal] { done(m); });
    }

    AbortCMD = new QPushButton(" &Cancel ", GradPanel1);
    AbortCMD->setObjectName("AbortCMD");
    AbortCMD->setGeometry(26, 192, 331, 33);
    AbortCMD->setAutoDefault(false);
    connect(AbortCMD, &QPushButton::clicked, this, [this] { done(mrAbort); });
}

void TDlgForm::Prepare(const QString& message, const QString& caption1, const QString& caption2,
                       const QString& caption3) {
    Label1->setText(message);
    const QString* captions[] = {&caption1, &caption2, &caption3};
    QPushButton* buttons[] = {Button1, Button2, Button3};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setText(*captions[i]);
        // Visibility is set both ways, so a button hidden by one call returns when a later call
        // gives it a caption. Positions are fixed: a hidden middle button leaves a gap.
        buttons[i]->setVisible(!captions[i]->isEmpty());
    }
}

void TDlgForm::reject() {
    // Escape and a window close arrive here; the base class would end with QDialog::Rejected
    // instead of this form's own code.
    done(mrCancel);
}

}  // namespace lks::shell
