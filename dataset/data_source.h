#pragma once

#include "dataset/dataset.h"

#include <functional>
#include <vector>

namespace lks::dataset {

class TDataLink;

// Connects one dataset to the links of controls and detail datasets, passing on its events.
class TDataSource {
  public:
    using TDataChangeEvent = std::function<void(TDataSource&, TField*)>;
    using TNotifyEvent = std::function<void(TDataSource&)>;

    explicit TDataSource(TDataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Whether a control's edit puts a browsing dataset into edit state.
    bool AutoEdit = true;
    // The dataset's state as the links see it (inactive while disabled).
    DataSetState State() const { return state_; }
    // Puts the dataset into edit state when AutoEdit is on and it is browsing.
    void Edit();
    // Whether this source's dataset is `dataSet` or follows it through master links.
    bool IsLinkedTo(const TDataSet* dataSet) const;

    TDataChangeEvent OnDataChange;
    TNotifyEvent OnStateChange;
    TNotifyEvent OnUpdateData;

    const std::vector<TDataLink*>& DataLinks() const { return links_; }

  private:
    friend class TDataSet;
    friend class TDataLink;

    void DataEvent(DataEventKind event, const TDataEventInfo& info);
    void NotifyState();
    void NotifyLinks(DataEventKind event, const TDataEventInfo& info);
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    DataSetState state_ = DataSetState::Inactive;
    std::vector<TDataLink*> links_;
};

}  // namespace lks::dataset
