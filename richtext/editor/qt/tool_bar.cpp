/*
 * Builds a tool bar of combo boxes and icon buttons from sets of wanted elements and passes the
 * user's choices on. Changing a set runs Rebuild, which lists the icons in a fixed order, reuses
 * the buttons it has, makes or deletes combo boxes and lets ArrangeButtons place everything in
 * rows. Each control carries a numeric tag, by which ItemClick finds out what was used before it
 * informs the controls to update, the handlers and the linked editor. In the other direction,
 * SelectButton, EnableButton and UpdateComboValue show the editor's state without setting off
 * ItemClick.
 */
#include "richtext/editor/qt/tool_bar.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cassert>

#include "platform/scope_guard.h"
#include "richtext/document/color_table.h"
#include "richtext/editor/qt/tool_glyphs.h"
#include "richtext/editor/qt/tool_panel.h"
#include "richtext/editor/tool_icons.h"

namespace lks::richtext {

namespace {

// Combo boxes carry the tags 1 to 6 and buttons their index in icons_ plus 11, so the two ranges
// cannot meet. An object without the property reads as 0, which is neither.
constexpr const char* kTagProperty = "rtToolTag";
constexpr int kTagFontName = 1;
constexpr int kTagFontSize = 2;
constexpr int kTagFontColor = 3;
constexpr int kTagStyle = 4;
constexpr int kTagBackColor = 5;
constexpr int kTagParColor = 6;

// The 16 standard colours, 0 being black.
constexpr QRgb kStandardColors[16] = {0x000000, 0xFF0000, 0x008000, 0x0000FF, 0xFFFF00, 0xFF00FF,
                                      0x800080, 0x800000, 0x00FF00, 0x00FFFF, 0x008080, 0x000080,
                                      0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};

int TagOf(const QObject* object) {
    return object->property(kTagProperty).toInt();
}

// Each set member in the order Rebuild appends it, with its group and number.
template <typename E>
struct Member {
    E element;
    int group;
    int number;
};

}  // namespace

TRtToolBar::TRtToolBar(QWidget* parent)
    : TRtCustomToolPanel(parent), alignGroup_(new QButtonGroup(this)) {
    resize(300, 31);
    // One alignment button at a time is down, and a click on the one that is down does not release
    // it.
    alignGroup_->setExclusive(true);
    for (std::string_view line : DefaultToolHints())
        hints_ << QString::fromUtf8(line.data(), static_cast<int>(line.size()));
    using L = TRtTbListbox;
    using I = TRtTbIcon;
    using A = TRtTbIcon2;
    using E = TRtTbIcon4;
    // The sets are assigned directly and not through their setters, so the bar is built once and
    // not once for each set.
    listBoxes_ = {L::SelFontName, L::SelFontSize, L::SelFontColor, L::SelParColor};
    statusIcons_ = {I::SelBold,  I::SelItalic, I::SelUnder, I::SelLeft,
                    I::SelRight, I::SelBlock,  I::SelCenter};
    actionIcons_ = {A::SelPrint, A::SelPrintSetup};
    editIcons_ = {E::SelCopy, E::SelCut, E::SelPaste, E::SelFind, E::SelReplace};
    Rebuild();
}

TRtToolBar::~TRtToolBar() = default;

// Stores the set and builds the bar anew, which also releases the buttons that were down. The six
// setters below work the same way.
void TRtToolBar::SetListBoxes(TwpTbListboxen set) {
    listBoxes_ = set;
    Rebuild();
}
void TRtToolBar::SetStatusIcons(TwpTbIcons set) {
    statusIcons_ = set;
    Rebuild();
}
void TRtToolBar::SetActionIcons(TwpTbIcons2 set) {
    actionIcons_ = set;
    Rebuild();
}
void TRtToolBar::SetDatabaseIcons(TwpTbIcons3 set) {
    databaseIcons_ = set;
    Rebuild();
}
void TRtToolBar::SetEditIcons(TwpTbIcons4 set) {
    editIcons_ = set;
    Rebuild();
}
void TRtToolBar::SetTableIcons(TwpTbIcons5 set) {
    tableIcons_ = set;
    Rebuild();
}
void TRtToolBar::SetOutlineIcons(TwpTbIcons6 set) {
    outlineIcons_ = set;
    Rebuild();
}

void TRtToolBar::SetWidthBetweenGroups(int pixels) {
    if (pixels == widthBetweenGroups_) return;
    widthBetweenGroups_ = pixels;
    // Only positions depend on the gap, so the controls themselves can stay.
    ArrangeButtons();
}

void TRtToolBar::SetFontChoice(TFontSelChoice value) {
    if (value == fontChoice_) return;
    fontChoice_ = value;
    Rebuild();
}

void TRtToolBar::SetShowFont(bool on) {
    showFont_ = on;
    QComboBox* box = Combo(TRtTbListbox::SelFontName);
    if (box == nullptr) return;
    // An empty QVariant removes the item's own font, so the name is shown in the font of the list
    // again. BuildCombos does the same marking whenever it refills the list.
    for (int i = 0; i < box->count(); ++i)
        box->setItemData(i, on ? QVariant(QFont(box->itemText(i))) : QVariant(), Qt::FontRole);
    box->update();
}

void TRtToolBar::InitButtons() {
    using A = TRtTbIcon2;
    // The sets are replaced together before the single Rebuild. The table and outline sets are not
    // touched.
    actionIcons_ = {A::SelExit,   A::SelPrint,   A::SelPrintSetup, A::SelFitWidth, A::SelFitHeight,
                    A::SelZoomIn, A::SelZoomOut, A::SelNextPage,   A::SelPriorPage};
    databaseIcons_ = {};
    editIcons_ = {};
    listBoxes_ = {};
    statusIcons_ = {};
    Rebuild();
}

int TRtToolBar::ButtonSize() const {
    // Buttons grow with the font: a font height of 15 gives 24 pixels.
    return std::abs(fontMetrics().height()) + 9;
}

QString TRtToolBar::HintOf(const QString& key) const {
    // The equals sign belongs to the search text, so the key FontSize does not hit a line for
    // FontSizeSelection. For the key Bold, a line "RTI_Bold=Fett" would give "Fett". The first
    // matching line counts, and without one the hint is empty.
    const QString head = "RTI_" + key + "=";
    for (const QString& line : hints_)
        if (line.startsWith(head, Qt::CaseInsensitive)) return line.mid(head.size());
    return {};
}

void TRtToolBar::SetHint(QWidget& control, const QString& key) {
    control.setToolTip(HintOf(key));
}

void TRtToolBar::AddIcon(int group, int number) {
    // Icons beyond the limit are left out without notice, so the ones that come last in Rebuild's
    // order go first.
    if (static_cast<int>(icons_.size()) >= kMaxIcons) return;
    // Each group and number in Rebuild's tables must be known to FindToolIcon, as the name is read
    // from the entry it returns.
    const ToolIcon* icon = FindToolIcon(group, number);
    assert(icon != nullptr);
    icons_.push_back({std::string(icon->Name), 0, group, number, {}});
}

void TRtToolBar::Rebuild() {
    // A call that arrives while a rebuild is running is dropped; the guard below clears the flag
    // on every way out.
    if (rebuilding_) return;
    rebuilding_ = true;
    const platform::Finally done([this] { rebuilding_ = false; });
    // Buttons made before are kept for the positions that stay.
    std::vector<QPointer<QToolButton>> old;
    old.reserve(icons_.size());
    for (IconEntry& e : icons_) old.push_back(e.Button);
    icons_.clear();
    // Keeps ArrangeButtons from working on half-built icons_ if a resize comes in meanwhile.
    arranged_ = false;

    const auto add = [this](const auto& set, const auto& members) {
        for (const auto& m : members)
            if (set.Contains(m.element)) AddIcon(m.group, m.number);
    };
    {
        using I = TRtTbIcon;
        // The order of these rows is the order on the bar, while the numbers are the command's own
        // and need not rise: strikeout is 6 but stands before the hyperlink, which is 5. Changing
        // a number changes the command, moving a row only the place.
        const Member<I> members[] = {
            {I::SelNormal, kToolStyle, 1},    {I::SelBold, kToolStyle, 2},
            {I::SelItalic, kToolStyle, 3},    {I::SelUnder, kToolStyle, 4},
            {I::SelSuper, kToolStyle, 7},     {I::SelSub, kToolStyle, 8},
            {I::SelStrikeOut, kToolStyle, 6}, {I::SelHyperLink, kToolStyle, 5},
            {I::SelHidden, kToolStyle, 9},    {I::SelProtected, kToolStyle, 11},
            {I::SelRTFCode, kToolStyle, 10},  {I::SelLeft, kToolAlign, 1},
            {I::SelCenter, kToolAlign, 4},    {I::SelBlock, kToolAlign, 3},
            {I::SelRight, kToolAlign, 2}};
        add(statusIcons_, members);
    }
    {
        using A = TRtTbIcon2;
        // One set feeds two groups, file and view, and the change of group is what makes
        // ArrangeButtons leave a gap between them.
        const Member<A> members[] = {
            {A::SelNew, kToolFile, 2},       {A::SelOpen, kToolFile, 3},
            {A::SelSave, kToolFile, 4},      {A::SelClose, kToolFile, 5},
            {A::SelExit, kToolFile, 1},      {A::SelFitWidth, kToolView, 3},
            {A::SelFitHeight, kToolView, 4}, {A::SelZoomOut, kToolView, 6},
            {A::SelZoomIn, kToolView, 5},    {A::SelPriorPage, kToolView, 8},
            {A::SelNextPage, kToolView, 7},  {A::SelPrint, kToolView, 1},
            {A::SelPrintSetup, kToolView, 2}};
        add(actionIcons_, members);
    }
    {
        using D = TRtTbIcon3;
        const Member<D> members[] = {
            {D::SelToStart, kToolDatabase, 7}, {D::SelPrev, kToolDatabase, 2},
            {D::SelNext, kToolDatabase, 1},    {D::SelToEnd, kToolDatabase, 8},
            {D::SelAdd, kToolDatabase, 3},     {D::SelDel, kToolDatabase, 4},
            {D::SelEdit, kToolDatabase, 5},    {D::SelCancel, kToolDatabase, 6},
            {D::SelPost, kToolDatabase, 9}};
        add(databaseIcons_, members);
    }
    {
        using E = TRtTbIcon4;
        const Member<E> members[] = {{E::SelUndo, kToolEdit, 9},      {E::SelSelAll, kToolEdit, 4},
                                     {E::SelHideSel, kToolEdit, 5},   {E::SelCut, kToolEdit, 2},
                                     {E::SelCopy, kToolEdit, 1},      {E::SelPaste, kToolEdit, 3},
                                     {E::SelFind, kToolEdit, 6},      {E::SelReplace, kToolEdit, 7},
                                     {E::SelSpellCheck, kToolEdit, 8}};
        add(editIcons_, members);
    }
    {
        using T = TRtTbIcon5;
        const Member<T> members[] = {
            {T::SelCreateTable, kToolTable, 1},  {T::SelSelRow, kToolTable, 7},
            {T::SelInsRow, kToolTable, 8},       {T::SelDelRow, kToolTable, 9},
            {T::SelInsCol, kToolTable, 11},      {T::SelDelCol, kToolTable, 10},
            {T::SelSelCol, kToolTable, 12},      {T::SelSplitCell, kToolTable, 13},
            {T::SelCombineCell, kToolTable, 14}, {T::SelBAllOff, kToolTable, 2},
            {T::SelBAllOn, kToolTable, 15},      {T::SelBInner, kToolTable, 16},
            {T::SelBOuter, kToolTable, 17},      {T::SelBLeft, kToolTable, 3},
            {T::SelBRight, kToolTable, 6},       {T::SelBTop, kToolTable, 4},
            {T::SelBBottom, kToolTable, 5}};
        add(tableIcons_, members);
    }
    {
        using O = TRtTbIcon6;
        // Here too one set serves two groups, outline and paragraph, so keep the rows of a group
        // together.
        const Member<O> members[] = {
            {O::SelBullets, kToolOutline, 1},      {O::SelNumbers, kToolOutline, 2},
            {O::SelNextLevel, kToolOutline, 3},    {O::SelPriorLevel, kToolOutline, 4},
            {O::SelParProtect, kToolParagraph, 1}, {O::SelParKeep, kToolParagraph, 2}};
        add(outlineIcons_, members);
    }

    BuildCombos();

    const int size = ButtonSize();
    for (std::size_t i = 0; i < icons_.size(); ++i) {
        IconEntry& e = icons_[i];
        // Buttons are reused by position, not by command, so the third button may now stand for
        // something else. That is why everything that depends on the command is set again below. A
        // button deleted elsewhere reads as null and is replaced.
        QToolButton* button = i < old.size() && !old[i].isNull() ? old[i].data() : nullptr;
        if (button == nullptr) {
            button = new QToolButton(this);
            button->setFocusPolicy(Qt::NoFocus);
            // Connected only when the button is made, so a reused one does not report twice.
            // ItemClick reads the tag at the time of the click and thus finds the new command.
            connect(button, &QToolButton::clicked, this, [this, button] { ItemClick(button); });
        }
        // Must come before setChecked(false), because an exclusive group does not let its checked
        // button be released.
        alignGroup_->removeButton(button);
        button->setAutoRaise(flatButtons_);
        button->setCheckable(true);
        button->setChecked(false);
        if (e.Group == kToolAlign) {
            alignGroup_->addButton(button);
            // Left alignment starts pressed, so the group has a checked button from the beginning.
            if (e.Number == 1) button->setChecked(true);
        }
        // The first icon gets 11; ItemClick subtracts 11 to get back to the index.
        button->setProperty(kTagProperty, static_cast<int>(i) + 11);
        button->setObjectName(QString::fromStdString(e.Name));
        // The glyph of the command; its words are the hint.
        const QString key = QString::fromStdString(e.Name.substr(4));
        button->setIcon(ToolGlyph(e.Name));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setText(key);
        button->setFixedSize(size, size);
        // The key is the icon's name without its first four characters, and HintOf puts its own
        // prefix in front again. Names must have at least four characters, as substr throws on
        // shorter ones.
        SetHint(*button, key);
        button->show();
        e.Button = button;
    }
    // Buttons past the end of the new list are not needed any more.
    for (std::size_t i = icons_.size(); i < old.size(); ++i)
        if (!old[i].isNull()) delete old[i].data();
    arranged_ = true;
    if (AutoEnabling()) {
        // The controls may be new, so their enabled state is worked out afresh; without a linked
        // editor the whole bar is disabled.
        setEnabled(LinkedEditor() != nullptr);
        UpdateEnabled();
    }
    ArrangeButtons();
}

QComboBox* TRtToolBar::MakeCombo(int tag, const char* name, const char* hintKey) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->setProperty(kTagProperty, tag);
    box->setFocusPolicy(Qt::ClickFocus);
    SetHint(*box, hintKey);
    // activated comes only from a choice by the user, so filling a box or setting its index from
    // code does not reach ItemClick.
    connect(box, qOverload<int>(&QComboBox::activated), this, [this, box](int) { ItemClick(box); });
    box->show();
    return box;
}

