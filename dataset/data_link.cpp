/*
 * Keeps a control or a detail dataset in step with one data source. Events from the dataset arrive
 * through the source in DataEvent, which refreshes the link's state or window and then calls the
 * virtual notifications that derived links override. The window is a run of records inside the
 * dataset's own, possibly larger, buffer window and starts at firstRecord_. The field link turns
 * the notifications into callbacks for one field, the master link into callbacks for a detail
 * dataset.
 */
#include "dataset/data_link.h"

#include "dataset/data_source.h"

#include <algorithm>

namespace lks::dataset {

TDataLink::~TDataLink() {
    // RemoveLink sends nothing back to this link, so no virtual notification runs while the object
    // is being destroyed.
    if (dataSource_ != nullptr) dataSource_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == dataSource_) return;
    if (dataSource_ != nullptr) dataSource_->RemoveLink(this);
    dataSource_ = source;
    if (dataSource_ != nullptr) dataSource_->AddLink(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const {
    return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool value) {
    if (readOnly_ == value) return;
    readOnly_ = value;
    UpdateState();
}

void TDataLink::SetBufferCount(int value) {
    value = std::max(1, value);
    if (bufferCount_ == value) return;
    bufferCount_ = value;
    // An inactive link only stores the count; the dataset reads it the next time it runs
    // UpdateBufferCount. For an active one the dataset's window must grow first, because
    // UpdateRange clamps against it.
    if (active_) {
        DataSet()->UpdateBufferCount();
        UpdateRange();
    }
}

int TDataLink::ActiveRecord() const {
    const TDataSet* ds = DataSet();
    return (ds != nullptr && active_) ? ds->activeRecord_ - firstRecord_ : 0;
}

int TDataLink::RecordCount() const {
    const TDataSet* ds = DataSet();
    if (ds == nullptr || !active_) return 0;
    return std::min(ds->recordCount_ - firstRecord_, bufferCount_);
}

bool TDataLink::Edit() {
    // The state change comes back as an UpdateState event during this call, so editing_ is already
    // fresh when it is returned, unless the dataset's controls are disabled.
    if (!readOnly_ && dataSource_ != nullptr) dataSource_->Edit();
    return editing_;
}

void TDataLink::UpdateRecord() {
    // Writing the field raises FieldChange, which comes back to this link. The flag makes
    // DataEvent ignore it, so the control is not told to reload while it hands over its value.
    // Reset clears the flag when UpdateData throws, too.
    updating_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{updating_};
    UpdateData();
}

void TDataLink::SetActive(bool value) {
    if (active_ == value) return;
    active_ = value;
    if (active_)
        UpdateRange();
    else
        firstRecord_ = 0;
    ActiveChanged();
}

void TDataLink::UpdateState() {
    // active_ has to be settled first: editing depends on it, and a field link looks up its field
    // in ActiveChanged before EditingChanged fires.
    SetActive(dataSource_ != nullptr && dataSource_->State() != DataSetState::Inactive);
    const DataSetState state =
        dataSource_ != nullptr ? dataSource_->State() : DataSetState::Inactive;
    const bool editing = active_ && !readOnly_ &&
                         (state == DataSetState::Edit || state == DataSetState::Insert ||
                          state == DataSetState::SetKey);
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::UpdateRange() {
    const TDataSet* ds = DataSet();
    if (ds == nullptr) return;
    const int active = ds->activeRecord_;
    // Moves the window just far enough to hold the active record. With active 7, a link window of
    // 5 and a dataset window of 10, lo is 3 and hi is 5, so a firstRecord_ of 0 becomes 3.
    int lo = active - bufferCount_ + 1;
    if (lo < 0) lo = 0;
    int hi = ds->bufferCount_ - bufferCount_;
    if (hi < 0) hi = 0;
    if (hi > active) hi = active;
    if (firstRecord_ < lo) firstRecord_ = lo;
    if (firstRecord_ > hi) firstRecord_ = hi;
}

void TDataLink::DataEvent(DataEventKind event, const TDataEventInfo& info) {
    if (event == DataEventKind::UpdateState) {
        UpdateState();
        return;
    }
    if (!active_) return;
    switch (event) {
        case DataEventKind::FieldChange:
        case DataEventKind::RecordChange:
            if (!updating_) RecordChanged(info.Field);
            break;
        case DataEventKind::DataSetChange:
        case DataEventKind::DataSetScroll:
        case DataEventKind::LayoutChange:
            // The records have shifted within the dataset's window by Distance, so the link
            // follows them before UpdateRange clamps the result.
            if (event == DataEventKind::DataSetScroll) firstRecord_ += info.Distance;
            UpdateRange();
            if (event == DataEventKind::DataSetScroll)
                DataSetScrolled(info.Distance);
            else if (event == DataEventKind::LayoutChange)
                LayoutChanged();
            else
                DataSetChanged();
            break;
        case DataEventKind::UpdateRecord:
            UpdateRecord();
            break;
        case DataEventKind::CheckBrowseMode:
            CheckBrowseMode();
            break;
        case DataEventKind::FocusControl:
            FocusControl(info.Field);
            break;
        default:
            break;
    }
}

// ---- TFieldDataLink ---------------------------------------------------------------------

void TFieldDataLink::SetFieldName(std::string_view name) {
    if (fieldName_ == name) return;
    fieldName_ = std::string(name);
    UpdateField();
}

bool TFieldDataLink::CanModify() const {
    return !ReadOnly() && field_ != nullptr && field_->CanModify();
}

void TFieldDataLink::Reset() {
    RecordChanged(nullptr);
}

void TFieldDataLink::UpdateField() {
    TDataSet* ds = DataSet();
    // Field pointers do not outlive a close of default fields, so the field is looked up again on
    // activation and layout changes and is null while the link is inactive.
    field_ =
        (Active() && ds != nullptr && !fieldName_.empty()) ? ds->FindField(fieldName_) : nullptr;
    modified_ = false;
    Fire(OnDataChange);
}

void TFieldDataLink::ActiveChanged() {
    UpdateField();
    Fire(OnActiveChange);
}

void TFieldDataLink::EditingChanged() {
    Fire(OnEditingChange);
}

void TFieldDataLink::FocusControl(TField* field) {
    if (field != nullptr && field == field_) Fire(OnFocusControl);
}

void TFieldDataLink::LayoutChanged() {
    UpdateField();
}

void TFieldDataLink::RecordChanged(TField* field) {
    // A null field stands for the whole record. Either way the control's pending value is dropped
    // and the field's is shown.
    if (field == nullptr || field == field_) {
        modified_ = false;
        Fire(OnDataChange);
    }
}

void TFieldDataLink::UpdateData() {
    if (!modified_) return;
    // If the callback throws, modified_ stays set and the value is still pending.
    if (field_ != nullptr) Fire(OnUpdateData);
    modified_ = false;
}

// ---- TLksMasterDataLink -----------------------------------------------------------------

void TLksMasterDataLink::SetFieldNames(std::string_view names) {
    if (fieldNames_ == names) return;
    fieldNames_ = std::string(names);
    ActiveChanged();
}

void TLksMasterDataLink::ActiveChanged() {
    fields_.clear();
    if (Active() && !fieldNames_.empty()) {
        try {
            // An unknown name makes this throw; fields_ is then left empty, so RecordChanged does
            // nothing.
            fields_ = DataSet()->GetFieldList(fieldNames_);
        } catch (...) {
            fields_.clear();
            throw;
        }
    }
    if (!detail_.Active()) return;
    if (Active() && !fields_.empty()) {
        if (OnMasterChange) OnMasterChange();
    } else if (OnMasterDisable) {
        OnMasterDisable();
    }
}

void TLksMasterDataLink::CheckBrowseMode() {
    // The master is about to leave its record, so the detail posts or cancels its own edit first.
    if (detail_.Active()) detail_.CheckBrowseMode();
}

void TLksMasterDataLink::RecordChanged(TField* field) {
    // In set-key state the values being typed are search keys, not a move of the master.
    if (DataSource() == nullptr || DataSource()->State() == DataSetState::SetKey) return;
    if (!detail_.Active() || fields_.empty() || !OnMasterChange) return;
    if (field == nullptr || std::find(fields_.begin(), fields_.end(), field) != fields_.end())
        OnMasterChange();
}

}  // namespace lks::dataset
