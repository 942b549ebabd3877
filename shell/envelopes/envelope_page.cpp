// The table engine's headers come before Qt's, whose keywords they use as names.
#include "addresses/address_data_module.h"
#include "tabledb/table.h"

#include "shell/envelopes/envelope_page.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolTip>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <filesystem>

#include "addresses/address_book.h"
#include "addresses/address_formats.h"
#include "addresses/forms/edit_notes_form.h"
#include "addresses/pick_lists.h"
#include "labels/barcode.h"
#include "labels/envelope_layout.h"
#include "labels/postnet_address.h"
#include "platform/dialogs.h"
#include "platform/qt/memo_lines.h"
#include "platform/qt/qt_canvas.h"
#include "shell/address_book/address_book_commands.h"
#include "shell/address_book/address_book_entries.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/address_form_services.h"
#include "shell/address_view_objects.h"
#include "shell/bitmap_resources.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"
#include "shell/database/database_tab.h"
#include "shell/envelopes/envelope_layout_form.h"
#include "shell/envelopes/envelope_printer_forms.h"
#include "shell/envelopes/envelope_setup_forms.h"
#include "shell/help_commands.h"
#include "shell/input_dlg.h"
#include "shell/labels/label_objects.h"
#include "shell/logo_picker.h"
#include "shell/main_form.h"
#include "shell/my_stretch_move.h"
#include "shell/printer_setup_dialog.h"
#include "shell/sheet_buttons.h"
#include "shell/shell_dialogs.h"
#include "shell/text_routines.h"
#include "shell/unit_conversions.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;

// Indexed by the envelope number less one, so the order must match the numbers 1 to 4 and the rows
// of kMenus in EnvelopeButtonMenu.
constexpr const char* kEnvelopeButtons[] = {"BusinessCMD", "PersonalCMD", "CatalogCMD", "CardCMD"};
constexpr const char* kSampleDigits =
    "123456789012345678901234567890123456789012345678901234567890";
constexpr const char* kSampleNote = "This is the Note Field";
// Limits for the Enter key, checked in eventFilter. kReturnMostLines also caps the height of the
// return box, while FitAddressBox has a cap of its own.
constexpr int kAddressMostLines = 6;
constexpr int kReturnMostLines = 5;

const addresses::PickList& BuiltInNotes() {
    static const addresses::PickList notes = {"NONE",
                                              "AIR MAIL",
                                              "CERTIFIED MAIL",
                                              "CONFIDENTIAL",
                                              "COMPUTER DISK - DO NOT BEND",
                                              "DO NOT BEND",
                                              "EXPRESS MAIL",
                                              "PERSONAL",
                                              "PRIORITY MAIL",
                                              "REGISTERED MAIL",
                                              "URGENT"};
    return notes;
}

// Finds a control that the window must already hold under this object name. A missing one is a
// programming error, which the assert stops; the rest of the page relies on these pointers being
// set.
template <typename T>
T* Child(QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(name);
    assert(found != nullptr);
    return found;
}

// Splits a box's text at either kind of line end and drops one empty line at the end, as a final
// line break leaves one. "A\r\nB\n" gives A and B, while "A\n\n" gives A and one empty line. An
// empty text gives no lines at all, so callers can test isEmpty().
QStringList LinesOf(const QString& text) {
    if (text.isEmpty()) return {};
    QString plain = text;
    plain.replace("\r\n", "\n");
    QStringList lines = plain.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

std::vector<std::string> ToStd(const QStringList& lines) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) out.push_back(line.toStdString());
    return out;
}

// The block's font at the preview's scale, at the window's resolution.
QFont PreviewFont(const labels::EnvelopeTextBlock& block, const EnvelopePreviewLayout& layout) {
    QFont font = BlockQFont(block);
    // Qt refuses a point size of 0 or less, which a small preview could otherwise ask for.
    font.setPointSize(std::max(1, layout.FontSize(block.fontSize)));
    return font;
}

// The stored colour has red in its lowest byte, then green, then blue, so 0x0000FF is pure red and
// comes out as "#ff0000".
QString BlockColour(const labels::EnvelopeTextBlock& block) {
    const auto rgb = static_cast<std::uint32_t>(block.fontColor);
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF))
        .name();
}

// |font height| of the font on the widget: its size in pixels at the widget's resolution.
int FontPixels(const QWidget& widget) {
    // A point is 1/72 inch: 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels.
    return NearestEven(widget.font().pointSizeF() * widget.logicalDpiY() / 72.0);
}

// Moves the box and gives it the block's look but not its size. LayoutEnvelopePreview fits that
// afterwards, since it depends on the font set here.
void PlaceText(QWidget& box, const labels::EnvelopeTextBlock& block,
               const EnvelopePreviewLayout& layout, PreviewPoint at) {
    box.move(at.left, at.top);
    box.setFont(PreviewFont(block, layout));
    QPalette palette = box.palette();
    palette.setColor(QPalette::Text, QColor(BlockColour(block)));
    box.setPalette(palette);
}

// Paints the bar-code control's "Data" as a POSTNET symbol.
class BarcodePainter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Takes over the label's painting: returning true for a paint event keeps QLabel from drawing
    // itself, and other events pass. The digits come from the "Data" property, set by
    // ShowBarcodeFor and by EnterMoveMode; without data the label stays blank.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* label = static_cast<QLabel*>(watched);
        const std::string data = label->property("Data").toString().toStdString();
        if (data.empty()) return true;
        QPainter painter(label);
        // The symbol at its true size in inches, drawn at the preview's pixels per inch.
        const int dpi = label->logicalDpiX();
        // With a preview of 48 pixels to the inch on a 96 dpi screen the painter is scaled by 48 /
        // 96 = 0.5. Before the first LayoutEnvelopePreview the property is not set and reads 0, so
        // nothing is scaled.
        const double scale = label->property("PreviewScale").toDouble();
        if (scale > 0 && dpi > 0) painter.scale(scale / dpi, scale / dpi);
        platform::QtCanvas canvas(painter);
        labels::TSSBarcode symbol;
        symbol.SetBarCodeType(labels::TBarCodeType::bcPostnet);
        symbol.SetAutoSize(true);
        symbol.SetData(data);
        symbol.SetScreenDpi(dpi);
        try {
            symbol.Paint(canvas);
        } catch (const std::exception&) {
            // Data the symbology refuses leaves the control empty.
        }
        return true;
    }
};

}  // namespace

// Binds the page to controls the window has already made, then hooks up events and commands. The
// page is a child of the window, which owns it. The return, note, logo and bar-code controls are
// looked up inside face_, and frame_ is built on it, so face_ must be declared ahead of them in
// the class: members are initialised in declaration order.
EnvelopePage::EnvelopePage(TMainForm& form)
    : QObject(&form),
      form_(form),
      g_(form.Environment().globals),
      types_(form.Environment().dialogs),
      backdrop_(Child<QWidget>(form, "EnvScrBevel")),
      face_(Child<QWidget>(form, "pnlEnv")),
      address_(Child<QTextEdit>(form, "AddressMemo")),
      return_(Child<QPlainTextEdit>(*face_, "ReturnMemo")),
      note_(Child<QLineEdit>(*face_, "edNote")),
      logo_(Child<QLabel>(*face_, "pnlLogo")),
      barcode_(Child<QLabel>(*face_, "Barcode1")),
      noteBox_(Child<QComboBox>(form, "NoteBox")),
      useReturn_(Child<QCheckBox>(form, "cbUsingReturn")),
      useLogo_(Child<QCheckBox>(form, "cbUsingLogo")),
      useBarcode_(Child<QCheckBox>(form, "cbUsingBarcode")),
      prefixes_(Child<QListWidget>(form, "lbTitles")),
      frame_(new TMyStretchMove(face_)) {
    setObjectName("EnvelopePage");
    // A hook that can be replaced: ChangeBlockFont calls it and FormContext passes it on to the
    // set-up dialogs, so one replacement serves both.
    ChooseFont = [this](const BlockFont& shown) { return ChooseBlockFont(shown, &form_); };
    noReturnCover_ = new QLabel(face_);
    noReturnCover_->setObjectName("pnlNoGood");
    noReturnCover_->setStyleSheet("background: #d8d8d8;");
    noReturnCover_->hide();
    frame_->setObjectName("MyStretchMove1");
    frame_->SetColor(Qt::red);
    // Letting go of the mouse ends a move or resize and stores it; Escape drops it.
    frame_->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { FinishMove(); };
    frame_->OnKeyDown = [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) CancelMove();
    };
    for (QWidget* box : {static_cast<QWidget*>(address_), static_cast<QWidget*>(return_)}) {
        box->installEventFilter(this);
    }
    address_->setLineWrapMode(QTextEdit::NoWrap);
    address_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box never scrolls sideways: the starts of the lines stay in view, as they print.
    connect(address_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0) address_->horizontalScrollBar()->setValue(0);
    });
    address_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    address_->document()->setDocumentMargin(1);
    return_->setLineWrapMode(QPlainTextEdit::NoWrap);
    return_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return_->document()->setDocumentMargin(1);
    face_->installEventFilter(this);
    backdrop_->installEventFilter(this);
    barcode_->installEventFilter(new BarcodePainter(barcode_));
    logo_->installEventFilter(this);
    RegisterCommands();
    // A print run with no feed chosen shows the feed form first.
    feedFormServices_ = dynamic_cast<LabelKindServices*>(&form.Environment().envelopeLabels);
    if (feedFormServices_ != nullptr)
        feedFormServices_->SetEnvelopeFeedForm([this] { ShowFeedForm(); });
}