QComboBox* TRtToolBar::Combo(TRtTbListbox which) const {
    // Indexed by the enum's value, so the order must follow TRtTbListbox and not the tags: the
    // background colour, tag 5, stands before the style, tag 4.
    static constexpr int kTags[] = {kTagFontName,  kTagFontSize, kTagFontColor,
                                    kTagBackColor, kTagStyle,    kTagParColor};
    const int tag = kTags[static_cast<int>(which)];
    for (auto* box : findChildren<QComboBox*>(Qt::FindDirectChildrenOnly))
        if (TagOf(box) == tag) return box;
    return nullptr;
}

void TRtToolBar::BuildCombos() {
    using L = TRtTbListbox;
    const QFontMetrics metrics = fontMetrics();
    const auto colours = [&](QComboBox& box) {
        box.setMaxVisibleItems(16);
        // Colour lists never change, so they are filled once and keep their selection through
        // later rebuilds. The item's text is the colour number, which ItemClick reads back.
        if (box.count() == 0)
            for (int n = 0; n < 16; ++n) {
                QPixmap swatch(14, 10);
                swatch.fill(QColor(kStandardColors[n]));
                box.addItem(QIcon(swatch), QString::number(n));
            }
        box.setFixedWidth(metrics.horizontalAdvance("A") + 48);
    };
    const struct {
        L element;
        int tag;
        const char* name;
        const char* hint;
    } boxes[] = {{L::SelFontName, kTagFontName, "FontName", "FontSelection"},
                 {L::SelFontSize, kTagFontSize, "FontSize", "FontSizeSelection"},
                 {L::SelFontColor, kTagFontColor, "FontColor", "FontColorSelection"},
                 {L::SelStyle, kTagStyle, "ParStyle", "ParStyleSelection"},
                 {L::SelBackgroundColor, kTagBackColor, "FontBKColor", "FontBKColorSelection"},
                 {L::SelParColor, kTagParColor, "ParColor", "ParColorSelection"}};
    // ArrangeButtons walks the boxes as children of the bar, so their order on screen is the order
    // in which they were made. One that is added later stands after those already there.
    for (const auto& b : boxes) {
        QComboBox* box = Combo(b.element);
        if (!listBoxes_.Contains(b.element)) {
            // Deleting null is allowed, so a box that was never made needs no test.
            delete box;
            continue;
        }
        if (box == nullptr) box = MakeCombo(b.tag, b.name, b.hint);
        switch (b.tag) {
            case kTagFontName:
                box->clear();
                box->addItems(FontFamilies(fontChoice_, TrueTypeOnly()));
                // After a refill the bar's own font family is selected, or the first entry when
                // the list lacks it, because findText then gives -1.
                box->setCurrentIndex(std::max(0, box->findText(font().family())));
                ShowTrueTypeMarks(*box);
                if (showFont_)
                    for (int i = 0; i < box->count(); ++i)
                        box->setItemData(i, QFont(box->itemText(i)), Qt::FontRole);
                {
                    int widest = 0;
                    for (int i = 0; i < box->count(); ++i)
                        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
                    // Wide enough for the longest name plus four spaces, but not above 220: names
                    // up to 300 pixels wide still give 220.
                    box->setFixedWidth(std::min(widest + metrics.horizontalAdvance("    "), 220));
                }
                break;
            case kTagFontSize:
                box->clear();
                // The range starts at 1 at the least, and the list is empty when it ends before it
                // starts. Each number has a space in front, which ItemClick trims before reading
                // it.
                for (int n = std::max(1, fontSizeFrom_); n <= fontSizeTo_; ++n)
                    box->addItem(QString(" %1").arg(n));
                box->setFixedWidth(3 * metrics.horizontalAdvance("8") + 40);
                break;
            case kTagStyle:
                // Only the width is set here, measured on a sample word; the entries are left
                // alone.
                box->setFixedWidth(metrics.horizontalAdvance("Blocksatz") + 30);
                break;
            default:
                colours(*box);
                break;
        }
    }
}

