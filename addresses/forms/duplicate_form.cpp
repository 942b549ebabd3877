/*
 * Lets the user search for duplicate records, look through the copies found in a grid, and tag or
 * delete them. The form holds the widgets and the questions; DuplicateRecords does the searching,
 * tagging and deleting, and its list reaches the grid through srcSpare_ and model_. Commands on
 * copies need that list to be open, which a search brings about, and they act on its current row,
 * so a click moves the row before its handler runs. After commands that can change the address
 * table the form asks the services to refresh the main grid. Typed keys build up a search string
 * that is looked up through the services.
 */
#include "addresses/forms/duplicate_form.h"

#include "dataset/field.h"
#include "dataset/qt/dataset_table_model.h"
#include "platform/dialogs.h"
#include "platform/qt/form_gradient.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace lks::addresses {

namespace {

using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

// The position of an item becomes its radio button's id, which Kind() casts to DuplicateKind. The
// order here must therefore follow the values of that enumeration.
constexpr std::array<const char*, 6> kKindItems{" Last Name + Postal Code",
                                                " First Name + Last Name + Postal Code",
                                                " Last Name + Organization + Postal Code",
                                                " Last Name + City + State",
                                                " Organization",
                                                " Address#1"};

// The list's grid model: every cell of a tagged copy in red.
class DuplicateListModel : public dataset::DataSetTableModel {
  public:
    using DataSetTableModel::DataSetTableModel;

    // Overrides the text colour and passes other roles on. For a colour it scans the columns for
    // the TAG field and reads that cell in the same row, so a "T" there turns the whole row red
    // wherever the TAG column stands. Without a TAG column, or with another value in it, the base
    // model's colour is used.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::ForegroundRole || !index.isValid())
            return DataSetTableModel::data(index, role);
        for (int column = 0; column < columnCount(); ++column) {
            const dataset::TField* field = FieldAt(column);
            if (field == nullptr || field->FieldName() != "TAG") continue;
            if (DataSetTableModel::data(this->index(index.row(), column), Qt::DisplayRole)
                    .toString() == QLatin1String("T"))
                return QColor(Qt::red);
        }
        return DataSetTableModel::data(index, role);
    }
};

// Auto-default is turned off so that Enter in the dialog does not press a button, which matters
// here because several of them delete records. The name is the object name, and the hint appears
// as the tool tip.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(hint));
    button->setAutoDefault(false);
    return button;
}