// Empties the feed hook, whose callback holds this page's address and would otherwise be run on a
// destroyed object.
EnvelopePage::~EnvelopePage() {
    // The page goes with the window's children, after the window's own members.
    if (feedFormServices_ != nullptr) feedFormServices_->SetEnvelopeFeedForm({});
}

// The stored record of the current envelope, by reference: a change here goes into types_, and
// SaveTypes writes it to the file. current_ is a copy that the preview, the menus and
// SaveCurrentLayout read, so code that changes the record must renew the copy afterwards. A number
// outside 1 to 4 is brought to the nearest of them: 0 gives slot 1 and 9 gives slot 4.
labels::EnvelopeTypeRecord& EnvelopePage::Record() {
    return types_.Slot(std::clamp<int>(g_.CurrentEnvelopeNumber, 1, 4));
}

// Writes to the file name that ApplyUnits sets for the unit system in use, so ApplyUnits must have
// run first.
void EnvelopePage::SaveTypes() {
    types_.SaveEnvelopeTypes(g_.EnvelopeTypeFileName);
}

// --- The page ---

void EnvelopePage::Setup() {
    moving_ = Item::None;
    resizingLogo_ = false;
    for (const char* name :
         {"ShiftReturnaddresstoRightofLogo1", "ShiftReturnaddresstoRightofLogo2"})
        if (QAction* item = form_.MenuAction(name)) item->setChecked(g_.ShiftReturnForLogo);
    // The order matters: ApplyUnits loads the types, RefreshEnvelopeCopy takes the current one
    // into current_, and the layout is worked out from that copy. Addresses and logo are left to
    // Load.
    ApplyUnits();
    LoadNotes();
    RefreshEnvelopeCopy();
    LayoutEnvelopePreview();
}

// Reads the note list from its file, with the built-in notes to start it, and selects the
// remembered note again. Signals are blocked so that refilling the box is not taken for a change
// by the user.
void EnvelopePage::LoadNotes() {
    std::string problem;
    const addresses::PickList notes =
        addresses::LoadOrCreatePickList(g_.NoteListFile, BuiltInNotes(), &problem);
    const QSignalBlocker quiet(noteBox_);
    noteBox_->clear();
    for (const std::string& note : notes) noteBox_->addItem(QString::fromStdString(note));
    const int found = noteBox_->findText(QString::fromStdString(g_.DefaultEnvelopeNote));
    // A remembered note that has left the list is not found, and the box stays on the first item,
    // which Qt selects when an empty box is filled.
    if (found >= 0) noteBox_->setCurrentIndex(found);
}

// Runs at set-up and when the unit system changes. The file name is renewed first, because the
// types are then read from it and later saves go to it. With no such file the types start from the
// defaults for that unit system.
void EnvelopePage::ApplyUnits() {
    g_.EnvelopeTypeFileName = labels::EnvelopeTypeFileName(g_.ConfigDir, g_.MetricMode);
    std::error_code error;
    if (fs::exists(g_.EnvelopeTypeFileName, error))
        types_.LoadEnvelopeTypes(g_.EnvelopeTypeFileName, g_.MetricMode);
    else
        types_.ResetEnvelopeTypes(g_.MetricMode);
    SetupEnvelopeButtons(form_, g_, form_.Environment().envelopeLabels,
                         form_.Environment().bitmaps);
}

// setChecked fires toggled, which runs SwitchClicked, and that writes all three boxes into the
// record. Without the flag the first box set would store the other two while they still show the
// previous envelope. SwitchClicked copies the states into the globals even so.
void EnvelopePage::SetSwitchesQuietly() {
    quietSwitches_ = true;
    useLogo_->setChecked(current_.printLogo);
    useReturn_->setChecked(current_.printReturnAddress);
    useBarcode_->setChecked(current_.printBarcode);
    quietSwitches_ = false;
}

