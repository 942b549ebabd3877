/*
 * Asks the user something in a small tool dialog with a message above and up to three buttons
 * below. Prepare sets the texts and shows only the buttons that got a caption; a click stores the
 * button's number in result_ and closes the dialog. The two panels have no layout and are placed
 * by hand at each resize.
 */
#include "shell/question_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "shell/core/modal_result.h"
#include "shell/grad_panel.h"
#include "shell/shell_fonts.h"

namespace lks::shell {

namespace {
// Holds the buttons, which end at 32 + 29 = 61, with 6 pixels to spare.
constexpr int kStripHeight = 67;
}

TDiaForm::TDiaForm(const SchemeColors& colors, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("DiaForm");
    setWindowTitle("Larkspur");
    setFont(MakeFont("Arial", 8, true));
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent does not
    // run before the panels exist.
    resize(374, 189);

    GradPanel1 = NewDialogGradPanel(this);
    GradPanel1->setObjectName("GradPanel1");
    Label1 = new QLabel(GradPanel1);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setMargin(8);
    Label1->setAttribute(Qt::WA_TranslucentBackground);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    cbAlwaysShow = new QCheckBox("Always confirm", Panel1);
    cbAlwaysShow->setObjectName("cbAlwaysShow");
    cbAlwaysShow->setGeometry(8, 6, 111, 17);
    cbAlwaysShow->setChecked(true);
    cbAlwaysShow->hide();

    Btn1 = new QPushButton(Panel1);
    Btn2 = new QPushButton(Panel1);
    btn3 = new QPushButton(Panel1);
    const struct {
        QPushButton* button;
        const char* name;
        int x;
        int result;
        int modal;
    } buttons[] = {{Btn1, "Btn1", 10, 1, mrOk},
                   {Btn2, "Btn2", 128, 2, mrIgnore},
                   {btn3, "btn3", 246, 3, mrAbort}};
    for (const auto& b : buttons) {
        b.button->setObjectName(b.name);
        b.button->setGeometry(b.x, 32, 111, 29);
        // Otherwise QDialog would let Enter press one of them.
        b.button->setAutoDefault(false);
        connect(b.button, &QPushButton::clicked, this,
                [this, r = b.result, m = b.modal] { ButtonClick(r, m); });
    }
    ApplySchemeColors(colors);
}

void TDiaForm::ApplySchemeColors(const SchemeColors& colors) {
    GradPanel1->SetColors(colors.gradientBegin, colors.gradientEnd);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText,
                     colors.colorScheme == 0 ? QColor(Qt::white) : QColor(0, 0, 128));
    Label1->setPalette(palette);
}

void TDiaForm::Prepare(const QString& message, const QString& caption1, const QString& caption2,
                       const QString& caption3) {
    Label1->setText(message);
    const QString* captions[] = {&caption1, &caption2, &caption3};
    QPushButton* buttons[] = {Btn1, Btn2, btn3};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setText(*captions[i]);
        buttons[i]->setVisible(!captions[i]->isEmpty());
    }
}

void TDiaForm::ButtonClick(int result, int modalResult) {
    // Set before done() ends the dialog, so it is ready when exec() returns. Closing by the title
    // bar does not come here and leaves result_ as it was.
    result_ = result;
    done(modalResult);
}

void TDiaForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // At 374 x 189 the strip starts at y = 122 and the message panel above it is 122 high.
    Panel1->setGeometry(0, height() - kStripHeight, width(), kStripHeight);
    GradPanel1->setGeometry(0, 0, width(), height() - kStripHeight);
    Label1->setGeometry(GradPanel1->rect());
}

}  // namespace lks::shell