// The length is passed along because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The order of the members matters: progress_ needs pnlWarning_, duplicates_ takes progress_
// together with the caller's tables, srcSpare_ points at the list inside duplicates_, and model_
// is built on srcSpare_. Members are initialised in the order of their declaration in the header,
// so reordering them there would hand out objects that do not exist yet.
TDuplicateForm::TDuplicateForm(AddressTableContext tables, const TGridColumns& columns,
                               TDuplicateFormServices& services, QWidget* parent)
    : QDialog(parent),
      services_(services),
      pnlWarning_(new QLabel(this)),
      progress_(pnlWarning_),
      duplicates_({tables.address, tables.spare, tables.dialogs, progress_, tables.state,
                   tables.dataFolder}),
      columns_(columns),
      srcSpare_(&duplicates_.List()),
      model_(std::make_unique<DuplicateListModel>(srcSpare_)),
      dbgDup_(new QTableView(this)),
      lblDuplicates_(new QLabel(this)),
      lblSearchString_(new QLabel(this)),
      rgIndex_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("DuplicateForm"));
    setWindowTitle(QStringLiteral("Manage Duplicate Records"));
    pnlWarning_->setObjectName(QStringLiteral("pnlWarning"));
    pnlWarning_->setVisible(false);
    lblDuplicates_->setObjectName(QStringLiteral("lblDuplicates"));
    lblSearchString_->setObjectName(QStringLiteral("lblSearchString"));
    dbgDup_->setObjectName(QStringLiteral("dbgDup"));
    dbgDup_->setModel(model_.get());
    dbgDup_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgDup_->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgDup_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Key presses in the grid go through eventFilter first, so that typing feeds the form's search
    // string instead of the table's own keyboard search.
    dbgDup_->installEventFilter(this);
    // The clicked row has to become the current record before the handler runs, because toggling a
    // tag works on the current copy and not on a row number.
    connect(dbgDup_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        model_->SetCurrentRow(index.row());
        dbgDupCellClick(index.column());
    });
    connect(dbgDup_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { dbgDupTitleClick(column); });

    auto* group = new QGroupBox(QStringLiteral(" Fields to compare "), this);
    group->setObjectName(QStringLiteral("rgIndex"));
    auto* groupLayout = new QVBoxLayout(group);
    for (std::size_t i = 0; i < kKindItems.size(); ++i) {
        auto* item = new QRadioButton(QString::fromLatin1(kKindItems[i]), group);
        rgIndex_->addButton(item, static_cast<int>(i));
        groupLayout->addWidget(item);
    }
    // One kind is chosen from the start, so a search can run without a choice by the user.
    rgIndex_->button(0)->setChecked(true);

    auto* find = MakeButton(this, "FindDupesCMD", " &Find Duplicates ", "Search for Duplicates");
    auto* remove = MakeButton(this, "DeleteCMD", " &Delete Selected", "Delete Selected record");
    auto* print = MakeButton(this, "PrintGridCMD", "&Print", "Print grid contents");
    auto* removeAll =
        MakeButton(this, "DeleteAllCMD", "Delete &All Dupes", "Search for Duplicates");
    auto* closeButton = MakeButton(this, "CloseCMD", "Clo&se", "Exit this screen");
    for (QPushButton* button : {find, remove, print, removeAll, closeButton})
        button->setFlat(services_.FlatButtons());
    connect(find, &QPushButton::clicked, this, [this] { FindDupesCMDClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteCMDClick(); });
    connect(print, &QPushButton::clicked, this, [this] { PrintGridCMDClick(); });
    connect(removeAll, &QPushButton::clicked, this, [this] { DeleteAllCMDClick(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { CloseCMDClick(); });

    auto* menu = new QMenuBar(this);
    QMenu* tags = menu->addMenu(QStringLiteral("&Tags"));
    tags->setObjectName(QStringLiteral("Tags1"));
    // Returns the action so that a caller can add to it, as the first item does with its shortcut.
    const auto addItem = [&](const char* name, const char* caption, auto handler) {
        QAction* action = tags->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    addItem("TagUntag1", "Tag / Untag Current Record", [this] {
        TagUntag1Click();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    addItem("TagAll1", "Tag All Records", [this] { TagAll1Click(); });
    addItem("UnTagAll1", "Un-Tag All", [this] { UnTagAll1Click(); });
    addItem("InvertTags1", "Invert Tags", [this] { InvertTags1Click(); });
    addItem("DeleteAllTagged1", "&Delete All Tagged Records", [this] { DeleteAllTagged1Click(); });
    addItem("TransferTags1", "Transfer tags to corresponding records in main database",
            [this] { TransferTags1Click(); });
    QAction* help = menu->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    connect(help, &QAction::triggered, this, [this] { Help1Click(); });

    auto* side = new QVBoxLayout;
    side->addWidget(group);
    for (QPushButton* button : {find, remove, print, removeAll, closeButton})
        side->addWidget(button);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(dbgDup_, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(pnlWarning_);
    layout->addLayout(body, 1);
    auto* labels = new QHBoxLayout;
    labels->addWidget(lblDuplicates_, 1);
    labels->addWidget(lblSearchString_);
    layout->addLayout(labels);
    platform::UseLightTextOnBlueGradient(*this);
    // Comes after the widgets and layouts are in place; hideEvent saves what is restored here.
    services_.RestoreFormPlacement(*this);
}

// The view is a child widget and is destroyed by the base class, after model_ is already gone, so
// it must let go of the model first. The list is closed while the members that refer to it still
// exist.
TDuplicateForm::~TDuplicateForm() {
    dbgDup_->setModel(nullptr);
    duplicates_.List().Close();
}

// checkedId() is -1 when no button is checked; max turns that into 0, the first kind, so the cast
// does not see a negative number.
DuplicateKind TDuplicateForm::Kind() const {
    return static_cast<DuplicateKind>(std::max(0, rgIndex_->checkedId()));
}

void TDuplicateForm::Tell(const std::string& text) {
    services_.Dialogs().ShowMessage({MessageKind::Plain, Buttons::Ok, text});
}

DialogResult TDuplicateForm::Ask(MessageKind kind, Buttons buttons, const std::string& text,
                                 const std::string& title) {
    return services_.Dialogs().ShowMessage({kind, buttons, text, title});
}

// Fits the fields of the open list to the configured grid columns. With no columns configured,
// every field is shown under its existing label; otherwise a field is shown when a column names
// it, and takes that column's caption. For example, with columns for LAST and CITY, a field ZIP is
// hidden. A closed list is left alone.
void TDuplicateForm::ApplyColumns() {
    dataset::TDataSet& spare = duplicates_.List();
    if (!spare.Active()) return;
    for (int i = 0; i < spare.FieldCount(); ++i) {
        dataset::TField& field = spare.Fields(i);
        bool shown = columns_.empty();
        for (const TGridColumn& column : columns_) {
            if (column.FieldName != field.FieldName()) continue;
            shown = true;
            field.SetDisplayLabel(column.Caption);
        }
        field.SetVisible(shown);
    }
}

QString TDuplicateForm::FieldOfColumn(int column) const {
    const dataset::TField* field = model_->FieldAt(column);
    return field == nullptr ? QString() : FromUtf8(field->FieldName());
}

void TDuplicateForm::FindDupesCMDClick() {
    // The list may still be open from an earlier search, so it is closed before a new one fills
    // it.
    duplicates_.List().Close();
    const int count = duplicates_.FindDuplicates(Kind());
    // The columns are set after the search, since ApplyColumns does nothing while the list is
    // closed.
    ApplyColumns();
    lblDuplicates_->setText(QString::number(count) +
                            QStringLiteral(" Possible duplicate records found"));
    // Set even when the count is 0: it records that a search took place, and PrintGridCMDClick
    // depends on it.
    searched_ = true;
    if (count > 0 &&
        Ask(MessageKind::Confirmation, Buttons::YesNo,
            std::to_string(count) +
                " probable duplicate records were found.\r\nThese records have been tagged."
                "\r\n\r\nDo you want to permanently delete all these records now?\r\n\r\n"
                "(You can also use \"Delete Tagged Records\" on the tag menu later).\r\n") ==
            DialogResult::Yes) {
        DeleteAllTagged1Click();
        duplicates_.EmptySpareTable();
        ApplyColumns();
    }
    services_.RefreshMainGrid();
}

// Deletes straight from the address table by the selected compare fields, without a list to look
// through, which is why it asks first. Any answer other than Yes returns before a record is
// touched. After reporting the count it refreshes the main grid and closes the form.
void TDuplicateForm::DeleteAllCMDClick() {
    const DialogResult answer = Ask(
        MessageKind::Confirmation, Buttons::YesCancel,
        "This brute force routine will permanently delete all records deemed to be duplicates "
        "according to the \"Fields to Compare\" selected on this form.\r\n\r\nWhen duplicates "
        "are found, one record will be retained, and all others deemed to be duplicates will be "
        "deleted without any review.\r\n\r\nUse the \"Find Duplicates\" button if you want to "
        "review records prior to deleting.\r\n\r\nContinue?");
    if (answer != DialogResult::Yes) return;
    const int count = duplicates_.DeleteDuplicates(Kind());
    lblDuplicates_->setText(QString::number(count) + QStringLiteral(" duplicates were deleted"));
    searched_ = true;
    Tell(std::to_string(count) + " records were found and deleted.");
    services_.RefreshMainGrid();
    close();
}

// Deletes the address record behind the current copy, then the copy itself. A closed list, an
// empty list, a copy without a linked record and a failure to read the name all end in the same
// message, so the question is asked only when there is a name to show.
void TDuplicateForm::DeleteCMDClick() {
    dataset::TDataSet& spare = duplicates_.List();
    std::string name;
    try {
        // The exception is thrown just to reach the handler below, which also catches errors from
        // reading the field.
        if (!spare.Active() || spare.IsEmpty() || !duplicates_.CurrentCopyLinked())
            throw std::runtime_error("no copy");
        name = spare.FieldByName("LAST").AsString();
    } catch (const std::exception&) {
        Tell("Can't find record to delete");
        return;
    }
    if (Ask(MessageKind::Error, Buttons::YesNoCancel,
            "Permanently delete record for: " + name + "?\r\r",
            "Delete Record?") != DialogResult::Yes)
        return;
    // The record goes first because it is found through the current copy; with the copy removed
    // first, that link would be lost. If the record can't be deleted, its copy stays in the list.
    if (duplicates_.DeleteRecordOfCopy()) {
        duplicates_.DeleteCopy();
        services_.RefreshMainGrid();
    } else {
        Tell("Can't delete record");
    }
}

// Shows the progress text and disables the list's controls before asking, so the clean-up has to
// run whatever the answer is. It clears the count label too, even when nothing was deleted.
void TDuplicateForm::DeleteAllTagged1Click() {
    if (!duplicates_.List().Active()) return;
    progress_.ShowText("Deleting Tagged Records...");
    duplicates_.List().DisableControls();
    const auto cleanUp = [this] {
        lblDuplicates_->clear();
        duplicates_.List().EnableControls();
        progress_.Hide();
    };
    try {
        if (Ask(MessageKind::Error, Buttons::YesNoCancel,
                "Permanently delete all tagged records?\r\r",
                "Delete Tagged Records?") == DialogResult::Yes) {
            duplicates_.DeleteTaggedCopies();
            services_.RefreshMainGrid();
        }
    } catch (...) {
        // An error must not leave the controls disabled or the progress panel showing, so both are
        // restored before the exception goes on to the caller.
        cleanUp();
        throw;
    }
    cleanUp();
}

// Copies the tags of the list to the matching records of the address table. The first question can
// cancel the command; the second just decides whether the other records lose their tags, and the
// transfer goes ahead either way.
void TDuplicateForm::TransferTags1Click() {
    if (!duplicates_.List().Active()) return;
    if (Ask(MessageKind::Confirmation, Buttons::YesCancel,
            "Records tagged in this grid will be tagged inj the main database.\r\nContinue?") !=
        DialogResult::Yes)
        return;
    // The untagging must come before the transfer, or it would wipe out the tags just set.
    if (Ask(MessageKind::Warning, Buttons::YesNo,
            "Do you want to untag all other records in the main database before tagging these "
            "records?") == DialogResult::Yes)
        services_.TagAllRecords(false);
    const int count = duplicates_.TransferTags();
    Tell(std::to_string(count) + " records in main database tagged");
    lblDuplicates_->clear();
}

void TDuplicateForm::TagUntag1Click() {
    if (duplicates_.List().Active()) duplicates_.ToggleCopyTag();
}

void TDuplicateForm::TagAll1Click() {
    if (duplicates_.List().Active()) duplicates_.SetAllCopyTags(true);
}

void TDuplicateForm::UnTagAll1Click() {
    if (duplicates_.List().Active()) duplicates_.SetAllCopyTags(false);
}

void TDuplicateForm::InvertTags1Click() {
    if (duplicates_.List().Active()) duplicates_.InvertCopyTags();
}

// Does nothing before the first search, as the grid has no contents to print until then.
void TDuplicateForm::PrintGridCMDClick() {
    if (searched_) services_.PrintGrid(*dbgDup_);
}

// A click in the TAG column toggles the current copy's tag and repaints the viewport, because the
// colour of the whole row depends on that one cell. A click in another column ends the typed
// search.
void TDuplicateForm::dbgDupCellClick(int column) {
    if (FieldOfColumn(column) == QLatin1String("TAG")) {
        TagUntag1Click();
        dbgDup_->viewport()->update();
    } else {
        SetSearchString({});
    }
}

// Orders the list by the clicked column's field and marks that column's title in blue against the
// dark blue of the header. The search string is dropped, so typing starts afresh under the new
// order.
void TDuplicateForm::dbgDupTitleClick(int column) {
    duplicates_.SelectListIndex(FieldOfColumn(column).toStdString());
    QPalette palette = dbgDup_->horizontalHeader()->palette();
    palette.setColor(QPalette::ButtonText, QColor(Qt::darkBlue));
    dbgDup_->horizontalHeader()->setPalette(palette);
    model_->setHeaderData(column, Qt::Horizontal, QColor(Qt::blue), Qt::ForegroundRole);
    SetSearchString({});
}

void TDuplicateForm::SetSearchString(const QString& text) {
    searchString_ = text;
    lblSearchString_->setText(text);
}

// Decides which grid keys the table may handle. Up and Down clear the search string and go on to
// the table, which moves the row. Backspace and keys that carry text go to keyPressEvent and stop
// here; the rest, such as Page Down, take the normal path.
bool TDuplicateForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dbgDup_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            SetSearchString({});
            return false;
        }
        if (key->key() == Qt::Key_Backspace || !key->text().isEmpty()) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Backspace shortens the search string by one character without a new lookup, and does no harm to
// an empty string. Keys without printable text go to QDialog, so Escape still closes the form
// although the grid's filter sends it here.
void TDuplicateForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        QString text = searchString_;
        text.chop(1);
        SetSearchString(text);
        return;
    }
    const QString typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint()) {
        QDialog::keyPressEvent(event);
        return;
    }
    // The longer text is kept only if it is found. With "SM" typed so far, "I" looks up "SMI"; on
    // a hit that becomes the search string, otherwise "SM" stays and the letter is dropped.
    const QString text = searchString_ + typed;
    if (services_.FindOnIndex(text.toStdString()))
        SetSearchString(text);
    else
        SetSearchString(searchString_);
}

// The character set is applied at each showing and before the base class runs, so a change of the
// setting is picked up the next time the form appears.
void TDuplicateForm::showEvent(QShowEvent* event) {
    services_.ApplyCharSetToForm(*this);
    QDialog::showEvent(event);
}

void TDuplicateForm::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    services_.PaintFormGradient(painter, size());
    QDialog::paintEvent(event);
}

// Closes the list as the window closes; the destructor does so too, for a form destroyed without a
// close event.
void TDuplicateForm::closeEvent(QCloseEvent* event) {
    duplicates_.List().Close();
    QDialog::closeEvent(event);
}

void TDuplicateForm::hideEvent(QHideEvent* event) {
    // Closed by its button, the close box or Escape: each hides it.
    services_.SaveFormPlacement(*this);
    QDialog::hideEvent(event);
}

}  // namespace lks::addresses