// Fills the page from the current envelope's record and the current address. The preview is laid
// out last, because the sizes of the boxes depend on their texts and the visible items on the
// switches. It runs as a command and after a choice of envelope, logo or layout.
void EnvelopePage::Load() {
    current_ = Record();
    SetSwitchesQuietly();
    // reserved1 holds the logo's file name, reserved2 the chosen return address and reserved3 the
    // note; ChooseLogo, ReturnAddressChosen and the note's handler write them.
    g_.LogoFileName = current_.reserved1;
    // Stays null for an empty name, a missing file and a picture Qt cannot read; in these cases
    // the default logo is used.
    QPixmap picture;
    std::error_code error;
    if (!g_.LogoFileName.empty() && fs::exists(g_.LogoFileName, error))
        picture.load(QString::fromStdString(g_.LogoFileName));
    logo_->setScaledContents(true);
    logo_->setPixmap(picture);
    // The default logo is drawn from its resource when it first shows or prints: a start that
    // stays on the other tabs does without it.
    defaultLogoPending_ = picture.isNull();
    // A logo already in view gets no new Show event, so eventFilter would not draw the default
    // one.
    if (logo_->isVisible()) DrawPendingLogo();

    g_.DefaultReturnAddress = current_.reserved2;
    if (form_.Environment().modules.returnAddresses != nullptr)
        form_.Environment().modules.returnAddresses->GetLines(g_.DefaultReturnAddress,
                                                              g_.CurrentReturnAddress);
    if (!g_.CurrentReturnAddress.empty()) {
        QStringList lines;
        for (const std::string& line : g_.CurrentReturnAddress)
            if (!line.empty()) lines << QString::fromStdString(line);
        return_->setPlainText(lines.join('\n'));
    }
    RefreshEnvelopeCopy();
    // 0 takes the current address at each load and 1 only into an empty box. With another value
    // the box keeps what it holds.
    if (g_.WhenToUseCurrentAddress == 0 || g_.WhenToUseCurrentAddress == 1) {
        QStringList lines;
        if (g_.DatabaseMode) {
            for (const std::string& line : g_.CurrentAddress) lines << QString::fromStdString(line);
        } else if (auto* book = form_.findChild<QPlainTextEdit*>("mmoBook")) {
            lines = LinesOf(book->toPlainText());
        }
        // "After Address Has been clicked in list" (1) still fills an empty box with the
        // current address: until something is clicked, that is the address chosen.
        if (g_.WhenToUseCurrentAddress == 0 || (AddressLines().isEmpty() && !lines.isEmpty()))
            SetAddressLines(lines);
    }
    // The address box's handler does the same, but only when the text changes. If the address was
    // left alone above, the handler did not run.
    if (useBarcode_->isChecked()) ShowBarcodeFor(AddressLines());
    // With operation 2 a dated note is worked out again at each load, from the placeholder still
    // selected in the list, in the user's own date format.
    if (g_.EnvelopeNoteOperation == 2) {
        const QString chosen = noteBox_->currentText();
        if (chosen == "<<DATE>>")
            note_->setText(QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
        else if (chosen == "<<DATE+TIME>>")
            note_->setText(QLocale().toString(QDateTime::currentDateTime(), QLocale::LongFormat));
    }
    LayoutEnvelopePreview();
}

// Draws the default logo at most once for each Load: the flag is cleared here, and later calls
// return at once.
void EnvelopePage::DrawPendingLogo() {
    if (!defaultLogoPending_) return;
    defaultLogoPending_ = false;
    logo_->setPixmap(form_.Environment().bitmaps.Bitmap(kDefaultLogoBitmap));
}

// For a caller that needs the picture although the label may not have been shown yet; the pending
// default logo is put in first.
QPixmap EnvelopePage::LogoPicture() {
    DrawPendingLogo();
    return logo_->pixmap();
}

// Marks the current envelope's button, renews current_ from the stored record and remembers the
// envelope number in the settings. It does not move anything in the preview, so
// LayoutEnvelopePreview has to follow when the geometry may have changed.
void EnvelopePage::RefreshEnvelopeCopy() {
    for (int number = 1; number <= 4; ++number) {
        auto* button = form_.findChild<QAbstractButton*>(kEnvelopeButtons[number - 1]);
        if (button == nullptr) continue;
        button->setStyleSheet(number == g_.CurrentEnvelopeNumber ? "color: red;" : QString());
    }
    // A number out of range leaves current_ as it was, where Record would fall back to slot 1 or
    // 4.
    if (g_.CurrentEnvelopeNumber >= 1 && g_.CurrentEnvelopeNumber <= 4) current_ = Record();
    WriteSetting(form_.Environment().settings, g_, &Globals::CurrentEnvelopeNumber);
}

// Places the envelope and its items from current_, the switch boxes and the size of the backdrop.
// It overwrites places reached by dragging, so it must not run in the middle of a move. Fonts are
// set before sizes, and the logo is placed before the return box, which may have to move past it.
void EnvelopePage::LayoutEnvelopePreview() {
    logo_->setVisible(useLogo_->isChecked());
    barcode_->setVisible(useBarcode_->isChecked());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double screenPpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
    layout_ = LayoutEnvelope(current_, backdrop_->width(), backdrop_->height(), screenPpi,
                             form_.logicalDpiX());
    g_.EnvelopePreviewScale = layout_.scale;
    face_->setGeometry(layout_.face.left, layout_.face.top, layout_.face.width,
                       layout_.face.height);
    logo_->setGeometry(layout_.logo.left, layout_.logo.top, layout_.logo.width,
                       layout_.logo.height);

    PlaceText(*return_, current_.returnBlock, layout_, layout_.returnBox);
    return_->resize(return_->width(), NearestEven(FontPixels(*return_) * 4 * 1.4));
    // Moves the return box past the logo's right edge: a box at 10 with a logo at 20 that is 80
    // wide goes to 10 + 20 + 80 = 110. This shift is not part of the record, which matters when
    // FinishMove stores a new place.
    if (current_.printLogo && g_.ShiftReturnForLogo)
        return_->move(return_->x() + logo_->x() + logo_->width(), return_->y());
    // Follows the shift, since the room left on the envelope is measured from the box's x.
    FitReturnBox();

    PlaceText(*address_, current_.addressBlock, layout_, layout_.addressBox);
    FitAddressBox();
    PlaceText(*note_, current_.noteBlock, layout_, layout_.noteLine);
    note_->resize(std::max(note_->width(), layout_.face.width / 2), note_->sizeHint().height());
    barcode_->setProperty("PreviewScale", layout_.scale);
    barcode_->move(layout_.barcode.left, layout_.barcode.top);
    // Reaches to 5 pixels short of the envelope's right side and is 0.2 inch high at the preview's
    // scale: 10 pixels at a scale of 50. At a scale of 30 that would be 6, so the minimum of 8
    // applies.
    barcode_->resize(std::max(1, layout_.face.width - layout_.barcode.left - 5),
                     std::max(8, NearestEven(layout_.scale * 0.2)));

    const bool cover = !useReturn_->isChecked();
    // The cover takes the box's final place and size, so it comes after the shift and the fit. It
    // hides a return address that is not to print; the box keeps its text underneath.
    noReturnCover_->setGeometry(return_->geometry());
    noReturnCover_->setVisible(cover);
    if (cover) noReturnCover_->raise();
}

// The order matters. A move is dropped while the old number still holds, because putting the texts
// back runs handlers that write to Record(). The number changes before the note is set for the
// same reason: otherwise the new envelope's note would be stored in the old envelope's record.
// Load then fills in the rest.
void EnvelopePage::ChooseEnvelope(int number) {
    assert(number >= 1 && number <= 4);
    if (frame_->IsAttached()) CancelMove();
    g_.CurrentEnvelopeNumber = static_cast<std::uint8_t>(number);
    current_ = Record();
    SetSwitchesQuietly();
    note_->setText(QString::fromStdString(current_.reserved3));
    Load();
}

// --- The address box ---

QStringList EnvelopePage::AddressLines() const {
    return LinesOf(address_->toPlainText());
}

// setPlainText fires textChanged, so the box is fitted again and, outside move mode, a bar code
// that is switched on is renewed. It also puts the caret at the start and resets the undo history.
void EnvelopePage::SetAddressLines(const QStringList& lines) {
    address_->setPlainText(lines.join('\n'));
}

// Hands the digits to BarcodePainter through the "Data" property. Setting that property does not
// repaint the label, so update() asks for it.
void EnvelopePage::ShowBarcodeFor(const QStringList& lines) {
    const std::vector<std::string> address = ToStd(lines);
    barcode_->setProperty("Data", QString::fromStdString(labels::GetPostnetDataFromAddress(
                                      address, g_.UseDeliveryPoint)));
    barcode_->update();
}

// Sizes a box to its text. The width is that of the line with the most characters plus "WWW" as
// spare room; with no lines the width stays as it is, and only the limits below apply.
void EnvelopePage::FitBox(QWidget& box, const QStringList& lines, int mostLines) {
    if (!lines.isEmpty()) {
        QString longest;
        for (const QString& line : lines)
            if (line.size() > longest.size()) longest = line;
        box.resize(QFontMetrics(box.font()).horizontalAdvance(longest + "WWW"), box.height());
    }
    // The box ends inside the envelope's border.
    const int room = face_->width() - box.x() - 1;
    // On an envelope 400 pixels wide, a box at x 150 gets at most 400 - 150 - 1 = 249 pixels. With
    // no room at all the width is left alone.
    if (room > 0 && box.width() > room) box.resize(room, box.height());
    const auto count =
        static_cast<int>(std::min<qsizetype>(mostLines, std::max<qsizetype>(lines.size(), 2)));
    // Allows one line more than counted, each 1.4 font heights: three lines of a 12-pixel font
    // give 12 * 4 * 1.4, about 67 pixels. Fewer than two lines count as two, so an empty box keeps
    // a usable height.
    box.resize(box.width(), NearestEven(FontPixels(box) * (count + 1) * 1.4));
}

void EnvelopePage::FitAddressBox() {
    // Shows up to 8 lines, more than the 6 that Enter allows, because pasted or loaded addresses
    // do not pass that check.
    FitBox(*address_, AddressLines(), 8);
    address_->verticalScrollBar()->setValue(0);
}

void EnvelopePage::FitReturnBox() {
    FitBox(*return_, LinesOf(return_->toPlainText()), kReturnMostLines);
}

// Works on the selection if there is one, else on the whole address. From the toolbar the note is
// cleared too; otherwise the box gets the focus for typing.
void EnvelopePage::ClearAddress(bool fromToolbar) {
    QTextCursor cursor = address_->textCursor();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    else
        platform::ReplaceMemoText(*address_, {});
    // Comes after the text change, whose handler may just have set a bar code for the lines that
    // are left.
    barcode_->setProperty("Data", QString());
    barcode_->update();
    if (fromToolbar)
        note_->clear();
    else
        address_->setFocus();
}

void EnvelopePage::CopyAddress() {
    const QTextCursor cursor = address_->textCursor();
    // toPlainText gives ordinary line breaks, where the cursor's selectedText would give Qt's
    // paragraph separators.
    const QString text =
        cursor.hasSelection() ? cursor.selection().toPlainText() : address_->toPlainText();
    QApplication::clipboard()->setText(text);
}

void EnvelopePage::PasteAddress() {
    platform::ReplaceMemoText(*address_, QApplication::clipboard()->text(),
                              platform::CaretAfterReplace::AtEnd);
    // Worked out whether or not the bar code is switched on; the box's own handler does so only
    // when it is on.
    ShowBarcodeFor(AddressLines());
    LayoutEnvelopePreview();
}

void EnvelopePage::ChangeCase(CaseChange change) {
    const auto convert = [change](const QString& text) {
        switch (change) {
            case CaseChange::Upper:
                return text.toUpper();
            case CaseChange::Lower:
                return text.toLower();
            case CaseChange::Mixed:
                break;
        }
        return CapitalizeWords(text);
    };
    QTextCursor cursor = address_->textCursor();
    if (cursor.hasSelection()) {
        // insertText replaces the selected text in place, so the lines around it stay untouched.
        cursor.insertText(convert(cursor.selection().toPlainText()));
        return;
    }
    QStringList lines = AddressLines();
    switch (change) {
        case CaseChange::Upper:
            UpperCaseLines(lines);
            break;
        case CaseChange::Lower:
            LowerCaseLines(lines);
            break;
        case CaseChange::Mixed:
            CapitalizeLines(lines);
            break;
    }
    platform::ReplaceMemoText(*address_, lines.join('\n'));
}

// 0 is left, 1 right and 2 centre; the value picks the menu item and is kept in the settings. The
// alignment is the document's default, so it holds for the whole address and for lines put in
// later.
void EnvelopePage::Justify(std::uint8_t justification) {
    static constexpr const char* items[] = {"LeftJustifyAddress1", "RightJustifyAddress1",
                                            "CenterJustifyAddress2"};
    assert(justification <= 2);
    g_.EnvelopeAddressJustification = justification;
    if (QAction* item = form_.MenuAction(items[justification])) item->setChecked(true);
    QTextOption option = address_->document()->defaultTextOption();
    option.setAlignment(justification == 1   ? Qt::AlignRight
                        : justification == 2 ? Qt::AlignHCenter
                                             : Qt::AlignLeft);
    address_->document()->setDefaultTextOption(option);
    WriteSetting(form_.Environment().settings, g_, &Globals::EnvelopeAddressJustification);
}

// --- Print switches and the note ---

void EnvelopePage::SwitchClicked(QCheckBox* box) {
    const SettingsFile& settings = form_.Environment().settings;
    // Reached by clicks and through SetSwitchesQuietly alike. The globals follow the boxes in both
    // cases; only a click goes on to store the envelope, save the types and write the setting.
    if (box == useLogo_) g_.PrintLogo = box->isChecked();
    if (box == useReturn_) g_.PrintReturnAddress = box->isChecked();
    if (box == useBarcode_) g_.PrintBarcode = box->isChecked();
    if (quietSwitches_) return;
    labels::EnvelopeTypeRecord& record = Record();
    record.printLogo = useLogo_->isChecked();
    record.printReturnAddress = useReturn_->isChecked();
    record.printBarcode = useBarcode_->isChecked();
    current_ = record;
    SaveTypes();
    if (box == useLogo_) {
        WriteSetting(settings, g_, &Globals::PrintLogo);
        RefreshEnvelopeCopy();
        LayoutEnvelopePreview();
    } else if (box == useReturn_) {
        LayoutEnvelopePreview();
        WriteSetting(settings, g_, &Globals::PrintReturnAddress);
    } else if (box == useBarcode_) {
        // Typing does not renew the bar code while its switch is off, so it is worked out when
        // switched on.
        if (box->isChecked()) ShowBarcodeFor(AddressLines());
        LayoutEnvelopePreview();
        WriteSetting(settings, g_, &Globals::PrintBarcode);
    }
}

void EnvelopePage::NoteChosen(int index) {
    const QString chosen = noteBox_->itemText(index);
    // The list's own text is remembered, placeholder included, so "<<DATE>>" can give the date of
    // the day it is used and not of the day it was chosen.
    g_.DefaultEnvelopeNote = chosen.toStdString();
    if (chosen == "NONE") {
        note_->clear();
        return;
    }
    if (chosen == "<<DATE>>")
        noteBox_->setEditText(QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
    else if (chosen == "<<DATE+TIME>>")
        noteBox_->setEditText(
            QLocale().toString(QDateTime::currentDateTime(), QLocale::LongFormat));
    const QString text = noteBox_->currentText();
    if (chosen.startsWith("<<") && text == chosen) {
        // A combo box that cannot be edited keeps its item's text: the note takes the date.
        note_->setText(chosen == "<<DATE>>"
                           ? QLocale().toString(QDate::currentDate(), QLocale::LongFormat)
                           : QLocale().toString(QDateTime::currentDateTime(), QLocale::LongFormat));
        return;
    }
    note_->setText(text);
}

// --- Moving and sizing ---

QWidget* EnvelopePage::ItemWidget(Item item) const {
    switch (item) {
        case Item::Return:
            return return_;
        case Item::Address:
            return address_;
        case Item::Logo:
            return logo_;
        case Item::Note:
            return note_;
        case Item::Barcode:
            return barcode_;
        case Item::None:
            break;
    }
    // None has no widget; StartMove and FinishMove rule it out before they use the result.
    return nullptr;
}

bool EnvelopePage::OutlineOn() const {
    return address_->frameShape() != QFrame::NoFrame;
}

void EnvelopePage::SetOutline(bool on) {
    address_->setFrameStyle(on ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    return_->setFrameStyle(on ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    logo_->setFrameStyle(on ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    note_->setFrame(on);
    for (const char* name : {"OutlineTextAreas1", "OutlineTextAreas2"})
        if (QAction* item = form_.MenuAction(name)) {
            item->setCheckable(true);
            item->setChecked(on);
        }
}

// Shows sample texts in place of the real ones, so that an item is placed with the expected size
// of an address in view. The real address is put aside first. StartMove ends a move in progress
// before it calls this, or the samples would be put aside as the address.
void EnvelopePage::EnterMoveMode() {
    savedAddress_ = AddressLines();
    SetOutline(true);
    // Set before the samples go in: the handlers check it, so sample text does not change the bar
    // code or get stored as the envelope's note.
    samplesShown_ = true;
    return_->setPlainText(
        "This is Line number 1\nThis is Line number 2\nThis is Line number 3\nThis is Line number "
        "4");
    // Used when no address format is at hand. They give six lines in all: 40 digits, then "This is
    // Line number 2" to "This is Line number 6".
    int longest = 40;
    int count = 5;
    if (form_.AddrFrmtObj() != nullptr && form_.AddrFrmtObj()->Formats() != nullptr) {
        const addresses::AddressFormat& format = form_.AddrFrmtObj()->Formats()->Current();
        longest = format.MaxLineLength;
        count = format.SampleLineCount;
    }
    QStringList sample;
    // left() with a negative length returns the whole string, so the length is held at 0 or more.
    sample << QString(kSampleDigits).left(std::max(0, longest));
    for (int i = 0; i < count; ++i) sample << QString("This is Line number %1").arg(i + 2);
    SetAddressLines(sample);
    // Sample digits, so that the bar code can be placed even while it is switched off.
    barcode_->setProperty("Data", "00000");
    barcode_->setVisible(true);
    barcode_->update();
    if (note_->text().isEmpty()) note_->setText(kSampleNote);
}

// Puts the real texts back. It does nothing when no samples are shown, so CancelMove can call it
// for a logo resize too. The flag is cleared before the address returns, so that the handlers work
// again for it.
void EnvelopePage::LeaveMoveMode() {
    if (!samplesShown_) return;
    samplesShown_ = false;
    SetOutline(false);
    SetAddressLines(savedAddress_);
    QStringList lines;
    for (const std::string& line : g_.CurrentReturnAddress)
        if (!line.empty()) lines << QString::fromStdString(line);
    if (!lines.isEmpty()) return_->setPlainText(lines.join('\n'));
    // Done directly, as the address box's handler renews the bar code only while its switch is on.
    ShowBarcodeFor(savedAddress_);
    barcode_->setVisible(useBarcode_->isChecked());
    if (note_->text() == kSampleNote) note_->clear();
}

// Starts dragging one item. The move reaches the record only in FinishMove, which compares the
// item's place with the one saved here.
void EnvelopePage::StartMove(Item item) {
    assert(item != Item::None);
    if (frame_->IsAttached()) CancelMove();
    moving_ = item;
    EnterMoveMode();
    // Relies on the five movable items having the values 0 to 4: each value is turned into a
    // widget and also indexes savedPlaces_.
    for (int i = 0; i < 5; ++i) {
        const QWidget* widget = ItemWidget(static_cast<Item>(i));
        savedPlaces_[static_cast<std::size_t>(i)] = {widget->x(), widget->y()};
    }
    frame_->SetResizing(false);
    frame_->AttachTo(ItemWidget(item));
}

// Uses the same frame as a move, told apart by resizingLogo_ and the magenta colour. No samples
// are shown, and moving_ stays None.
void EnvelopePage::StartLogoResize() {
    if (frame_->IsAttached()) CancelMove();
    frame_->SetColor(QColor(Qt::magenta));
    savedLogoWidth_ = logo_->width();
    savedLogoHeight_ = logo_->height();
    frame_->SetResizing(true);
    frame_->AttachTo(logo_);
    resizingLogo_ = true;
}

// Converts the change in pixels with the scale of the layout the user dragged in and adds it to
// the record. Adding a difference, and not storing the new place, keeps the return box's shift
// past the logo out of the record.
void EnvelopePage::FinishMove() {
    frame_->Detach();
    const int scale = layout_.scale;
    labels::EnvelopeTypeRecord& record = Record();
    if (resizingLogo_) {
        record.logoWidth +=
            static_cast<float>(PixelsToEnvelopeInches(logo_->width() - savedLogoWidth_, scale));
        record.logoHeight +=
            static_cast<float>(PixelsToEnvelopeInches(logo_->height() - savedLogoHeight_, scale));
        SaveTypes();
    } else if (moving_ != Item::None) {
        const QWidget* widget = ItemWidget(moving_);
        const PreviewPoint saved = savedPlaces_[static_cast<std::size_t>(moving_)];
        // A box saved at x 40 and dropped at 65 has moved 25 pixels, which are converted and added
        // to the block's x. A move to the left or upwards gives a negative amount.
        const float dx =
            static_cast<float>(PixelsToEnvelopeInches(widget->x() - saved.left, scale));
        const float dy = static_cast<float>(PixelsToEnvelopeInches(widget->y() - saved.top, scale));
        // The new place has been measured by now, so the real texts may come back and change the
        // sizes of the boxes.
        LeaveMoveMode();
        switch (moving_) {
            case Item::Return:
                record.returnBlock.x += dx;
                record.returnBlock.y += dy;
                break;
            case Item::Address:
                record.addressBlock.x += dx;
                record.addressBlock.y += dy;
                break;
            case Item::Logo:
                record.logoX += dx;
                record.logoY += dy;
                break;
            case Item::Note:
                record.noteBlock.x += dx;
                record.noteBlock.y += dy;
                break;
            case Item::Barcode:
                record.barcodeBlock.x += dx;
                record.barcodeBlock.y += dy;
                break;
            case Item::None:
                break;
        }
        SaveTypes();
        moving_ = Item::None;
    }
    // The copy is renewed before the layout, which then shows the item where the record now puts
    // it.
    RefreshEnvelopeCopy();
    LayoutEnvelopePreview();
    resizingLogo_ = false;
    frame_->SetColor(Qt::red);
}

// Ends a move or resize without storing a new place or size. A resize is undone by laying the
// preview out again from current_, which still has the old logo size.
void EnvelopePage::CancelMove() {
    if (frame_->IsAttached()) frame_->Detach();
    LeaveMoveMode();
    moving_ = Item::None;
    if (resizingLogo_) {
        resizingLogo_ = false;
        frame_->SetColor(Qt::red);
        LayoutEnvelopePreview();
    }
}

void EnvelopePage::RestoreDefaultPositions() {
    labels::ResetEnvelopeGeometry(Record());
    SaveTypes();
    // Does more than turn the shift on: it also renews current_ and lays out the preview, so the
    // reset positions show without further calls.
    FlipShiftTo(true);
}

void EnvelopePage::FlipOutline() {
    SetOutline(!OutlineOn());
}

void EnvelopePage::FlipShiftForLogo() {
    FlipShiftTo(!g_.ShiftReturnForLogo);
}

// The menu command and the reset to default positions both come through here, which keeps the menu
// items, the setting and the preview in step.
void EnvelopePage::FlipShiftTo(bool shift) {
    g_.ShiftReturnForLogo = shift;
    for (const char* name :
         {"ShiftReturnaddresstoRightofLogo1", "ShiftReturnaddresstoRightofLogo2"})
        if (QAction* item = form_.MenuAction(name)) item->setChecked(shift);
    WriteSetting(form_.Environment().settings, g_, &Globals::ShiftReturnForLogo);
    RefreshEnvelopeCopy();
    LayoutEnvelopePreview();
}

QString EnvelopePage::EnvelopeCaption() const {
    // The number is held within 1 to 4 and lowered by one for the zero-based list, so envelope 3
    // picks "CatalogCMD".
    auto* button = form_.findChild<QAbstractButton*>(
        kEnvelopeButtons[std::clamp<int>(g_.CurrentEnvelopeNumber, 1, 4) - 1]);
    return button != nullptr ? button->text() : QString();
}

// Expects g_.DefaultReturnAddress and g_.CurrentReturnAddress to be set already: the first is
// stored with the envelope, the second shown. Load later uses the stored value to fetch the lines
// again.
void EnvelopePage::ReturnAddressChosen() {
    labels::EnvelopeTypeRecord& record = Record();
    record.reserved2 = g_.DefaultReturnAddress;
    current_ = record;
    SaveTypes();
    QStringList lines;
    for (const std::string& line : g_.CurrentReturnAddress)
        if (!line.empty()) lines << QString::fromStdString(line);
    return_->setPlainText(lines.join('\n'));
    LayoutEnvelopePreview();
}

void EnvelopePage::ChooseLogo() {
    const QSize before = logo_->size();
    TGetLogoForm picker(g_, form_.Environment().dialogs, &form_);
    picker.setWindowTitle("Select Logo for: " + EnvelopeCaption() + " Envelope");
    if (picker.exec() == QDialog::Accepted) {
        const QPixmap picture(QString::fromStdString(g_.LogoFileName));
        labels::EnvelopeTypeRecord& record = Record();
        record.reserved1 = g_.LogoFileName;
        if (!picture.isNull()) {
            // The stored size changes by the difference between the new picture and the logo as
            // shown before, so the preview shows the picture at its own pixel size: a logo 100
            // wide and a picture 150 wide add 50 pixels' worth.
            record.logoWidth += static_cast<float>(
                PixelsToEnvelopeInches(picture.width() - before.width(), layout_.scale));
            record.logoHeight += static_cast<float>(
                PixelsToEnvelopeInches(picture.height() - before.height(), layout_.scale));
        }
        SaveTypes();
    }
    // Runs after a cancel too: Load sets g_.LogoFileName from the record again, so a name the
    // picker left there does not remain.
    Load();
}

// --- Set-up dialogs ---

EnvelopeFormContext EnvelopePage::FormContext() {
    MainFormEnvironment& env = form_.Environment();
    return {g_,
            env.settings,
            env.dialogs,
            types_,
            env.envelopeLabels,
            env.bitmaps,
            ChooseFont,
            [this](const std::string& handler) { form_.RunCommand(handler); }};
}

// DriveDialog, when set, takes the place of exec(): it works the dialog without a modal loop, and
// the answer is read from result() afterwards.
bool EnvelopePage::RunDialog(QDialog& dialog) {
    if (DriveDialog) {
        DriveDialog(dialog);
        return dialog.result() == QDialog::Accepted;
    }
    return dialog.exec() == QDialog::Accepted;
}

// Takes in what a dialog has saved to the types file. Unlike ApplyUnits it keeps the types in
// memory when there is no file, and does not reset them to the defaults.
void EnvelopePage::ReloadTypes() {
    std::error_code error;
    if (fs::exists(g_.EnvelopeTypeFileName, error))
        types_.LoadEnvelopeTypes(g_.EnvelopeTypeFileName, g_.MetricMode);
    SetupEnvelopeButtons(form_, g_, form_.Environment().envelopeLabels,
                         form_.Environment().bitmaps);
    current_ = Record();
    RefreshEnvelopeCopy();
    LayoutEnvelopePreview();
}

void EnvelopePage::ShowFeedForm() {
    TEnvFeedForm feeds(FormContext(), &form_);
    // The paper-size form opens from the feed form and belongs to it. The callback may hold feeds
    // by reference because feeds outlives the RunDialog call below. It answers false when the
    // window has no StorePrn object, and otherwise whether the sizes were accepted.
    feeds.ShowPaperSizeForm = [this, &feeds] {
        if (form_.StorePrn() == nullptr) return false;
        platform::PrinterDevice& printer = form_.Environment().printer;
        TPaperSizeForm sizes(
            FormContext(), *form_.StorePrn(),
            [&printer, &feeds] { return RunPrinterSetup(printer, &feeds); }, &feeds);
        return RunDialog(sizes);
    };
    RunDialog(feeds);
}

void EnvelopePage::ChooseEnvelopePrinter() {
    MainFormEnvironment& env = form_.Environment();
    // Qualified because this method has the same name and hides the free function.
    shell::ChooseEnvelopePrinter(
        g_, env.settings, env.dialogs, env.printer,
        [this](TDefPrinterForm& printers) { return RunDialog(printers); }, &form_);
}

void EnvelopePage::ShowFeedAdjustments() {
    TCorrectionForm adjustments(FormContext(), &form_);
    RunDialog(adjustments);
}

void EnvelopePage::ShowTextMargins() {
    // Puts the real texts back before the dialog works on the envelope types.
    if (frame_->IsAttached()) CancelMove();
    {
        TMarginForm margins(FormContext(), &form_);
        RunDialog(margins);
    }
    ReloadTypes();
}

void EnvelopePage::ShowNewEnvelope() {
    if (frame_->IsAttached()) CancelMove();
    {
        // ShowEnvelopeName opens the same form with false, to change a name and not to define an
        // envelope.
        TDefineCustomForm envelope(FormContext(), true, &form_);
        RunDialog(envelope);
    }
    ReloadTypes();
}

void EnvelopePage::ShowEnvelopeName() {
    TDefineCustomForm name(FormContext(), false, &form_);
    RunDialog(name);
    SetupEnvelopeButtons(form_, g_, form_.Environment().envelopeLabels,
                         form_.Environment().bitmaps);
}

void EnvelopePage::ShowFonts() {
    auto* kinds = dynamic_cast<LabelKindServices*>(&form_.Environment().envelopeLabels);
    if (kinds == nullptr) {
        form_.Environment().dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok,
             TMainForm::NotAvailableText("Fonts").toStdString()});
        return;
    }
    {
        TAdjFontForm fonts(FormContext(), form_.Environment().shellDialogs, kinds->Kinds(), &form_);
        RunDialog(fonts);
    }
    // Renewed from the types in memory, not from the file as ReloadTypes does.
    current_ = Record();
    RefreshEnvelopeCopy();
    LayoutEnvelopePreview();
}

void EnvelopePage::EditNoteList() {
    AddressFormServices services(form_);
    addresses::TEditNotesForm editor(services,
                                     {g_.NoteListFile, g_.PrefixesFile, g_.CategoriesFile}, &form_);
    editor.setWindowTitle(addresses::TEditNotesForm::kNoteListCaption);
    RunDialog(editor);
    LoadNotes();
}

// Only the address, return and note blocks can be given a font here; the assert stops other items.
// The change is made on a copy, so a cancelled font dialog writes the record back as it was.
void EnvelopePage::ChangeBlockFont(Item item) {
    labels::EnvelopeTypeRecord working = Record();
    labels::EnvelopeTextBlock* block = item == Item::Address  ? &working.addressBlock
                                       : item == Item::Return ? &working.returnBlock
                                       : item == Item::Note   ? &working.noteBlock
                                                              : nullptr;
    assert(block != nullptr);
    if (ChooseFont) {
        if (const std::optional<BlockFont> font = ChooseFont(BlockFontOf(*block)))
            StoreBlockFont(*block, *font);
    }
    Record() = working;
    SaveTypes();
    RefreshEnvelopeCopy();
    LayoutEnvelopePreview();
    if (item == Item::Address) FitAddressBox();
    if (item == Item::Return) FitReturnBox();
}

// --- The prefix list ---

void EnvelopePage::TogglePrefixList() {
    if (prefixes_->isVisible()) {
        prefixes_->hide();
        return;
    }
    QWidget* host = prefixes_->parentWidget();
    // mapTo needs an ancestor of the address box, so the list's parent must be one. The list opens
    // right under the box.
    const QPoint below = address_->mapTo(host, QPoint(0, address_->height()));
    prefixes_->setGeometry(below.x(), below.y(), 120, 140);
    prefixes_->raise();
    prefixes_->show();
    // The focus matters: eventFilter hides the list when it loses the focus, and reads Escape and
    // Enter from it.
    prefixes_->setFocus();
}

// Puts the chosen prefix before the first or second address line, whichever holds the caret; a
// caret further down means the first. With the caret on a second line "Sales", the prefix "Attn:"
// makes it "Attn: Sales".
void EnvelopePage::ApplyPrefix() {
    QListWidgetItem* chosen = prefixes_->currentItem();
    if (chosen != nullptr && prefixes_->currentRow() >= 0) {
        QStringList lines = AddressLines();
        // Read before SetAddressLines, which puts the caret back at the start.
        int line = address_->textCursor().blockNumber();
        if (line != 0 && line != 1) line = 0;
        while (lines.size() <= line) lines << QString();
        lines[line] = chosen->text() + " " + lines[line];
        SetAddressLines(lines);
    }
    prefixes_->hide();
}

// Steps through the address table or the address book itself, so the main window's current record
// changes too, and then shows the record reached on the envelope.
void EnvelopePage::Navigate(Step step) {
    QStringList lines;
    if (g_.DatabaseMode) {
        DatabaseTab tab(form_);
        addresses::TDBIDM* module = tab.Module();
        if (module == nullptr) return;
        tabledb::TLksTable& table = module->tblAddress();
        if (!table.Active()) return;
        switch (step) {
            case Step::First:
                table.First();
                break;
            case Step::Prior:
                table.Prior();
                break;
            case Step::Next:
                table.Next();
                break;
            case Step::Last:
                table.Last();
                break;
        }
        // Must follow the step: the lines read next from g_.CurrentAddress are those of the record
        // reached.
        tab.RebuildCurrentAddress();
        for (const std::string& line : g_.CurrentAddress) lines << QString::fromStdString(line);
    } else {
        if (form_.Booklist() == nullptr) return;
        AddressBookTab& book = form_.BookCommands().Tab();
        const int row = book.SelectedRow();
        // For three entries this is 2; an empty book gives 0 and not -1.
        const int last = std::max(0, form_.Booklist()->Count() - 1);
        switch (step) {
            case Step::First:
                book.SelectRow(0);
                break;
            case Step::Prior:
                if (row > 0) book.SelectRow(row - 1);
                break;
            case Step::Next:
                if (row < last) book.SelectRow(row + 1);
                break;
            case Step::Last:
                book.SelectRow(last);
                break;
        }
        lines = book.EditorLines();
    }
    // A centred box takes its lines left-aligned, then centres them again.
    const std::uint8_t justification = g_.EnvelopeAddressJustification;
    address_->clear();
    SetAddressLines(lines);
    if (justification == 2) Justify(2);
    if (useBarcode_->isChecked()) ShowBarcodeFor(lines);
}

void EnvelopePage::SaveToAddressBook() {
    if (form_.Booklist() == nullptr) return;
    form_.BookCommands().Entries().NewAddressFromLines(ToStd(AddressLines()));
}

// Builds the menu anew at each call, so the font names and the check mark of the shift are
// current; the caller owns it. Item::None stands for the envelope itself and gets the commands for
// the whole layout.
std::unique_ptr<QMenu> EnvelopePage::PopupMenu(Item item) {
    auto menu = std::make_unique<QMenu>();
    const auto add = [this, &menu](const char* name, const QString& caption,
                                   std::function<void()> run) {
        QAction* action = menu->addAction(caption, this, std::move(run));
        action->setObjectName(name);
        return action;
    };
    const auto fontName = [](const labels::EnvelopeTextBlock& block) {
        return QString::fromStdString(block.fontName);
    };
    // The copy and paste items of a box.
    const auto copyPaste = [this, &add](QWidget* box, const char* copy, const char* paste) {
        add(copy, "&Copy to Clipboard", [this, box] {
            // The address box is a QTextEdit and matches neither of the casts below, so it has
            // methods of its own.
            if (box == address_) {
                CopyAddress();
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
                const QString selected = plain->textCursor().selectedText();
                QApplication::clipboard()->setText(selected.isEmpty() ? plain->toPlainText()
                                                                      : selected);
            } else if (auto* line = qobject_cast<QLineEdit*>(box)) {
                QApplication::clipboard()->setText(line->hasSelectedText() ? line->selectedText()
                                                                           : line->text());
            }
        });
        add(paste, "&Paste from Clipboard", [this, box] {
            if (box == address_) {
                PasteAddress();
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
                platform::ReplaceMemoText(*plain, QApplication::clipboard()->text());
            } else if (auto* line = qobject_cast<QLineEdit*>(box)) {
                line->selectAll();  // typed over, the box's text stays undoable
                line->insert(QApplication::clipboard()->text());
            }
        });
    };
    const auto shift = [this, &add](const char* name) {
        QAction* action =
            add(name, "&Shift Return address to Right of Logo", [this] { FlipShiftForLogo(); });
        action->setCheckable(true);
        // setChecked does not fire triggered, so setting the mark here does not flip the setting.
        action->setChecked(g_.ShiftReturnForLogo);
    };
    switch (item) {
        case Item::Address:
            menu->setObjectName("mnuAddress");
            add("Font1", "&Address Font  (" + fontName(current_.addressBlock) + ")",
                [this] { ChangeBlockFont(Item::Address); });
            add("MoveAddress1", "&Move Address", [this] { StartMove(Item::Address); });
            copyPaste(address_, "CopytoClipboard1", "PastefromClipboard1");
            add("AddTitle1", "Add Prefi&x", [this] { TogglePrefixList(); });
            menu->addAction("Edit &Prefix List", this,
                            [this] { form_.RunCommand("TitleList1Click"); });
            add("SavetoAddressBook1", "&Save to Address Book", [this] { SaveToAddressBook(); });
            break;
        case Item::Return:
            menu->setObjectName("mnuReturn");
            add("Font2", "&Return Address Font  (" + fontName(current_.returnBlock) + ")",
                [this] { ChangeBlockFont(Item::Return); });
            add("MenuItem3", "Select / Add Return &Address",
                [this] { form_.RunCommand("ReturnCMDClick"); });
            add("MoveReturnAddress1", "&Move Return Address", [this] { StartMove(Item::Return); });
            copyPaste(return_, "CopytoClipboard2", "PastefromClipboard2");
            shift("ShiftReturnaddresstoRightofLogo1");
            break;
        case Item::Note:
            menu->setObjectName("mnuNote");
            add("Font3", "&Note Font  (" + fontName(current_.noteBlock) + ")",
                [this] { ChangeBlockFont(Item::Note); });
            add("MenuItem4", "&Edit Note List", [this] { EditNoteList(); });
            add("MoveNote1", "&Move Note", [this] { StartMove(Item::Note); });
            copyPaste(note_, "CopytoClipboard3", "PastefromClipboard3");
            break;
        case Item::Logo:
            menu->setObjectName("mnuLogo");
            add("SelectAddLogo1", "&Select / Add  Logo...", [this] { ChooseLogo(); });
            add("ResizeLogo1", "&Resize Logo", [this] { StartLogoResize(); });
            add("MoveLogo1", "Move &Logo", [this] { StartMove(Item::Logo); });
            shift("ShiftReturnaddresstoRightofLogo2");
            break;
        case Item::Barcode:
            menu->setObjectName("mnuBarcode");
            add("MoveBarcode1", "Move &Barcode", [this] { StartMove(Item::Barcode); });
            break;
        case Item::None:
            menu->setObjectName("mnuEnv");
            add("ReverttoDefaultSettings1", "&Revert to Default Positioning",
                [this] { RestoreDefaultPositions(); });
            add("OutlineTextAreas1", "&Outline Text Areas", [this] { FlipOutline(); });
            add("SaveCurrentLayout6", "&Save Current Layout", [this] { SaveCurrentLayout(); });
            add("LoadLayout5", "&Load Layout", [this] { LoadLayout(); });
            break;
    }
    return menu;
}

// Both items first make this button's envelope the current one, because saving and loading a
// layout work on the current envelope. The page therefore stays on that envelope afterwards.
std::unique_ptr<QMenu> EnvelopePage::EnvelopeButtonMenu(int number) {
    assert(number >= 1 && number <= 4);
    static constexpr struct {
        const char* menu;
        const char* save;
        const char* load;
    } kMenus[] = {{"PopupBusiness", "SaveCurrentLayout2", "LoadLayout1"},
                  {"PopupPersonal", "SaveCurrentLayout3", "LoadLayout2"},
                  {"PopupCatalog", "SaveCurrentLayout4", "LoadLayout3"},
                  {"PopupCard", "SaveCurrentLayout5", "LoadLayout4"}};
    const auto& names = kMenus[number - 1];
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(names.menu);
    menu->addAction("&Save Current Layout", this,
                    [this, number] {
                        ChooseEnvelope(number);
                        SaveCurrentLayout();
                    })
        ->setObjectName(names.save);
    menu->addAction("&Load Layout", this,
                    [this, number] {
                        ChooseEnvelope(number);
                        LoadLayout();
                    })
        ->setObjectName(names.load);
    return menu;
}

void EnvelopePage::InstallPopupMenus() {
    const std::pair<QWidget*, Item> items[] = {{address_, Item::Address}, {return_, Item::Return},
                                               {note_, Item::Note},       {logo_, Item::Logo},
                                               {barcode_, Item::Barcode}, {face_, Item::None}};
    for (const auto& [widget, item] : items) {
        // This policy replaces the text boxes' built-in edit menus; copy and paste come from
        // PopupMenu instead.
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget, item](const QPoint& at) {
                    const std::unique_ptr<QMenu> menu = PopupMenu(item);
                    menu->exec(widget->mapToGlobal(at));
                });
    }
    for (int number = 1; number <= 4; ++number) {
        auto* button = form_.findChild<QAbstractButton*>(kEnvelopeButtons[number - 1]);
        if (button == nullptr) continue;
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button, number](const QPoint& at) {
                    const std::unique_ptr<QMenu> menu = EnvelopeButtonMenu(number);
                    menu->exec(button->mapToGlobal(at));
                });
    }
}

