/*
 * Turns clicks on tool buttons and choices in combo boxes into commands for a linked
 * TRtToolTarget, and shows the editor's state in the same controls. Commands go out through
 * Clicked and ApplyChoice; state comes back through the panel's SelectButton, DeselectButton,
 * EnableButton and UpdateComboValue, which change the matching children and then call the base
 * class. Setting a control from code doesn't raise the signals that send commands, so the two
 * directions don't feed each other. The panel also saves its children's enabled state while it is
 * disabled and lays them out in rows.
 */
#include "richtext/editor/qt/tool_panel.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/dialogs.h"
#include "platform/scope_guard.h"
#include "richtext/document/color_table.h"
#include "richtext/editor/qt/tool_glyphs.h"

namespace lks::richtext {

namespace {

// The 16 standard colours of the colour boxes.
constexpr QRgb kStandardColors[16] = {0x000000, 0xFF0000, 0x008000, 0x0000FF, 0xFFFF00, 0xFF00FF,
                                      0x800080, 0x800000, 0x00FF00, 0x00FFFF, 0x008080, 0x000080,
                                      0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};

// Number items carry a leading space (" 12"), so the text is trimmed first. Text that is no number
// counts as 0, which SelectNumberItem passes over when it looks for a positive number.
int ItemNumber(const QComboBox& box, int index) {
    bool ok = false;
    const int n = box.itemText(index).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Where a font item keeps whether it is TrueType: 0 not asked yet, 1 no, 2 yes.
constexpr int kTrueTypeRole = Qt::UserRole + 1;
// Set on a panel's child once the panel has placed it.
constexpr const char* kPlacedProperty = "rtPlaced";

// Draws the TrueType mark before the TrueType fonts of a font list.
class FontItemDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    // The base class fills the option first, so the mark replaces an icon the item may have. The
    // delegate's parent has to be the combo box itself, as ShowTrueTypeMarks creates it; under
    // another parent the rows get no mark.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        auto* box = qobject_cast<QComboBox*>(parent());
        if (box == nullptr || !IsTrueTypeFont(*box, index.row())) return;
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = QIcon(TrueTypeMark());
        option->decorationSize = QSize(12, 12);
    }
};

// With a one-pixel pen drawRect covers one pixel more than its width and height, so 13 x 9
// outlines the full 14 x 10 picture. The black edge keeps a white swatch visible on a white list.
QIcon Swatch(QColor color) {
    QPixmap pixmap(14, 10);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 13, 9);
    return QIcon(pixmap);
}

}  // namespace

// ------------------------------------------------------------------ font lists

bool IsTrueTypeFont(const QString& family) {
    QFont font(family);
    font.setPixelSize(10);
    // Qt substitutes another family for a missing one, so the loaded font's own name must match
    // before its tables count. The "glyf" table holds TrueType outlines; a font with CFF outlines
    // lacks it and gives false.
    const QRawFont raw = QRawFont::fromFont(font);
    return raw.isValid() && raw.familyName().compare(family, Qt::CaseInsensitive) == 0 &&
           !raw.fontTable("glyf").isEmpty();
}

// An item without stored data reads as 0, so a freshly filled list needs no preparation and a font
// is loaded at most once per item. The answer disappears with the item when the list is cleared.
bool IsTrueTypeFont(QComboBox& box, int index) {
    if (index < 0 || index >= box.count()) return false;
    int known = box.itemData(index, kTrueTypeRole).toInt();
    if (known < 1) {
        known = IsTrueTypeFont(box.itemText(index)) ? 2 : 1;
        box.setItemData(index, known, kTrueTypeRole);
    }
    return known > 1;
}

void ShowTrueTypeMarks(QComboBox& box) {
    // setItemDelegate takes no ownership, so the box is made the parent: it deletes the delegate,
    // and the delegate finds its box through it.
    box.setItemDelegate(new FontItemDelegate(&box));
}

