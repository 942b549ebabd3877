/*
 * Passes a dataset's events on to the links attached to it and shows them a state that is inactive
 * while the source is disabled or has no dataset. The dataset calls DataEvent, which reaches the
 * links first and the source's own handlers after them. Attaching or detaching a link or dataset
 * also makes an open dataset recompute how many records it buffers.
 */
#include "dataset/data_source.h"

#include "dataset/data_link.h"

#include <algorithm>

namespace lks::dataset {

TDataSource::TDataSource(TDataSet* dataSet) {
    SetDataSet(dataSet);
}

TDataSource::~TDataSource() {
    // Each SetDataSource call erases its link from links_, so the loop needs a copy.
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) link->SetDataSource(nullptr);
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_ != nullptr) std::erase(dataSet_->dataSources_, this);
    dataSet_ = dataSet;
    if (dataSet_ != nullptr) {
        dataSet_->dataSources_.push_back(this);
        // The window is sized before NotifyState wakes the links, which then place their own
        // windows inside it.
        if (dataSet_->Active()) dataSet_->UpdateBufferCount();
    }
    NotifyState();
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    NotifyState();
}

void TDataSource::Edit() {
    if (AutoEdit && state_ == DataSetState::Browse && dataSet_ != nullptr) dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const {
    const TDataSource* source = this;
    // The depth limit ends the walk even if master links form a ring.
    for (int depth = 0; source != nullptr && source->dataSet_ != nullptr && depth < 256; ++depth) {
        if (source->dataSet_ == dataSet) return true;
        source = source->dataSet_->GetDataSource();
    }
    return false;
}

void TDataSource::NotifyState() {
    const DataSetState state =
        (dataSet_ != nullptr && enabled_) ? dataSet_->State() : DataSetState::Inactive;
    if (state == state_) return;
    const DataSetState previous = state_;
    // Stored before the links are told, because they read it back through State().
    state_ = state;
    NotifyLinks(DataEventKind::UpdateState, {});
    if (OnStateChange) OnStateChange(*this);
    // Leaving Inactive brings data into view, so it counts as a data change; going from Browse to
    // Edit fires OnStateChange alone.
    if (previous == DataSetState::Inactive && OnDataChange) OnDataChange(*this, nullptr);
}

void TDataSource::NotifyLinks(DataEventKind event, const TDataEventInfo& info) {
    // A handler may detach links while the event goes round. The copy keeps the loop valid, and
    // the lookup skips a link that has since been removed.
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        if (std::find(links_.begin(), links_.end(), link) != links_.end())
            link->DataEvent(event, info);
    }
}

void TDataSource::DataEvent(DataEventKind event, const TDataEventInfo& info) {
    if (event == DataEventKind::UpdateState) {
        NotifyState();
        return;
    }
    if (state_ == DataSetState::Inactive) return;
    // Links go first, so on UpdateRecord the controls have written their values before
    // OnUpdateData runs.
    NotifyLinks(event, info);
    switch (event) {
        case DataEventKind::FieldChange:
        case DataEventKind::RecordChange:
        case DataEventKind::DataSetChange:
        case DataEventKind::DataSetScroll:
        case DataEventKind::LayoutChange:
            if (OnDataChange)
                OnDataChange(*this, event == DataEventKind::FieldChange ? info.Field : nullptr);
            break;
        case DataEventKind::UpdateRecord:
            if (OnUpdateData) OnUpdateData(*this);
            break;
        default:
            break;
    }
}

void TDataSource::AddLink(TDataLink* link) {
    links_.push_back(link);
    if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->UpdateBufferCount();
}

void TDataSource::RemoveLink(TDataLink* link) {
    std::erase(links_, link);
    if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->UpdateBufferCount();
}

}  // namespace lks::dataset