// --- Layouts ---

void EnvelopePage::SaveCurrentLayout() {
    MainFormEnvironment& env = form_.Environment();
    EnvelopeLayouts* layouts = form_.EnvLayoutObj();
    TInputDlg& input = form_.InputDialog();
    input.SetValidInput(TValidInput::inAlphaNumber);
    input.LabelCaption = "Enter a Name for the Current Layout";
    input.InputString = QString::fromStdString(
        layouts != nullptr ? labels::GetLayoutName(layouts->LastFile()) : std::string());
    if (!env.shellDialogs.ExecuteInput(input)) return;
    const std::string name = input.InputString.toStdString();
    // Checked here as well as by the input box, since the name becomes part of a file name.
    if (!labels::IsLayoutName(name)) {
        env.dialogs.ShowMessage({platform::MessageKind::Warning, platform::Buttons::Ok,
                                 "A layout name holds letters and digits only."});
        return;
    }
    const std::string file = labels::EnvelopeLayoutFileName(
        g_.LayoutsDir, name, g_.MetricMode, std::clamp<int>(g_.CurrentEnvelopeNumber, 1, 4));
    std::error_code error;
    if (fs::exists(file, error) &&
        env.dialogs.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                 "Do you want to overwrite \"" + name + "?\r", "FIle Exists"}) !=
            platform::DialogResult::Yes)
        return;
    fs::create_directories(g_.LayoutsDir, error);
    try {
        // Saves current_, the copy the preview is drawn from, to a file of its own; the envelope
        // types file is not touched.
        labels::SaveEnvelopeLayout(file, current_);
    } catch (const labels::EnvelopeLayoutError& failure) {
        env.dialogs.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, failure.what()});
        return;
    }
    // Set only after a successful save, so the name offered next time belongs to a layout that was
    // written.
    if (layouts != nullptr) layouts->SetLastFile(file);
    env.dialogs.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok,
                             "Envelope Layout \"" + name + "\" Saved."});
}

