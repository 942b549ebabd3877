/*
 * Builds the envelope dialogs: choosing a feed method and correcting it, setting text margins,
 * defining or renaming an envelope, and picking fonts for envelopes and labels. EnvelopeDialog
 * supplies the row of four envelope buttons; a click records the number and calls EnvelopeChosen,
 * through which the margin and naming forms fill their fields. EnvelopeLengthDialog adds an inch
 * or millimetre choice for length fields, while the records themselves hold inches. The forms work
 * on the shared Globals and envelope type records reached through the context. Single settings are
 * written as they change, but edits to a record reach disk only through SaveEnvelopeTypes or
 * SaveLabelKinds, so an edit can be live in memory before it is saved.
 */
#include "shell/envelopes/envelope_setup_forms.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "labels/envelope_types.h"
#include "labels/label_kinds.h"
#include "platform/dialogs.h"
#include "platform/qt/form_gradient.h"
#include "platform/qt/help_request.h"
#include "shell/core/envelope_label_services.h"
#include "shell/core/globals.h"
#include "shell/core/modal_result.h"
#include "shell/core/settings_writers.h"
#include "shell/decimal_format.h"
#include "shell/glyph_names.h"
#include "shell/help_contexts.h"
#include "shell/sheet_buttons.h"
#include "shell/shell_dialogs.h"
#include "shell/text_routines.h"
#include "shell/unit_conversions.h"

namespace lks::shell {

namespace {

using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// Object names of the four buttons in envelope order, so envelope n is entry n - 1.
// EnvelopeButtons assigns them and both ChooseEnvelope and TAdjFontForm look the buttons up by
// them, so a changed name or order must suit all three.
constexpr const char* kEnvelopeButtons[] = {"BusinessCMD", "PersonalCMD", "CatalogCMD", "CardCMD"};
constexpr const char* kDefaultsSaid =
    "Settings have been returned to the defailt\r\nBe sure to click on the SAVE button, if you "
    "want to keep the default settings";

// The stored caption's member of the envelope in the unit system.
std::string Globals::*CaptionMember(bool metric, int number) {
    // Both tables are indexed by number - 1, and a position means the same envelope slot in either
    // unit system. Slot 2 is PersonalCaption in US mode and C6Caption in metric mode, so each
    // system keeps its own caption for the slot.
    static constexpr std::string Globals::*us[] = {
        &Globals::BusinessCaption, &Globals::PersonalCaption, &Globals::CatalogCaption,
        &Globals::InvitationCaption};
    static constexpr std::string Globals::*metricMembers[] = {
        &Globals::DLCaption, &Globals::C6Caption, &Globals::C5Caption, &Globals::C7Caption};
    // The assert is the only range check before the array access. Callers must not pass 0, the
    // value that stands for no envelope chosen.
    assert(number >= 1 && number <= 4);
    return metric ? metricMembers[number - 1] : us[number - 1];
}

// Keys pass the numeric filter: digits, minus, point, the decimal separator, backspace, Enter.
class NumericKeys final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Returning true swallows the key, and returning false lets it go on to the edit. Keys without
    // printable text, such as arrows, Backspace and Enter, pass before the numeric test; otherwise
    // the edit could not be navigated or corrected. Only key presses are examined, so text put in
    // with setText is not filtered.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text().isEmpty() || !key->text().at(0).isPrint()) return false;
        return FilterNumericKey(key->text().at(0)).isNull();
    }
};

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The white text is meant for the blue gradient that EnvelopeDialog paints. The name is optional
// and is set only on labels that have to be found again.
QLabel* WhiteLabel(QWidget* parent, const QString& text, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name != nullptr) label->setObjectName(name);
    label->setStyleSheet("color: white;");
    return label;
}

}  // namespace

// Clears the rotation and the shift, which were chosen for the previous feed and need not suit the
// next one. Both values are written even if they were already at their defaults.
void ResetFeedAdjustments(Globals& globals, const SettingsFile& settings,
                          platform::Dialogs& dialogs) {
    // This test has to come before the values are cleared. A ShiftEnvelope of 2 with no rotation
    // brings up the message; with both at their defaults the reset is silent.
    if (globals.RotateEnvelope180 || globals.ShiftEnvelope != 0)
        dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok,
                             "A new Envelope Feed has been selected\r\nFeed adjustments have been "
                             "reset to defaults."});
    globals.RotateEnvelope180 = false;
    globals.ShiftEnvelope = 0;
    WriteSetting(settings, globals, &Globals::RotateEnvelope180);
    WriteSetting(settings, globals, &Globals::ShiftEnvelope);
}

// Looks for a caption in two steps: the stored one, then the default for the slot in the current
// unit system. If there is no default either, the result is an empty string, so callers need no
// error path.
QString EnvelopeCaptionOf(const Globals& globals, int number) {
    QString stored = StoredEnvelopeCaption(globals, number);
    if (!stored.isEmpty()) return stored;
    return DefaultEnvelopeCaption(number, globals.MetricMode).value_or(QString());
}

// Stores under the unit system in force now, so renaming envelope 1 in metric mode changes
// DLCaption and leaves BusinessCaption alone. An empty caption is stored as it is, and
// EnvelopeCaptionOf then falls back to the default.
void StoreEnvelopeCaption(Globals& globals, const SettingsFile& settings, int number,
                          const QString& caption) {
    const auto member = CaptionMember(globals.MetricMode, number);
    globals.*member = caption.toStdString();
    WriteSetting(settings, globals, member);
}

// --- The common dialog ---

EnvelopeDialog::EnvelopeDialog(EnvelopeFormContext context, const QString& caption, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
    setWindowTitle(caption);
}

// The gradient goes down first so that whatever the base class draws lies on top of it.
void EnvelopeDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    platform::PaintBlueFormGradient(painter, size());
    QDialog::paintEvent(event);
}

