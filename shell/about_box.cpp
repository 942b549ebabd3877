/*
 * Builds and shows a modal box with the program's name, version and contact lines. The constructor
 * lays out fixed-position widgets, and ShowAboutBox places the box, starts the zoom effect and
 * blocks until it closes. The button, a typed character and a mouse press lead through reject to
 * done, which ends the effect and gives up a mouse grab.
 */
#include "shell/about_box.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>

#include "platform/qt/qt_color.h"
#include "shell/core/maker_info.h"
#include "shell/data_label.h"
#include "shell/grad_panel.h"
#include "shell/program_icon.h"
#include "shell/window_zoom_effect.h"

namespace lks::shell {

namespace {

// Bounds are relative to the parent, and vertical centring is added to whichever alignment is
// passed.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& bounds, const QFont& font,
                  const QColor& color, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(text, parent);  // owned by the parent
    label->setGeometry(bounds);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

}  // namespace

// Version text "2.1" with release text "7" gives "version: 2.1.7".
QString VersionInfoText(const platform::FileVersionInfo& version) {
    return QString::fromStdString("version: " + platform::VersionText(version) + "." +
                                  platform::ReleaseText(version));
}

TAboutBox::TAboutBox(const Globals& globals, const platform::FileVersionInfo& version,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("About Larkspur");
    // Set before GradPanel1 takes its geometry from rect(), and fixed because the children sit at
    // absolute positions that do not follow a resize.
    setFixedSize(298, 213);
    QPalette blue = palette();
    blue.setColor(QPalette::Window, Qt::blue);
    setPalette(blue);

    GradPanel1 = new TGradPanel(this);
    GradPanel1->setGeometry(rect());
    GradPanel1->SetBevelOuter(Bevel::None);

    Panel1 = new QWidget(GradPanel1);
    Panel1->setGeometry(8, 6, 281, 167);
    // A plain child widget does not paint its background by itself; without this the white palette
    // set below would not show.
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(10, 10, 32, 32);
    ProgramIcon->setPixmap(QPixmap::fromImage(ProgramIconImage(32)));

    QFont product("Liberation Serif", 24, QFont::Bold);
    ProductName = MakeLabel(Panel1, "Larkspur", {50, 16, 220, 40}, product, Qt::blue);
    MakeLabel(Panel1, QSysInfo::kernelType() == "linux" ? "Linux" : QSysInfo::kernelType(),
              {150, 2, 126, 14}, QFont("Liberation Sans", 7), Qt::black, Qt::AlignRight);

    const QFont small("Liberation Sans", 8);
    lblverinfo = MakeLabel(Panel1, VersionInfoText(version), {50, 62, 220, 18}, small, Qt::black);
    DataLabel1 = new TDataLabel(Panel1);
    DataLabel1->setGeometry(50, 82, 220, 18);
    DataLabel1->setFont(small);
    MakeLabel(Panel1, kVoicePhone, {0, 124, 281, 16}, small, Qt::black, Qt::AlignHCenter);
    MakeLabel(Panel1, kWebSiteShort, {0, 142, 281, 16}, small, Qt::black, Qt::AlignHCenter);

    ButContinue = new QPushButton("&Continue", GradPanel1);
    ButContinue->setGeometry(28, 179, 246, 26);
    ButContinue->setDefault(true);
    connect(ButContinue, &QPushButton::clicked, this, &QDialog::reject);

    ApplySchemeColors(globals);
}

void TAboutBox::ApplySchemeColors(const Globals& globals) {
    GradPanel1->SetBeginColor(globals.GradientBeginColor);
    GradPanel1->SetEndColor(globals.GradientEndColor);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // Keys without text, such as the arrows or Shift, go on to the dialog's own handling.
    if (!event->text().isEmpty()) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Labels pass on presses they do not use, so a click on them closes the box too.
void TAboutBox::mousePressEvent(QMouseEvent*) {
    reject();
}

void TAboutBox::closeEvent(QCloseEvent* event) {
    WindowZoomEffectEnd(*this);
    // For a visible dialog the base handler calls reject, so done runs as well and
    // WindowZoomEffectEnd is called on both steps.
    QDialog::closeEvent(event);
}

void TAboutBox::done(int result) {
    WindowZoomEffectEnd(*this);
    if (QWidget::mouseGrabber() == this) releaseMouse();
    QDialog::done(result);
}

void ShowAboutBox(const Globals& globals, QWidget* parent) {
    TAboutBox box(globals, platform::RunningProgramVersion(), parent);
    // The box's place once it shows: centred on its parent, or on the screen.
    const QRect around =
        parent != nullptr ? parent->window()->frameGeometry() : box.screen()->availableGeometry();
    // Half the box's size is taken off the centre: for a centre of (960, 540) and a box of 298 by
    // 213, the corner goes to (812, 434).
    box.move(around.center() - box.rect().center());
    WindowZoomEffect(box, 1, 20, 1, around.center().x(), around.center().y());
    box.exec();
}

}  // namespace lks::shell
