/*
 * Shows the progress of a fax call in a small fixed-size window and keeps it current. TFxFaxStatus
 * owns the window and UpdateDisplay() drives it: the first report of a run binds the fax, clears
 * the timing state and shows the window, later ones refresh it, and the last hides it.
 * UpdateValues() pulls its data from the fax object on every refresh, and turns status changes
 * into two clocks, the elapsed time and the redial countdown. Between reports nothing repaints the
 * numbers, so both clocks move on only when a report comes in.
 */
#include "fax/qt/fax_status_display.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <cmath>

#include "fax/fax_time.h"
#include "platform/qt/form_gradient.h"

namespace lks::fax {

namespace {

// Rows start 4 pixels down, so five of them end at 4 + 5 * 17 = 89 and still fit the 95-pixel
// panels; a larger height needs taller panels.
constexpr int kRowHeight = 17;
constexpr std::size_t kShortNameLength = 20;

QFrame* Panel(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->setGeometry(left, top, width, height);
    return panel;
}

}  // namespace

// A name of exactly 20 stays whole, and a longer one becomes its first 20 plus the dots. A path
// ending in "/" gives an empty text.
QString ShortFaxFileName(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (base.size() <= kShortNameLength) return QString::fromStdString(std::string(base));
    return QString::fromStdString(std::string(base.substr(0, kShortNameLength))) + "...";
}

// Minutes are not folded into hours: 65 gives "  1:05" and 3600 gives " 60:00". Longer texts are
// not cut, since rightJustified() only pads here.
QString FaxTimeText(int seconds) {
    return QString("%1:%2")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QChar('0'))
        .rightJustified(6);
}

// The division drops a part tick, so with 55-ms ticks 1000 ms count as 18 ticks before they are
// turned into seconds.
int ElapsedFaxSeconds(std::int64_t milliseconds) {
    return TicksToSeconds(static_cast<std::int32_t>(milliseconds / kTick.count()));
}

// A page length of zero or less gives 0 and avoids the division. With the default rounding mode 1
// of 8 bytes (12.5) gives 12 and 3 of 8 (37.5) gives 38. The result is not capped at 100.
int PageProgressPercent(std::int64_t bytes, std::int64_t length) {
    if (length <= 0) return 0;
    return static_cast<int>(
        std::nearbyint(100.0 * static_cast<double>(bytes) / static_cast<double>(length)));
}