// Asks the font database anew at each call. The TrueType test has to load the font, so it comes
// last, after the cheaper tests have dropped what they can.
QStringList FontFamilies(TFontSelChoice choice, bool trueTypeOnly) {
    QStringList families;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family)) continue;
        if (choice == TFontSelChoice::fsPrinterFonts && !QFontDatabase::isScalable(family))
            continue;
        if (trueTypeOnly && !IsTrueTypeFont(family)) continue;
        families << family;
    }
    families.sort(Qt::CaseInsensitive);
    return families;
}

// ------------------------------------------------------------------ buttons

TRtToolButton::TRtToolButton(int group, int number, const QString& text, QWidget* parent)
    : QToolButton(parent), group_(group), number_(number) {
    setText(text);
    setCheckable(true);
    setAutoRaise(true);
    // A click leaves the focus where it is, so typing goes on in the text.
    setFocusPolicy(Qt::NoFocus);
    // clicked comes from a click and not from setChecked, so the panel can show the editor's state
    // on the button without sending a command back.
    connect(this, &QToolButton::clicked, this, [this] { Clicked(); });
}

// Qt has already flipped the checked state when this runs. A click on the alignment button that is
// down flips it up; it is put down again, and selIconDown is sent once more.
void TRtToolButton::Clicked() {
    // The alignment buttons form one radio group without all-up.
    if (group_ == kToolAlign && !isChecked()) setChecked(true);
    if (editor_ == nullptr) return;
    uint8_t kind = isChecked() ? selIconDown : selIconUp;
    editor_->ExecuteToolCommand(static_cast<const QWidget*>(this), kind, objectName().toStdString(),
                                group_, number_, 0);
}

// ------------------------------------------------------------------ combo boxes

TRtComboBox::TRtComboBox(TRtComboBoxStyle style, QWidget* parent)
    : QComboBox(parent), style_(style) {
    // The box takes the focus by a click but not by the Tab key; ApplyChoice hands it back to the
    // editor.
    setFocusPolicy(Qt::ClickFocus);
    using enum TRtComboBoxStyle;
    // cbsAnyFonts gets the same families as cbsScreenFonts. cbsStandard and cbsFontSizeManual fall
    // to the default and start empty; UpdateComboValue can add sizes to the latter.
    switch (style) {
        case cbsPrinterFonts:
        case cbsScreenFonts:
        case cbsAnyFonts:
            addItems(FontFamilies(style == cbsPrinterFonts ? TFontSelChoice::fsPrinterFonts
                                                           : TFontSelChoice::fsScreenFonts,
                                  false));
            ShowTrueTypeMarks(*this);
            break;
        case cbsTrueTypeFonts:
            addItems(FontFamilies(TFontSelChoice::fsScreenFonts, true));
            ShowTrueTypeMarks(*this);
            break;
        case cbsFontSize:
            for (int n = 8; n <= 72; ++n) addItem(QString(" %1").arg(n));
            break;
        case cbsColor:
        case cbsBKColor:
        case cbsParColor:
            // The item text is the colour number, which ApplyChoice reads back as the value to
            // send. Number 0 shows black in the text colour list and white in the other two.
            for (int n = 0; n < 16; ++n)
                addItem(Swatch(n == 0 && style != cbsColor ? QColor(Qt::white)
                                                           : QColor(kStandardColors[n])),
                        QString::number(n));
            break;
        case cbsHtmlFontSize:
            for (int n : {8, 10, 12, 14, 18, 24, 36}) addItem(QString(" %1").arg(n));
            break;
        case cbsParAlignment:
            // The order is part of the protocol: ApplyChoice sends the index and UpdateComboValue
            // takes the editor's number as an index, so moving a text would change what is
            // applied.
            addItems({"Left", "Centered", "Right", "Justified"});
            setCurrentIndex(0);
            break;
        default:
            break;
    }
    // activated reports a user's choice and not a setCurrentIndex. The flag is set before the
    // choice is sent, so the timer that hidePopup starts finds it handled.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
        chosenSinceDrop_ = true;
        ApplyChoice();
    });
}

