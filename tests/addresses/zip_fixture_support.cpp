#include "zip_fixture_support.h"

#include "addresses/zip_data_file.h"

#include <unistd.h>

namespace lks::addresses::testing {

ZipFixtureFolder::ZipFixtureFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lks-zip-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    Write(0, {{"00501", "HOLTSVILLE", "NY"}, {"01001", "AGAWAM", "MA"}});
    Write(1, {{"10001", "NEW YORK", "NY"},
              {"12345-0001", "SCHENECTADY", "NY"},
              {"19104", "PHILADELPHIA", "PA"}});
    Write(9, {{"90210", "BEVERLY HILLS", "CA"}, {"99501", "ANCHORAGE", "AK"}});
}

ZipFixtureFolder::~ZipFixtureFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void ZipFixtureFolder::Write(int digit, const std::vector<ZipRow>& rows) const {
    WriteZipDataFile(path_ / TZipModule::ZipDataFileName(digit), rows);
}

std::vector<std::string> ZipColumn(TMemDataSet& table) {
    std::vector<std::string> zips;
    for (table.First(); !table.Eof(); table.Next())
        zips.push_back(table.FieldByName("ZIP").AsString());
    return zips;
}

}  // namespace lks::addresses::testing