TStandardFaxDisplay::TStandardFaxDisplay(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("StandardFaxDisplay");
    // The hints leave a title bar without a close button, so the window goes away through
    // UpdateDisplay() rather than by the user closing it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(529, 295);
    QFont font("Arial");
    // The size is in pixels, not points, to keep the text in step with the fixed pixel geometry
    // below.
    font.setPixelSize(12);
    setFont(font);

    QFrame* panel1 = Panel(this, "fsPanel1", 8, 8, 249, 95);
    // The values given to AddRow() are placeholders that UpdateValues() overwrites.
    phone_number_ = AddRow(panel1, 0, "Phone number:", "fsPhoneNumber", "555-1212");
    fax_file_name_ = AddRow(panel1, 1, "Fax file name:", "fsFaxFileName", "");
    // AddRow() names the caption after the value label plus "Caption", and the lookup below
    // depends on that; if the two names differ, findChild() returns null.
    cover_file_name_ = AddRow(panel1, 2, "Cover file name:", "fsCoverFileName", "");
    // The cover's row shows its name only; its caption stays hidden.
    panel1->findChild<QLabel*>("fsCoverFileNameCaption")->hide();
    total_pages_ = AddRow(panel1, 3, "Total pages:", "fsTotalPages", "99");
    dial_attempt_ = AddRow(panel1, 4, "Dial attempt:", "fsDialAttempt", "1");

    QFrame* panel2 = Panel(this, "fsPanel2", 272, 8, 249, 95);
    remote_id_ = AddRow(panel2, 0, "Remote ID:", "fsRemoteID", "remoteid");
    connect_bps_ = AddRow(panel2, 1, "Connect BPS:", "fsConnectBPS", "9600");
    resolution_ = AddRow(panel2, 2, "Resolution:", "fsResolution", "Normal");
    width_ = AddRow(panel2, 3, "Width:", "fsWidth", "1728");
    error_control_ = AddRow(panel2, 4, "Error control:", "fsErrorControl", "off");

    QFrame* panel3 = Panel(this, "fsPanel3", 8, 114, 249, 47);
    current_page_ = AddRow(panel3, 0, "Current page:", "fsCurrentPage", "1");
    page_length_ = AddRow(panel3, 1, "Page length:", "fsPageLength", "9999");

    QFrame* panel4 = Panel(this, "fsPanel4", 272, 114, 249, 46);
    bytes_transferred_ = AddRow(panel4, 0, "Bytes transferred:", "fsBytesTransferred", "9999");
    elapsed_time_ = AddRow(panel4, 1, "Elapsed time:", "fsElapsedTime", "99:99");

    QFrame* panel5 = Panel(this, "fsPanel5", 8, 171, 513, 34);
    auto* status_caption = new QLabel("Status:", panel5);
    status_caption->setGeometry(8, 9, 60, kRowHeight);
    status_msg_ = new QLabel("OK", panel5);
    status_msg_->setObjectName("fsStatusMsg");
    status_msg_->setGeometry(99, 9, 406, kRowHeight);

    QFrame* panel6 = Panel(this, "fsPanel6", 8, 214, 513, 36);
    progress_caption_ = new QLabel("Page progress:", panel6);
    progress_caption_->setObjectName("fsLabel19");
    progress_caption_->setGeometry(8, 9, 150, kRowHeight);
    progress_ = new QProgressBar(panel6);
    progress_->setObjectName("fsProgress");
    progress_->setGeometry(99, 7, 406, 20);
    progress_->setRange(0, 100);
    progress_->setValue(0);

    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("fsCancel");
    cancel_->setGeometry(221, 260, 89, 27);
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] { CancelClick(); });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Row 2 starts at 4 + 2 * 17 = 38. The value runs from x = 100 to 8 pixels short of the panel's
// right edge, so the panel must have its final width before this call. The caption's box reaches
// under the value's, which works because the value is right-aligned.
QLabel* TStandardFaxDisplay::AddRow(QWidget* panel, int row, const QString& caption,
                                    const char* value_name, const QString& design_text) {
    const int top = 4 + row * kRowHeight;
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, panel);
        label->setObjectName(QString(value_name) + "Caption");
        label->setGeometry(8, top, 120, kRowHeight);
    }
    auto* value = new QLabel(design_text, panel);
    value->setObjectName(value_name);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setGeometry(100, top, panel->width() - 108, kRowHeight);
    return value;
}

void TStandardFaxDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
}

// The timers themselves need no reset: they are read only while their flag is set, and setting the
// flag goes with a fresh start().
void TStandardFaxDisplay::Restart() {
    negotiated_ = false;
    elapsed_running_ = false;
    elapsed_frozen_ = 0;
    redial_running_ = false;
}

// This asks the fax to abort and leaves the window open; it is hidden when the last report
// arrives.
void TStandardFaxDisplay::CancelClick() {
    if (fax_ != nullptr) fax_->AbortFax();
}

