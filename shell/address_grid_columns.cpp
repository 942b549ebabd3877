#include "shell/address_grid_columns.h"

#include "addresses/field_names.h"
#include "dataset/qt/dataset_table_model.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace lks::shell {

namespace {

constexpr int kNarrowestColumn = 8;
// The built-in widths fit the values of this many rows from the top: more than a screen
// shows, and few enough that a large table does not slow the start.
constexpr int kRowsToFit = 100;

dataset::DataSetTableModel* ModelOf(QTableView* view) {
    return view == nullptr ? nullptr : dataset::DataSetTableModel::Behind(view->model());
}

}  // namespace

AddressGridColumns::AddressGridColumns(addresses::TFldObj& fieldNames, platform::Dialogs& dialogs,
                                       const std::string& configDir)
    : fieldNames_(fieldNames), configDir_(configDir), table_(fieldNames, dialogs) {}

AddressGridColumns::~AddressGridColumns() {
    if (onDestroy_) onDestroy_();
    SetView(nullptr);
}

void AddressGridColumns::Init() {
    table_.Init(configDir_);
}

bool AddressGridColumns::LoadLayout() {
    if (ownDefaults_ || !table_.LoadLayout(columns_)) return false;
    fitToContents_ = false;
    Show();
    return true;
}

void AddressGridColumns::UseOwnDefaults(addresses::TGridColumns defaults) {
    ownDefaults_ = std::move(defaults);
    SetDefaultColumns();
}

void AddressGridColumns::SetDefaultColumns() {
    if (ownDefaults_) {
        columns_ = *ownDefaults_;
        fitToContents_ = false;
        Show();
        return;
    }
    table_.SetDefaultColumns(columns_);
    // The built-in widths are a start: none cuts its title or the first rows' values short.
    fitToContents_ = true;
    Show();
}

void AddressGridColumns::SetView(QTableView* view) {
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    QObject::disconnect(modelReset_);
    view_ = view;
    if (view_ == nullptr) return;
    QHeaderView* header = view_->horizontalHeader();
    // The tag column is narrower than the style's smallest section.
    header->setMinimumSectionSize(kNarrowestColumn);
    header->setResizeContentsPrecision(kRowsToFit);
    // The header's own moves become moves of the columns; the grid then shows them afresh.
    connections_.push_back(
        QObject::connect(header, &QHeaderView::sectionMoved, view_,
                         [this](int, int from, int to) { ColumnMoved(from, to); }));
    connections_.push_back(
        QObject::connect(header, &QHeaderView::sectionResized, view_,
                         [this](int column, int, int width) { ColumnResized(column, width); }));
    SetTitleButtons(titleButtons_);
    Show();
}

void AddressGridColumns::Show() {
    dataset::DataSetTableModel* model = ModelOf(view_);
    if (model == nullptr) return;
    showing_ = true;
    std::vector<dataset::DataSetTableModel::Column> shown;
    for (const addresses::TGridColumn& column : columns_)
        shown.push_back({column.FieldName, QString::fromStdString(column.Caption)});
    model->SetColumns(std::move(shown));
    // A new table resets the model, and the header forgets its widths. The columns set just
    // above reset it too; the widths for them follow once, below.
    QObject::disconnect(modelReset_);
    modelReset_ = QObject::connect(model, &QAbstractItemModel::modelReset, view_, [this] {
        if (!showing_) ApplyWidths();
    });
    ApplyWidths();
    showing_ = false;
}

void AddressGridColumns::ApplyWidths() {
    if (view_ == nullptr) return;
    const bool wasShowing = showing_;
    showing_ = true;
    QHeaderView* header = view_->horizontalHeader();
    for (int i = 0; i < ColumnCount(); ++i) {
        int& width = columns_[static_cast<std::size_t>(i)].Width;
        if (fitToContents_ && view_->model() != nullptr && view_->model()->rowCount() > 0)
            width = std::max({width, header->sectionSizeHint(i),
                              static_cast<const QAbstractItemView*>(view_)->sizeHintForColumn(i)});
        view_->setColumnWidth(i, width);
    }
    showing_ = wasShowing;
}

const addresses::TGridColumn& AddressGridColumns::Column(int column) const {
    return columns_.at(static_cast<std::size_t>(column));
}

void AddressGridColumns::ChangeField(int column, std::string_view caption) {
    columns_.at(static_cast<std::size_t>(column)).FieldName = table_.GetFieldNameOfCaption(caption);
    ApplyCaptions();
}

void AddressGridColumns::InsertBefore(int column, std::string_view caption) {
    const auto at = static_cast<std::size_t>(column);
    if (at > columns_.size()) return;
    columns_.emplace_back();
    for (std::size_t i = columns_.size() - 1; i > at; --i) columns_[i] = columns_[i - 1];
    table_.SetupColumn(columns_, at, table_.IndexOfCaption(caption));
    ApplyCaptions();
}

void AddressGridColumns::Delete(int column) {
    columns_.erase(columns_.begin() + column);
    Show();
}

void AddressGridColumns::SetCaption(int column, std::string caption) {
    columns_.at(static_cast<std::size_t>(column)).Caption = std::move(caption);
    Show();
}

void AddressGridColumns::ApplyCaptions() {
    table_.ApplyCaptions(columns_);
    Show();
}

void AddressGridColumns::ReloadCaptions() {
    table_.LoadCaptions();
    ApplyCaptions();
}

void AddressGridColumns::SaveLayoutToFile(const std::filesystem::path& file) {
    table_.SaveLayoutToFile(columns_, file);
}

bool AddressGridColumns::LoadLayoutFromFile(const std::filesystem::path& file) {
    if (!table_.LoadLayoutFromFile(columns_, file)) return false;
    fitToContents_ = false;
    Show();
    return true;
}

void AddressGridColumns::SaveLayout() {
    if (ownDefaults_) return;
    table_.SaveLayout(columns_);
}

void AddressGridColumns::SwitchLayoutFile(const std::filesystem::path& file) {
    table_.SetFileName(file);
    LoadLayoutFromFile(file);
}

void AddressGridColumns::SetTitleButtons(bool on) {
    titleButtons_ = on;
    if (view_ == nullptr) return;
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsMovable(!on);
    // Without title buttons a title click sorts nothing: it starts a move.
    header->setSectionsClickable(on);
}

void AddressGridColumns::ColumnMoved(int fromVisual, int toVisual) {
    if (showing_ || fromVisual < 0 || toVisual < 0 || fromVisual >= ColumnCount() ||
        toVisual >= ColumnCount())
        return;
    const addresses::TGridColumn moved = columns_[static_cast<std::size_t>(fromVisual)];
    columns_.erase(columns_.begin() + fromVisual);
    columns_.insert(columns_.begin() + toVisual, moved);
    // The header finishes its move first; then the model takes the new order and the header
    // its plain one.
    QPointer<QTableView> view = view_;
    QTimer::singleShot(0, view_, [this, view] {
        if (view == nullptr) return;
        QHeaderView* header = view->horizontalHeader();
        showing_ = true;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (logical != visual) header->moveSection(header->visualIndex(visual), visual);
        }
        showing_ = false;
        Show();
    });
}

void AddressGridColumns::ColumnResized(int column, int width) {
    if (showing_ || column < 0 || column >= ColumnCount()) return;
    columns_[static_cast<std::size_t>(column)].Width = width;
}

}  // namespace lks::shell
