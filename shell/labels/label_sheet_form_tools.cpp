// The label-sheet window's commands on the label itself: alignment, text and fonts of the two
// boxes, the check boxes and options, default places, layouts and the grid's typed search.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "labels/label_kinds.h"
#include "labels/label_layout.h"
#include "labels/label_sheet.h"
#include "labels/postnet_address.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "platform/qt/memo_lines.h"
#include "shell/core/globals.h"
#include "shell/labels/label_box_text.h"
#include "shell/labels/label_layout_list_form.h"
#include "shell/labels/label_sheet_form.h"
#include "shell/text_routines.h"

namespace lks::shell {

namespace {

// The block's font as the preview shows it: its size at the preview's scale.
QFont PreviewFont(const labels::LabelTextBlock& block, double scale, double dpi) {
    QFont font(QString::fromLatin1(block.fontName.c_str()));
    // The stored size is scaled by the preview's zoom and by 96 over the screen's dpi, then
    // rounded to whole points: 12 points at 96 dpi and scale 1.5 become 18, at 192 dpi and scale 1
    // they become 6. The floor of 1 is needed because Qt refuses a point size of zero or less.
    const double points = std::round(96.0 / dpi * block.fontSize * scale);
    font.setPointSizeF(std::max(1.0, points));
    // The style is a bit set: 1 bold, 2 italic, 4 underline, 8 strikeout, so 5 is bold and
    // underlined. ChooseFont packs the same bits, and the two must change together.
    font.setBold((block.fontStyle & 1) != 0);
    font.setItalic((block.fontStyle & 2) != 0);
    font.setUnderline((block.fontStyle & 4) != 0);
    font.setStrikeOut((block.fontStyle & 8) != 0);
    return font;
}

// The colour keeps red in its lowest byte, then green, then blue, so 0x0000FF is pure red and
// 0xFF0000 pure blue. The top byte is ignored.
QColor BlockColor(const labels::LabelTextBlock& block) {
    const auto value = static_cast<std::uint32_t>(block.fontColor);
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace

// --- Alignment, text and fonts ---

void TNewLabelForm::SetAlignment(Box box, labels::LineAlignment alignment) {
    // Alignment lives in the document's default text option, so it holds for the whole box and not
    // for single lines. AlignmentOf reads it back from the same place.
    QPlainTextEdit& edit = BoxOf(box);
    // This is a copy of the current option, which keeps its other settings, such as wrapping.
    // Nothing changes in the box until the copy is set again below.
    QTextOption option = edit.document()->defaultTextOption();
    switch (alignment) {
        case labels::LineAlignment::Centre:
            option.setAlignment(Qt::AlignHCenter);
            break;
        case labels::LineAlignment::Right:
            option.setAlignment(Qt::AlignRight);
            break;
        case labels::LineAlignment::Left:
            option.setAlignment(Qt::AlignLeft);
            break;
    }
    edit.document()->setDefaultTextOption(option);
}

// Reads the alignment SetAlignment stored. The flags are tested as bits, and whatever is neither
// centred nor right counts as left, including a document whose option was never set.
labels::LineAlignment TNewLabelForm::AlignmentOf(Box box) const {
    const QPlainTextEdit& edit = box == Box::Return ? *returnMemo_ : *addressMemo_;
    const Qt::Alignment alignment = edit.document()->defaultTextOption().alignment();
    if (alignment & Qt::AlignHCenter) return labels::LineAlignment::Centre;
    if (alignment & Qt::AlignRight) return labels::LineAlignment::Right;
    return labels::LineAlignment::Left;
}

// The clipboard text replaces the whole address, not just the selection, and the caret goes to the
// end. A clipboard without text yields an empty string, which replaces the address too.
void TNewLabelForm::PasteCMDClick() {
    platform::ReplaceMemoText(*addressMemo_, QGuiApplication::clipboard()->text(),
                              platform::CaretAfterReplace::AtEnd);
}

void TNewLabelForm::CopytoClipboardCMDClick() {
    // Without a selection the whole address is copied. The selection goes through a document
    // fragment because selectedText would separate lines with U+2029, which other programs would
    // not take for line breaks.
    const QTextCursor cursor = addressMemo_->textCursor();
    QGuiApplication::clipboard()->setText(cursor.hasSelection() ? cursor.selection().toPlainText()
                                                                : addressMemo_->toPlainText());
}

void TNewLabelForm::ClearCMDClick() {
    // With a selection only that part is removed, otherwise the box is emptied. The barcode data
    // is cleared in both cases.
    QTextCursor cursor = addressMemo_->textCursor();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    else
        platform::ReplaceMemoText(*addressMemo_, {});
    // An exception from the barcode is dropped here, so that the repaint and the return of the
    // focus to the address still happen.
    try {
        barcode_.SetData("");
    } catch (const std::exception&) {
    }
    barcodeView_->update();
    addressMemo_->setFocus();
}

void TNewLabelForm::AddTitleCMDClick() {
    lbTitles_->clear();
    QStringList titles;
    // The list is rebuilt from the form's parts at each call. When they bring no titles, the six
    // built-in ones stand in, so the list has at least one row to select below.
    for (const std::string& title : parts_.titles) titles.push_back(QString::fromStdString(title));
    if (titles.isEmpty()) titles = {"Mr", "Mrs", "Ms", "Mr & Mrs", "Dr", "Rev."};
    lbTitles_->addItems(titles);
    // The list drops from the top at the address box's left edge. It gets 20 pixels per title but
    // no more than the scroll box's height: the six built-in titles ask for 120.
    lbTitles_->setGeometry(labelPanel_->x() + addressMemo_->x(), 0, 120,
                           std::min(scrollBox_->height(), 20 * static_cast<int>(titles.size())));
    // Selecting the first row and giving the list the focus lets the user choose with the keyboard
    // at once.
    lbTitles_->setCurrentRow(0);
    lbTitles_->show();
    lbTitles_->raise();
    lbTitles_->setFocus();
}

void TNewLabelForm::ChooseTitle(const QString& title) {
    lbTitles_->hide();
    // Block numbers start at 0. A caret on the second line (1) puts the title there, as for a
    // person named under a company; from any other line, say the fourth (3), it goes to the first.
    const int caretLine = addressMemo_->textCursor().blockNumber();
    const int line = caretLine == 1 ? 1 : 0;
    QTextCursor cursor(addressMemo_->document()->findBlockByNumber(line));
    if (cursor.isNull()) return;
    // The title is inserted at the start of the line, followed by a space, wherever the caret
    // stood in it. The rest of the address is left as it is.
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.insertText(title + " ");
}

void TNewLabelForm::ChangeCase(TextCase to) {
    QTextCursor cursor = addressMemo_->textCursor();
    // The case routines change a list in place, so the lambda takes its list by value and hands
    // the changed copy back.
    const auto convert = [to](QStringList lines) {
        switch (to) {
            case TextCase::Upper:
                UpperCaseLines(lines);
                break;
            case TextCase::Lower:
                LowerCaseLines(lines);
                break;
            case TextCase::Mixed:
                CapitalizeLines(lines);
                break;
        }
        return lines;
    };
    if (cursor.hasSelection()) {
        // Qt marks the line breaks of selected text with U+2029. They are turned into newlines
        // first, since otherwise the split would see several lines as one.
        const QString selected = cursor.selectedText().replace(QChar::ParagraphSeparator, '\n');
        // Inserting text through a cursor that has a selection replaces that selection, so the
        // lines outside it keep their case.
        cursor.insertText(convert(selected.split('\n')).join('\n'));
        return;
    }
    // The alignment is read before the whole text is replaced and set again afterwards, so the box
    // keeps it whatever the replacement does to the document's options.
    const labels::LineAlignment alignment = AlignmentOf(Box::Address);
    platform::ReplaceMemoText(*addressMemo_,
                              convert(addressMemo_->toPlainText().split('\n')).join('\n'));
    SetAlignment(Box::Address, alignment);
}

void TNewLabelForm::SetFontSize(Box box, int points) {
    labels::LabelKindRecord record = sheet_.Working();
    labels::LabelTextBlock& block = box == Box::Return ? record.returnBlock : record.addressBlock;
    // The size is held between 1 and 255, so 0 is stored as 1 and 300 as 255.
    block.fontSize = static_cast<std::int16_t>(std::clamp(points, 1, 255));
    // The order matters. ApplyFonts reads the sheet's working record, so the change is saved
    // first; FitBox measures with the new font; ApplyCentring needs the new size of the box.
    SaveKind(record);
    ApplyFonts();
    FitBox(box);
    ApplyCentring();
}

int TNewLabelForm::FontSizeShown(Box box) const {
    return (box == Box::Return ? spinReturn_ : spinAddress_)->value();
}

// Returns true only when a font was chosen and saved. With no font dialog supplied, or one that
// was cancelled, the label stays unchanged.
bool TNewLabelForm::ChooseFont(Box box) {
    if (!parts_.chooseFont) return false;
    const labels::LabelTextBlock& current =
        box == Box::Return ? sheet_.Working().returnBlock : sheet_.Working().addressBlock;
    // Scale 1 at 96 dpi makes the preview factor 1, so the dialog starts from the label's real
    // font size and not from the size shown on the screen.
    QFont preset = PreviewFont(current, 1, 96);
    preset.setPointSize(std::max<int>(current.fontSize, 1));
    const std::optional<QFont> chosen = parts_.chooseFont(preset);
    if (!chosen) return false;
    labels::LabelKindRecord record = sheet_.Working();
    labels::LabelTextBlock& block = box == Box::Return ? record.returnBlock : record.addressBlock;
    // The family name is converted to Latin-1, the encoding PreviewFont reads it back with, and
    // cut to 31 characters.
    block.fontName = chosen->family().toLatin1().left(31).toStdString();
    // Fractions are rounded, so 10.5 points become 11. A font sized in pixels reports -1 points,
    // which the clamp turns into 1.
    block.fontSize = static_cast<std::int16_t>(
        std::clamp(static_cast<int>(std::lround(chosen->pointSizeF())), 1, 255));
    block.fontStyle =
        static_cast<std::uint8_t>((chosen->bold() ? 1 : 0) | (chosen->italic() ? 2 : 0) |
                                  (chosen->underline() ? 4 : 0) | (chosen->strikeOut() ? 8 : 0));
    SaveKind(record);
    ApplyFonts();
    FitBox(box);
    // Setting the spin box raises its change signal, so activating_ is raised meanwhile to mark
    // the change as the form's own. The former value is put back rather than false, so a caller
    // that had already raised the flag keeps it.
    const bool wasActivating = activating_;
    activating_ = true;
    (box == Box::Return ? spinReturn_ : spinAddress_)->setValue(block.fontSize);
    activating_ = wasActivating;
    ApplyCentring();
    return true;
}

// Shows the working record's fonts and colours in both boxes and the barcode. It does not resize
// the boxes, so a caller whose change affects their size calls FitBox afterwards.
void TNewLabelForm::ApplyFonts() {
    const labels::LabelKindRecord& record = sheet_.Working();
    const auto apply = [&](QPlainTextEdit& box, const labels::LabelTextBlock& block) {
        box.setFont(PreviewFont(block, scale_, dpi_));
        // The boxes are bordered while outlines are on and while sample text shows.
        const bool framed = outlines_ || showingSample_;
        // The frame shape is set besides the style sheet's border because FitBox reads it to
        // decide how much room the frame takes.
        box.setFrameShape(framed ? QFrame::Box : QFrame::NoFrame);
        box.setStyleSheet(
            "QPlainTextEdit { background: transparent; color: " + BlockColor(block).name() +
            "; border: " + (framed ? "1px solid black" : "none") + "; }");
    };
    apply(*addressMemo_, record.addressBlock);
    apply(*returnMemo_, record.returnBlock);
    // The barcode's text follows the same scaling as PreviewFont but ends as a whole number: 8
    // points at 96 dpi and scale 2 become 16, and nothing falls below 1.
    barcode_.SetFont(record.barcodeBlock.Font(std::max<int>(
        1, static_cast<int>(std::lround(96.0 / dpi_ * record.barcodeBlock.fontSize * scale_)))));
    barcodeView_->update();
}

// Sizes a box to its text in its current font and frame, so ApplyFonts has to come first when
// either has changed. Empty text splits into one empty line and still gets one line's height.
void TNewLabelForm::FitBox(Box box) {
    QPlainTextEdit& edit = BoxOf(box);
    const QStringList lines = edit.toPlainText().split('\n');
    // The height stops growing at eight lines for the address and six for the return address. A
    // ten-line address gets the height of eight, though all ten count for the width.
    const int most = box == Box::Address ? 8 : 6;
    const QFontMetrics metrics(edit.font());
    int widest = 0;
    // Each line is measured with three wide letters added, which leaves room to type on before the
    // box is fitted again.
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line + "WWW"));
    const int count = std::clamp(static_cast<int>(lines.size()), 1, most);
    const int frame = edit.frameShape() == QFrame::NoFrame ? 0 : 2;
    // The frame's 2 pixels count on both sides, and 8 more are spare. Three lines at a line
    // spacing of 16 with a frame give 48 + 4 + 8 = 60 pixels of height.
    edit.resize(widest + 2 * frame + 8, count * metrics.lineSpacing() + 2 * frame + 8);
}

void TNewLabelForm::ApplyCentring() {
    const Globals& g = parts_.globals;
    // With both options off the box stays where it is. This method cannot undo an earlier
    // centring, which is why the menu commands call LayoutPreview when an option is switched off.
    if (!g.CenterLabelHorizontally && !g.CenterLabelVertically) return;
    // Starting from the present position keeps the coordinate whose option is off. On a label 400
    // wide a box of 240 moves to x = 80, and a box larger than the label starts at 0 so that its
    // beginning stays visible.
    QPoint at = addressMemo_->pos();
    if (g.CenterLabelHorizontally)
        at.setX(std::max(0, (labelPanel_->width() - addressMemo_->width()) / 2));
    if (g.CenterLabelVertically)
        at.setY(std::max(0, (labelPanel_->height() - addressMemo_->height()) / 2));
    addressMemo_->move(at);
}

void TNewLabelForm::RefreshBarcode() {
    // The saved record decides, not the check box, so a change of the option has to be saved
    // before this is called.
    if (!sheet_.Working().printBarcode) return;
    const std::vector<std::string> lines = BoxLines(*addressMemo_);
    try {
        // The code as it prints: shortened when the whole of it would not fit across the label.
        const labels::LabelKindRecord& record = sheet_.Working();
        // The room is the label's width from the barcode's left edge onwards, judged at the
        // printer's resolution and not the preview's. An exception from the address or the barcode
        // is dropped, and the view is repainted all the same.
        labels::PostnetDataThatFits(
            barcode_, labels::GetPostnetDataFromAddress(lines, parts_.globals.UseDeliveryPoint),
            record.width - record.barcodeBlock.x, parts_.printer.HorizontalDpi());
    } catch (const std::exception&) {
    }
    barcodeView_->update();
}

// --- Check boxes and options ---

void TNewLabelForm::SetPrintReturn(bool on) {
    // The preview follows the check box in any case, but nothing is saved while activating_ is
    // set: the form is then setting its own controls, and that must not be written back as the
    // user's choice.
    returnMemo_->setVisible(on);
    if (activating_) return;
    labels::LabelKindRecord record = sheet_.Working();
    record.printReturnAddress = on;
    SaveKind(record);
}

void TNewLabelForm::SetPrintLogo(bool on) {
    logo_->setVisible(on);
    // As in SetPrintReturn, the form's own changes to the control show in the preview but are not
    // saved.
    if (activating_) return;
    labels::LabelKindRecord record = sheet_.Working();
    record.printLogo = on;
    SaveKind(record);
}

void TNewLabelForm::SetPrintBarcode(bool on) {
    barcodeView_->setVisible(on);
    if (activating_) return;
    labels::LabelKindRecord record = sheet_.Working();
    record.printBarcode = on;
    // Saving comes before RefreshBarcode, which returns at once if the working record still says
    // that no barcode is printed. In the other order a barcode just switched on would not be
    // worked out.
    SaveKind(record);
    RefreshBarcode();
}

void TNewLabelForm::SmallBarcodes1Click() {
    barcode_.SetBarWidth(kSmallLabelBarWidth);
    // The settings are written from the globals, so the global has to be changed before
    // SaveSettings is called.
    parts_.globals.SmallBarCodeOnLabels = true;
    MenuItem("SmallBarcodes1")->setChecked(true);
    SaveSettings();
    barcodeView_->update();
}

void TNewLabelForm::LargeBarcodes1Click() {
    barcode_.SetBarWidth(kLargeLabelBarWidth);
    parts_.globals.SmallBarCodeOnLabels = false;
    MenuItem("LargeBarcodes1")->setChecked(true);
    SaveSettings();
    barcodeView_->update();
}

void TNewLabelForm::HumanReadableNumbersUnderBarcode1Click() {
    Globals& g = parts_.globals;
    // The global itself holds the state here. It is flipped first, then passed to the barcode, the
    // menu item and the settings.
    g.HumanReadableBarCode = !g.HumanReadableBarCode;
    barcode_.SetPrintHumanReadable(g.HumanReadableBarCode);
    MenuItem("HumanReadableNumbersUnderBarcode1")->setChecked(g.HumanReadableBarCode);
    SaveSettings();
    barcodeView_->update();
}

void TNewLabelForm::PrintReturnAddressTitle1Click() {
    Globals& g = parts_.globals;
    // The form's own flag leads and the global is a copy for the settings. A change made to the
    // global elsewhere would be overwritten here.
    printReturnHeading_ = !printReturnHeading_;
    g.ReturnAddressTitleOnLabels = printReturnHeading_;
    MenuItem("PrintReturnAddressTitle1")->setChecked(printReturnHeading_);
    SaveSettings();
}

void TNewLabelForm::PrintAddressTitle1Click() {
    Globals& g = parts_.globals;
    // Works as for the return address heading: the form's flag is flipped and then copied to the
    // global that is saved.
    printAddressHeading_ = !printAddressHeading_;
    g.AddressTitleOnLabels = printAddressHeading_;
    MenuItem("PrintAddressTitle1")->setChecked(printAddressHeading_);
    SaveSettings();
}

void TNewLabelForm::EditReturnAddressHeading1Click() {
    if (!parts_.askText) return;
    Globals& g = parts_.globals;
    const std::optional<std::string> heading =
        parts_.askText("Edit Return Address Heading", "Edit Return Address Heading",
                       g.ReturnAddressHeading, false);
    // No answer means the question was cancelled, and the heading stays. Any text that does come
    // back is stored as it is, even an empty one.
    if (!heading) return;
    g.ReturnAddressHeading = *heading;
    SaveSettings();
}

void TNewLabelForm::EditAddressHeading1Click() {
    if (!parts_.askText) return;
    Globals& g = parts_.globals;
    const std::optional<std::string> heading =
        parts_.askText("Edit Address Heading", "Edit Address Heading", g.AddressHeading, false);
    if (!heading) return;
    g.AddressHeading = *heading;
    SaveSettings();
}

void TNewLabelForm::Outlines1Click() {
    outlines_ = !outlines_;
    MenuItem("Outlines1")->setChecked(outlines_);
    // ApplyFonts sets or removes the frames according to outlines_, and only then can FitBox allow
    // for them: a frame makes a box 4 pixels wider and higher.
    ApplyFonts();
    FitBox(Box::Address);
    FitBox(Box::Return);
}

void TNewLabelForm::CenterAddressHorizontally1Click() {
    Globals& g = parts_.globals;
    g.CenterLabelHorizontally = !g.CenterLabelHorizontally;
    MenuItem("CenterAddressHorizontally1")->setChecked(g.CenterLabelHorizontally);
    // ApplyCentring can move the box to the middle but not back, so switching the option off lays
    // the whole preview out again.
    g.CenterLabelHorizontally ? ApplyCentring() : LayoutPreview();
    SaveSettings();
}

void TNewLabelForm::CenterAddressVertically1Click() {
    Globals& g = parts_.globals;
    g.CenterLabelVertically = !g.CenterLabelVertically;
    MenuItem("CenterAddressVertically1")->setChecked(g.CenterLabelVertically);
    g.CenterLabelVertically ? ApplyCentring() : LayoutPreview();
    SaveSettings();
}

void TNewLabelForm::RestoreDefaults1Click() {
    // True keeps the label's logo, its return address and its three print choices while the rest
    // is reset.
    RestoreDefaults(true);
}

void TNewLabelForm::RestoreDefaults2Click() {
    // False resets those choices too and, where the label had a return address of its own, shows
    // the current one again.
    RestoreDefaults(false);
}

void TNewLabelForm::RestoreDefaults(bool keepChoices) {
    const labels::LabelKindRecord before = sheet_.Working();
    // The reset works in place on a slot of the kinds table, so the slot is borrowed: its contents
    // are set aside, the working record is put in and reset, the result is copied out and the old
    // contents go back. The restore must stay after the copy, or the result would be lost.
    const int slot = labels::GetKindSlot(kind_);
    // The slot's own geometry stays: only the places and choices of the label are reset.
    labels::LabelKindRecord& stored = parts_.kinds.Slot(slot);
    const labels::LabelKindRecord geometry = stored;
    stored = before;
    parts_.kinds.ResetKindTextBlocks(slot);
    labels::LabelKindRecord record = stored;
    stored = geometry;
    if (keepChoices) {
        record.logoFile = before.logoFile;
        record.printLogo = before.printLogo;
        record.returnAddressKey = before.returnAddressKey;
        record.printReturnAddress = before.printReturnAddress;
        record.printBarcode = before.printBarcode;
    } else if (!before.returnAddressKey.empty()) {
        returnMemo_->setPlainText(JoinBoxLines(parts_.returnLines));
    }
    SaveKind(record);
    LayoutPreview();
    ApplyCentring();
}

void TNewLabelForm::SetToolbarMode(int mode) {
    // Any mode outside 0 to 2, such as a bad stored setting, is treated as 2, captions with
    // glyphs.
    if (mode < 0 || mode > 2) mode = 2;
    static constexpr int kButtonSize[] = {18, 24, 38};
    const Qt::ToolButtonStyle styles[] = {Qt::ToolButtonTextOnly, Qt::ToolButtonIconOnly,
                                          Qt::ToolButtonTextUnderIcon};
    for (QToolButton* button : toolButtons_) {
        button->setToolButtonStyle(styles[mode]);
        // The icon is 6 pixels smaller than the button size: 18 for glyphs only and 32 for glyphs
        // with captions. Captions alone need no icon, hence the empty size.
        button->setIconSize(mode == 0 ? QSize()
                                      : QSize(kButtonSize[mode] - 6, kButtonSize[mode] - 6));
    }
    const char* items[] = {"ToolbarCaptionsOnly1", "ToolbarGlyphsOnly1",
                           "ToolbarGlyphsandCaptions1"};
    if (QAction* item = MenuItem(items[mode])) item->setChecked(true);
    // The settings are written only for a real change, so calling this with the mode already
    // stored saves nothing.
    if (parts_.globals.MailLabelToolBar != mode) {
        parts_.globals.MailLabelToolBar = static_cast<std::uint8_t>(mode);
        SaveSettings();
    }
}

bool TNewLabelForm::ChangeAddReturnAddress1Click() {
    if (!parts_.chooseReturnAddress) return false;
    const labels::LabelKindRecord& record = sheet_.Working();
    const bool metric = parts_.globals.MetricMode;
    // The title names the label's height and width in the units in use, so the user sees which
    // labels the address will belong to.
    const std::optional<ChosenReturnAddress> chosen = parts_.chooseReturnAddress(
        *this, "Select Return Address for: " + LengthText(record.height, metric) + " x " +
                   LengthText(record.width, metric) + " Labels");
    if (!chosen) return false;
    // The lines go into the box, while the record is given only the description, as the key to
    // look the address up by.
    returnMemo_->setPlainText(JoinBoxLines(chosen->lines));
    labels::LabelKindRecord changed = sheet_.Working();
    changed.returnAddressKey = chosen->description;
    SaveKind(changed);
    return true;
}

void TNewLabelForm::SavetoAddressBook1Click() {
    if (!parts_.saveToAddressBook) return;
    parts_.saveToAddressBook(BoxLines(*addressMemo_));
    // The grid is refilled here in book mode, since the book may have gained an entry. In database
    // mode it is left as it is.
    if (!parts_.databaseMode) FillGrid();
}

void TNewLabelForm::SaveSettings() {
    // Menu commands call this freely: it does nothing while the form is setting itself up or when
    // no way to save was supplied.
    if (!activating_ && parts_.saveSettings) parts_.saveSettings();
}

// --- Label layouts ---

namespace {

std::string LayoutFolder(const Globals& g) {
    std::string folder = g.LayoutsDir;
    // An empty folder stays empty. Adding the slash to it would turn a relative path into the root
    // of the file system.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

bool TNewLabelForm::SaveCurrentLayout1Click() {
    if (!parts_.askText) return false;
    const std::optional<std::string> name = parts_.askText(
        "Save Current Layout", "Enter a Name for the Current Layout", lastLayoutName_, true);
    // A cancelled question and a name that is not valid for a layout both end the command before
    // any folder or file is touched.
    if (!name || !labels::IsLayoutName(*name)) return false;
    const std::string folder = LayoutFolder(parts_.globals);
    QDir().mkpath(QString::fromStdString(folder));
    // The unit system and the label kind go into the file name along with the layout's name, which
    // is why the folder's list below is opened with the same two values.
    const std::string file =
        labels::LabelLayoutFileName(folder, *name, parts_.globals.MetricMode, kind_);
    // The question is asked only if the file exists, and any answer but Yes, including closing the
    // message, leaves the old layout alone.
    if (QFileInfo::exists(QString::fromStdString(file)) &&
        parts_.dialogs.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                    "Do you want to overwrite \"" + *name + "?\r",
                                    "FIle Exists"}) != platform::DialogResult::Yes)
        return false;
    // The layouts object saves its own working record, so the sheet's record has to be copied
    // there first.
    layouts_->Working() = sheet_.Working();
    if (!layouts_->SaveLayout(file)) return false;
    // The name is remembered after a successful save and is offered the next time, as is the name
    // of a layout that was loaded.
    lastLayoutName_ = *name;
    Say("Label Layout \"" + *name + "\" Saved.");
    return true;
}

bool TNewLabelForm::LoadLayoutforthisLabel1Click(
    const std::function<void(TLabelLayoutListForm&)>& drive) {
    TLabelLayoutListForm list(parts_.dialogs, LayoutFolder(parts_.globals),
                              parts_.globals.MetricMode, kind_,
                              QString::fromStdString(parts_.kindCaption), this);
    // An empty list is never shown. The user is told how to make a first layout instead.
    if (list.Count() == 0) {
        parts_.dialogs.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok,
             "There are no Layouts available for the " + parts_.kindCaption + " label.\r\r" +
                 " First configure the label the way you want it,\r then use the \"Save "
                 "Current Layout\" menu item.\r\rYou can save many Layouts for future use.\r\r",
             " Layouts Not Available for this Label"});
        return false;
    }
    // A caller that passes drive works the list itself in place of the modal dialog. It must leave
    // the form accepted with a result, or the command ends as if cancelled.
    if (drive)
        drive(list);
    else
        list.exec();
    if (list.result() != QDialog::Accepted || list.Result().empty()) return false;
    layouts_->Working() = sheet_.Working();
    // The present record is kept as the fallback. If loading fails, it is this one that is saved
    // below, so a half-read layout does not reach the label.
    labels::LabelKindRecord record = sheet_.Working();
    const bool loaded = layouts_->LoadLayout(list.Result());
    if (loaded) {
        record = layouts_->Working();
        lastLayoutName_ = labels::GetLayoutName(list.Result());
    } else {
        Say("Unable to load " + list.Result());
    }
    // The record is saved before the size, the sheet map and the preview are redrawn from it.
    // Centring comes last because LayoutPreview puts the address box in its own place again.
    SaveKind(record);
    ShowLabelSize();
    BuildSheetMap();
    LayoutPreview();
    ApplyCentring();
    return loaded;
}

