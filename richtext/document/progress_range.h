#pragma once

#include <cstdint>

namespace lks::richtext {

// One level of nested progress. End and Current are percent of the whole operation.
struct ProgressRange {
    int32_t End = 0;
    int32_t Current = 0;
    int32_t Share = 100;  // percent of the remaining span handed to the next nested range
    int32_t Steps = 0;
    int32_t LastStep = 0;
    float PercentPerStep = 0;
    int32_t Interval = -1;  // steps between reports; -1 when the range has no steps
};

// Kinds of status text UpdateStatusText reports.
enum TRtStatusKind : int {
    stProgress = 0,
    stInsertMode = 5,
    stCaretX = 8,
    stCaretY = 9,
    stDate = 10,
    stTime = 11,
    stPage = 12,
    stParagraph = 13,
    stFontName = 15,
    stFileName = 20,
    stFolder = 21,
};

}  // namespace lks::richtext