void TStandardFaxDisplay::UpdateValues() {
    if (fax_ == nullptr) return;
    TFxAbstractFax& fax = *fax_;
    const int status = fax.FaxStatus();

    // Once set, the flag holds until Restart(), so the speed stays visible after the clock has
    // stopped. The clock itself starts from zero at each new start, so it times the latest stretch
    // and not the sum. Statuses outside these two groups leave it as it is.
    if (status == 4840 || status == 4841) negotiated_ = true;
    if (!elapsed_running_ && (status == 4840 || status == 4841)) {
        elapsed_.start();
        elapsed_running_ = true;
    } else if (elapsed_running_ && (status == 4842 || status == 4843 || status == 4828)) {
        elapsed_frozen_ = ElapsedFaxSeconds(elapsed_.elapsed());
        elapsed_running_ = false;
    }
    // Repeated reports of the same wait must not restart the countdown. Another status clears the
    // flag, so the next wait counts from its full length again.
    if (status == fax_status::kBusyWaiting) {
        if (!redial_running_) {
            redial_.start();
            redial_running_ = true;
        }
    } else {
        redial_running_ = false;
    }

    if (fax.IsSender()) {
        phone_number_->setText(QString::fromStdString(fax.PhoneNumber()));
        // An empty name leaves the previous text in place when sending; when receiving, the file
        // name is set even if empty.
        if (!fax.FaxFile().empty()) fax_file_name_->setText(ShortFaxFileName(fax.FaxFile()));
        if (!fax.CoverFile().empty()) cover_file_name_->setText(ShortFaxFileName(fax.CoverFile()));
        dial_attempt_->setText(QString::number(fax.DialAttempt()));
    } else {
        phone_number_->clear();
        fax_file_name_->setText(ShortFaxFileName(fax.FaxFile()));
        cover_file_name_->clear();
        dial_attempt_->setText("1");
    }
    total_pages_->setText(QString::number(fax.PageCount()));
    remote_id_->setText(QString::fromStdString(fax.RemoteID()));
    // No speed is known until the modems have trained: dialling shows none.
    connect_bps_->setText(negotiated_ ? QString::number(fax.ConnectBPS()) : QString());
    resolution_->setText(fax.FineResolution() ? "high" : "standard");
    width_->setText(fax.WidePage() ? "2048" : "1728");
    error_control_->setText(fax.ErrorCorrection() ? "on" : "off");
    current_page_->setText(fax.CurrentPage() == 0 ? QString("<cover page>")
                                                  : QString::number(fax.CurrentPage()));
    page_length_->setText(QString::number(fax.PageLength()));
    bytes_transferred_->setText(QString::number(fax.BytesTransferred()));
    if (elapsed_running_)
        elapsed_time_->setText(FaxTimeText(ElapsedFaxSeconds(elapsed_.elapsed())));
    else
        elapsed_time_->setText(FaxTimeText(elapsed_frozen_));

    QString text = QString::fromStdString(FaxStatusText(status));
    if (status == fax_status::kBusyWaiting) {
        // With a wait of 60 seconds and 12 elapsed this shows 48; a late report shows 0 rather
        // than a negative number.
        const int left = std::max(0, fax.DialRetryWait() - ElapsedFaxSeconds(redial_.elapsed()));
        text += " " + QString::number(left);
    }
    status_msg_->setText(text);

    if (fax.IsSender()) {
        progress_->show();
        progress_caption_->setText("Page progress:");
        // QProgressBar ignores a value outside its range, so the bar keeps its position if the
        // result passes 100.
        progress_->setValue(PageProgressPercent(fax.BytesTransferred(), fax.PageLength()));
    } else {
        progress_->hide();
        progress_caption_->setText("Page progress: N/A");
    }
}

// The window exists, hidden, from construction on, so its caption and owner can be set before a
// run.
TFxFaxStatus::TFxFaxStatus() {
    CreateDisplay();
}

TFxFaxStatus::~TFxFaxStatus() {
    DestroyDisplay();
}

void TFxFaxStatus::CreateDisplay() {
    display_ = std::make_unique<TStandardFaxDisplay>(owner_);
    display_->SetFax(Fax());
    display_->setWindowTitle(caption_);
}

void TFxFaxStatus::DestroyDisplay() {
    display_.reset();
}

// The flags are passed along because setParent() without them would turn the window into a child
// embedded in the owner. Changing the parent can move the window, hence the saved position, and it
// also hides it until the next show().
void TFxFaxStatus::SetOwnerWindow(QWidget* owner) {
    owner_ = owner;
    if (!display_) return;
    const QPoint place = display_->pos();
    display_->setParent(owner, display_->windowFlags());
    display_->move(place);
}

void TFxFaxStatus::SetCaption(const QString& caption) {
    caption_ = caption;
    if (display_) display_->setWindowTitle(caption);
}

// If both flags are set, first wins: the window is shown and filled, not hidden. The fax is bound
// anew here, so one assigned after construction is picked up.
void TFxFaxStatus::UpdateDisplay(bool first, bool last) {
    if (!display_) return;
    if (first) {
        display_->SetFax(Fax());
        display_->Restart();
        display_->show();
        display_->raise();
        display_->activateWindow();
    } else if (last) {
        display_->hide();
        return;
    }
    display_->UpdateValues();
}

}  // namespace lks::fax
