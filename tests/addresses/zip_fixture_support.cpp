/*
 * Fills a scratch folder with a few ZIP tables, one file per first digit, and reads such tables
 * back. The file names come from TZipModule itself, so the module under test finds what was
 * written here.
 */
#include "zip_fixture_support.h"

#include "addresses/zip_data_file.h"

namespace lks::addresses::testing {

// Digits without a call here have no file.
ZipFixtureFolder::ZipFixtureFolder() {
    Write(0, {{"00501", "HOLTSVILLE", "NY"}, {"01001", "AGAWAM", "MA"}});
    Write(1, {{"10001", "NEW YORK", "NY"},
              {"12345-0001", "SCHENECTADY", "NY"},
              {"19104", "PHILADELPHIA", "PA"}});
    Write(9, {{"90210", "BEVERLY HILLS", "CA"}, {"99501", "ANCHORAGE", "AK"}});
}

void ZipFixtureFolder::Write(int digit, const std::vector<ZipRow>& rows) const {
    WriteZipDataFile(Path() / TZipModule::ZipDataFileName(digit), rows);
}

std::vector<std::string> ZipColumn(TMemDataSet& table) {
    std::vector<std::string> zips;
    for (table.First(); !table.Eof(); table.Next())
        zips.push_back(table.FieldByName("ZIP").AsString());
    return zips;
}

}  // namespace lks::addresses::testing
