#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "richtext/document/attr.h"

namespace lks::richtext {

inline constexpr int kMetricWidths = 257;
// Width, height and ascent of the plain metrics, in screen pixels.
inline constexpr int32_t kPlainCharWidth = 16;
inline constexpr int32_t kPlainLineHeight = 16;
inline constexpr int32_t kPlainAscent = 14;

// Measurements of one font: widths by character code (layout units; entry 256 stands for
// every character above 255), the line height, the font's character set and its ascent,
// kept under the font number, size and style bits of its last use.
struct MetricRecord {
    std::array<int32_t, kMetricWidths> Widths{};
    int32_t LineHeight = 0;
    int32_t Charset = 0;
    int32_t Ascent = 0;
    uint8_t FontNr = 0;
    uint8_t FontSize = 0;
    TWrtStyle Style;
    uint32_t LastUse = 0;  // milliseconds
};

inline int32_t WidthOf(const MetricRecord& r, char16_t c) {
    return r.Widths[c < 256 ? c : 256];
}

// The text's metric records. Record 0 holds the plain-text metrics; the layout fills and
// reuses the others.
class TMetricsCache {
  public:
    // Allocates n zeroed records (at least one).
    void Setup(int n);
    int Capacity() const { return static_cast<int>(records_.size()); }
    // Records in use (the plain record included) and the one measured with last.
    int Used() const { return used_; }
    void SetUsed(int value) { used_ = value; }
    int Current() const { return current_; }
    void SetCurrent(int value) { current_ = value; }

    MetricRecord& Record(int i) { return records_.at(static_cast<std::size_t>(i)); }
    const MetricRecord& Record(int i) const { return records_.at(static_cast<std::size_t>(i)); }
    MetricRecord& Plain() { return records_.at(0); }
    const MetricRecord& Plain() const { return records_.at(0); }

  private:
    std::vector<MetricRecord> records_{1};
    int used_ = 0;
    int current_ = 0;
};

}  // namespace lks::richtext
