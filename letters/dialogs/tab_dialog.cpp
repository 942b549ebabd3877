/*
 * Edits the tab stops of the paragraph at the caret and the letter's default tab distance.
 * Activate fills the list from the header's tab table, and inserting or deleting a stop goes to
 * the editor at once, while the default distance waits for OK. A list item holds its position in
 * twips as user data and its kind as the first letter of its text; drawing, sorting and deleting
 * depend on these two. The measuring unit is shared by both boxes and the list, and changing it
 * alters only how positions are shown.
 */
#include "letters/dialogs/tab_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cstdio>

#include "richtext/document/command_undo.h"
#include "richtext/document/units.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

// Kinds 0 to 3 are stored as the letters A to D at the start of an item's text.
// TabItemDelegate::paint subtracts the same letter, so the two have to stay in step.
constexpr int kKindLetterBase = 'A';

// A group box caption: trimmed of blanks and trailing colons, one blank on each side.
QString GroupCaption(int id) {
    QString text = DialogQText(id).trimmed();
    while (text.endsWith(':')) text.chop(1);
    // Trimmed again because removing a colon can leave a blank before it: "Tab :" becomes "Tab "
    // and then " Tab ".
    return " " + text.trimmed() + " ";
}

int KindOf(const QListWidgetItem& item) {
    const QString text = item.text();
    // Reverses ItemText: "C" gives 2. Empty text counts as kind 0, and the clamp keeps other
    // letters within the four kinds.
    return text.isEmpty() ? 0 : std::clamp(text.at(0).unicode() - kKindLetterBase, 0, 3);
}

// The exact position, which the rounded two decimals of the text could not give back.
int32_t TwipsOf(const QListWidgetItem& item) {
    return item.data(Qt::UserRole).toInt();
}

// Draws an item: its tab mark and its position in the dialog's unit.
class TabItemDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette& pal = option.palette;
        painter->save();
        painter->fillRect(option.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        const QColor ink = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Only the kind is taken from the text. The position comes from the twips, so it follows
        // the current unit even if the text was made in another.
        const int kind = text.isEmpty() ? 0 : std::clamp(text.at(0).unicode() - 'A', 0, 3);
        const QRect r = option.rect;
        // The upright stands at the left end of the base line for kind 0, at the right end for
        // kind 1 and in the middle for kinds 2 and 3; kind 3 also gets a dot.
        const int a = kind == 0 ? 4 : kind == 1 ? 10 : 7;
        painter->setPen(QPen(ink, 2));
        painter->drawLine(r.left() + a, r.top() + 4, r.left() + a, r.bottom() - 2);
        painter->drawLine(r.left() + 4, r.bottom() - 2, r.left() + 10, r.bottom() - 2);
        if (kind == 3) painter->drawPoint(r.left() + 10, r.top() + 5);
        painter->setPen(ink);
        // The 16 pixels on the left keep the text clear of the mark, which ends at 10.
        painter->drawText(r.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          TRtTabDialog::PositionText(index.data(Qt::UserRole).toInt()));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), 16));
        return size;
    }
};

QString Formatted(double value, const char* suffix) {
    char buffer[64];
    // The number is padded to eight characters, so that texts in one unit sort by size: "    2.00"
    // comes before "   10.00" because a blank sorts before a digit.
    std::snprintf(buffer, sizeof buffer, "%8.2f%s", value, suffix);
    return QString::fromLatin1(buffer);
}

}  // namespace

