// Key building and comparison, the work of every index probe.
//
// Durability: none involved; keys are built and compared in memory. No peer
// runs beside these.
#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tablestore/field_descriptor.h"
#include "tablestore/index_key.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {
namespace {

// LAST string 60, FIRST string 30, ZIP string 15, ENTDATE date, ID integer.
RecordLayout Addresses() {
    // The fields get no names because Records and both indexes refer to them by number.
    auto field = [](FieldType type, int size) {
        FieldDescriptor f;
        f.type = type;
        f.size = size;
        return f;
    };
    return RecordLayout::FromFields({field(FieldType::String, 60), field(FieldType::String, 30),
                                     field(FieldType::String, 15), field(FieldType::Date, 0),
                                     field(FieldType::Integer, 0)});
}

// The literals are UTF-8 but records hold code page bytes: "ü" takes two bytes in the source and
// one in code page 1252. A name that cannot be encoded throws instead of leaving a damaged record.
std::string Encoded(const CodePage& cp, const char* name) {
    std::optional<std::string> bytes = cp.EncodeFromUtf8(name);
    if (!bytes) throw std::runtime_error(std::string("Not in the code page: ") + name);
    return std::move(*bytes);
}

std::vector<std::vector<std::uint8_t>> Records(const RecordLayout& layout, int count) {
    static const char* kNames[] = {"Müller", "Meyer",  "Schmidt", "Schneider", "Fischer", "Weber",
                                   "Wagner", "Becker", "Schulz",  "Hoffmann",  "Schäfer", "Koch"};
    const CodePage& cp = *CodePage::Find(1252);
    std::mt19937 random(42);
    std::vector<std::vector<std::uint8_t>> records;
    for (int i = 0; i < count; ++i) {
        // Field 5 is never written and keeps its zero presence byte; neither index uses it.
        std::vector<std::uint8_t> r(static_cast<std::size_t>(layout.RecordSize()), 0);
        // Record IDs start at 1 and differ for each record.
        WriteInt32(&r[kRecordIdOffset], i + 1);
        auto put = [&](int number, const std::string& text) {
            const FieldDescriptor& f = layout.Field(number);
            r[f.offset] = 1;
            std::copy(text.begin(), text.end(), r.begin() + f.offset + 1);
        };
        // The 12 must match the length of kNames. Twelve names with 100 suffixes give 1,200
        // possible values for LAST, so some records share one and their keys differ only in later
        // fields. The digits can be added after encoding because ASCII is the same in the code
        // page.
        put(1, Encoded(cp, kNames[random() % 12]) + std::to_string(random() % 100));
        put(2, Encoded(cp, kNames[random() % 12]));
        put(3, std::to_string(10000 + random() % 90000));
        const FieldDescriptor& date = layout.Field(4);
        r[date.offset] = 1;
        // The date is a 32-bit day value after its presence byte, between 730000 and 739999.
        WriteInt32(&r[date.offset + 1], 730000 + static_cast<std::int32_t>(random() % 10000));
        records.push_back(std::move(r));
    }
    return records;
}

// The id is narrowed to 16 bits, so it has to lie between 0 and 65535.
const TableLanguage& LanguageOf(int id) {
    return *TableLanguage::Find(static_cast<std::uint16_t>(id), 0);
}

// The first argument picks the language; a nonzero second one makes the index case-insensitive.
void BM_BuildKey(benchmark::State& state) {
    const RecordLayout layout = Addresses();
    const IndexKey index(layout,
                         {"ByName", {{1}, {2}, {4, true}}, false, false, state.range(1) != 0},
                         LanguageOf(static_cast<int>(state.range(0))));
    const auto records = Records(layout, 1024);
    // One buffer of the index's key size is reused, which keeps allocation out of the timing.
    std::vector<std::uint8_t> key(static_cast<std::size_t>(index.KeySize()));
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps i over the 1024 records, so 1024 leads back to 0. It works only while the
        // count is a power of two and the mask is one less.
        index.BuildKey(records[i++ & 1023], key);
        benchmark::DoNotOptimize(key.data());
    }
    state.SetItemsProcessed(state.iterations());
}
// Language 0 and German; case-sensitive and case-insensitive.
BENCHMARK(BM_BuildKey)->Args({0, 0})->Args({0, 1})->Args({1031, 0})->Args({1031, 1});

void BM_CompareKeys(benchmark::State& state) {
    const RecordLayout layout = Addresses();
    const IndexKey index(layout, {"ByName", {{1}, {2}, {4}}, false, false, false},
                         LanguageOf(static_cast<int>(state.range(0))));
    const auto records = Records(layout, 1024);
    std::vector<std::vector<std::uint8_t>> keys;
    for (const auto& r : records) {
        // A new buffer for each key, since the previous one was moved into keys. The keys are
        // built before the loop, so only comparison is timed.
        std::vector<std::uint8_t> key(static_cast<std::size_t>(index.KeySize()));
        index.BuildKey(r, key);
        keys.push_back(std::move(key));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& a = keys[i & 1023];
        // Pairs each key with a distant one: 0 with 3, 1 with 10, 200 with 379. A key never meets
        // itself, because 6i + 3 is odd and so never a multiple of 1024.
        const auto& b = keys[(i * 7 + 3) & 1023];
        // All keys have the same size, so a.size() covers both in full.
        benchmark::DoNotOptimize(index.CompareKeys(a.data(), b.data(), a.size()));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompareKeys)->Arg(0)->Arg(1031)->Arg(1049);

}  // namespace
}  // namespace lks::tablestore