void TRtToolBar::LinkChildren(TRtToolTarget*) {}

void TRtToolBar::DoResize() {
    ArrangeButtons();
    TRtCustomToolPanel::DoResize();
}

void TRtToolBar::ArrangeButtons() {
    if (!arranged_) return;
    // The outer bevel counts a second time. With a bevel width of 1 the margin is 2, and a row
    // starts at x = 4.
    const int m = BevelWidth() + (BevelOuter() != TPanelBevel::bvNone ? BevelWidth() : 0);
    const int limit = width() - m;
    int x = m + 2;
    int y = m + 2;
    int h = 0;
    // The test on x keeps a box that is wider than the bar in the row it starts, instead of
    // leaving an empty row above it.
    const auto wraps = [&](int w) { return x + w > limit && x > 4; };
    const auto newRow = [&] {
        y += h + 4;
        x = m + 2;
        h = 0;
    };
    // Pass 1: the combo boxes.
    for (auto* box : findChildren<QComboBox*>(Qt::FindDirectChildrenOnly)) {
        if (wraps(box->width())) newRow();
        // Added after the test for room, so a box may reach up to two pixels beyond the limit.
        x += 2;
        box->move(x, y);
        x += box->width();
        h = std::max(h, box->height());
    }
    // Pass 2: the buttons; a group that does not fit moves whole to the next row.
    int currentGroup = -1;
    std::size_t groupStart = 0;
    // Holds the start of the group moved last. The number of icons is no valid index, so at first
    // it equals no group's start.
    std::size_t movedBack = icons_.size();
    for (std::size_t i = 0; i < icons_.size(); ++i) {
        QToolButton* b = icons_[i].Button;
        if (b == nullptr) continue;
        bool startsGroup = icons_[i].Group != currentGroup;
        // Gap plus button must fit. With a limit of 298, a gap of 2 and a button of 24, x = 270
        // ends at 296 and stays, while x = 275 ends at 301 and opens a new row.
        if (x + (startsGroup && x > 10 ? widthBetweenGroups_ : 2) + b->width() > limit && x > 4) {
            newRow();
            // The overflow came in the middle of a group, so the loop goes back to its first
            // button and places the group again on the new row. movedBack allows this once for
            // each start; without it a group wider than the bar would be moved back for ever. A
            // group that begins with the very first icon is split instead.
            if (keepGroupsTogether_ && !startsGroup && groupStart != 0 && groupStart != movedBack) {
                movedBack = groupStart;
                i = groupStart;
                b = icons_[i].Button;
            }
            // The first button of a row counts as a group start, so a later overflow looks back to
            // this row and not to an earlier one.
            startsGroup = true;
        }
        if (startsGroup) {
            currentGroup = icons_[i].Group;
            groupStart = i;
        }
        x += startsGroup && x > 10 ? widthBetweenGroups_ : 2;
        b->move(x, y - 1);
        x += b->width();
        h = std::max(h, b->height());
    }
    // With a margin of 2 and one row of buttons 24 high starting at y = 4, the bar becomes 2 + 4 +
    // 24 + 2 = 32 high.
    const int height = m + y + h + 2;
    // Setting the height resizes the bar. If that leads back here, the same width gives the same
    // height, and the comparison ends the round.
    if (height != this->height()) setFixedHeight(height);
}

