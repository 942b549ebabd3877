#pragma once

#include "addresses/zip_data_file.h"
#include "addresses/zip_module.h"
#include "tests/platform/scratch_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lks::addresses::testing {

using ZipRow = TZipDataRow;

// A temporary "LocData" folder with small ZIP tables for the digits 0, 1 and 9; removed with
// the object.
class ZipFixtureFolder {
  public:
    ZipFixtureFolder();

    const std::filesystem::path& Path() const { return folder_.path(); }
    // Writes the table of a first digit.
    void Write(int digit, const std::vector<ZipRow>& rows) const;

  private:
    lks::testing::ScratchFolder folder_;
};

// The ZIP of every record in storage order.
std::vector<std::string> ZipColumn(TMemDataSet& table);

// Records what the notice panel was asked: "show <text>" and "hide".
class RecordingNotice : public TZipNotice {
  public:
    std::vector<std::string> Events;
    void ShowNotice(std::string_view text) override {
        Events.push_back("show " + std::string(text));
    }
    void HideNotice() override { Events.push_back("hide"); }
};

}  // namespace lks::addresses::testing
