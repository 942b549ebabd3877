#pragma once

// Address lines: a record of the address table turned into up to eight printable lines by
// the current address format.

#include "addresses/address_formats.h"

#include <string>
#include <string_view>
#include <vector>

namespace lks::dataset {
class TDataSet;
}  // namespace lks::dataset

namespace lks::addresses {

// The current record's field values, as the address lines read them.
class TAddressRecord {
  public:
    virtual ~TAddressRecord() = default;
    // The field's text (dates in the short date form, ID as decimal text); raises the
    // table's field-not-found error for a field it does not have.
    virtual std::string FieldText(std::string_view fieldName) const = 0;
};

// The current record of a dataset.
class TDataSetAddressRecord final : public TAddressRecord {
  public:
    explicit TDataSetAddressRecord(const dataset::TDataSet& dataSet) : dataSet_(dataSet) {}
    std::string FieldText(std::string_view fieldName) const override;

  private:
    const dataset::TDataSet& dataSet_;
};

// The settings that change address lines.
struct TAddressLineOptions {
    bool CommaAfterCity = false;          // OPTIONS "Comma After City"
    bool PeriodAfterInitial = false;      // OPTIONS "Period After Initial"
    bool PrintBlankAddressLines = false;  // PREFERENCES "Print Blank Address Lines"
};

// One format line's text for the record: the slots' texts, each non-empty one of slots 0 to
// 3 followed by a blank; a name line (slot 0 PREFIX) or city line (slot 0 CITY) longer than
// the current format's longest line is shortened.
std::string BuildAddressFormatLine(const TAddrFrmtObj& formats, const TAddressFormatLine& line,
                                   const TAddressRecord& record,
                                   const TAddressLineOptions& options);

// Whether a built line is kept: it is not empty, or blank lines are printed.
bool KeepAddressLine(std::string_view line, const TAddressLineOptions& options);

// The kept lines 1 to 8 of the current format for the record.
std::vector<std::string> GetAddressLines(const TAddrFrmtObj& formats, const TAddressRecord& record,
                                         const TAddressLineOptions& options);

}  // namespace lks::addresses
