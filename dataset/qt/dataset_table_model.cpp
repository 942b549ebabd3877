/*
 * Presents a dataset as a Qt table, one row per record and one column per field, and follows it
 * through a data link. Reset rebuilds columns and row count; Refresh keeps the columns. Cells of
 * the current row are read straight from the fields, so changes not yet posted show. Other rows
 * are read whole on demand and kept in passRows_, which the link's notifications and the next turn
 * of the event loop empty. Edits arrive through setData, which works on the dataset's current
 * record.
 */
#include "dataset/qt/dataset_table_model.h"

#include "dataset/data_link.h"

#include <QAbstractProxyModel>
#include <QTimer>

#include <cassert>

namespace lks::dataset {

class DataSetTableModel::Link : public TDataLink {
  public:
    explicit Link(DataSetTableModel& model) : model_(model) {}

  protected:
    // Whatever the dataset reports may change what a row shows: the rows read are forgotten.
    void ActiveChanged() override { model_.Reset(); }
    // A new layout may add, drop or hide fields, so the columns are rebuilt; a plain data change
    // keeps them.
    void LayoutChanged() override { model_.Reset(); }
    void DataSetChanged() override { model_.Refresh(); }
    void DataSetScrolled(int) override {
        model_.ForgetRows();
        model_.CurrentRecordChanged();
    }
    void RecordChanged(TField*) override {
        model_.ForgetRows();
        const int row = model_.CurrentRow();
        // The row is -1 during an insert, and rows_ can lag behind the dataset until the next
        // Refresh, so both bounds are checked before an index is built.
        if (row >= 0 && row < model_.rows_)
            emit model_.dataChanged(model_.index(row, 0),
                                    model_.index(row, model_.columnCount() - 1));
    }
    // Starting or ending an edit can change what the current row shows, so it is repainted like a
    // changed record.
    void EditingChanged() override { RecordChanged(nullptr); }

  private:
    DataSetTableModel& model_;
};

namespace {

bool IsNumeric(FieldType type) {
    switch (type) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::Bcd:
        case FieldType::AutoInc:
            return true;
        default:
            return false;
    }
}

// Enough for a pass over a screen of rows, or over the rows a view weighs to fit a column.
constexpr std::size_t kMostRowsKept = 1024;

int CountRecords(TDataSet* ds) {
    if (ds == nullptr || !ds->Active()) return 0;
    const int n = ds->RecordCount();
    // A negative record count is treated as no rows.
    return n > 0 ? n : 0;
}

}  // namespace

// Steps through proxy models one after another, so a view with a filter on top of a sorter still
// leads here. The result is null when the chain ends in another kind of model or in a proxy
// without a source.
DataSetTableModel* DataSetTableModel::Behind(QAbstractItemModel* model) {
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model)) model = proxy->sourceModel();
    return qobject_cast<DataSetTableModel*>(model);
}

DataSetTableModel::DataSetTableModel(TDataSource& source, QObject* parent)
    : QAbstractTableModel(parent), link_(std::make_unique<Link>(*this)) {
    link_->SetDataSource(&source);
    // Fills the model even if attaching the source reported nothing.
    Reset();
}

DataSetTableModel::~DataSetTableModel() = default;

// A closed dataset is returned as null, which lets callers cover "none" and "closed" with one
// test.
TDataSet* DataSetTableModel::DataSet() const {
    TDataSet* ds = link_->DataSet();
    return (ds != nullptr && ds->Active()) ? ds : nullptr;
}

void DataSetTableModel::Reset() {
    ForgetRows();
    beginResetModel();
    columns_.clear();
    TDataSet* ds = DataSet();
    // Columns set through SetColumns take precedence and stay even while the dataset is closed;
    // otherwise the visible fields are used in dataset order.
    if (layout_) {
        for (const Column& column : *layout_) columns_.push_back(column.fieldName);
    } else if (ds != nullptr) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            if (ds->Fields(i).Visible()) columns_.push_back(ds->Fields(i).FieldName());
        }
    }
    rows_ = CountRecords(DataSet());
    endResetModel();
    CurrentRecordChanged();
}

void DataSetTableModel::Refresh() {
    ForgetRows();
    const int rows = CountRecords(DataSet());
    // The notification does not tell which rows came or went, so a different count needs a full
    // reset. With the same count dataChanged is enough, and views keep their selection and scroll
    // position.
    if (rows != rows_) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    } else if (rows_ > 0 && !columns_.empty()) {
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }
    CurrentRecordChanged();
}

void DataSetTableModel::CurrentRecordChanged() {
    const int row = CurrentRow();
    if (row == lastCurrentRow_) return;
    // Stored before the signal, so a listener that calls back into the model does not cause the
    // same row to be announced again.
    lastCurrentRow_ = row;
    emit currentRowChanged(row);
}

// Record numbers start at 1 and rows at 0, so record 3 is row 2. A record being inserted has no
// row of its own yet and gives -1.
int DataSetTableModel::CurrentRow() const {
    TDataSet* ds = DataSet();
    if (ds == nullptr || ds->IsEmpty() || ds->State() == DataSetState::Insert) return -1;
    const int recNo = ds->RecNo();
    return recNo >= 1 ? recNo - 1 : -1;
}

bool DataSetTableModel::ReadOnly() const {
    return link_->ReadOnly();
}

