/*
 * Turns lines of text into status bar items and fits them to the width of the bar.
 * ParseStatusItems reads each line's marks, width, kind and text, and can append a gauge as the
 * last item. LayoutStatusItems then derives positions and widths from the stored SetWidth, so it
 * can run again for another bar width without a new parse. It finds the gauge by looking at the
 * last item, so the order must be kept.
 */
#include "richtext/editor/status_items.h"

#include <array>
#include <cassert>
#include <cctype>
#include <cmath>

namespace lks::richtext {

namespace {

// The index of a name is cast to TRtStatusItemCont, so the order here must match that enumeration.
constexpr std::array<std::string_view, 22> kKindNames = {
    "stGauge", "stHelp", "stIndex",  "stOutline", "stStatus",   "stInsert",  "stCaps",    "stNum",
    "stXPos",  "stYPos", "stDate",   "stTime",    "stPage",     "stLine",    "stChanged", "stFont",
    "stStyle", "stUnit", "stTxtFmt", "stName",    "stFileName", "stPathName"};

constexpr int32_t kSmallestWidth = 10;
constexpr int32_t kWidthForSmall = 30;

// Compares without regard to case; the casts keep negative char values away from tolower, where
// they are undefined.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

TRtStatusItemCont StatusKindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (SameName(name, kKindNames[i])) return static_cast<TRtStatusItemCont>(i);
    return TRtStatusItemCont::stString;
}

std::vector<TRtStatusItem> ParseStatusItems(std::span<const std::string> lines,
                                            const std::function<int(std::string_view)>& measure,
                                            bool showGauge, int32_t gaugeWidth) {
    std::vector<TRtStatusItem> items;
    for (std::size_t n = 0; n < lines.size() && items.size() < kMaxStatusLineItems; ++n) {
        std::string_view line = lines[n];
        if (line.size() > kMaxStatusLineLength) line = line.substr(0, kMaxStatusLineLength);
        // Skipped lines still count in Line, which is the index in the input and not in items.
        if (line.empty()) continue;
        TRtStatusItem item;
        item.Line = static_cast<int32_t>(n);
        const std::pair<char, uint8_t> marks[] = {
            {'@', kStatusFramed}, {'$', kStatusSunken}, {'%', kStatusGreyed}};
        // Each mark is taken once and in this order: "@%" sets framed and greyed, but "%@" sets
        // only greyed and leaves "@" in the line.
        for (const auto& [mark, flag] : marks) {
            if (!line.empty() && line.front() == mark) {
                item.Flags |= flag;
                line.remove_prefix(1);
            }
        }
        int32_t width = 0;
        // The bound stops the number at 999999 at most, well before int32_t could overflow;
        // further digits stay in the line.
        while (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front())) &&
               width < 100000) {
            width = width * 10 + (line.front() - '0');
            line.remove_prefix(1);
        }
        // "@120stDate=Today" gives a framed stDate item of width 120 with the text "Today".
        // Without "=", the rest serves as both kind name and text, and an unknown name gives
        // stString.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            item.Kind = StatusKindFromName(line);
            item.Text = std::string(line);
        } else {
            item.Kind = StatusKindFromName(line.substr(0, equals));
            item.Text = std::string(line.substr(equals + 1));
        }
        if (width == 0 && measure) width = measure(item.Text);
        if (width < kSmallestWidth) width = kWidthForSmall;
        item.SetWidth = width;
        items.push_back(std::move(item));
    }
    if (showGauge) {
        TRtStatusItem gauge;
        gauge.Text = "Gauge";
        gauge.Line = -1;
        gauge.Kind = TRtStatusItemCont::stGauge;
        gauge.SetWidth = gaugeWidth;
        items.push_back(std::move(gauge));
    }
    return items;
}

void LayoutStatusItems(std::vector<TRtStatusItem>& items, int32_t barWidth, int32_t barHeight,
                       bool showSizer, bool showGauge, int32_t gaugeWidth) {
    const int32_t sizer = !showSizer ? 2 : barHeight < 16 ? 16 : 20;
    int32_t sum = 0;
    for (TRtStatusItem& item : items) {
        sum += item.SetWidth + 1;
        // Restarts from the requested width, so repeated layouts don't scale an already scaled
        // value.
        item.Width = item.SetWidth;
    }
    assert(items.size() <= kMaxStatusLineItems + 1);
    if (items.empty() || sum == 0) return;
    // With room to spare, items keep their widths and the last text item takes the rest. For a bar
    // of 300 without sizer or gauge, widths 50 and 60 give positions 0 and 51, and the second
    // grows to 298 - 1 - 51 = 246.
    if (barWidth - sizer > sum) {
        int32_t right = barWidth - sizer;
        std::size_t texts = items.size();
        if (showGauge && items.back().Kind == TRtStatusItemCont::stGauge) {
            TRtStatusItem& gauge = items.back();
            gauge.Width = gaugeWidth;
            gauge.X = barWidth - gaugeWidth - sizer;
            right = gauge.X;
            --texts;
        }
        int32_t x = 0;
        for (std::size_t i = 0; i < texts; ++i) {
            items[i].X = x;
            x += items[i].Width + 1;
        }
        if (texts > 0) items[texts - 1].Width = right - 1 - items[texts - 1].X;
        return;
    }
    // Too narrow: all items shrink in proportion, a gauge included. A bar of 100 with two items of
    // 100 has sum 202 and scale 98 / 202, so the first gets 49 and the second starts at 50.
    const double scale = (barWidth - 2) / static_cast<double>(sum);
    int32_t x = 0;
    for (TRtStatusItem& item : items) {
        item.Width = static_cast<int32_t>(std::lround(item.Width * scale));
        item.X = x;
        x += item.Width + 1;
    }
    // The last item absorbs the rounding and ends before the sizer space: 100 - 50 - 2 = 48 in
    // that example.
    items.back().Width = barWidth - items.back().X - sizer;
}

}  // namespace lks::richtext
