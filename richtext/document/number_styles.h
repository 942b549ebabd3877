#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "richtext/document/rt_list.h"

namespace lks::richtext {

enum class TRtNumberStyle : uint8_t {
    wp_none = 0,
    wp_bullet = 1,
    wp_lg_a = 2,  // A, B, ...
    wp_a = 3,     // a, b, ...
    wp_lg_i = 4,  // I, II, ...
    wp_i = 5,     // i, ii, ...
    wp_1 = 6,     // 1, 2, ...
};

// The longest text before or after a number.
inline constexpr size_t kNumberAffixMax = 29;

// How a numbered paragraph's label looks.
struct NumberStyleRec {
    std::u16string TextBefore;  // at most kNumberAffixMax code units
    std::u16string TextAfter;
    uint8_t BulletFont = 0;  // entry of the header's font table
    // A TRtNumberStyle; a missing key's stand-in record may carry 7..9.
    uint8_t Kind = 0;
    int16_t Indent = 0;  // twips
    // What other word processors' lists put after the label: 0 a tab, 1 a blank, 2 nothing.
    uint8_t Follow = 0;

    bool operator==(const NumberStyleRec&) const = default;
};

inline TRtNumberStyle StyleKind(const NumberStyleRec& r) {
    return static_cast<TRtNumberStyle>(r.Kind);
}
// A record with its affixes cut to kNumberAffixMax code units.
NumberStyleRec MakeNumberStyle(TRtNumberStyle kind, std::u16string_view before,
                               std::u16string_view after, int16_t indent, uint8_t bulletFont = 0);

// The text's number styles, keyed by the paragraphs' NumberStyle.
class TRtNumberStyleList : public TRtList<NumberStyleRec> {
  public:
    // The record under key; for a missing key a zero record whose kind is key mod 10.
    const NumberStyleRec& GetStyle(int32_t key);
    // The key (8 bits) of an equal record, adding the record when there is none.
    uint8_t FindOrAddStyle(const NumberStyleRec& record);

  private:
    NumberStyleRec spare_;
};

inline constexpr int kOutlineLevels = 9;
inline constexpr int16_t kOutlineIndentStep = 720;

// The built-in number styles of outline levels 1..9 (index 0 is level 1).
std::array<NumberStyleRec, kOutlineLevels> DefaultOutlineStyles();
// Indent of an outline level (1..9): (level - 1) * 720 twips.
std::array<int16_t, kOutlineLevels> DefaultOutlineIndents();

}  // namespace lks::richtext