// Offers the layouts saved for the current envelope and unit system, or explains how to make one
// when there are none. A drive function, if given, works the form in place of exec().
void EnvelopePage::LoadLayout(const std::function<void(TLayoutListForm&)>& drive) {
    if (frame_->IsAttached()) CancelMove();
    MainFormEnvironment& env = form_.Environment();
    const int number = std::clamp<int>(g_.CurrentEnvelopeNumber, 1, 4);
    TLayoutListForm list(
        g_.LayoutsDir, g_.MetricMode, number, EnvelopeCaption(), env.dialogs,
        [this](const labels::EnvelopeTypeRecord& layout, const std::string& file) {
            // In memory only: the envelope-type file changes when the types are saved next.
            Record() = layout;
            current_ = layout;
            if (EnvelopeLayouts* layouts = form_.EnvLayoutObj()) layouts->SetLastFile(file);
        },
        &form_);
    if (list.Count() == 0) {
        env.dialogs.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok,
             "There are no Layouts available for the " + EnvelopeCaption().toStdString() +
                 " envelope.\r\r First configure the envelope the way you want it,\r then use "
                 "the \"Save Current Layout\" menu item.\r\rYou can save many Layouts for future "
                 "use.\r\r",
             " Layouts Not Available for this Envelope"});
    } else if (drive) {
        drive(list);
    } else {
        list.exec();
    }
    // Runs after a cancel too. After a load it brings the new record's switches, logo and return
    // address onto the page.
    Load();
}

