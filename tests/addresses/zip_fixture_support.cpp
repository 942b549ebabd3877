#include "zip_fixture_support.h"

#include <unistd.h>

namespace lks::addresses::testing {

using namespace platform;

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
    TMemDataSet table;
    table.FieldsDefinition().Add("ZIP", FieldType::String, 10);
    table.FieldsDefinition().Add("CITY", FieldType::String, 40);
    table.FieldsDefinition().Add("STATE", FieldType::String, 2);
    table.Open();
    for (const ZipRow& row : rows) {
        table.Append();
        table.FieldByName("ZIP").SetAsString(row.Zip);
        table.FieldByName("CITY").SetAsString(row.City);
        table.FieldByName("STATE").SetAsString(row.State);
        table.Post();
    }
    table.SaveToFile(path_ / TZipModule::ZipDataFileName(digit));
}

}  // namespace lks::addresses::testing
