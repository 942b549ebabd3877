#include "labels/envelope_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/atomic_file.h"

namespace lks::labels {

namespace fs = std::filesystem;

bool IsEnvelopeLayoutName(std::string_view name) {
    return IsLayoutName(name);
}

std::string EnvelopeLayoutFileName(std::string_view layoutsDir, std::string_view name,
                                   bool metricMode, int envelopeNumber) {
    return std::string(layoutsDir) + std::string(name) + "~" + (metricMode ? "1" : "0") + "~" +
           std::to_string(envelopeNumber) + ".lyt";
}

std::vector<EnvelopeLayoutEntry> ListEnvelopeLayouts(const std::string& layoutsDir, bool metricMode,
                                                     int envelopeNumber) {
    std::vector<EnvelopeLayoutEntry> found;
    std::error_code error;
    for (fs::directory_iterator it(layoutsDir, error), end; !error && it != end;
         it.increment(error)) {
        const std::string base = it->path().filename().string();
        if (it->path().extension() != ".lyt") continue;
        const std::size_t tilde = base.find('~');
        if (tilde == std::string::npos || tilde + 3 >= base.size()) continue;
        const char unit = base[tilde + 1];
        const char envelope = base[tilde + 3];
        if (std::isdigit(static_cast<unsigned char>(unit)) == 0 ||
            std::isdigit(static_cast<unsigned char>(envelope)) == 0)
            continue;
        if (unit - '0' != (metricMode ? 1 : 0) || envelope - '0' != envelopeNumber) continue;
        found.push_back({base.substr(0, tilde), it->path().string()});
    }
    std::sort(
        found.begin(), found.end(),
        [](const EnvelopeLayoutEntry& a, const EnvelopeLayoutEntry& b) { return a.name < b.name; });
    return found;
}

void SaveEnvelopeLayout(const std::string& fileName, const EnvelopeTypeRecord& record) {
    const EnvelopeTypeRecord::Bytes bytes = record.ToBytes();
    try {
        platform::WriteFileAtomically(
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
    if (file.bad() || file.gcount() != static_cast<std::streamsize>(EnvelopeTypeRecord::kSize))
        throw EnvelopeLayoutError("Error reading envelope layout File");
    EnvelopeTypeRecord record =
        EnvelopeTypeRecord::FromBytes(std::span<const std::uint8_t, EnvelopeTypeRecord::kSize>(
            reinterpret_cast<const std::uint8_t*>(contents.data()), EnvelopeTypeRecord::kSize));
    if (!record.IsUsable()) throw EnvelopeLayoutError("Error reading envelope layout File");
    return record;
}

}  // namespace lks::labels