// --- Events and commands ---

bool EnvelopePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == logo_ && event->type() == QEvent::Show) DrawPendingLogo();
    if (event->type() == QEvent::KeyPress && (watched == address_ || watched == return_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString text =
                watched == address_ ? address_->toPlainText() : return_->toPlainText();
            const int most = watched == address_ ? kAddressMostLines : kReturnMostLines;
            // Six address lines make split give 6, so Enter is dropped; with five it goes through
            // and makes the sixth. A return address stops at five.
            if (text.split('\n').size() >= most) {
                // Said beside the caret, not in a message box: a box would take the keys typed
                // next (a blank presses its OK) and let the rest run on the last line unseen.
                auto* box = static_cast<QWidget*>(watched);
                const QRect caret =
                    watched == address_ ? address_->cursorRect() : return_->cursorRect();
                QApplication::beep();
                QToolTip::showText(
                    box->mapToGlobal(caret.bottomRight()),
                    QString::fromStdString(
                        std::string(watched == address_ ? "An envelope address"
                                                        : "A return address") +
                        " has at most " + std::to_string(most) +
                        " lines, and this one has them all.\nJoin two lines or remove one to add "
                        "another."),
                    box, {}, 5000);
                return true;
            }
        }
    }
    if (watched == prefixes_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                prefixes_->hide();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ApplyPrefix();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the list closes it without applying a prefix.
            prefixes_->hide();
        }
        return false;
    }
    if (watched == face_ && event->type() == QEvent::MouseButtonPress) {
        if (frame_->IsAttached()) CancelMove();
        address_->setFocus();
    }
    // Not during a move or resize: a new layout would put the dragged item back and change the
    // scale that FinishMove measures with.
    if (watched == backdrop_ && event->type() == QEvent::Resize && moving_ == Item::None &&
        !resizingLogo_)
        LayoutEnvelopePreview();
    return false;
}