// Rebuilds the list, since the document's used colours can change between two drops. The shown
// number is kept by its text; if it is no longer listed, findText gives -1 and the first item is
// shown. Without a panel as parent, a colour table or an editor the old items stay.
void TRtComboBox::RefillColors() {
    // The colours the document uses besides the 16 standard ones.
    const auto* panel = dynamic_cast<const TRtToolPanel*>(parentWidget());
    const TColorTable* table = panel != nullptr ? panel->ColorTableInForce() : nullptr;
    if (table == nullptr || editor_ == nullptr) return;
    const QString shown = currentText();
    const QSignalBlocker quiet(this);
    clear();
    for (int n = 0; n < kColorTableSize; ++n) {
        const ColorEntry& c = table->Entries()[static_cast<std::size_t>(n)];
        // The first 16 entries are listed whether used or not, later ones only when used. Index
        // and colour number can therefore differ: with 16 unused and 17 used, the item at index 16
        // reads "17", so the text has to be sent, not the index.
        if (n >= 16 && !c.Used) continue;
        const QColor colour =
            n == 0 ? (style_ == TRtComboBoxStyle::cbsColor ? QColor(Qt::black) : QColor(Qt::white))
                   : QColor(c.Red, c.Green, c.Blue);
        addItem(Swatch(colour), QString::number(n));
    }
    setCurrentIndex(std::max(0, findText(shown)));
}

void TRtComboBox::showPopup() {
    using enum TRtComboBoxStyle;
    // The refill comes before the base class opens the list, so that it opens with the new items.
    if (style_ == cbsColor || style_ == cbsBKColor || style_ == cbsParColor) RefillColors();
    chosenSinceDrop_ = false;
    dropped_ = true;
    QComboBox::showPopup();
}

void TRtComboBox::hidePopup() {
    // Qt closes the list of a box that hides, dropped or not: only a list the user dropped
    // closes on a choice.
    const bool dropped = std::exchange(dropped_, false);
    // The index is taken before the base class closes the list, so the timer below sends what was
    // shown at that moment.
    const int shown = currentIndex();
    QComboBox::hidePopup();
    if (!dropped) return;
    // A list closed without a choice still sends the value it showed, once.
    QTimer::singleShot(0, this, [this, shown] {
        // By the time the event loop gets here, activated has run for a real choice and set the
        // flag, so nothing is sent twice. The box is the timer's context: if it is deleted first,
        // the call is dropped.
        if (!chosenSinceDrop_) ApplyChoice(shown);
        chosenSinceDrop_ = true;
    });
}

// The target is an interface, so the cast looks for the widget behind it. Without an editor, or
// with one that is no widget or isn't visible, the focus stays where it is.
void TRtComboBox::FocusEditor() {
    if (auto* editor = dynamic_cast<QWidget*>(editor_); editor != nullptr && editor->isVisible())
        editor->setFocus();
}

// Relies on the numbers being in ascending order, since it stops at the first greater one. In 8,
// 10, 12, 14 the number 11 meets 12 at index 2 and is inserted there, while 80 passes every item
// and is appended. An inserted number stays until the list is refilled.
void SelectNumberItem(QComboBox& box, int number) {
    if (box.currentText().trimmed() == QString::number(number)) return;
    for (int i = 0; i < box.count(); ++i) {
        const int n = ItemNumber(box, i);
        if (n == number) {
            box.setCurrentIndex(i);
            return;
        }
        if (n > number) {
            box.insertItem(i, QString(" %1").arg(number));
            box.setCurrentIndex(i);
            return;
        }
    }
    box.addItem(QString(" %1").arg(number));
    box.setCurrentIndex(box.count() - 1);
}

void TRtComboBox::SelectNumberItem(int number) {
    // The qualifier is needed because the member's name hides the free function inside the class.
    richtext::SelectNumberItem(*this, number);
}

void TRtComboBox::SelectTextItem(const QString& text) {
    if (currentText() == text) return;
    // MatchFixedString compares whole texts without regard to case, so "arial" selects an existing
    // "Arial". A missing text is appended at the end, not sorted in.
    int index = findText(text, Qt::MatchFixedString);
    if (index < 0) {
        addItem(text);
        index = findText(text, Qt::MatchFixedString);
    }
    if (index != currentIndex()) setCurrentIndex(index);
}

