#pragma once

#include "dataset/dataset.h"

#include <functional>
#include <string>
#include <vector>

namespace lks::dataset {

class TDataSource;

// An observer of one data source: controls and detail datasets derive from it and override
// the notifications they care about.
class TDataLink {
  public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The source has an open dataset.
    bool Active() const { return active_; }
    // The dataset is editing (edit, insert or set-key) and the link is not read-only.
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    // How many records the link wants to see around the current one (grids want a page).
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int value);
    // Position of the current record within the link's window, and the records in it.
    int ActiveRecord() const;
    int RecordCount() const;
    // Puts the dataset into edit state through the source; answers whether it is editing.
    bool Edit();
    // Writes this link's pending edit into its field (DataEventKind::UpdateRecord).
    void UpdateRecord();

  protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField* /*field*/) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void UpdateData() {}

  private:
    friend class TDataSource;
    friend class TDataSet;

    void DataEvent(DataEventKind event, const TDataEventInfo& info);
    void SetActive(bool value);
    void UpdateState();
    void UpdateRange();

    TDataSource* dataSource_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
    int bufferCount_ = 1;
    int firstRecord_ = 0;
};

// The link of a control that shows one field: it finds the field by name, tells the control
// when the value or the editing state changes, and asks it for its value before a post.
class TFieldDataLink : public TDataLink {
  public:
    using TNotify = std::function<void()>;

    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(std::string_view name);
    TField* Field() const { return field_; }
    // Whether the control may write: the link and the field allow it.
    bool CanModify() const;
    // The control's value differs from the field's; the next UpdateData writes it.
    void Modified() { modified_ = true; }
    bool IsModified() const { return modified_; }
    // Drops the control's pending value and shows the field's again.
    void Reset();

    TNotify OnDataChange;  // show the field's value
    TNotify OnUpdateData;  // write the control's value into the field
    TNotify OnEditingChange;
    TNotify OnActiveChange;
    TNotify OnFocusControl;

  protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void FocusControl(TField* field) override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

  private:
    void UpdateField();
    static void Fire(const TNotify& f) {
        if (f) f();
    }

    std::string fieldName_;
    TField* field_ = nullptr;
    bool modified_ = false;
};

// The link a detail dataset keeps to its master: it collects the master fields named in
// FieldNames and reports when the master moves (OnMasterChange) or goes away
// (OnMasterDisable).
class TLksMasterDataLink : public TDataLink {
  public:
    using TNotify = std::function<void()>;

    explicit TLksMasterDataLink(TDataSet& detail) : detail_(detail) {}

    const std::string& FieldNames() const { return fieldNames_; }
    void SetFieldNames(std::string_view names);
    const std::vector<TField*>& Fields() const { return fields_; }

    TNotify OnMasterChange;
    TNotify OnMasterDisable;

  protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void LayoutChanged() override { ActiveChanged(); }
    void RecordChanged(TField* field) override;

  private:
    TDataSet& detail_;
    std::string fieldNames_;
    std::vector<TField*> fields_;
};

}  // namespace lks::dataset