void DataSetTableModel::SetReadOnly(bool readOnly) {
    link_->SetReadOnly(readOnly);
    // No value has changed; the signal makes views look at the cells again, since flags depends on
    // the read-only state.
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

void DataSetTableModel::SetColumns(std::vector<Column> columns) {
    layout_ = std::move(columns);
    Reset();
}

// Columns are kept as names and looked up on each call, so no field pointer outlives a reopened
// dataset. A name the dataset does not have gives null and thus an empty cell.
TField* DataSetTableModel::FieldAt(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
    TDataSet* ds = DataSet();
    return ds != nullptr ? ds->FindField(columns_[static_cast<std::size_t>(column)]) : nullptr;
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const {
    // Cells of a table have no children, so a valid parent gives 0, as in columnCount.
    return parent.isValid() ? 0 : rows_;
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
    // A view asks for many roles a cell; only these need its field.
    if (role != Qt::TextAlignmentRole && role != Qt::DisplayRole && role != Qt::EditRole) return {};
    TDataSet* ds = DataSet();
    TField* field = FieldAt(index.column());
    if (ds == nullptr || field == nullptr || index.row() >= rows_) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(IsNumeric(field->DataType()) ? Qt::AlignRight | Qt::AlignVCenter
                                                                : Qt::AlignLeft | Qt::AlignVCenter);
    try {
        if (index.row() != CurrentRow())
            return RowTexts(*ds, index.row())[static_cast<std::size_t>(index.column())];
        return QString::fromStdString(field->DisplayText());
    } catch (const std::exception&) {
        return {};
    }
}

// The reference points into passRows_ and dies when that is cleared, so a caller must copy what it
// needs at once, as data does.
const std::vector<QVariant>& DataSetTableModel::RowTexts(TDataSet& ds, int row) const {
    assert(row >= 0 && row < rows_);
    if (const auto kept = passRows_.find(row); kept != passRows_.end()) return kept->second;
    std::vector<QVariant> texts(columns_.size());
    // A field that fails leaves only its own cell empty. If the record itself cannot be read, the
    // row of empty cells is kept as well, so the read is not repeated for every column.
    try {
        // One read of the record serves every column; the scope also runs its calculated
        // fields once.
        TDataSet::DisplayScope record(ds, row + 1);
        for (std::size_t column = 0; record.Ok() && column < columns_.size(); ++column) {
            const TField* field = ds.FindField(columns_[column]);
            if (field == nullptr) continue;
            try {
                texts[column] = QString::fromStdString(field->DisplayText());
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    // Done before the new row goes in, so the returned reference stays valid: with 1024 rows kept,
    // the next new one empties the map and becomes its only entry.
    if (passRows_.size() >= kMostRowsKept) passRows_.clear();
    // A zero timer fires once control is back in the event loop, so rows last for about one
    // painting pass. The flag allows one pending timer however many rows are read, and passing
    // this as context drops the timer with the model.
    if (!forgetQueued_) {
        forgetQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            forgetQueued_ = false;
            passRows_.clear();
        });
    }
    return passRows_.emplace(row, std::move(texts)).first->second;
}

void DataSetTableModel::ForgetRows() const {
    passRows_.clear();
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) return section + 1;
    // Titles from the layout need no field, so they show while the dataset is closed too.
    if (layout_ && section >= 0 && section < static_cast<int>(layout_->size()))
        return (*layout_)[static_cast<std::size_t>(section)].title;
    TField* field = FieldAt(section);
    return field != nullptr ? QVariant(QString::fromStdString(field->DisplayLabel())) : QVariant();
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    TField* field = FieldAt(index.column());
    if (field != nullptr && !link_->ReadOnly() && field->CanModify() && !field->IsBlob())
        result |= Qt::ItemIsEditable;
    return result;
}

bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TDataSet* ds = DataSet();
    TField* field = FieldAt(index.column());
    if (ds == nullptr || field == nullptr || role != Qt::EditRole || index.row() >= rows_)
        return false;
    // Only an edit begun here is posted or cancelled here. If the dataset was already editing or
    // inserting, the value joins the pending changes and is left for whoever began them.
    bool startedEdit = false;
    try {
        if (index.row() != CurrentRow()) SetCurrentRow(index.row());
        if (ds->State() != DataSetState::Edit && ds->State() != DataSetState::Insert) {
            ds->Edit();
            startedEdit = true;
        }
        field->SetAsString(value.toString().toStdString());
        if (startedEdit) ds->Post();
        return true;
    } catch (const std::exception& e) {
        // The state is checked because the failure may have come before the edit began or after it
        // ended. An exception from Cancel is dropped so that the first error is the one reported.
        if (startedEdit && ds->State() == DataSetState::Edit) {
            try {
                ds->Cancel();
            } catch (const std::exception&) {
            }
        }
        emit errorOccurred(QString::fromStdString(e.what()));
        return false;
    }
}

void DataSetTableModel::SetCurrentRow(int row) {
    TDataSet* ds = DataSet();
    if (ds == nullptr || row < 0 || row >= rows_) return;
    try {
        const int current = CurrentRow();
        if (row == current) return;
        // Without a current row, the move is counted from the first record: row 9 is First and
        // then 9 steps. From row 4 it is 5 steps forward.
        if (current < 0) {
            ds->First();
            ds->MoveBy(row);
        } else {
            ds->MoveBy(row - current);
        }
    } catch (const std::exception& e) {
        emit errorOccurred(QString::fromStdString(e.what()));
    }
    // Also runs after a failed move, which may have changed the record; if the link has already
    // announced the row, nothing is emitted.
    CurrentRecordChanged();
}

}  // namespace lks::dataset