QToolButton* TRtToolBar::ButtonOf(int group, int number) const {
    for (const IconEntry& e : icons_)
        if (e.Group == group && e.Number == number) return e.Button;
    return nullptr;
}

void TRtToolBar::ItemClick(QObject* sender) {
    const int tag = TagOf(sender);
    TRtToolTarget* editor = LinkedEditor();
    if (auto* box = qobject_cast<QComboBox*>(sender)) {
        const QString text = box->currentText();
        uint8_t kind = selNone;
        int number = 0;
        bool isNumber = false;
        // Text that is not a number makes the cases below fall back to size 1 or colour 0.
        const int value = text.trimmed().toInt(&isNumber);
        switch (tag) {
            case kTagFontName:
                kind = selFontName;
                break;
            case kTagFontSize:
                kind = selFontSize;
                number = isNumber ? value : 1;
                break;
            case kTagFontColor:
                kind = selTextColor;
                number = isNumber ? value : 0;
                break;
            case kTagBackColor:
                kind = selBackColor;
                number = isNumber ? value : 0;
                break;
            case kTagParColor:
                kind = selParColor;
                number = isNumber ? value : 0;
                break;
            case kTagStyle:
                kind = selParStyle;
                // A style is passed on by its place in the list, with its name as the text.
                number = box->currentIndex();
                break;
            default:
                return;
        }
        const std::string chosen = text.toStdString();
        // The plain controls come first, then the handler, and the editor last. The kind is tested
        // after the handler has run, and selNone at that point keeps the editor out.
        ApplyToNamedControl(kind, chosen, number);
        if (updateObject_ != nullptr) ApplyToControl(*updateObject_, kind, chosen, number);
        if (onSelection_) onSelection_(*this, kind, chosen, number);
        if (editor != nullptr && kind != selNone)
            editor->ApplyToolSelection(this, kind, chosen, number);
        // The keyboard goes back to the text after a choice.
        if (auto* widget = dynamic_cast<QWidget*>(editor); widget != nullptr && widget->isVisible())
            widget->setFocus();
        return;
    }
    const int index = tag - 11;
    // Turns away tags below 11 and those past the end of the present icon list.
    if (index < 0 || index >= static_cast<int>(icons_.size())) return;
    const IconEntry& e = icons_[static_cast<std::size_t>(index)];
    auto* button = static_cast<QToolButton*>(sender);
    // The click has already switched the button, so this is the new state and not the one before.
    uint8_t kind = button->isChecked() ? selIconDown : selIconUp;
    int group = e.Group;
    int number = e.Number;
    if (onIconSelection_) onIconSelection_(*this, kind, e.Name, group, number, e.Id);
    if (editor != nullptr && kind != selNone) {
        // Changes the local group and number into what the editor expects. The handler above has
        // seen the bar's own numbers, and the test below goes back to e.Group for the same reason.
        MapIconCommand(group, number);
        editor->ExecuteToolCommand(static_cast<const QWidget*>(button), kind, e.Name, group, number,
                                   e.Id);
    }
    // Only the style group acts on a named control; the other groups have no meaning for a plain
    // widget's font.
    if (e.Group == kToolStyle)
        ApplyToNamedControl(button->isChecked() ? selIconDown : selIconUp, {}, e.Number);
}