TRtTabDialog::TRtTabDialog(richtext::TRtCustomRtfEdit& editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
    setObjectName("TRtTabDialog");
    setWindowTitle(DialogQText(52070));
    lblDefaultTab = new TRtResLabel("Default:", 70, 1, this);
    lblDefaultTab->setObjectName("lblDefaultTab");
    const auto measureBox = [this](const char* name) {
        auto* box = new TRtValueEdit(this);
        box->setObjectName(name);
        box->AvailableUnits = UnitBit(TRtEditUnit::euInch) | UnitBit(TRtEditUnit::euCm);
        // The box is captured by value; a reference to the local pointer would dangle once the
        // lambda has returned.
        box->OnUnitChange = [this, box] { UnitChanged(*box); };
        return box;
    };
    veTabDefault = measureBox("veTabDefault");
    veInsertTab = measureBox("veInsertTab");
    TabList = new QListWidget(this);
    TabList->setObjectName("TabList");
    // Items sort by their text, thus by kind letter first and by position within a kind.
    TabList->setSortingEnabled(true);
    TabList->setItemDelegate(new TabItemDelegate(TabList));
    btnDelete = new QPushButton(DialogQText(52072), this);
    btnDelete->setObjectName("btnDelete");
    btnDeleteAll = new QPushButton(DialogQText(52073), this);
    btnDeleteAll->setObjectName("btnDeleteAll");
    btnOk = new QPushButton(DialogQText(52000), this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(DialogQText(52001), this);
    btnCancel->setObjectName("btnCancel");
    gbxTabStop = new QGroupBox(GroupCaption(52074), this);
    gbxTabStop->setObjectName("gbxTabStop");
    btnInsert = new QPushButton(DialogQText(52075), gbxTabStop);
    btnInsert->setObjectName("btnInsert");
    auto* tabStop = new QHBoxLayout(gbxTabStop);
    tabStop->addWidget(veInsertTab, 1);
    veInsertTab->setParent(gbxTabStop);
    tabStop->addWidget(btnInsert);
    AlignmentGroup = new QGroupBox(GroupCaption(52076), this);
    AlignmentGroup->setObjectName("AlignmentGroup");
    auto* alignment = new QHBoxLayout(AlignmentGroup);
    for (int i = 0; i < 4; ++i) {
        // The index of a button is the kind it stands for, which ChosenKind relies on; the caption
        // ids run from 52077 to 52080 in the same order.
        AlignmentItems[static_cast<std::size_t>(i)] =
            new QRadioButton(DialogQText(52077 + i), AlignmentGroup);
        alignment->addWidget(AlignmentItems[static_cast<std::size_t>(i)]);
    }
    AlignmentItems[0]->setChecked(true);

    auto* top = new QHBoxLayout;
    top->addWidget(lblDefaultTab);
    top->addWidget(veTabDefault, 1);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(btnDelete);
    listButtons->addWidget(btnDeleteAll);
    listButtons->addStretch(1);
    listButtons->addWidget(btnOk);
    listButtons->addWidget(btnCancel);
    auto* middle = new QHBoxLayout;
    middle->addWidget(TabList, 1);
    middle->addLayout(listButtons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(gbxTabStop);
    layout->addWidget(AlignmentGroup);

    veInsertTab->OnChange = [this] { btnInsert->setEnabled(!veInsertTab->text().isEmpty()); };
    connect(btnInsert, &QPushButton::clicked, this, [this] { btnInsertClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnDeleteAll, &QPushButton::clicked, this, [this] { btnDeleteAllClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click copies the position into the insert box; the chosen alignment does not change.
    connect(TabList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { veInsertTab->SetValue(TwipsOf(*item)); });
    // Comes after the connections and needs all the widgets to exist.
    Activate();
}

// Static, so that the item delegate can call it without a dialog. Any unit other than centimetres
// is shown in inches: 720 twips give 0.50 in.
QString TRtTabDialog::PositionText(int32_t twips) {
    if (DialogUnitType == TRtEditUnit::euCm) return Formatted(richtext::TwipsToCm(twips), " cm");
    return Formatted(richtext::TwipsToInch(twips), " in");
}

QString TRtTabDialog::ItemText(int kind, int32_t twips) {
    return QChar(kKindLetterBase + kind) + PositionText(twips);
}

int TRtTabDialog::ChosenKind() const {
    for (int i = 0; i < 4; ++i)
        if (AlignmentItems[static_cast<std::size_t>(i)]->isChecked()) return i;
    return 0;
}

void TRtTabDialog::AddItem(int kind, int32_t twips) {
    auto* item = new QListWidgetItem(ItemText(kind, twips));
    // The position is stored before the item joins the list, so the item is complete when it is
    // first drawn. The list then owns it.
    item->setData(Qt::UserRole, twips);
    TabList->addItem(item);
}

void TRtTabDialog::Activate() {
    veTabDefault->SetUnitType(DialogUnitType);
    veInsertTab->SetUnitType(DialogUnitType);
    const richtext::TTextHeader& header = editor_.RtfText().Header();
    veTabDefault->SetValue(header.DefaultTabstop());
    TabList->clear();
    const richtext::TParagraph* par = editor_.RtfText().Cursor().Par;
    if (par != nullptr) {
        for (int slot = 0; slot < richtext::kTabTableSize; ++slot) {
            const auto i = static_cast<std::size_t>(slot);
            // The header's table serves the whole letter, and a paragraph names the slots it uses.
            // A slot with position 0 is empty, and one missing from the paragraph's set is not
            // listed.
            if (header.TabPositions()[i] == 0 || !par->TabSet().Contains(slot)) continue;
            AddItem(header.TabKinds()[i], header.TabPositions()[i]);
        }
    }
    btnInsert->setEnabled(!veInsertTab->text().isEmpty());
}

void TRtTabDialog::btnInsertClick() {
    const int32_t position = veInsertTab->Value();
    // Position 0 marks an empty slot in the tab table, so only positive positions can become
    // stops.
    if (position <= 0) return;
    const int kind = ChosenKind();
    richtext::TTextHeader& header = editor_.RtfText().Header();
    const bool round = header.RoundTabs();
    // Rounding is off for this one call, so that the stop lands where it was typed. The old
    // setting returns before the result is tested, so a refused stop restores it too.
    header.SetRoundTabs(false);
    const bool set = editor_.SetTabStop(position, static_cast<uint8_t>(kind), false);
    header.SetRoundTabs(round);
    if (!set) return;
    // Added only after the editor has accepted the stop, which keeps the list in step with the
    // text.
    AddItem(kind, position);
    editor_.DoChange();
}

void TRtTabDialog::btnDeleteClick() {
    QListWidgetItem* item = TabList->currentItem();
    if (item == nullptr) return;
    // The item has to outlive this call, which reads its position and kind. Deleting a
    // QListWidgetItem afterwards also takes it out of the list.
    editor_.SetTabStop(TwipsOf(*item), static_cast<uint8_t>(KindOf(*item)), true);
    editor_.DoChange();
    delete item;
}

void TRtTabDialog::btnDeleteAllClick() {
    TabList->clear();
    // One past the real kinds 0 to 3, so it cannot be mistaken for a single kind; the position
    // passed with it is 0.
    constexpr uint8_t kEveryTab = 4;
    editor_.SetTabStop(0, kEveryTab, true);
    editor_.DoChange();
}

void TRtTabDialog::UnitChanged(TRtValueEdit& box) {
    DialogUnitType = box.UnitType();
    veTabDefault->SetUnitType(DialogUnitType);
    veInsertTab->SetUnitType(DialogUnitType);
    // A repaint is enough for the list, because the delegate formats the stored twips anew in the
    // chosen unit.
    TabList->viewport()->update();
}

void TRtTabDialog::btnOkClick() {
    richtext::TRtRTFTextInput& text = editor_.RtfText();
    const int32_t defaultTab = veTabDefault->Value();
    // An unchanged distance causes no undo step and no full reformat. Zero or less is ignored and
    // the dialog still closes: with 720 set and 0 typed, 720 stays.
    if (defaultTab != text.Header().DefaultTabstop() && defaultTab > 0) {
        // The letter's own setting: one undo puts it back.
        const richtext::CommandUndo undo(text, richtext::ukTabsModification);
        text.Header().SetDefaultTabstop(defaultTab);
        // The default distance belongs to the whole letter, so the paragraphs are marked from
        // first to last before the full reformat, not just the one at the caret.
        for (richtext::TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get())
            p->MarkForFormat();
        text.ReformatAll(true);
        editor_.DoChange();
    }
    editor_.Reformat();
    editor_.update();
    accept();
}

bool TRtTabDlg::Execute() {
    richtext::TRtCustomRtfEdit* editor = EditBox();
    // False here means the form was not shown; cancelling it gives false as well, so callers
    // cannot tell the two apart.
    if (editor == nullptr || !CanExecute()) return false;
    TRtTabDialog form(*editor, FormParent);
    return RunForm(form) == QDialog::Accepted;
}

}  // namespace lks::letters