void TRtComboBox::ApplyChoice() {
    ApplyChoice(currentIndex());
}

// Fonts are sent by their text with the value 0, sizes and colours by the number in the text,
// alignments by the index. cbsStandard has no command and returns before anything is sent or the
// focus moves. An index of -1, as in an empty list, goes out with an empty text.
void TRtComboBox::ApplyChoice(int index) {
    if (dontApplyChanges_ || editor_ == nullptr) return;
    const QString text = index >= 0 ? itemText(index) : QString();
    const int number = text.trimmed().toInt();
    uint8_t kind = selNone;
    int value = number;
    using enum TRtComboBoxStyle;
    switch (style_) {
        case cbsPrinterFonts:
        case cbsScreenFonts:
        case cbsAnyFonts:
        case cbsTrueTypeFonts:
            kind = selFontName;
            value = 0;
            break;
        case cbsColor:
            kind = selTextColor;
            break;
        case cbsBKColor:
            kind = selBackColor;
            break;
        case cbsParColor:
            kind = selParColor;
            break;
        case cbsParAlignment:
            kind = selParAlignment;
            value = index;
            break;
        case cbsFontSize:
        case cbsFontSizeManual:
        case cbsHtmlFontSize:
            kind = selFontSize;
            break;
        case cbsStandard:
            return;
    }
    editor_->ApplyToolSelection(parentWidget(), kind, text.toStdString(), value);
    // The keyboard goes back to the text: a key meant for the text must not pick another item.
    FocusEditor();
}

// ------------------------------------------------------------------ panels

TRtToolPanel::TRtToolPanel(QWidget* parent) : TRtCustomToolPanel(parent) {
    // dialogs_ is read when a message comes, not now, so SetDialogs may be called after
    // construction.
    SetOnChainLoop([this](std::string_view message) {
        if (dialogs_ != nullptr)
            dialogs_->ShowMessage(
                {platform::MessageKind::Plain, platform::Buttons::Ok, std::string(message)});
    });
}

TRtToolButton* TRtToolPanel::AddButton(int group, int number, const QString& text,
                                       const QString& hint) {
    auto* button = new TRtToolButton(group, number, text, this);
    button->setToolTip(hint);
    // The caption is already set, so the size hint counts it: a hint of 40 gives a button 40 wide,
    // a hint of 15 one of 24.
    button->setFixedSize(std::max(24, button->sizeHint().width()), 24);
    // One alignment button starts down because a click can't leave that group without one.
    if (group == kToolAlign && number == 1) button->setChecked(true);
    button->SetEditor(LinkedEditor());
    ArrangeControls();
    return button;
}

TRtComboBox* TRtToolPanel::AddCombo(TRtComboBoxStyle style, const QString& name, int width) {
    auto* box = new TRtComboBox(style, this);
    box->setObjectName(name);
    box->setFixedWidth(width);
    box->SetEditor(LinkedEditor());
    ArrangeControls();
    return box;
}

// Searches direct children, so buttons inside a nested panel don't answer. The first match in
// child order is returned, or null when there is none.
TRtToolButton* TRtToolPanel::Button(int group, int number) const {
    for (auto* b : findChildren<TRtToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->StyleGroup() == group && b->StyleNumber() == number) return b;
    return nullptr;
}

// The children keep the bare pointer and send nothing without one, so null has to be passed here
// before the editor goes away.
void TRtToolPanel::LinkChildren(TRtToolTarget* editor) {
    for (auto* b : findChildren<TRtToolButton*>(Qt::FindDirectChildrenOnly)) b->SetEditor(editor);
    for (auto* c : findChildren<TRtComboBox*>(Qt::FindDirectChildrenOnly)) c->SetEditor(editor);
}

void TRtToolPanel::SetControlEnabled(bool enabled) {
    setEnabled(enabled);
}

