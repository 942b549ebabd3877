#pragma once

#include "dataset/data_source.h"

#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lks::dataset {

// A table model over the dataset of a data source, for grids: one row per record of the
// dataset's current order, one column per visible field, headed by its display label, or the
// columns a grid set up for itself. Editing
// a cell edits and posts the record (or only writes the field while the record is already
// being edited). The dataset's current record is the model's current row.
//
// A view asks for every cell, and for each cell several times in one pass (painting, fitting
// columns, the delegates' own looks); the model reads each other row from the dataset once per
// pass, for all its columns, and keeps those texts until the event loop turns or the dataset
// reports any change. The next pass reads afresh, so what another cursor or process wrote
// meanwhile shows. The current row is always read from the dataset's own record, edits and all.
class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit DataSetTableModel(TDataSource& source, QObject* parent = nullptr);
    ~DataSetTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // A column a grid sets up: the field it shows, by name, and its title.
    struct Column {
        std::string fieldName;
        QString title;
    };
    // Shows these columns from left to right in place of the visible fields; a column whose
    // field the dataset does not have stays empty.
    void SetColumns(std::vector<Column> columns);

    // The field shown in a column, as the open dataset has it now; null outside the columns
    // and while the dataset is closed.
    TField* FieldAt(int column) const;
    // The dataset model a grid shows, through the proxies (colours, sorting) between; null
    // when there is none.
    static DataSetTableModel* Behind(QAbstractItemModel* model);
    // Row of the dataset's current record; -1 when there is none.
    int CurrentRow() const;
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

  public slots:
    // Moves the dataset to the record of a row (with its scroll events).
    void SetCurrentRow(int row);

  signals:
    void currentRowChanged(int row);
    // A value the dataset refused, with its message.
    void errorOccurred(const QString& message);

  private:
    class Link;
    friend class Link;

    TDataSet* DataSet() const;
    void Reset();
    void Refresh();
    void CurrentRecordChanged();
    // The texts of a row other than the current one, for every column (invalid where the
    // row or a field has none), read now or earlier in this pass.
    const std::vector<QVariant>& RowTexts(TDataSet& ds, int row) const;
    void ForgetRows() const;

    std::unique_ptr<Link> link_;
    // The fields shown, by name: a dataset makes its fields anew when it opens, also while
    // its controls are stopped and this model hears nothing of it.
    std::vector<std::string> columns_;
    // The grid's own columns; none: the visible fields.
    std::optional<std::vector<Column>> layout_;
    int rows_ = 0;
    int lastCurrentRow_ = -1;
    // The rows read in this pass, by row.
    mutable std::unordered_map<int, std::vector<QVariant>> passRows_;
    // A turn of the event loop will forget them.
    mutable bool forgetQueued_ = false;
};

}  // namespace lks::dataset
