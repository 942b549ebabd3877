#pragma once

// The address records a merge walks: the open address table, in its current index order.

#include "letters/merge_fields.h"

namespace lks::addresses {
class TDBIDM;
}

namespace lks::letters {

// Records walked one at a time; the current one answers the merge's fields.
class MergeRecords : public MergeRecord {
  public:
    virtual void First() = 0;
    virtual bool AtEnd() = 0;
    virtual void Next() = 0;
    // TAG is exactly "T".
    virtual bool Tagged() = 0;
    // Data-aware controls stop following the walk while it runs.
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
};

class AddressTableRecords final : public MergeRecords {
  public:
    explicit AddressTableRecords(addresses::TDBIDM& module) : module_(module) {}

    std::string FieldText(std::string_view field) override;
    std::vector<std::string> AddressLines() override;
    void First() override;
    bool AtEnd() override;
    void Next() override;
    bool Tagged() override;
    void DisableControls() override;
    void EnableControls() override;

  private:
    addresses::TDBIDM& module_;
};

}  // namespace lks::letters