// Qt sends EnabledChange for setEnabled on the panel and also when a parent widget is disabled, so
// both ways lead to UpdateEnabled.
void TRtToolPanel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) UpdateEnabled();
}

// Saves each child's state on disabling and gives it back on enabling. A button that was off
// before the panel was disabled comes back off with AutoEnabling and on without it; combo boxes
// get their saved state in either case.
void TRtToolPanel::UpdateEnabled() {
    const bool on = isEnabled();
    const auto follow = [&](auto* child, bool restoreAlways) {
        if (!child->SavedFlag()) {
            // Its own state: a disabled panel greys every child whatever the child's state.
            child->SetSavedEnabled(!child->testAttribute(Qt::WA_ForceDisabled));
            // The flag protects the saved value: setEnabled(false) below sets WA_ForceDisabled
            // itself, so a second pass without the flag would save "off" for a child that was on.
            child->SetSavedFlag(true);
        }
        if (on) {
            child->setEnabled(restoreAlways || AutoEnabling() ? child->SavedEnabled() : true);
            child->SetSavedFlag(false);
        } else {
            child->setEnabled(false);
        }
    };
    // A disabled parent greys its children by itself; the saved states are what re-linking
    // restores.
    for (auto* b : findChildren<TRtToolButton*>(Qt::FindDirectChildrenOnly)) follow(b, false);
    for (auto* c : findChildren<TRtComboBox*>(Qt::FindDirectChildrenOnly)) follow(c, true);
}

// Choosing alignment 2 puts button 2 down and the other alignment buttons up; in other groups the
// rest keep their state.
bool TRtToolPanel::SelectButton(int id, int group, int number) {
    bool found = false;
    for (auto* b : findChildren<TRtToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (b->StyleGroup() == group && b->StyleNumber() == number) {
            b->setChecked(true);
            found = true;
        } else if (b->StyleGroup() == kToolAlign && group == kToolAlign) {
            b->setChecked(false);
        }
    }
    // Called whether or not a button matched, so the message can travel on along the chain. The
    // result speaks for this panel's buttons alone.
    TRtToolControl::SelectButton(id, group, number);
    return found;
}

// Unlike a click, this can leave the alignment group with no button down until a SelectButton
// follows.
bool TRtToolPanel::DeselectButton(int id, int group, int number) {
    bool found = false;
    for (auto* b : findChildren<TRtToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (b->StyleGroup() == group && b->StyleNumber() == number) {
            b->setChecked(false);
            found = true;
        }
    }
    TRtToolControl::DeselectButton(id, group, number);
    return found;
}

bool TRtToolPanel::EnableButton(int id, int group, int number, bool enable) {
    bool found = false;
    for (auto* b : findChildren<TRtToolButton*>(Qt::FindDirectChildrenOnly)) {
        // A number of 0 or less stands for the whole group.
        if (b->StyleGroup() == group && (number <= 0 || b->StyleNumber() == number)) {
            // While the panel is disabled, the new state goes into the saved one; set directly on
            // the button, it would be overwritten by the older saved state on enabling.
            if (b->SavedFlag())
                b->SetSavedEnabled(enable);
            else
                b->setEnabled(enable);
            found = true;
        }
    }
    TRtToolControl::EnableButton(id, group, number, enable);
    return found;
}

