// Loads the fuzzer's bytes as an in-memory table file, reads every field of every record
// and saves the table again. Anything but a dataset, conversion or table-file error is a
// finding.

#include "addresses/mem_dataset.h"
#include "addresses/mem_dataset_error.h"
#include "addresses/mem_table_file.h"
#include "dataset/dataset_error.h"
#include "dataset/field.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

namespace {

using namespace lks::addresses;
using namespace lks::platform;
using namespace lks::dataset;

void UseTable(std::string_view bytes) {
    TMemDataSet ds;
    try {
        ds.LoadFromBytes(bytes);
    } catch (const EDatabaseError&) {
    } catch (const EConvertError&) {
    } catch (const EMemDatasetError&) {
    }
    if (!ds.Active()) return;
    int rows = 0;
    for (ds.First(); !ds.Eof() && rows < 256; ds.Next(), ++rows) {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            try {
                (void)ds.Fields(i).AsString();
            } catch (const EDatabaseError&) {
            } catch (const EConvertError&) {
            }
        }
    }
    std::ostringstream out;
    ds.SaveToStream(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    UseTable(std::string_view(reinterpret_cast<const char*>(bytes), size));
    return 0;
}
