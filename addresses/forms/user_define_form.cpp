/*
 * Lets the user compose one address format by dragging field names into three to eight line boxes,
 * with a preview that follows the changes. The list boxes do not edit themselves on a drop: they
 * report it through a handler set up in the constructor, which passes it to lbFieldsDragDrop or
 * TargetDragDrop, and these change the items and refresh the preview. FormatNo must be set before
 * the dialog is shown, since showEvent fills the boxes from that format. The stored formats are
 * only read; AcceptCMDClick leaves the edited one in FormatCopy for the caller.
 */
#include "addresses/forms/user_define_form.h"

#include "addresses/field_names.h"
#include "addresses/user_address_format.h"
#include "platform/dialogs.h"
#include "platform/qt/form_gradient.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lks::addresses {

namespace {

constexpr char kManyLinesWarning[] =
    "Larkspur can use up to eight lines to display addresses.\rPlease note that the more lines "
    "used, the harder it will be to fit the address on small labels or envelopes.\r\r If you "
    "want to use six or more lines, you will have to be careful to test, and to select an "
    "address format with fewer lines before using very small labels or envelopes.";

// The line labels stand at x 0 and the boxes start at 60, which makes the box area at least 320
// wide.
constexpr int kBoxLeft = 60;
constexpr int kBoxWidth = 260;

std::vector<std::string> Items(const QListWidget& box) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(box.count()));
    for (int i = 0; i < box.count(); ++i) items.push_back(box.item(i)->text().toStdString());
    return items;
}

}  // namespace

TFormatListBox::TFormatListBox(QWidget* parent, DropHandler onDrop)
    : QListWidget(parent), onDrop_(std::move(onDrop)) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
}

// A drag from another application has no source object; leaving its event unaccepted refuses it.
void TFormatListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() != nullptr) event->acceptProposedAction();
}

void TFormatListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() != nullptr) event->acceptProposedAction();
}

// Replaces the base class's drop handling, which would insert the items on its own. A drop on the
// empty space under the last item finds no index and is reported as row -1, which TargetDragDrop
// takes as "append".
void TFormatListBox::dropEvent(QDropEvent* event) {
    QWidget* source = qobject_cast<QWidget*>(event->source());
    const QModelIndex at = indexAt(event->position().toPoint());
    // The form moves the items itself: the source must not remove them again.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (source != nullptr) onDrop_(*this, source, at.isValid() ? at.row() : -1);
}

// The base class goes first because it makes the pressed item current, and only then does
// currentRow give the item a drag would start from. TargetDragDrop needs that index to reorder
// items within one box.
void TFormatListBox::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) dragStartIndex_ = currentRow();
}

