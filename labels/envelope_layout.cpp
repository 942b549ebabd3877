/*
 * Saves, lists and loads envelope layouts, each file holding one fixed-size record. Naming and
 * folder search are left to the layout-name functions, and the record converts itself to and from
 * bytes. Errors from writing or reading a file leave here as EnvelopeLayoutError.
 */
#include "labels/envelope_layout.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/atomic_file.h"

namespace lks::labels {

std::string EnvelopeLayoutFileName(std::string_view layoutsDir, std::string_view name,
                                   bool metricMode, int envelopeNumber) {
    return LayoutFileName(layoutsDir, name, metricMode, envelopeNumber, ".lyt");
}

std::vector<EnvelopeLayoutEntry> ListEnvelopeLayouts(const std::string& layoutsDir, bool metricMode,
                                                     int envelopeNumber) {
    std::vector<EnvelopeLayoutEntry> found;
    // The braces evaluate from left to right, so the name is taken before the path is moved away.
    for (std::string& file : ListLayoutFiles(layoutsDir, ".lyt", metricMode, envelopeNumber))
        found.push_back({GetLayoutName(file), std::move(file)});
    // Names compare by character code, so "Z" comes before "a"; equal names keep the order in
    // which they were listed.
    std::stable_sort(
        found.begin(), found.end(),
        [](const EnvelopeLayoutEntry& a, const EnvelopeLayoutEntry& b) { return a.name < b.name; });
    return found;
}

void SaveEnvelopeLayout(const std::string& fileName, const EnvelopeTypeRecord& record) {
    const EnvelopeTypeRecord::Bytes bytes = record.ToBytes();
    try {
        platform::WriteFileAtomicallyOwnerOnly(
            fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        throw EnvelopeLayoutError("can't make " + fileName);
    }
}

EnvelopeTypeRecord LoadEnvelopeLayout(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) throw EnvelopeLayoutError("Can't open " + fileName);
    // One byte more than a record tells a longer file from a whole one.
    std::array<char, EnvelopeTypeRecord::kSize + 1> contents{};
    file.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    // A whole file ends one byte short of the request, which sets the end and fail flags, so only
    // bad and the count are tested.
    if (file.bad() || file.gcount() != static_cast<std::streamsize>(EnvelopeTypeRecord::kSize))
        throw EnvelopeLayoutError("Error reading envelope layout File");
    EnvelopeTypeRecord record =
        EnvelopeTypeRecord::FromBytes(std::span<const std::uint8_t, EnvelopeTypeRecord::kSize>(
            reinterpret_cast<const std::uint8_t*>(contents.data()), EnvelopeTypeRecord::kSize));
    // The right size does not prove usable contents, so the decoded record is tested too.
    if (!record.IsUsable()) throw EnvelopeLayoutError("Error reading envelope layout File");
    return record;
}

}  // namespace lks::labels
