#pragma once

#include "addresses/zip_data_file.h"

#include <stdexcept>
#include <string_view>
#include <vector>

namespace lks::addresses {

// The package's data could not be read.
class ZipCodesSourceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The ZIP codes of the "zipcodes" package's lib/codes.js. The file is read as data, never run:
// the JSON object after "exports.codes =" maps each ZIP to an object with "zip", "city",
// "state" and "country"; entries of other countries and without a ZIP of five digits are
// left out.
std::vector<TZipDataRow> ReadZipCodesSource(std::string_view source);

}  // namespace lks::addresses