void TRtToolBar::ApplyToNamedControl(uint8_t kind, const std::string& text, int number) {
    if (updateObjectName_.isEmpty()) return;
    QWidget* control = parentWidget() != nullptr
                           ? parentWidget()->findChild<QWidget*>(updateObjectName_)
                           : nullptr;
    if (control == nullptr) {
        // A name that is not found is forgotten, so later choices do not search again until a new
        // one is set.
        updateObjectName_.clear();
        return;
    }
    ApplyToControl(*control, kind, text, number);
}

void TRtToolBar::ApplyToControl(QWidget& control, uint8_t kind, const std::string& text,
                                int number) {
    if (!isEnabled()) return;
    // Only text-like widgets and frames are restyled; the control is otherwise left as it is. The
    // same goes for the whole call while the bar is disabled.
    if (qobject_cast<QLineEdit*>(&control) == nullptr &&
        qobject_cast<QTextEdit*>(&control) == nullptr &&
        qobject_cast<QLabel*>(&control) == nullptr && qobject_cast<QFrame*>(&control) == nullptr)
        return;
    QColor colour(Qt::black);
    // Colour 0 and numbers beyond 255 stay black. The colour table in force comes first; without
    // one, the standard colours serve up to 15, so 1 is red and 20 is black.
    if (number >= 1 && number <= 255) {
        const TColorTable* table = ColorTableInForce();
        if (table != nullptr) {
            const ColorEntry& c = table->Entries()[static_cast<std::size_t>(number)];
            colour = QColor(c.Red, c.Green, c.Blue);
        } else if (number < 16) {
            colour = QColor(kStandardColors[number]);
        }
    }
    QFont font = control.font();
    QPalette palette = control.palette();
    switch (kind) {
        case selFontName:
            font.setFamily(QString::fromStdString(text));
            break;
        case selFontSize:
            font.setPointSize(std::max(1, number));
            break;
        case selTextColor:
            // Labels draw with WindowText and edit fields with Text, so both are set. The
            // background case pairs Window and Base for the same reason.
            palette.setColor(QPalette::WindowText, colour);
            palette.setColor(QPalette::Text, colour);
            break;
        case selBackColor:
            palette.setColor(QPalette::Window, colour);
            palette.setColor(QPalette::Base, colour);
            // Without this a label would not paint its new background colour.
            control.setAutoFillBackground(true);
            break;
        case selIconDown:
            font.setBold(number == 2 || (number != 3 && number != 4 && number != 6));
            // The numbers are those of the style group in Rebuild: 3 is italic, 4 underline and 6
            // strikeout. A style takes the place of the one before and is not added to it.
            font.setItalic(number == 3);
            font.setUnderline(number == 4);
            font.setStrikeOut(number == 6);
            break;
        case selIconUp:
            font.setBold(false);
            font.setItalic(false);
            font.setUnderline(false);
            font.setStrikeOut(false);
            break;
        default:
            return;
    }
    control.setFont(font);
    control.setPalette(palette);
    control.update();
}

