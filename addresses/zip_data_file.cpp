/*
 * Splits ZIP rows by first digit into ten lists, sorts each one, and has WriteZipDataFile build it
 * as an in-memory table and save it under the name TZipModule looks for.
 */
#include "addresses/zip_data_file.h"

#include "addresses/mem_dataset.h"
#include "addresses/zip_module.h"

#include <algorithm>
#include <array>
#include <vector>

namespace lks::addresses {

using namespace dataset;

void WriteZipDataFile(const std::filesystem::path& file, std::span<const TZipDataRow> rows) {
    TMemDataSet table;
    table.FieldsDefinition().Add("ZIP", FieldType::String, 10);
    table.FieldsDefinition().Add("CITY", FieldType::String, 40);
    table.FieldsDefinition().Add("STATE", FieldType::String, 2);
    table.Open();
    TField& zip = table.FieldByName("ZIP");
    TField& city = table.FieldByName("CITY");
    TField& state = table.FieldByName("STATE");
    for (const TZipDataRow& row : rows) {
        table.Append();
        zip.SetAsString(row.Zip);
        city.SetAsString(row.City);
        state.SetAsString(row.State);
        table.Post();
    }
    // Set before saving, so that the file carries the ZIP index along with the records.
    table.SetOrderBy("ZIP");
    table.SaveToFile(file);
}

std::size_t WriteZipDataFiles(const std::filesystem::path& folder,
                              std::span<const TZipDataRow> rows) {
    std::array<std::vector<TZipDataRow>, 10> byDigit;
    std::size_t written = 0;
    for (const TZipDataRow& row : rows) {
        // The empty test comes first because front() needs a character. A row that passes has an
        // index from 0 to 9: "62701" goes to list 6.
        if (row.Zip.empty() || row.Zip.front() < '0' || row.Zip.front() > '9') continue;
        byDigit[static_cast<std::size_t>(row.Zip.front() - '0')].push_back(row);
        ++written;
    }
    for (std::size_t d = 0; d < byDigit.size(); ++d) {
        std::vector<TZipDataRow>& list = byDigit[d];
        std::stable_sort(list.begin(), list.end(),
                         [](const TZipDataRow& a, const TZipDataRow& b) { return a.Zip < b.Zip; });
        // A digit without rows still gets its file, holding no records.
        WriteZipDataFile(folder / TZipModule::ZipDataFileName(static_cast<int>(d)), list);
    }
    return written;
}

}  // namespace lks::addresses