// The order of construction matters: LineCount needs a checked button, ArrangeBoxes needs the
// boxes, and FillFieldList needs both the field list and showAll_, so those calls come at the end.
// No format is loaded yet, as FormatNo is still 0 here.
TUserDefineForm::TUserDefineForm(const TAddrFrmtObj& formats, const TFldObj& fieldNames,
                                 TUserDefineFormShell& shell, QWidget* parent)
    : QDialog(parent),
      formats_(formats),
      fieldNames_(fieldNames),
      shell_(shell),
      lineChoice_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("UserDefineForm"));
    setWindowTitle(QStringLiteral("User Defined Address Format"));

    auto* menu = new QMenuBar(this);
    QMenu* options = menu->addMenu(QStringLiteral("&Options"));
    QAction* customize = options->addAction(QStringLiteral("&Customize Fieldnames..."));
    customize->setObjectName(QStringLiteral("CustomizeFieldnames1"));
    showAll_ = options->addAction(QStringLiteral("&Show All Available FieldNames"));
    showAll_->setObjectName(QStringLiteral("ShowAllAvailableFieldNames1"));
    showAll_->setCheckable(true);
    QAction* help = menu->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));

    auto* lineGroup = new QWidget(this);
    lineGroup->setObjectName(QStringLiteral("rgLines"));
    auto* lineLayout = new QVBoxLayout(lineGroup);
    lineLayout->addWidget(new QLabel(QStringLiteral(" Number of lines to use"), lineGroup));
    // Button ids 0 to 5 stand for 3 to 8 lines; LineCount and SetLineCount rely on this offset of
    // 3.
    for (int i = 0; i < 6; ++i) {
        auto* button =
            new QRadioButton(QString::number(i + 3) + QStringLiteral(" lines"), lineGroup);
        lineChoice_->addButton(button, i);
        lineLayout->addWidget(button);
    }
    lineChoice_->button(0)->setChecked(true);

    // fieldList_ is not set yet at this point, but the handler reads it through this only when a
    // drop happens.
    const auto onDrop = [this](TFormatListBox& target, QWidget* source, int row) {
        if (&target == fieldList_)
            lbFieldsDragDrop(source);
        else
            TargetDragDrop(target, source, row);
    };
    // This area has no layout: ArrangeBoxes positions its children by coordinates, so the minimum
    // size is what keeps them all in view.
    auto* boxArea = new QWidget(this);
    boxArea->setMinimumSize(kBoxLeft + kBoxWidth, kBoxArea);
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        boxes_[k] = new TFormatListBox(boxArea, onDrop);
        boxes_[k]->setObjectName(QStringLiteral("ListBox%1").arg(k + 1));
        boxes_[k]->setSelectionMode(QAbstractItemView::ExtendedSelection);
        boxLabels_[k] = new QLabel(QStringLiteral("Line %1").arg(k + 1), boxArea);
        boxLabels_[k]->setObjectName(QStringLiteral("lblListBox%1").arg(k + 1));
    }
    fieldList_ = new TFormatListBox(this, onDrop);
    fieldList_->setObjectName(QStringLiteral("lbFields"));
    fieldList_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* clear = new QPushButton(QStringLiteral("Clear All Lines "), this);
    clear->setObjectName(QStringLiteral("Button1"));
    auto* accept = new QPushButton(QStringLiteral(" &Accept "), this);
    accept->setObjectName(QStringLiteral("AcceptCMD"));
    auto* cancel = new QPushButton(QStringLiteral(" &Cancel "), this);
    cancel->setObjectName(QStringLiteral("CancelCMD"));
    // Push buttons in a dialog are auto-default, so without this Enter could press one of them,
    // even the one that clears the lines.
    for (QPushButton* b : {clear, accept, cancel}) b->setAutoDefault(false);
    preview_ = new QPlainTextEdit(this);
    preview_->setObjectName(QStringLiteral("mmoDisplay"));
    preview_->setReadOnly(true);
    QWidget* panel = shell_.CreateGradientPanel(*this);
    panel->setObjectName(QStringLiteral("GradPanel1"));
    auto* hint = new QLabel(QStringLiteral("Drag fields to and from Line boxes"), panel);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(hint);

    auto* side = new QVBoxLayout;
    side->addWidget(lineGroup);
    side->addWidget(fieldList_);
    auto* body = new QHBoxLayout;
    body->addWidget(boxArea);
    body->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(panel);
    layout->addLayout(body);
    layout->addWidget(new QLabel(QStringLiteral("New Address Format"), this));
    layout->addWidget(preview_);
    layout->addLayout(buttons);

    // idClicked follows user clicks but not setChecked, which is why SetLineCount can change the
    // choice without running rgLinesClick and its warning.
    connect(lineChoice_, &QButtonGroup::idClicked, this, [this] { rgLinesClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(accept, &QPushButton::clicked, this, [this] { AcceptCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
    connect(customize, &QAction::triggered, this, [this] { CustomizeFieldnames1Click(); });
    connect(showAll_, &QAction::triggered, this, [this] { ShowAllAvailableFieldNames1Click(); });
    connect(help, &QAction::triggered, this, [this] { Help1Click(); });

    ArrangeBoxes();
    FillFieldList();
    platform::UseLightTextOnBlueGradient(*this);
}

// The constructor checks a button and the group is exclusive, so checkedId is never -1 and the
// result stays within 3 to 8.
int TUserDefineForm::LineCount() const {
    return lineChoice_->checkedId() + 3;
}

// A number outside 3 to 8 has no button, and the current choice then stays.
void TUserDefineForm::SetLineCount(int lines) {
    if (QAbstractButton* button = lineChoice_->button(lines - 3)) button->setChecked(true);
    ArrangeBoxes();
}

// Gives -1 for the field list, a null pointer or a foreign widget, so the drop methods can tell
// line boxes from other sources.
int TUserDefineForm::BoxNumber(const QWidget* widget) const {
    for (std::size_t k = 0; k < boxes_.size(); ++k)
        if (boxes_[k] == widget) return static_cast<int>(k);
    return -1;
}

// Divides the fixed height of 384 evenly among the visible boxes: 3 lines get 128 each, while 5
// get 76 each and leave 4 unused at the bottom.
void TUserDefineForm::ArrangeBoxes() {
    const int lines = LineCount();
    const int height = kBoxArea / lines;
    int y = 0;
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        const bool visible = static_cast<int>(k) < lines;
        boxes_[k]->setVisible(visible);
        boxLabels_[k]->setVisible(visible);
        if (visible) {
            boxes_[k]->setGeometry(kBoxLeft, y, kBoxWidth, height);
            boxLabels_[k]->move(0, y);
            y += height;
        } else {
            boxes_[k]->clear();
        }
    }
}

void TUserDefineForm::FillFieldList() {
    fieldList_->clear();
    for (const std::string& name : UserFormatFieldList(fieldNames_, showAll_->isChecked()))
        fieldList_->addItem(QString::fromStdString(name));
}

// FormatNo counts from 1 and the stored formats from 0. With a number out of range, such as the
// initial 0, the boxes and the preview stay as they are.
void TUserDefineForm::LoadFormat() {
    if (FormatNo < 1 || FormatNo > TAddrFrmtObj::kFormatCount) return;
    const AddressFormat& format = formats_.Format(FormatNo - 1);
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        boxes_[k]->clear();
        // Boxes past the line count stay empty even where the stored format has fields for them.
        if (static_cast<int>(k) >= LineCount()) continue;
        for (const std::string& item : UserFormatLineItems(fieldNames_, format.Lines[k]))
            boxes_[k]->addItem(QString::fromStdString(item));
    }
    RefreshPreview();
}

// Empty boxes are left out instead of giving blank lines: with only boxes 1 and 3 filled, the
// preview has two lines.
void TUserDefineForm::RefreshPreview() {
    QStringList lines;
    for (std::size_t k = 0; k < boxes_.size(); ++k)
        if (static_cast<int>(k) < LineCount() && boxes_[k]->count() > 0)
            lines << QString::fromStdString(UserFormatPreviewLine(Items(*boxes_[k])));
    preview_->setPlainText(lines.join(QLatin1Char('\n')));
}

void TUserDefineForm::rgLinesClick() {
    if (LineCount() >= 7 && !linesWarned_)
        shell_.Dialogs().ShowMessage(
            {platform::MessageKind::Warning, platform::Buttons::Ok, kManyLinesWarning});
    ArrangeBoxes();
    RefreshPreview();
    linesWarned_ = true;
}

void TUserDefineForm::TargetDragDrop(TFormatListBox& target, QWidget* source, int row) {
    const auto insertAt = [&](int at, const QString& text) {
        target.insertItem(at < 0 ? target.count() : at, text);
    };
    // Fields are copied and the field list keeps them, so a field can be used more than once. A
    // drop of two fields at row 1 puts them at 1 and 2; with row -1 each is appended.
    if (source == fieldList_) {
        int at = row;
        for (QListWidgetItem* item : fieldList_->selectedItems()) {
            insertAt(at, item->text());
            if (at >= 0) ++at;
        }
    } else if (source == &target) {
        // The item is taken out before the insert, so the rows after it move up by one. In A B C
        // D, dragging A onto C (row 2) gives B C A D, while dragging D onto B (row 1) gives A D B
        // C.
        const int from = target.DragStartIndex();
        if (from >= 0 && from < target.count()) {
            QListWidgetItem* item = target.takeItem(from);
            const int to = row < 0 || row > target.count() ? target.count() : row;
            target.insertItem(to, item);
            target.setCurrentRow(to);
        }
    } else if (const int box = BoxNumber(source); box >= 0) {
        TFormatListBox& from = *boxes_[static_cast<std::size_t>(box)];
        const QList<QListWidgetItem*> selected = from.selectedItems();
        int at = row;
        for (QListWidgetItem* item : selected) {
            insertAt(at, item->text());
            if (at >= 0) ++at;
        }
        if (!selected.isEmpty()) delete from.takeItem(from.row(selected.last()));
    }
    RefreshPreview();
}

// Dropping on the field list takes the current item out of its line box; nothing is added to the
// list, where the matching name is just made current if it is shown. Drops from the field list
// itself do nothing.
void TUserDefineForm::lbFieldsDragDrop(QWidget* source) {
    const int box = BoxNumber(source);
    if (box < 0) return;
    TFormatListBox& from = *boxes_[static_cast<std::size_t>(box)];
    QListWidgetItem* item = from.currentItem();
    if (item == nullptr) return;
    const QList<QListWidgetItem*> same = fieldList_->findItems(item->text(), Qt::MatchExactly);
    if (!same.isEmpty()) fieldList_->setCurrentItem(same.first());
    // takeItem hands ownership to the caller, hence the delete; the item's text has to be read
    // before this.
    delete from.takeItem(from.row(item));
    RefreshPreview();
}

void TUserDefineForm::Button1Click() {
    for (TFormatListBox* box : boxes_) box->clear();
    RefreshPreview();
}

// With FormatNo out of range the error is shown and the dialog stays open, leaving FormatCopy
// untouched.
void TUserDefineForm::AcceptCMDClick() {
    if (FormatNo < 1 || FormatNo > TAddrFrmtObj::kFormatCount) {
        shell_.Dialogs().ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, "invalid format selection"});
        return;
    }
    // All eight boxes are passed along with the line count; those beyond it were emptied by
    // ArrangeBoxes.
    std::vector<std::vector<std::string>> boxes;
    boxes.reserve(boxes_.size());
    for (TFormatListBox* box : boxes_) boxes.push_back(Items(*box));
    FormatCopy = StoreUserFormat(formats_.Format(FormatNo - 1), boxes, LineCount(), fieldNames_);
    accept();
}

// The lists hold field names as plain text, so both are rebuilt after a renaming. LoadFormat
// refills the boxes from the stored format, not from their present contents.
void TUserDefineForm::CustomizeFieldnames1Click() {
    shell_.CustomizeFieldNames();
    FillFieldList();
    LoadFormat();
}

// A checkable action switches its state before it emits triggered, so FillFieldList already sees
// the new setting.
void TUserDefineForm::ShowAllAvailableFieldNames1Click() {
    FillFieldList();
}

void TUserDefineForm::showEvent(QShowEvent* event) {
    shell_.ApplyCharSetToForm(*this);
    linesWarned_ = false;
    ArrangeBoxes();
    LoadFormat();
    QDialog::showEvent(event);
}

void TUserDefineForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    shell_.PaintFormGradient(painter, size());
}

}  // namespace lks::addresses