// Creates the row and returns it for the caller to place in its own layout. Each button is wired
// to ChooseEnvelope; a form that wants another reaction has to disconnect that first, as
// TAdjFontForm does.
QWidget* EnvelopeDialog::EnvelopeButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    for (int number = 1; number <= 4; ++number) {
        auto* button = new QToolButton(row);
        button->setObjectName(kEnvelopeButtons[number - 1]);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumWidth(90);
        connect(button, &QToolButton::clicked, this, [this, number] { ChooseEnvelope(number); });
        layout->addWidget(button);
    }
    // Runs after the loop because it is given the dialog rather than the buttons, so they must
    // already exist under their object names. Forms call it again after saving so that the row
    // reflects changed captions and sizes.
    SetupEnvelopeButtons(*this, context_.globals, context_.envelopes, context_.bitmaps);
    return row;
}

// Records the choice before calling EnvelopeChosen, because the overrides read Chosen() to find
// the record to show.
void EnvelopeDialog::ChooseEnvelope(int number) {
    assert(number >= 1 && number <= 4);
    chosen_ = number;
    // Every button in the dialog is set to navy first, which clears the red from the envelope
    // chosen before. Only then is the new one marked.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->setStyleSheet("color: navy;");
    if (auto* button = findChild<QAbstractButton*>(kEnvelopeButtons[number - 1]))
        button->setStyleSheet("color: red;");
    EnvelopeChosen();
}

