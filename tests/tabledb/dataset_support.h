#pragma once

// The table component with a cursor that can be made to fail and searches
// that can be kept from their second cursor; and the people table the
// dataset tests share.

#include "cursor_support.h"
#include "files_support.h"
#include "tabledb/table.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tabledb::testing {

class TestTable : public TLksTable {
  public:
    TestTable() = default;
    TestTable(std::string_view folder, std::string_view table, std::string_view index = {});

    // Makes CreateHandle answer no cursor.
    bool FailHandle = false;
    // Searches get no second cursor, so that they scan.
    bool NoLookupCursor = false;
    const std::vector<std::uint8_t>& RangeStartRecord() { return Key(KeyIndex::RangeStart).record; }

  protected:
    CursorHandle CreateHandle() override;
    tablestore::TDataCursor* GetLookupCursor(std::string_view keyFields,
                                             bool caseInsensitive) override;
};

// Field numbers of the people table.
enum PeopleField { kId = 1, kLast, kFirst, kCity, kN, kNotes };

// PEOPLE: ID (auto-increment), LAST (20), FIRST (12), CITY (12), N (integer),
// NOTES (memo); primary index on ID, "ByLast" on LAST, "ByLastCI" on LAST
// without regard to case, "ByCity" on CITY and LAST.
struct PeopleRow {
    std::string last, first, city;
    std::int32_t n = 0;
};
void CreatePeople(const std::string& folder, const std::vector<PeopleRow>& rows,
                  std::string_view name = "PEOPLE", std::string_view password = {});

// The message of what the work raises; empty when it raises nothing.
std::string ErrorOf(const std::function<void()>& work);

// The values of one field over the dataset's records from the first, as texts.
std::vector<std::string> Column(dataset::TDataSet& dataSet, std::string_view field);

}  // namespace lks::tabledb::testing