// Connects the controls and registers the page's handlers under the names the main window runs
// them by. It is called once, from the constructor: a second run would connect the signals again,
// and one click on the prefix button would open the list and close it.
void EnvelopePage::RegisterCommands() {
    for (int number = 1; number <= 4; ++number)
        if (auto* button = form_.findChild<QAbstractButton*>(kEnvelopeButtons[number - 1]))
            connect(button, &QAbstractButton::clicked, this,
                    [this, number] { ChooseEnvelope(number); });
    // toggled also fires when code sets a box, which is what quietSwitches_ is for.
    for (QCheckBox* box : {useReturn_, useLogo_, useBarcode_})
        connect(box, &QCheckBox::toggled, this, [this, box] { SwitchClicked(box); });
    // activated fires only for a choice by the user, so a selection made in code does not reach
    // NoteChosen.
    connect(noteBox_, &QComboBox::activated, this, [this](int index) { NoteChosen(index); });
    connect(note_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (samplesShown_) return;
        labels::EnvelopeTypeRecord& record = Record();
        // At most 100 characters are kept. The comparison avoids a save when the text shown is the
        // one stored, as when ChooseEnvelope sets the note from the record.
        const std::string stored = text.left(100).toStdString();
        if (record.reserved3 == stored) return;
        record.reserved3 = stored;
        current_ = record;
        SaveTypes();
    });
    connect(address_, &QTextEdit::textChanged, this, [this] {
        // Changes only the size and not the text, so it does not fire textChanged again.
        FitAddressBox();
        if (samplesShown_) return;
        // The envelope prints the bar code of the lines as they stand, typed ones too.
        if (useBarcode_->isChecked()) ShowBarcodeFor(AddressLines());
        // With operation 0 a note lasts until the address next changes. Clearing it runs the
        // note's handler above, so the empty note is stored with the envelope too.
        if (g_.EnvelopeNoteOperation == 0 && !note_->text().isEmpty()) note_->clear();
    });
    connect(return_, &QPlainTextEdit::textChanged, this, [this] { FitReturnBox(); });

    const auto command = [this](const char* handler, auto action) {
        form_.SetCommand(handler, [action](QAction* sender) { action(sender); });
    };
    command("EnvelopePageSetup", [this](QAction*) { Setup(); });
    command("EnvelopePageLoad", [this](QAction*) { Load(); });
    command("EnvelopeUnitsChanged", [this](QAction*) {
        // The types file depends on the unit system, so the types are loaded again before the copy
        // and the preview are renewed.
        ApplyUnits();
        RefreshEnvelopeCopy();
        LayoutEnvelopePreview();
    });
    // The menu item passes itself; the toolbar's button runs the command without a sender.
    command("ClearCMDClick", [this](QAction* sender) { ClearAddress(sender == nullptr); });
    command("CopyAddresstoClipboard1Click", [this](QAction*) { CopyAddress(); });
    command("PasteCMDClick", [this](QAction*) { PasteAddress(); });
    command("UpperCaseCMDClick", [this](QAction*) { ChangeCase(CaseChange::Upper); });
    command("LowerCaseCMDClick", [this](QAction*) { ChangeCase(CaseChange::Lower); });
    command("MixedCaseCMDClick", [this](QAction*) { ChangeCase(CaseChange::Mixed); });
    command("LeftJustifyAddress1Click", [this](QAction*) { Justify(0); });
    command("RightJustifyAddress1Click", [this](QAction*) { Justify(1); });
    command("CenterJustifyAddress2Click", [this](QAction*) { Justify(2); });
    command("MoveReturnAddress1Click", [this](QAction*) { StartMove(Item::Return); });
    command("MoveAddress1Click", [this](QAction*) { StartMove(Item::Address); });
    command("MoveLogo1Click", [this](QAction*) { StartMove(Item::Logo); });
    command("MoveNote1Click", [this](QAction*) { StartMove(Item::Note); });
    command("MoveBarcode1Click", [this](QAction*) { StartMove(Item::Barcode); });
    command("ResizeLogo1Click", [this](QAction*) { StartLogoResize(); });
    command("RestoreDefaultPositions1Click", [this](QAction*) { RestoreDefaultPositions(); });
    command("OutlineTextAreas1Click", [this](QAction*) { FlipOutline(); });
    command("LogoCMDClick", [this](QAction*) { ChooseLogo(); });
    command("SavecurrentLayout1Click", [this](QAction*) { SaveCurrentLayout(); });
    command("EnvelopeFeedMethodsClick", [this](QAction*) { ShowFeedForm(); });
    command("EnvelopeFeedAdjust1Click", [this](QAction*) { ShowFeedAdjustments(); });
    command("AdjustEnvelopeText1Click", [this](QAction*) { ShowTextMargins(); });
    command("CreateNewEnvelope1Click", [this](QAction*) { ShowNewEnvelope(); });
    command("ChangeEnvelopeName1Click", [this](QAction*) { ShowEnvelopeName(); });
    command("Fonts2Click", [this](QAction*) { ShowFonts(); });
    command("MenuItem48Click", [this](QAction*) { ShowFonts(); });  // the Labels tab's Fonts
    command("EditNoteList1Click", [this](QAction*) { EditNoteList(); });
    if (auto* prefix = form_.findChild<QAbstractButton*>("PrefixCMD"))
        connect(prefix, &QAbstractButton::clicked, this, [this] { TogglePrefixList(); });
    prefixes_->installEventFilter(this);
    connect(prefixes_, &QListWidget::itemDoubleClicked, this, [this] { ApplyPrefix(); });
    InstallPopupMenus();
    // Two sets of buttons drive the same steps; those the window does not have are skipped.
    const std::pair<const char*, Step> navigator[] = {
        {"DBNavigator1First", Step::First}, {"DBNavigator1Prior", Step::Prior},
        {"DBNavigator1Next", Step::Next},   {"DBNavigator1Last", Step::Last},
        {"dbfirstCMD", Step::First},        {"dbpriorCMD", Step::Prior},
        {"dbnextCMD", Step::Next},          {"dblastCMD", Step::Last}};
    for (const auto& [name, step] : navigator)
        if (auto* button = form_.findChild<QAbstractButton*>(name))
            connect(button, &QAbstractButton::clicked, this, [this, step] { Navigate(step); });
    command("WrenfieldDefaultPrinter1Click", [this](QAction*) { ChooseEnvelopePrinter(); });
    command("PrinterPaperSource1Click", [this](QAction*) {
        MainFormEnvironment& env = form_.Environment();
        TPaperSourceForm source(g_, env.settings, env.printer, &form_);
        RunDialog(source);
    });
    command("LoadLayoutforthisEnvelope1Click", [this](QAction*) { LoadLayout(); });
}

// Finds the page by the object name its constructor sets; null when the window has none yet.
EnvelopePage* FindEnvelopePage(TMainForm& form) {
    return form.findChild<EnvelopePage*>("EnvelopePage", Qt::FindDirectChildrenOnly);
}

// Keeps to one page for a window: a second call returns the first page, since another would
// connect the same controls again.
EnvelopePage& RegisterEnvelopePage(TMainForm& form) {
    if (EnvelopePage* page = FindEnvelopePage(form)) return *page;
    return *new EnvelopePage(form);  // owned by the window
}

}  // namespace lks::shell