bool TRtToolBar::SelectButton(int id, int group, int number) {
    for (IconEntry& e : icons_) {
        // An id other than 0 decides alone; otherwise the group and number do, and number 0 takes
        // the first icon of the group.
        if ((id != 0 && e.Id == id) ||
            (id == 0 && e.Group == group && (number == 0 || e.Number == number))) {
            if (e.Button == nullptr) break;
            const bool was = e.Button->isChecked();
            // setChecked does not emit clicked, so showing a state this way never runs a command.
            e.Button->setChecked(true);
            return was;
        }
    }
    return TRtToolControl::SelectButton(id, group, number);
}

bool TRtToolBar::DeselectButton(int id, int group, int number) {
    for (IconEntry& e : icons_) {
        if ((id != 0 && e.Id == id) ||
            (id == 0 && e.Group == group && (number == 0 || e.Number == number))) {
            if (e.Button == nullptr) break;
            const bool was = e.Button->isChecked();
            // An alignment button is not released by itself; it goes up when another of its group
            // is selected. The result still tells whether it was down.
            if (e.Group != kToolAlign) e.Button->setChecked(false);
            return was;
        }
    }
    return TRtToolControl::DeselectButton(id, group, number);
}

bool TRtToolBar::EnableButton(int id, int group, int number, bool enable) {
    bool result = false;
    if (id != 0) {
        for (IconEntry& e : icons_)
            if (e.Id == id && e.Button != nullptr) {
                result = e.Button->isEnabled();
                e.Button->setEnabled(enable);
            }
    } else {
        // A negative number means the whole group but one: -4 gives excluded 4 and wanted 0, so
        // each button of the group except number 4 is set. Zero takes the whole group, and a
        // positive number a single command.
        const int excluded = number < 0 ? -number : -1;
        const int wanted = number < 0 ? 0 : number;
        for (IconEntry& e : icons_)
            if (e.Group == group && (wanted == 0 || e.Number == wanted) && e.Number != excluded &&
                e.Button != nullptr && e.Button->isEnabled() != enable)
                e.Button->setEnabled(enable);
    }
    // Gets the number as it was passed in, sign included.
    TRtToolControl::EnableButton(id, group, number, enable);
    // The former state is reported only for a search by id; by group the result is false.
    return result;
}

