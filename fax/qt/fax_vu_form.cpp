/*
 * Builds the fax preview dialog around one TFxFaxViewer, with a Help menu and a toolbar above it.
 * Toolbar clicks go to the viewer first, and the label and button states are then read back from
 * it, so the viewer holds the page position and the form keeps only the zoom. The zoom is a
 * percentage passed on as a scale over 200. The caller loads a file through FaxViewer() and then
 * shows the dialog, which applies the zoom at that point. Send and Close both end the dialog and
 * differ only in the result.
 */
#include "fax/qt/fax_vu_form.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "platform/qt/help_request.h"

namespace lks::fax {

namespace {

// Design pixels at 96 per inch on the form's screen.
int Scaled(const QWidget& widget, int pixels) {
    // Rounds to the nearest pixel: 46 becomes 69 at 144 dpi, and 42 becomes 53 (from 52.5) at 120
    // dpi.
    const double dpi = widget.logicalDpiY();
    return static_cast<int>(std::lround(pixels * dpi / 96.0));
}

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint = {}) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

}  // namespace

TFaxVuForm::TFaxVuForm(QWidget* parent) : QDialog(parent) {
    setObjectName("FaxVuForm");
    setWindowTitle("Fax Viewer");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menu = new QMenuBar(this);
    QAction* help = menu->addAction("&Help");
    help->setObjectName("Help1");
    // Slots run in the order they are connected, so listeners of HelpRequested hear of it before
    // the help request itself is made.
    connect(help, &QAction::triggered, this, &TFaxVuForm::HelpRequested);
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menu);

    pnlToolbar_ = new QFrame(this);
    pnlToolbar_->setObjectName("pnlToolbar");
    pnlToolbar_->setFixedHeight(Scaled(*this, 46));
    auto* bar = new QHBoxLayout(pnlToolbar_);
    bar->setContentsMargins(4, 2, 4, 2);
    firstCMD_ = MakeButton(pnlToolbar_, "firstCMD", "First Page");
    priorCMD_ = MakeButton(pnlToolbar_, "priorCMD", "Prev Page");
    nextCMD_ = MakeButton(pnlToolbar_, "nextCMD", "Next Page");
    lastCMD_ = MakeButton(pnlToolbar_, "lastCMD", "Last Page");
    auto* zoomLabel = new QLabel("Zoom %", pnlToolbar_);
    comboZoom_ = new QComboBox(pnlToolbar_);
    comboZoom_->setObjectName("comboZoom");
    // Editable, so a percentage outside the list can be typed; Enter then raises activated just as
    // picking an entry does.
    comboZoom_->setEditable(true);
    comboZoom_->addItems({"25", "50", "75", "100", "125", "150", "200", "400"});
    comboZoom_->setCurrentText("100");
    lblPages_ = new QLabel(pnlToolbar_);
    lblPages_->setObjectName("lblPages");
    SendCMD_ = MakeButton(pnlToolbar_, "SendCMD", " &Send Fax ", "Send Fax");
    CloseCMD_ = MakeButton(pnlToolbar_, "CloseCMD", " &Close ", "Exit Viewer");
    CloseCMD_->setText("Close");
    CloseCMD_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    CloseCMD_->setFixedHeight(Scaled(*this, 42));
    for (QWidget* w : std::initializer_list<QWidget*>{firstCMD_, priorCMD_, nextCMD_, lastCMD_,
                                                      zoomLabel, comboZoom_, lblPages_})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(SendCMD_);
    bar->addWidget(CloseCMD_);
    layout->addWidget(pnlToolbar_);

    // Has to exist before any slot below can run, since they all use it without a check.
    faxViewer_ = new TFxFaxViewer(this);
    layout->addWidget(faxViewer_, 1);
    faxViewer_->setFocus();
    resize(Scaled(*this, 760), Scaled(*this, 560));

    connect(firstCMD_, &QToolButton::clicked, this, &TFaxVuForm::firstCMDClick);
    connect(priorCMD_, &QToolButton::clicked, this, &TFaxVuForm::priorCMDClick);
    connect(nextCMD_, &QToolButton::clicked, this, &TFaxVuForm::nextCMDClick);
    connect(lastCMD_, &QToolButton::clicked, this, &TFaxVuForm::lastCMDClick);
    connect(comboZoom_, &QComboBox::activated, this, &TFaxVuForm::comboZoomClick);
    connect(SendCMD_, &QToolButton::clicked, this, [this] { done(kResultYes); });
    connect(CloseCMD_, &QToolButton::clicked, this, [this] { done(kResultOk); });
}

// The zoom is applied here rather than in the constructor because SetFileName resets the viewer's
// factors to 1, which would undo a zoom set before the load.
void TFaxVuForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ApplyZoom();
    UpdatePageLabel();
}

void TFaxVuForm::firstCMDClick() {
    faxViewer_->FirstPage();
    UpdatePageLabel();
}

void TFaxVuForm::priorCMDClick() {
    faxViewer_->PrevPage();
    UpdatePageLabel();
}

void TFaxVuForm::nextCMDClick() {
    faxViewer_->NextPage();
    UpdatePageLabel();
}

void TFaxVuForm::lastCMDClick() {
    faxViewer_->LastPage();
    UpdatePageLabel();
}

// Text that is not a whole number above 0 falls back to 100: " 75 " gives 75, while "75%", "0" and
// "-5" give 100.
void TFaxVuForm::comboZoomClick() {
    bool number = false;
    const int zoom = comboZoom_->currentText().trimmed().toInt(&number);
    zoom_ = number && zoom > 0 ? zoom : 100;
    ApplyZoom();
}

// Zoom 100 gives 100:200, half the unscaled size, and 400 gives double. Each setter may send a
// scale of its own, so after a load the window would get 100:1 before the divisor arrives; the
// update pair brackets these steps.
void TFaxVuForm::ApplyZoom() {
    faxViewer_->BeginUpdate();
    faxViewer_->SetScaling(true);
    faxViewer_->SetHorizMult(zoom_);
    faxViewer_->SetVertMult(zoom_);
    faxViewer_->SetHorizDiv(200);
    faxViewer_->SetVertDiv(200);
    faxViewer_->EndUpdate();
}

// Without a file both numbers are 0, which counts as first and last at once, so all four buttons
// go off. On page 1 of 3 only Next and Last stay on.
void TFaxVuForm::UpdatePageLabel() {
    const int page = faxViewer_->ActivePage();
    const int count = faxViewer_->PageCount();
    lblPages_->setText(QString::asprintf("  Viewing Page %d of %d", page, count));
    const bool first = page <= 1;
    const bool last = page >= count;
    firstCMD_->setEnabled(!first);
    priorCMD_->setEnabled(!first);
    nextCMD_->setEnabled(!last);
    lastCMD_->setEnabled(!last);
}

}  // namespace lks::fax
