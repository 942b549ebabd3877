/*
 * Shows a small hint window with one of two HTML texts, a box to stop it showing and an OK button.
 * Both Show functions reuse the window held in PopupForm, or create and centre a new one, then
 * pass it to ShowWithKeyboard. Closing deletes the window, which empties PopupForm, so the next
 * call starts afresh. A click on the box goes out through the callback given at construction;
 * nothing is stored here.
 */
#include "shell/popup_form.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>

#include "shell/gradient.h"

namespace lks::shell {

QPointer<TPopupForm> PopupForm;

namespace {

// Draws the style's information icon into a PNG in memory and embeds it as base64 in the image's
// address, so the text browser needs no picture file.
QString SmallPictureHtml() {
    const QPixmap picture =
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return "<p align=\"center\"><img src=\"data:image/png;base64," +
           QString::fromLatin1(png.toBase64()) + "\"></p>";
}

void CentreOnScreen(QWidget& w) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = w.frameGeometry();
        // The available area leaves out task bars and docks, so the centre is that of the usable
        // screen.
        r.moveCenter(screen->availableGeometry().center());
        w.move(r.topLeft());
    }
}

}  // namespace

QString TPopupForm::SampleTableHintHtml() {
    return "<p align=\"center\"><b>Greetings!</b></p>" + SmallPictureHtml() +
           "<p><b>This is a sample address list</b></p>"
           "<p>Experiment with it as much as you like.</p>"
           "<p>Select <b>New Database</b> from the <b>File</b> Menu, When you are ready to start "
           "your own address list:</p>"
           "<p>Or, select <b>Import</b> from the <b>file</b> menu to import addresses from an "
           "external file.</p>";
}

QString TPopupForm::OfficeLabelHintHtml() {
    return "<p align=\"center\">Welcome to the Utility Label Screen!</p>"
           "<div style=\"white-space: pre-wrap\">"
           "<p>1.&#9;Use the word processing tools to insert pictures and format text.<br>"
           "(Click the <b>Save Layout</b> button so you can reuse the label.)</p>"
           "<p>2.&#9;Click on the labels you want to print, or use the <b>Fill All</b> "
           "button.</p>"
           "<p>3.&#9;Click on the <b>Print</b> button to print the sheet.</p>"
           "<p>This screen will quit appearing after you save your first utility label "
           "layout.</p></div>";
}

// A tool window stays above the window it belongs to, but not above every window: a modal
// dialog opened while it shows (the Import it suggests) comes out on top, where the hint, which
// the dialog blocks, would otherwise cover it and could not be closed.
TPopupForm::TPopupForm(ShowChanged onShowChanged, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      onShowChanged_(std::move(onShowChanged)) {
    setObjectName("PopupForm");
    setWindowTitle("Larkspur");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(307, 273);

    RtRichText1 = new QTextBrowser(this);
    RtRichText1->setObjectName("RtRichText1");
    RtRichText1->setGeometry(0, 0, 307, 237);
    RtRichText1->setHtml(SampleTableHintHtml());

    cbShowDatabasePopup = new QCheckBox("Stop showing this", this);
    cbShowDatabasePopup->setObjectName("cbShowDatabasePopup");
    cbShowDatabasePopup->move(94, 216);
    cbShowDatabasePopup->adjustSize();
    // The box starts at y 216 while the text reaches down to 237, so it has to stack above the
    // text to be seen and clicked.
    cbShowDatabasePopup->raise();
    // The signal comes from a user's click, not from setChecked. A tick means stop, so the
    // callback gets the opposite: ticking sends false.
    connect(cbShowDatabasePopup, &QCheckBox::clicked, this, [this](bool ticked) {
        if (onShowChanged_) onShowChanged_(!ticked);
    });

    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(122, 244, 75, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    // Enter and Escape answer the hint, not the window behind it.
    BitBtn1->setDefault(true);
    setFocusProxy(BitBtn1);
}

void TPopupForm::UseOfficeLabelText() {
    RtRichText1->setHtml(OfficeLabelHintHtml());
}

void TPopupForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBlueFormGradient(painter, size());
}

// Shows the hint with the keyboard: also once the window that opened it has taken the focus
// back for its own controls.
void ShowWithKeyboard(TPopupForm& form) {
    form.show();
    form.raise();
    form.activateWindow();
    form.BitBtn1->setFocus();
    // A zero timer fires once control is back in the event loop, after the opener's own focus
    // changes. The form is the timer's context, so the call is dropped if the form is destroyed
    // first.
    QTimer::singleShot(0, &form, [hint = &form] {
        hint->raise();
        hint->activateWindow();
        hint->BitBtn1->setFocus();
    });
}

void ShowSampleDatabaseHint(const TPopupForm::ShowChanged& onShowChanged, QWidget* parent) {
    if (!PopupForm) {
        PopupForm = new TPopupForm(onShowChanged, parent);
        CentreOnScreen(*PopupForm);
    }
    ShowWithKeyboard(*PopupForm);
}

void ShowOfficeLabelHint(bool layoutFileExists, const TPopupForm::ShowChanged& onShowChanged,
                         QWidget* parent) {
    if (layoutFileExists) return;
    if (!PopupForm) {
        PopupForm = new TPopupForm(onShowChanged, parent);
        CentreOnScreen(*PopupForm);
    }
    // The constructor loads the sample-table text, so the label text has to be put in after
    // creation.
    PopupForm->UseOfficeLabelText();
    ShowWithKeyboard(*PopupForm);
    PopupForm->move(PopupForm->pos() + QPoint(80, 80));
}

}  // namespace lks::shell