void TRtToolBar::UpdateComboValue(int kind, std::string_view text, int number) {
    const auto quietly = [](QComboBox* box, auto&& run) {
        if (box == nullptr) return;
        // The box's signals are held back, so nobody listening to it takes the display of the
        // editor's state for a choice. A box that is not on the bar is skipped.
        const QSignalBlocker quiet(box);
        run(*box);
    };
    switch (kind) {
        case selFontName:
            quietly(Combo(TRtTbListbox::SelFontName), [&](QComboBox& box) {
                const QString name = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
                if (name.isEmpty() || box.currentText().compare(name, Qt::CaseInsensitive) == 0)
                    return;
                int i = box.findText(name, Qt::MatchFixedString);
                if (i < 0) {
                    // A font that is not in the list is added, so the box can show what the text
                    // uses even when the system does not offer it.
                    box.addItem(name);
                    i = box.findText(name, Qt::MatchFixedString);
                }
                box.setCurrentIndex(i);
            });
            break;
        case selFontSize:
            quietly(Combo(TRtTbListbox::SelFontSize),
                    [&](QComboBox& box) { SelectNumberItem(box, number); });
            break;
        case selTextColor:
        case selBackColor:
        case selParColor:
            // Numbers from 255 up are not shown, and the box keeps its former colour.
            if (number < 255)
                quietly(Combo(kind == selTextColor   ? TRtTbListbox::SelFontColor
                              : kind == selBackColor ? TRtTbListbox::SelBackgroundColor
                                                     : TRtTbListbox::SelParColor),
                        [&](QComboBox& box) { SelectNumberItem(box, number); });
            break;
        default:
            break;
    }
    TRtToolControl::UpdateComboValue(kind, text, number);
}

}  // namespace lks::richtext
