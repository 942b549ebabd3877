/*
 * Builds a fixed-size modal form with seven checkable buttons, each showing a small drawn sample
 * of a paragraph numbering style, and applies the chosen style to an editor. The constructor
 * creates the widgets, then Activate checks the button that matches the editor's current style.
 * The choice is kept in the checked state of the buttons, which share an exclusive group:
 * MoveFrame reads it to place the highlight and btnOkClick reads it to change the editor. The
 * style is set on OK, so Cancel just closes the form.
 */
#include "letters/dialogs/bullet_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "letters/dialogs/dialog_kit.h"
#include "letters/dialogs/editor_commands.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

using richtext::TRtNumberStyle;

namespace {

constexpr int kButtonWidth = 66;
constexpr int kButtonHeight = 86;
// The frame is 5 pixels larger than a button each way. MoveFrame shifts it by 2, so it sticks out
// 2 pixels at the left and top and 3 at the right and bottom.
constexpr int kFrameWidth = 71;
constexpr int kFrameHeight = 91;
constexpr int kColumnStep = 75;
constexpr int kRowStep = 87;

// A picture of three numbered lines in the style: its first labels (or none).
QIcon Sample(const QStringList& labels) {
    QPixmap picture(54, 72);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    for (int line = 0; line < 3; ++line) {
        const int y = 10 + line * 22;
        int x = 4;
        if (!labels.isEmpty()) {
            // A non-empty list needs at least three labels, because each pass reads
            // labels.at(line).
            painter.setPen(Qt::black);
            painter.drawText(QRect(2, y - 8, 18, 16), Qt::AlignRight | Qt::AlignVCenter,
                             labels.at(line));
            x = 22;
        }
        painter.setPen(QPen(Qt::gray, 2));
        painter.drawLine(x, y, 50, y);
        painter.drawLine(x, y + 6, 44, y + 6);
    }
    return QIcon(picture);
}

QToolButton* StyleButton(const char* name, const QStringList& labels, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setIcon(Sample(labels));
    button->setIconSize(QSize(54, 72));
    return button;
}

}  // namespace

TRtBulletDialog::TRtBulletDialog(richtext::TRtCustomRtfEdit& editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
    setObjectName("TRtBulletDialog");
    setWindowTitle(DialogQText(52085));
    setFixedSize(288, 310);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    // The form's own paintEvent draws a gradient, which would show through the panel if it did not
    // fill its background.
    panel->setAutoFillBackground(true);
    panel->setFixedSize(3 * kColumnStep + 8, 3 * kRowStep + 6);
    shpBorder = new QFrame(panel);
    shpBorder->setObjectName("shpBorder");
    shpBorder->setFixedSize(kFrameWidth, kFrameHeight);
    shpBorder->setStyleSheet("background: palette(highlight);");
    btnNone = StyleButton("btnNone", {}, panel);
    btnBullet =
        StyleButton("btnBullet", {QString(QChar(0x25CF)), QChar(0x25CF), QChar(0x25CF)}, panel);
    btnDigit = StyleButton("btnDigit", {"1.", "2.", "3."}, panel);
    btnLgLetter = StyleButton("btnLgLetter", {"A)", "B)", "C)"}, panel);
    btnLetter = StyleButton("btnLetter", {"a)", "b)", "c)"}, panel);
    btnLgRoman = StyleButton("btnLgRoman", {"I.", "II.", "III."}, panel);
    btnRoman = StyleButton("btnRoman", {"i.", "ii.", "iii."}, panel);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    QToolButton* const order[] = {btnNone,   btnBullet,  btnDigit, btnLgLetter,
                                  btnLetter, btnLgRoman, btnRoman};
    int i = 0;
    for (QToolButton* b : order) {
        // Three buttons to a row: the last one, i = 6, lands in column 0 of row 2, at (6, 178).
        b->move(6 + (i % 3) * kColumnStep, 4 + (i / 3) * kRowStep);
        group_->addButton(b);
        connect(b, &QToolButton::clicked, this, [this] { MoveFrame(); });
        ++i;
    }
    btnBullet->setChecked(true);
    btnOk = new QPushButton(DialogQText(52000), this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(DialogQText(52001), this);
    btnCancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(panel, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must come after the buttons, their group and shpBorder exist, since it uses them all.
    Activate();
}

// Checking one button unchecks the previous one through the exclusive group. setChecked does not
// emit clicked, so the frame has to be moved explicitly at the end.
void TRtBulletDialog::Activate() {
    switch (OutlineStyle(editor_)) {
        case TRtNumberStyle::wp_lg_a:
            btnLgLetter->setChecked(true);
            break;
        case TRtNumberStyle::wp_a:
            btnLetter->setChecked(true);
            break;
        case TRtNumberStyle::wp_lg_i:
            btnLgRoman->setChecked(true);
            break;
        case TRtNumberStyle::wp_i:
            btnRoman->setChecked(true);
            break;
        case TRtNumberStyle::wp_1:
            btnDigit->setChecked(true);
            break;
        // A style without a case of its own, wp_none included, checks the bullet button, so
        // pressing OK straight away then applies wp_bullet.
        default:
            btnBullet->setChecked(true);
            break;
    }
    MoveFrame();
}

void TRtBulletDialog::MoveFrame() {
    for (QToolButton* button :
         {btnBullet, btnDigit, btnLgLetter, btnLetter, btnLgRoman, btnRoman, btnNone}) {
        if (!button->isChecked()) continue;
        // Frame and buttons are children of the same panel, so their coordinates match. Lowering
        // the frame keeps it from covering the buttons.
        shpBorder->move(button->x() - 2, button->y() - 2);
        shpBorder->lower();
        return;
    }
}

void TRtBulletDialog::btnOkClick() {
    const std::pair<QToolButton*, TRtNumberStyle> styles[] = {
        {btnBullet, TRtNumberStyle::wp_bullet}, {btnDigit, TRtNumberStyle::wp_1},
        {btnLgLetter, TRtNumberStyle::wp_lg_a}, {btnLetter, TRtNumberStyle::wp_a},
        {btnLgRoman, TRtNumberStyle::wp_lg_i},  {btnRoman, TRtNumberStyle::wp_i},
        {btnNone, TRtNumberStyle::wp_none},
    };
    // At most one button is checked, so the order of the table does not matter. The editor is
    // changed before accept(), so it is up to date when the modal call returns.
    for (const auto& [button, style] : styles) {
        if (!button->isChecked()) continue;
        SetOutlineStyle(editor_, style);
        break;
    }
    accept();
}

void TRtBulletDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    constexpr int kBands = 256;
    // Rounded up so that the 256 bands reach the bottom edge. At height 310 a band is (310 + 255)
    // / 256 = 2 pixels, so bands 0 to 154 fill the form and the rest fall below it.
    const int band = (height() + kBands - 1) / kBands;
    for (int i = 0; i < kBands; ++i) painter.fillRect(0, i * band, width(), band, QColor(0, 0, i));
}

void TRtBulletDlg::Execute() {
    if (EditBox == nullptr) return;
    // The form keeps a reference to the editor, which must therefore outlive this call. The
    // runner's result is not needed, because btnOkClick applies the choice itself.
    TRtBulletDialog form(*EditBox, FormParent);
    if (ModalRunner)
        ModalRunner(form);
    else
        form.exec();
}

}  // namespace lks::letters