// --- Typed search in the grid ---

void TNewLabelForm::GridKeyPress(QChar key) {
    // A null character starts the search over and 8, backspace, takes off the last letter. Neither
    // moves the grid, and backspace on an empty search does nothing.
    if (key.isNull()) {
        searchText_.clear();
    } else if (key.unicode() == 8) {
        searchText_.chop(1);
    } else {
        // The longer text is kept only if some row's second column starts with it, whatever the
        // case. With Adams and Baker in the grid, b selects Baker, and a following x matches
        // nothing, so the search stays at b.
        const QString wanted = searchText_ + key;
        for (int row = 0; row < grid_->rowCount(); ++row) {
            // Each key searches from the top and takes the first match, so the grid need not be
            // sorted. A cell that was never filled has no item and is passed over.
            const QTableWidgetItem* item = grid_->item(row, 1);
            if (item != nullptr && item->text().startsWith(wanted, Qt::CaseInsensitive)) {
                searchText_ = wanted;
                grid_->setCurrentCell(row, 1);
                break;
            }
        }
    }
    lblSearchString_->setText(searchText_);
}

int TNewLabelForm::GridCurrentRow() const {
    return grid_->currentRow();
}

void TNewLabelForm::QuickSearch1Click() {
    if (!parts_.hasCommand || !parts_.hasCommand("SearchCMDClick")) return;
    parts_.runCommand("SearchCMDClick");
    // The search belongs to the main window and may change its current record, so the grid is
    // filled anew and the address is read again once it is done.
    FillGrid();
    if (parts_.readCurrentAddress) SetAddress(parts_.readCurrentAddress());
}

}  // namespace lks::shell