void EnvelopeDialog::Say(const std::string& text) {
    context_.dialogs.ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

QString EnvelopeDialog::DefaultCaption(int number) const {
    return DefaultEnvelopeCaption(number, context_.globals.MetricMode).value_or(QString());
}

// --- Feed methods ---

namespace {

struct FeedButton {
    const char* name;
    int feed;
};
// Entry i holds feed i + 1. The constructor of TEnvFeedForm relies on this order when it places
// the heading between the two groups of five. Feed 11, the printer's own envelope settings, has no
// button and is reached from the Options menu.
constexpr FeedButton kFeedButtons[] = {
    {"MyWay1CMD", 1},    {"MyWay2CMD", 2},      {"MiddleWayCMD", 3},   {"TheirWay1CMD", 4},
    {"TheirWay2CMD", 5}, {"DJFrontWay1CMD", 6}, {"DJFrontWay2CMD", 7}, {"DJRearWayCMD", 8},
    {"BJEnvWay1CMD", 9}, {"BJEnvWay2CMD", 10},
};

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A picture of the sheet the feed prints on with the envelope where the feed puts it: a
// letter sheet turned sideways, or for the envelope modes a sheet the envelope's own size.
QPixmap FeedPicture(int feed, const labels::EnvelopeTypeRecord& envelope) {
    // At 8 pixels to the inch the 11 by 8.5 inch sheet takes 88 by 68 pixels. The picture is 90 by
    // 70, and the 2 extra pixels leave room for the border line at the right and bottom.
    constexpr double kPixelsPerInch = 8;
    // Asks the printing code itself where this feed puts the envelope, so the picture follows the
    // same placement as the print. Only the origin is taken from the result; width and height come
    // from the envelope passed in.
    const labels::EnvelopeTypeRecord placed = labels::SelectEnvelopeForPrinting(envelope, feed);
    const bool ownSize = labels::EnvelopePaperForFeed(feed) == labels::EnvelopePaper::EnvelopeSize;
    const QSizeF sheet = ownSize ? QSizeF(envelope.width, envelope.height) : QSizeF(11, 8.5);
    QPixmap picture(static_cast<int>(11 * kPixelsPerInch) + 2,
                    static_cast<int>(8.5 * kPixelsPerInch) + 2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor("#555753"));
    painter.setBrush(Qt::white);
    // The offset of 0.5 centres the one-pixel outline on a pixel, so the line stays crisp instead
    // of being spread over two.
    painter.drawRect(
        QRectF(0.5, 0.5, sheet.width() * kPixelsPerInch, sheet.height() * kPixelsPerInch));
    // The printer puts an envelope whose sheet position is off the left edge at the right.
    const double x = ownSize ? 0 : (placed.originX < 0.01F ? 0 : 11 - envelope.width);
    const double y = ownSize ? 0 : placed.originY;
    const QRectF body(0.5 + x * kPixelsPerInch, 0.5 + y * kPixelsPerInch,
                      envelope.width * kPixelsPerInch, envelope.height * kPixelsPerInch);
    painter.setBrush(QColor("#fce94f"));
    painter.setPen(QColor("#8f5902"));
    painter.drawRect(body);
    // The address block, upside down for the turned feed.
    painter.setPen(QPen(QColor("#204a87"), 1.5));
    // Feed 7 is the turned one. Its three lines sit at 0.30, 0.42 and 0.54 of the height, starting
    // 0.2 of the width in; for the other feeds they sit at 0.50, 0.62 and 0.74, starting at 0.45.
    // Each line is 0.35 of the width long.
    const bool turned = feed == 7;
    for (int line = 0; line < 3; ++line) {
        const double down = body.height() * (turned ? 0.3 + 0.12 * line : 0.5 + 0.12 * line);
        const double left = body.width() * (turned ? 0.2 : 0.45);
        painter.drawLine(QPointF(body.left() + left, body.top() + down),
                         QPointF(body.left() + left + body.width() * 0.35, body.top() + down));
    }
    return picture;
}

}  // namespace

// Builds the menu, the ten feed buttons and the text naming the current feed, then calls
// PressButtons to bring them into line with EnvelopeFeedMethod. The pictures are drawn here once,
// for the envelope current at opening, and PressButtons changes only captions and checked states.
TEnvFeedForm::TEnvFeedForm(EnvelopeFormContext context, QWidget* parent)
    : EnvelopeDialog(std::move(context), " Envelope Feed Methods", parent),
      feedMode_(WhiteLabel(this, {}, "pnlFeedMode")) {
    setObjectName("EnvFeedForm");
    Globals& g = context_.globals;
    // A value above 11 becomes 10 in memory, without being written to the settings. The value 11
    // is kept, since it stands for the printer's own envelope settings; no button is then pressed,
    // but the text below the grid still describes the feed.
    if (g.EnvelopeFeedMethod > 11) g.EnvelopeFeedMethod = 10;
    auto* menu = new QMenuBar(this);
    QMenu* options = menu->addMenu("&Options");
    options->addAction("&Adjustments", this, [this] { Adjustments1Click(); });
    QAction* printer = options->addAction("&Use Printer Envelope Settings", this, [this] {
        platform::MessageRequest question(
            MessageKind::Confirmation, Buttons::YesNo,
            "Larkspur normally prints envelopes that are fed into the printer like a sheet of "
            "paper, as shown in the \"Envelope Feed Methods\" screen.\rThis allows you complete "
            "freedom in configuring and printing envelopes.\r\rA few printers will not allow you "
            "to feed envelopes in this manner.\rWe can accomodate those printers by using your "
            "printer's envelope settings, but you will be limited to those envelopes your "
            "printer driver supports.\r\r\rDo you want to use your printer's settings?\r");
        question.help_context = kEnvelopePrinterSettingsHelp;
        const DialogResult answer = context_.dialogs.ShowMessage(question);
        // The conditions are tested from left to right, so the settings form opens only after a
        // Yes and only if a handler is installed. If that form reports false, this one stays open
        // with the adjustments untouched.
        if (answer != DialogResult::Yes || !ShowPaperSizeForm || !ShowPaperSizeForm()) return;
        // Reached only when the settings form was accepted. Feed 11 is a new feed like any other,
        // so the old adjustments are dropped before this form closes.
        ResetFeedAdjustments(context_.globals, context_.settings, context_.dialogs);
        accept();
    });
    printer->setObjectName("UsePrinterEnvelopeSettings1");
    // The entry exists in either case, so it can still be found by name, but the user sees it only
    // when UseStorePrn is set.
    printer->setVisible(g.UseStorePrn);
    QMenu* help = menu->addMenu("&Help");
    help->addAction("&Envelope Feed Help", this, [this] { platform::RequestWindowHelp(*this); })
        ->setObjectName("EnvelopeFeedHelp1");
    help->addAction("Support Via &Internet", this,
                    [this] {
                        if (context_.runCommand) context_.runCommand("SupportViaInternet1Click");
                    })
        ->setObjectName("SupportViaInternet1");

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(WhiteLabel(this, "Select a feed appropriate for your printer"));
    auto* grid = new QGridLayout;
    for (const FeedButton& feed : kFeedButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(feed.name);
        button->setCheckable(true);
        button->setMinimumSize(150, 48);
        // A picture of where the envelope goes, and the same in words.
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The clamp guards the slot lookup: a current envelope number of 0 shows envelope 1, and
        // one above 4 shows envelope 4.
        const labels::EnvelopeTypeRecord& envelope =
            context_.types.Slot(std::clamp<int>(g.CurrentEnvelopeNumber, 1, 4));
        const QPixmap picture = FeedPicture(feed.feed, envelope);
        button->setIcon(QIcon(picture));
        button->setIconSize(picture.size());
        button->setToolTip(Utf8(labels::FeedMethodName(feed.feed)) + ": " +
                           Utf8(labels::FeedMethodPlacement(feed.feed)));
        // The lambda captures a copy of the number, because the loop variable is gone by the time
        // the button is clicked.
        const int number = feed.feed;
        connect(button, &QToolButton::clicked, this, [this, number] { ChooseFeed(number); });
        const int index = feed.feed - 1;
        // The sixth feed starts the ink jet group, so the heading is added just before its button,
        // in row 2 across all five columns. Feeds 1 to 5 fill row 1 and feeds 6 to 10 fill row 3;
        // feed 7 has index 6 and lands in row 3, column 1.
        if (index == 5)
            grid->addWidget(WhiteLabel(this, "Desk Jet / Bubble Jet / Ink Jet Compatibles"), 2, 0,
                            1, 5);
        grid->addWidget(button, index < 5 ? 1 : 3, index % 5);
    }
    layout->addLayout(grid);
    layout->addWidget(feedMode_);
    auto* accept = Button(this, "CloseCMD", " &Accept ");
    connect(accept, &QPushButton::clicked, this, [this] { CloseCMDClick(); });
    layout->addWidget(accept, 0, Qt::AlignRight);
    // Comes last because PressButtons looks up all ten buttons by name and uses each without a
    // null check.
    PressButtons();
}

QString TEnvFeedForm::FeedModeText() const {
    return feedMode_->text();
}

// Sets each button from EnvelopeFeedMethod instead of trusting its own state, since a checkable
// button toggles itself when clicked. Clicking the selected feed again would otherwise leave it
// unpressed. setChecked does not emit clicked, so this does not lead back into ChooseFeed.
void TEnvFeedForm::PressButtons() {
    const int feed = context_.globals.EnvelopeFeedMethod;
    for (const FeedButton& button : kFeedButtons) {
        auto* control = findChild<QToolButton*>(button.name);
        control->setChecked(button.feed == feed);
        // The feed's name stands where a picture of the feed would be.
        const std::string_view name = labels::FeedMethodName(button.feed);
        QString feedName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        // Long names on two lines, broken at the blank nearest their middle.
        if (feedName.size() > 18) {
            // Both searches start at the middle and include it. In a name of 21 characters the
            // middle is 10; with blanks at 8 and 13 the distances are 2 and 3, so the break falls
            // at 8. A tie goes to the earlier blank.
            const qsizetype middle = feedName.size() / 2;
            const qsizetype before = feedName.lastIndexOf(' ', middle);
            const qsizetype after = feedName.indexOf(' ', middle);
            const qsizetype at = before < 0  ? after
                                 : after < 0 ? before
                                             : (middle - before <= after - middle ? before : after);
            // The blank is replaced, not added to, so the name keeps its length. A position of -1,
            // when there is no blank, or 0, for a leading blank, leaves the name on one line.
            if (at > 0) feedName[at] = '\n';
        }
        control->setText(button.feed == feed ? feedName + "\n ( Selected ) " : feedName);
    }
    feedMode_->setText("Currently selected:   " + Utf8(labels::FeedMethodName(feed)) + "\n" +
                       Utf8(labels::FeedMethodPlacement(feed)));
}

// Takes effect at once: the feed is set, the adjustments are reset, both are written to the
// settings and the buttons are redrawn. The Accept button therefore has nothing to store. Choosing
// the feed already in force goes through the same steps and clears its adjustments too.
void TEnvFeedForm::ChooseFeed(int feed) {
    assert(feed >= 1 && feed <= 10);
    Globals& g = context_.globals;
    g.EnvelopeFeedMethod = static_cast<std::uint8_t>(feed);
    ResetFeedAdjustments(g, context_.settings, context_.dialogs);
    WriteSetting(context_.settings, g, &Globals::EnvelopeFeedMethod);
    PressButtons();
}

// The warning appears only while no feed is selected, since the left operand is tested first. OK
// returns to the form to pick one; Cancel closes the form with the feed still at 0.
bool TEnvFeedForm::CloseCMDClick() {
    if (context_.globals.EnvelopeFeedMethod == 0 &&
        context_.dialogs.ShowMessage(
            {MessageKind::Warning, Buttons::OkCancel,
             "You must select a feed method to print envelopes correctly"}) != DialogResult::Cancel)
        return false;
    accept();
    return true;
}

void TEnvFeedForm::Adjustments1Click() {
    if (context_.globals.EnvelopeFeedMethod == 0) {
        Say("You have to select a Feed Method before adjusting it");
        return;
    }
    // The form lives on the stack, which works because exec() does not return until it has been
    // closed.
    TCorrectionForm adjustments(context_, this);
    adjustments.exec();
}

// --- Feed adjustments ---

TCorrectionForm::TCorrectionForm(EnvelopeFormContext context, QWidget* parent)
    : EnvelopeDialog(std::move(context), "Feed Adjustments", parent),
      rotate_(new QCheckBox(this)),
      shiftRight_(new QRadioButton(this)),
      shiftLeft_(new QRadioButton(this)),
      noShift_(new QRadioButton(this)) {
    setObjectName("CorrectionForm");
    rotate_->setObjectName("cbRotate180");
    shiftRight_->setObjectName("rbShiftRight");
    shiftLeft_->setObjectName("rbShiftLeft");
    noShift_->setObjectName("rbNoShift");
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QAction* help = menu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menu);
    // Puts one explanation and its control side by side on a white strip. Adding the control to
    // the row also moves it from the dialog to that strip, so the strip becomes its parent.
    const auto panel = [this, layout](QAbstractButton* control, const QString& text) {
        auto* box = new QWidget(this);
        box->setStyleSheet("background: white;");
        box->setAttribute(Qt::WA_StyledBackground);
        auto* row = new QHBoxLayout(box);
        auto* label = new QLabel(text, box);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        row->addWidget(control);
        layout->addWidget(box);
    };
    panel(rotate_,
          "If the return address prints on the bottom, instead of the top, you can either turn "
          "the envelope around, or check this box.");
    panel(shiftRight_, "If all the envelope text is much too far to the left, check this button");
    panel(shiftLeft_, "If all the envelope text is much too far to the right, check this button");
    panel(noShift_, "Check this button if text prints normally.");
    auto* buttons = new QHBoxLayout;
    auto* reset = Button(this, "ResetCMD", " &Reset to Defaults ");
    auto* close = Button(this, "CloseCMD", " &Close ");
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    Show();
    connect(reset, &QPushButton::clicked, this, [this] { ResetCMDClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Every click on one of these controls is stored immediately, which is why Close only closes
    // the form. The signal is clicked and not toggled, so the setChecked calls in Show do not
    // write the settings back.
    for (QAbstractButton* control :
         {static_cast<QAbstractButton*>(rotate_), static_cast<QAbstractButton*>(shiftRight_),
          static_cast<QAbstractButton*>(shiftLeft_), static_cast<QAbstractButton*>(noShift_)})
        connect(control, &QAbstractButton::clicked, this, [this] { Store(); });
}

// Reads the controls from Globals: a ShiftEnvelope of 1 is the right shift and 2 the left. Any
// other value, including one out of range, shows as no shift.
void TCorrectionForm::Show() {
    const Globals& g = context_.globals;
    rotate_->setChecked(g.RotateEnvelope180);
    shiftRight_->setChecked(g.ShiftEnvelope == 1);
    shiftLeft_->setChecked(g.ShiftEnvelope == 2);
    noShift_->setChecked(g.ShiftEnvelope != 1 && g.ShiftEnvelope != 2);
}

void TCorrectionForm::Store() {
    Globals& g = context_.globals;
    g.RotateEnvelope180 = rotate_->isChecked();
    g.ShiftEnvelope = shiftRight_->isChecked() ? 1 : shiftLeft_->isChecked() ? 2 : 0;
    WriteSetting(context_.settings, g, &Globals::RotateEnvelope180);
    WriteSetting(context_.settings, g, &Globals::ShiftEnvelope);
}

// Clears the values silently, unlike ResetFeedAdjustments, because the user has asked for it here.
// Show runs last so that the controls follow the new values.
void TCorrectionForm::ResetCMDClick() {
    Globals& g = context_.globals;
    g.RotateEnvelope180 = false;
    g.ShiftEnvelope = 0;
    WriteSetting(context_.settings, g, &Globals::RotateEnvelope180);
    WriteSetting(context_.settings, g, &Globals::ShiftEnvelope);
    Show();
}

// --- Lengths ---

bool EnvelopeLengthDialog::Millimetres() const {
    // Until UnitChoice has created the radio buttons the answer is false, so lengths count as
    // inches.
    return millimetres_ != nullptr && millimetres_->isChecked();
}

// Clicks the radio button instead of setting a flag, so the fields are converted just as they are
// when the user switches. Does nothing if the unit is already in force, and needs UnitChoice to
// have run before it can switch to millimetres.
void EnvelopeLengthDialog::SetMillimetres(bool millimetres) {
    if (millimetres == Millimetres()) return;
    (millimetres ? millimetres_ : inches_)->click();
}

// The two radio buttons share one parent, which makes them exclude each other. For that reason one
// toggled signal covers both directions: choosing inches unchecks millimetres and reports false.
QWidget* EnvelopeLengthDialog::UnitChoice(const QString& inches, const QString& millimetres) {
    auto* box = new QGroupBox(this);
    box->setObjectName("rgMM");
    auto* layout = new QHBoxLayout(box);
    inches_ = new QRadioButton(inches, box);
    millimetres_ = new QRadioButton(millimetres, box);
    inches_->setStyleSheet("color: white;");
    millimetres_->setStyleSheet("color: white;");
    layout->addWidget(inches_);
    layout->addWidget(millimetres_);
    (context_.globals.MetricMode ? millimetres_ : inches_)->setChecked(true);
    // Connected after the initial setChecked, so opening the form converts nothing. While no
    // envelope is chosen there are no lengths to convert, and a switch only changes the unit used
    // when one is shown later.
    connect(millimetres_, &QRadioButton::toggled, this, [this](bool on) {
        if (Chosen() != 0) UnitsSwitched(on);
    });
    return box;
}

QLineEdit* EnvelopeLengthDialog::LengthEdit(const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    // The filter is a child of the edit, so it is destroyed with it.
    edit->installEventFilter(new NumericKeys(edit));
    return edit;
}

// Uses the unit chosen in the dialog, which starts from MetricMode but can differ from it later. A
// length that cannot be formatted appears as 0. Inches is the way back and reads the text in the
// same unit.
void EnvelopeLengthDialog::ShowLength(QLineEdit& edit, double inches) const {
    edit.setText(
        InchesToUnitText(Millimetres() ? kUnitMillimetres : kUnitInches, inches).value_or("0"));
}

double EnvelopeLengthDialog::Inches(const QLineEdit& edit) const {
    return UnitTextToInches(edit.text(), Millimetres() ? kUnitMillimetres : kUnitInches);
}

// Converts the text now in the fields rather than reading the record again, so values typed but
// not yet saved survive a change of unit. The prefix \"dim\" marks a length field; a length edit
// named otherwise would keep its old number under the new unit.
void EnvelopeLengthDialog::UnitsSwitched(bool toMillimetres) {
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (edit->objectName().startsWith("dim"))
            edit->setText(ConvertUnitText(edit->text(), toMillimetres));
}

// --- Text margins ---

namespace {

// Says where a field's value lives in the record. Either length is set, for a value held directly
// in the record, or block and blockLength together name a coordinate inside one of the text
// blocks.
struct MarginEdit {
    const char* name;
    float labels::EnvelopeTypeRecord::*length;
    float labels::EnvelopeTextBlock::*blockLength;
    labels::EnvelopeTextBlock labels::EnvelopeTypeRecord::*block;
};

// Returns a reference, so the same table serves ShowEnvelope for reading and SaveCMDClick for
// writing. For dimAddTop, length is null and the result is record.addressBlock.y; for dimLogoTop
// it is record.logoY.
float& LengthOf(labels::EnvelopeTypeRecord& record, const MarginEdit& edit) {
    if (edit.length != nullptr) return record.*(edit.length);
    return (record.*(edit.block)).*(edit.blockLength);
}

using R = labels::EnvelopeTypeRecord;
using B = labels::EnvelopeTextBlock;
constexpr MarginEdit kMarginEdits[] = {
    {"dimAddTop", nullptr, &B::y, &R::addressBlock},
    {"dimAddLeft", nullptr, &B::x, &R::addressBlock},
    {"dimRetTop", nullptr, &B::y, &R::returnBlock},
    {"dimRetLeft", nullptr, &B::x, &R::returnBlock},
    {"dimNoteTop", nullptr, &B::y, &R::noteBlock},
    {"dimNoteLeft", nullptr, &B::x, &R::noteBlock},
    {"dimBarTop", nullptr, &B::y, &R::barcodeBlock},
    {"dimBarLeft", nullptr, &B::x, &R::barcodeBlock},
    {"dimLogoTop", &R::logoY, nullptr, nullptr},
    {"dimLogoLeft", &R::logoX, nullptr, nullptr},
    {"dimLogoWidth", &R::logoWidth, nullptr, nullptr},
    {"dimLogoHeight", &R::logoHeight, nullptr, nullptr},
};

// Matched to kMarginEdits by position alone. A field added, removed or moved in one table needs
// the same change in the other, or captions will stand beside the wrong values.
constexpr const char* kMarginCaptions[] = {
    "Address Top", "Address Left", "Return Address Top", "Return Address Left",
    "Note Top",    "Note Left",    "Barcode Top",        "Barcode Left",
    "Logo Top",    "Logo Left",    "Logo Width",         "Logo Height"};

}  // namespace

TMarginForm::TMarginForm(EnvelopeFormContext context, QWidget* parent)
    : EnvelopeLengthDialog(std::move(context), "Envelope Text Margins", parent),
      which_(WhiteLabel(this, "Select an Envelope to Edit", "WhichEnvLabel")),
      width_(WhiteLabel(this, {}, "lblEnvWidth")),
      height_(WhiteLabel(this, {}, "lblEnvHeight")),
      entry_(new QWidget(this)) {
    setObjectName("MarginForm");
    entry_->setObjectName("pnlEntry");
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QAction* help = menu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menu);
    layout->addWidget(which_);
    layout->addWidget(EnvelopeButtons());
    layout->addWidget(UnitChoice(" Inches", " Millimeters"));
    auto* grid = new QGridLayout(entry_);
    grid->addWidget(WhiteLabel(entry_, "ENVELOPE WIDTH:"), 0, 0);
    grid->addWidget(width_, 0, 1);
    grid->addWidget(WhiteLabel(entry_, "ENVELOPE HEIGHT:"), 0, 2);
    grid->addWidget(height_, 0, 3);
    for (std::size_t i = 0; i < std::size(kMarginEdits); ++i) {
        // Two fields share a row, each taking a caption column and an edit column, below the row
        // with the envelope size. Entry 5, dimNoteLeft, goes to row 1 + 5 / 2 = 3, with its
        // caption in column 2 and its edit in column 3.
        const int row = 1 + static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2) * 2;
        grid->addWidget(WhiteLabel(entry_, kMarginCaptions[i]), row, column);
        QLineEdit* edit = LengthEdit(kMarginEdits[i].name);
        edit->setParent(entry_);
        grid->addWidget(edit, row, column + 1);
    }
    layout->addWidget(entry_);
    // The fields stay hidden until EnvelopeChosen has filled them, so there is nothing to edit
    // before an envelope is picked.
    entry_->hide();
    auto* buttons = new QHBoxLayout;
    auto* save = Button(this, "SaveCMD", " &Save ");
    auto* defaults = Button(this, "DefaultsCMD", " &Revert to Defaults ");
    auto* close = Button(this, "CloseCMD", " &Close ");
    buttons->addWidget(save);
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { SaveCMDClick(); });
    connect(defaults, &QPushButton::clicked, this, [this] { DefaultsCMDClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// The name must be one from kMarginEdits. A missing field is a programming error, caught by the
// assert and not reported to the caller.
QLineEdit& TMarginForm::Edit(const char* name) {
    auto* edit = findChild<QLineEdit*>(name);
    assert(edit != nullptr);
    return *edit;
}

void TMarginForm::EnvelopeChosen() {
    which_->setText("Edit " + EnvelopeCaptionOf(context_.globals, Chosen()) + " Envelope");
    ShowEnvelope();
    entry_->show();
}

void TMarginForm::ShowEnvelope() {
    labels::EnvelopeTypeRecord& record = context_.types.Slot(Chosen());
    const bool mm = Millimetres();
    width_->setText(FormatLengthInUnit(mm, record.width));
    height_->setText(FormatLengthInUnit(mm, record.height));
    for (const MarginEdit& edit : kMarginEdits) ShowLength(Edit(edit.name), LengthOf(record, edit));
}

// The base class converts only line edits. The envelope's width and height are labels here, so
// they have to be converted separately to stay in the same unit as the fields.
void TMarginForm::UnitsSwitched(bool toMillimetres) {
    EnvelopeLengthDialog::UnitsSwitched(toMillimetres);
    width_->setText(ConvertUnitText(width_->text(), toMillimetres));
    height_->setText(ConvertUnitText(height_->text(), toMillimetres));
}

// Converts all twelve fields back to inches in the record, then writes the envelope types to their
// file. Without a chosen envelope there is no record to write to, so the click is ignored.
void TMarginForm::SaveCMDClick() {
    if (Chosen() == 0) return;
    labels::EnvelopeTypeRecord& record = context_.types.Slot(Chosen());
    for (const MarginEdit& edit : kMarginEdits)
        LengthOf(record, edit) = static_cast<float>(Inches(Edit(edit.name)));
    context_.types.SaveEnvelopeTypes(context_.globals.EnvelopeTypeFileName);
    SetupEnvelopeButtons(*this, context_.globals, context_.envelopes, context_.bitmaps);
    entry_->hide();
    which_->setText("Select an Envelope to Edit");
}

void TMarginForm::DefaultsCMDClick() {
    if (Chosen() == 0) {
        Say("Select an envelope first");
        return;
    }
    // Changes the record in memory straight away but does not write the file, which is why the
    // message points to the Save button. ShowEnvelope then replaces whatever was typed in the
    // fields.
    labels::ResetEnvelopeGeometry(context_.types.Slot(Chosen()));
    ShowEnvelope();
    Say(kDefaultsSaid);
}

// --- New envelope and envelope name ---

TDefineCustomForm::TDefineCustomForm(EnvelopeFormContext context, bool sizes, QWidget* parent)
    : EnvelopeLengthDialog(std::move(context),
                           sizes ? "Configure New Envelope" : "Change Envelope Name", parent),
      sizes_(sizes),
      name_(new QLineEdit(this)),
      width_(LengthEdit("dimEnvWidth")),
      height_(LengthEdit("dimEnvHeight")),
      useDimensions_(new QCheckBox("Use Dimensions for Name", this)),
      entry_(new QWidget(this)) {
    // One class serves two dialogs: with sizes it edits name and dimensions, without it only the
    // name. The object name differs so that the two can be told apart.
    setObjectName(sizes ? "DefineCustomForm" : "ChangeCaptionForm");
    name_->setObjectName("edCaptionName");
    useDimensions_->setObjectName("cbUseDimensions");
    useDimensions_->setStyleSheet("color: white;");
    entry_->setObjectName("pnlEntry");
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QAction* help = menu->addAction("&Help");
    help->setObjectName("Help1");
    connect(help, &QAction::triggered, this, [this] { platform::RequestWindowHelp(*this); });
    layout->setMenuBar(menu);
    layout->addWidget(WhiteLabel(this, sizes ? "Select an Existing Envelope to Change or Replace."
                                             : "Select an Envelope to Rename"));
    layout->addWidget(EnvelopeButtons());
    QWidget* units = UnitChoice(" inches", " mm");
    layout->addWidget(units);
    // The unit choice is created even for renaming and then hidden, because ShowLength and Inches
    // depend on its state.
    units->setVisible(sizes);
    auto* grid = new QGridLayout(entry_);
    grid->addWidget(WhiteLabel(entry_, "Envelope Name"), 0, 0);
    name_->setParent(entry_);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(useDimensions_, 1, 1);
    useDimensions_->setParent(entry_);
    width_->setParent(entry_);
    height_->setParent(entry_);
    if (sizes) {
        grid->addWidget(WhiteLabel(entry_, "Width"), 2, 0);
        grid->addWidget(width_, 2, 1);
        grid->addWidget(WhiteLabel(entry_, "Height"), 3, 0);
        grid->addWidget(height_, 3, 1);
    } else {
        // The length edits exist in both modes, since EnvelopeChosen fills them either way. When
        // renaming they are hidden and belong to no layout row.
        width_->hide();
        height_->hide();
    }
    layout->addWidget(entry_);
    entry_->setVisible(!sizes);
    auto* buttons = new QHBoxLayout;
    auto* save = Button(this, "SaveCMD", " &Save ");
    auto* defaults =
        Button(this, "DefaultsCMD", sizes ? " &Revert to Defaults " : " &Revert to Default");
    auto* close = Button(this, "CloseCMD", " &Close ");
    buttons->addWidget(save);
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { SaveCMDClick(); });
    connect(defaults, &QPushButton::clicked, this, [this] { DefaultsCMDClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(useDimensions_, &QCheckBox::clicked, this, [this] { UseDimensionsClicked(); });
}

void TDefineCustomForm::EnvelopeChosen() {
    const labels::EnvelopeTypeRecord& record = context_.types.Slot(Chosen());
    ShowLength(*width_, record.width);
    ShowLength(*height_, record.height);
    name_->setText(EnvelopeCaptionOf(context_.globals, Chosen()));
    // When renaming, the newly shown name is the stored one, so the tick from the previous
    // envelope no longer applies. setChecked does not emit clicked, so UseDimensionsClicked does
    // not run and put the old name back.
    if (!sizes_) useDimensions_->setChecked(false);
    entry_->show();
}

// Replaces the base conversion with fixed rounding: one decimal for millimetres, two for inches. A
// width of 9.5 inches becomes 9.5 x 25.4 = 241.3 mm. Text that is not a number counts as 0.
void TDefineCustomForm::UnitsSwitched(bool toMillimetres) {
    for (QLineEdit* edit : {width_, height_}) {
        const double value = edit->text().toDouble();
        edit->setText(toMillimetres ? FormatFixed(value * kMillimetresPerInch, 1).value_or("0")
                                    : FormatFixed(value * kInchesPerMillimetre, 2).value_or("0"));
    }
}

void TDefineCustomForm::UseDimensionsClicked() {
    if (!useDimensions_->isChecked()) {
        name_->setText(keptName_);
        return;
    }
    // The name is kept when the box is ticked, so that unticking it can bring back what was typed
    // before.
    keptName_ = name_->text();
    QString width = width_->text();
    QString height = height_->text();
    // When renaming, the size comes from the record in the program's unit system, because the
    // length fields and the unit choice are hidden. When defining an envelope, the text just typed
    // is used, so widths and heights not yet saved appear in the name: 9.5 and 4 give \" 9.5 x 4
    // \".
    if (!sizes_ && Chosen() != 0) {
        const labels::EnvelopeTypeRecord& record = context_.types.Slot(Chosen());
        width = FormatLengthInUnit(context_.globals.MetricMode, record.width);
        height = FormatLengthInUnit(context_.globals.MetricMode, record.height);
    }
    name_->setText(" " + width + " x " + height + " ");
}

void TDefineCustomForm::SaveCMDClick() {
    if (Chosen() == 0) return;
    labels::EnvelopeTypeRecord& record = context_.types.Slot(Chosen());
    if (sizes_) {
        const double width = Inches(*width_);
        const double height = Inches(*height_);
        // The fields show rounded text, so reading them back rarely gives exactly the stored
        // length. Differences of up to 0.005 inch are ignored: 9.503 against 9.5 raises no
        // question, while 9.51 does.
        if (std::abs(width - record.width) > 0.005 || std::abs(height - record.height) > 0.005) {
            if (context_.dialogs.ShowMessage(
                    {MessageKind::Warning, Buttons::YesNo,
                     "The envelope dimensions have been changed. \r\nIs that what you want to "
                     "do?"}) == DialogResult::Yes) {
                record.width = static_cast<float>(width);
                record.height = static_cast<float>(height);
            } else {
                // On No the fields return to the stored size, but saving goes on with the name.
                ShowLength(*width_, record.width);
                ShowLength(*height_, record.height);
            }
        }
        entry_->hide();
    }
    StoreEnvelopeCaption(context_.globals, context_.settings, Chosen(), name_->text());
    if (sizes_) {
        // Has to follow the change of size, since it works on the record as it now stands. It is
        // the call behind the margin form's revert button, so saving here also replaces text
        // margins set there, whether or not the size changed.
        labels::ResetEnvelopeGeometry(record);
        context_.types.SaveEnvelopeTypes(context_.globals.EnvelopeTypeFileName);
    }
    SetupEnvelopeButtons(*this, context_.globals, context_.envelopes, context_.bitmaps);
}

void TDefineCustomForm::DefaultsCMDClick() {
    if (!sizes_) {
        // When renaming, only the text field changes; the default name is stored when Save is
        // clicked.
        if (Chosen() != 0) name_->setText(DefaultCaption(Chosen()));
        return;
    }
    if (Chosen() == 0) {
        Say("Select an envelope first");
        return;
    }
    // ResetEnvelopeSizes fills all four envelopes, so it works on a scratch array and only the
    // chosen one's width and height are copied. Calling it on the real records would reset the
    // other three as well.
    std::array<labels::EnvelopeTypeRecord, 4> defaults{};
    labels::ResetEnvelopeSizes(defaults, context_.globals.MetricMode);
    labels::EnvelopeTypeRecord& record = context_.types.Slot(Chosen());
    record.width = defaults[static_cast<std::size_t>(Chosen() - 1)].width;
    record.height = defaults[static_cast<std::size_t>(Chosen() - 1)].height;
    // The geometry is reset after the default size is in place, the same order as in SaveCMDClick.
    // Neither the record nor the name is written to disk until Save.
    labels::ResetEnvelopeGeometry(record);
    ShowLength(*width_, record.width);
    ShowLength(*height_, record.height);
    name_->setText(DefaultCaption(Chosen()));
    Say(kDefaultsSaid);
}

// --- Fonts ---

namespace {

struct SheetButton {
    const char* name;
    const char* caption;
    int slot;
};
// The table order is the order on screen, four to a row, and does not follow the slots: the third
// button, 5163, uses slot 5. The slot is what LabelFonts passes to the label kind table, so it
// must stay with its button when entries are moved.
constexpr SheetButton kSheetButtons[] = {
    {"Label5160CMD", "5160", 1},           {"Label5161CMD", "5161", 2},
    {"Label5163CMD", "5163", 5},           {"Label5162CMD", "5162", 3},
    {"Label5197CMD", "5197", 4},           {"Label5267CMD", "5267", 0},
    {"Label5164PCMD", "5164 Portrait", 7}, {"Label5164LCMD", "5164 Landscape", 6},
};

}  // namespace

TAdjFontForm::TAdjFontForm(EnvelopeFormContext context, ShellDialogs& questions,
                           labels::LabelKindTable& kinds, QWidget* parent)
    : EnvelopeDialog(std::move(context), "Fonts for Envelopes and Labels", parent),
      questions_(questions),
      kinds_(kinds) {
    setObjectName("AdjFontForm");
    // LabelFonts takes records straight from the table, so the label kinds have to be loaded
    // before a button can be clicked.
    kinds_.EnsureLabelKindsLoaded();
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* help = menu->addMenu("&Help");
    help->addAction("&Envelope Fonts", this,
                    [this] { platform::RequestHelp(*this, kEnvelopeFontsHelp); })
        ->setObjectName("EnvelopeFonts1");
    help->addAction("&Label Fonts", this, [this] { platform::RequestHelp(*this, kLabelFontsHelp); })
        ->setObjectName("LabelFonts1");
    layout->setMenuBar(menu);
    layout->addWidget(WhiteLabel(this, "Select Envelope"));
    QWidget* envelopes = EnvelopeButtons();
    layout->addWidget(envelopes);
    for (int number = 1; number <= 4; ++number) {
        auto* button = findChild<QAbstractButton*>(kEnvelopeButtons[number - 1]);
        // EnvelopeButtons has already wired each button to ChooseEnvelope. That connection is
        // removed so that a click leads only to the font question, without recording a choice or
        // recolouring the buttons.
        disconnect(button, &QAbstractButton::clicked, this, nullptr);
        connect(button, &QAbstractButton::clicked, this, [this, number] { EnvelopeFonts(number); });
    }
    layout->addWidget(WhiteLabel(this, "Select Mail Label"));
    auto* sheets = new QGridLayout;
    int at = 0;
    for (const SheetButton& sheet : kSheetButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(sheet.name);
        button->setText(sheet.caption);
        button->setMinimumWidth(90);
        const int slot = sheet.slot;
        const QString caption = sheet.caption;
        connect(button, &QToolButton::clicked, this,
                [this, slot, caption] { LabelFonts(slot, caption); });
        sheets->addWidget(button, at / 4, at % 4);
        ++at;
    }
    layout->addLayout(sheets);
    auto* close = Button(this, "CloseCMD", " &Close ");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void TAdjFontForm::EnvelopeFonts(int number) {
    labels::EnvelopeTypeRecord& record = context_.types.Slot(number);
    const int answer = questions_.ShowThreeButtonDialog(
        "Change Fonts for:  " + EnvelopeCaptionOf(context_.globals, number) + " Envelope",
        "Address Text", "Return Address Text", "Note Text");
    // The three dialog results stand for the three captions in order. mrCancel therefore means the
    // note text here and not a cancelled dialog; any other answer selects no block.
    labels::EnvelopeTextBlock* block = answer == mrYes      ? &record.addressBlock
                                       : answer == mrNo     ? &record.returnBlock
                                       : answer == mrCancel ? &record.noteBlock
                                                            : nullptr;
    // The font changes only if a block was picked, a font chooser is installed and the chooser
    // returned a font. The chooser starts from the block's present font.
    if (block != nullptr && context_.chooseFont) {
        if (const std::optional<BlockFont> font = context_.chooseFont(BlockFontOf(*block)))
            StoreBlockFont(*block, *font);
    }
    // Runs on every path, so the types file is rewritten even when no font was changed.
    context_.types.SaveEnvelopeTypes(context_.globals.EnvelopeTypeFileName);
}

void TAdjFontForm::LabelFonts(int kind, const QString& caption) {
    (void)caption;
    labels::LabelKindRecord& record = kinds_.Slot(kind);
    // The answers here are button positions starting at 1, unlike the modal results in
    // EnvelopeFonts. Labels have no note block, so anything other than 1 or 2 changes nothing.
    const int answer =
        questions_.AskWithButtons("Change Fonts for:  ", "Address Text", "Return Address Text", {});
    labels::LabelTextBlock* block = answer == 1   ? &record.addressBlock
                                    : answer == 2 ? &record.returnBlock
                                                  : nullptr;
    if (block != nullptr && context_.chooseFont) {
        if (const std::optional<BlockFont> font = context_.chooseFont(BlockFontOf(*block)))
            StoreBlockFont(*block, *font);
    }
    kinds_.SaveLabelKinds();
}

}  // namespace lks::shell
