#pragma once

#include "addresses/zip_module.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lks::addresses::testing {

struct ZipRow {
    std::string Zip;
    std::string City;
    std::string State;
};

// A temporary "LocData" folder with small ZIP tables for the digits 0, 1 and 9; removed with
// the object.
class ZipFixtureFolder {
  public:
    ZipFixtureFolder();
    ~ZipFixtureFolder();
    ZipFixtureFolder(const ZipFixtureFolder&) = delete;
    ZipFixtureFolder& operator=(const ZipFixtureFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes the table of a first digit.
    void Write(int digit, const std::vector<ZipRow>& rows) const;

  private:
    std::filesystem::path path_;
};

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