void TRtToolPanel::UpdateComboValue(int kind, std::string_view text, int number) {
    using enum TRtComboBoxStyle;
    for (auto* c : findChildren<TRtComboBox*>(Qt::FindDirectChildrenOnly)) {
        const TRtComboBoxStyle s = c->ComboBoxStyle();
        // Keeps currentIndexChanged from listeners as well, since the box is only following the
        // editor here.
        const QSignalBlocker quiet(c);
        if (kind == selFontName && (s == cbsPrinterFonts || s == cbsScreenFonts ||
                                    s == cbsAnyFonts || s == cbsTrueTypeFonts)) {
            // Values the box can't show leave it as it was: an empty font name, a size of 6 or
            // less, a colour number of 255 or more.
            if (!text.empty())
                c->SelectTextItem(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        } else if (kind == selFontSize &&
                   (s == cbsFontSize || s == cbsFontSizeManual || s == cbsHtmlFontSize)) {
            if (number > 6) c->SelectNumberItem(number);
        } else if ((kind == selTextColor && s == cbsColor) ||
                   (kind == selBackColor && s == cbsBKColor) ||
                   (kind == selParColor && s == cbsParColor)) {
            if (number < 255) c->SelectNumberItem(number);
        } else if (kind == selParAlignment && s == cbsParAlignment) {
            c->setCurrentIndex(number);
        }
    }
    TRtToolControl::UpdateComboValue(kind, text, number);
}

void TRtToolPanel::DoResize() {
    ArrangeControls();
    TRtCustomToolPanel::DoResize();
}

void TRtToolPanel::TrueTypeOnlyChanged() {
    // The font lists of the panel keep only their TrueType fonts, or get all back.
    using enum TRtComboBoxStyle;
    for (auto* c : findChildren<TRtComboBox*>(Qt::FindDirectChildrenOnly)) {
        const TRtComboBoxStyle s = c->ComboBoxStyle();
        // A cbsTrueTypeFonts list is built with TrueType fonts alone, so the switch doesn't change
        // it.
        if (s != cbsPrinterFonts && s != cbsScreenFonts && s != cbsAnyFonts) continue;
        const QSignalBlocker quiet(c);
        const QString shown = c->currentText();
        c->clear();
        c->addItems(FontFamilies(
            s == cbsPrinterFonts ? TFontSelChoice::fsPrinterFonts : TFontSelChoice::fsScreenFonts,
            TrueTypeOnly()));
        // A font that fell out of the list gives -1 and the first item is shown instead. Signals
        // are blocked, so this doesn't change the text's font.
        c->setCurrentIndex(std::max(0, c->findText(shown, Qt::MatchFixedString)));
    }
}

void TRtToolPanel::ArrangeControls() {
    // Setting the height below can cause a resize that leads back here through DoResize; the flag
    // ends that inner call.
    if (!autoalign_ || arranging_) return;
    arranging_ = true;
    const platform::Finally done([this] { arranging_ = false; });
    // The placed children in the order of their places, top before left; a stable sort keeps
    // equal places in the order they came. Children not placed yet follow in that order.
    std::vector<QWidget*> placed;
    std::vector<QWidget*> fresh;
    for (auto* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child that is a window of its own, such as a dialog, takes no place in the rows.
        if (w->isWindow()) continue;
        (w->property(kPlacedProperty).toBool() ? placed : fresh).push_back(w);
    }
    // Children of one row get the same y below, so their order survives when a new width breaks
    // the rows elsewhere.
    std::stable_sort(placed.begin(), placed.end(), [](const QWidget* a, const QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    placed.insert(placed.end(), fresh.begin(), fresh.end());
    const int margin = FrameMargin();
    // A panel narrower than 200 pixels is laid out as if it were 200 wide, so one without a real
    // width yet isn't broken into a row per child.
    const int limit = std::max(width(), 200) - margin;
    int x = xGap_ + margin;
    int y = yGap_ + margin;
    int line = 0;
    for (QWidget* w : placed) {
        if (w->isHidden()) continue;
        const int cw = w->width();
        // The second test lets a child wider than the panel stand at the start of a row instead of
        // opening empty ones. With gaps of 2, no margin and a limit of 200, 24-pixel buttons start
        // at 2, 28 and so on; the seventh, at 158, ends at 184 with its gap, and the eighth would
        // reach 210 and wraps.
        const bool fits = x + cw + xGap_ <= limit || x <= xGap_ + margin;
        if (!fits) {
            x = xGap_ + margin;
            y += line + yGap_;
            line = 0;
        }
        w->move(x, y);
        w->setProperty(kPlacedProperty, true);
        x += cw + xGap_;
        line = std::max(line, w->height());
    }
    // One row of 24-pixel buttons with gaps of 2 and no margin gives 2 + 24 + 2 = 28.
    setFixedHeight(y + line + yGap_ + margin);
}

}  // namespace lks::richtext
