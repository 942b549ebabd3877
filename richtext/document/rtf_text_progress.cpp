/*
 * Reports progress through a stack of nested percentage ranges and builds the texts for a status
 * display. BeginProgress pushes a range carved out of the one below it, StepProgress advances the
 * top range, and EndProgress pops it, so begin and end calls have to pair up. Both halves deliver
 * their results through event callbacks and do little or nothing when those are unset.
 */
#include <cmath>
#include <ctime>

#include "platform/clock.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {
namespace {

std::string FormatWallTime(std::chrono::system_clock::time_point when, const char* format) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[64];
    // strftime returns 0 when the result doesn't fit, which makes the returned string empty
    // instead of reading undefined buffer contents.
    const size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

// The folder part of a file name, with its trailing separator.
std::string FolderOf(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    // Adding 1 keeps the slash: "a/b.rtf" gives "a/", and a bare name gives an empty string.
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

}  // namespace

// Returns how many steps may pass between reports, so a caller can skip needless StepProgress
// calls.
int32_t TRtRTFText::BeginProgress(int32_t steps) {
    if (options_.ProgressOff || !events_.OnSetGaugeValue) return 1;
    ProgressRange range;
    range.Steps = steps;
    if (progress_.empty()) {
        range.End = 100;
    } else {
        const ProgressRange& outer = progress_.back();
        const int32_t c = outer.Current, e = outer.End, s = outer.Share;
        range.Current = c;
        // Share is the percentage of the outer range's remaining width: from 20 to 80 with a share
        // of 50, the inner range ends at 20 + 50 * 60 / 100 = 50. A share of zero or less gives an
        // inner range of no width.
        range.End = s <= 0 ? c : s < 100 ? c + s * (e - c) / 100 : e;
    }
    if (steps > 0) {
        range.PercentPerStep = static_cast<float>(range.End - range.Current) / steps;
        range.Interval = 1;
        if (range.PercentPerStep > 0) {
            // 400 steps over 100 percent make 0.25 per step and an interval of 4; 30 steps make
            // 3.33, where rounding gives 0 and the lower bound restores 1.
            range.Interval =
                std::max(1, static_cast<int32_t>(std::lround(1.0f / range.PercentPerStep)));
        }
    }
    progress_.push_back(range);
    return range.Interval;
}

// step is the running step number, not an increment. Steps below the interval are not lost, since
// LastStep moves only when a step is processed.
void TRtRTFText::StepProgress(int32_t step) {
    if (progress_.empty()) return;
    ProgressRange& r = progress_.back();
    if (step - r.LastStep < r.Interval) return;
    const int32_t before = r.Current;
    if (r.Current < r.End) {
        r.Current += static_cast<int32_t>(std::lround((step - r.LastStep) * r.PercentPerStep));
        r.Current = std::min(r.Current, r.End);
    }
    if (r.Current != before && events_.OnSetGaugeValue && !ownerDestroying_ && !ownerLoading_) {
        events_.OnSetGaugeValue(r.Current);
    }
    r.LastStep = step;
}

// Reporting End makes up for rounding in StepProgress: 30 steps of 3.33 add 3 each and reach only
// 90. Closing the outermost range then resets the gauge to 0.
void TRtRTFText::EndProgress() {
    if (progress_.empty()) return;
    const int32_t end = progress_.back().End;
    progress_.pop_back();
    if (!events_.OnSetGaugeValue) return;
    events_.OnSetGaugeValue(end);
    if (progress_.empty()) events_.OnSetGaugeValue(0);
}

// Affects ranges opened afterwards inside the current one, so it has to come before the nested
// BeginProgress.
void TRtRTFText::SetProgressShare(int32_t percent) {
    if (!progress_.empty()) progress_.back().Share = percent;
}

// Drops all open ranges at once; EndProgress calls still to come find an empty stack and return.
void TRtRTFText::ClearProgress() {
    progress_.clear();
    if (events_.OnSetGaugeValue) events_.OnSetGaugeValue(0);
}

std::string TRtRTFText::ShortDateText() const {
    const auto now = clock_->Now();
    return events_.FormatShortDate ? events_.FormatShortDate(now) : FormatWallTime(now, "%x");
}

std::string TRtRTFText::TimeText() const {
    const auto now = clock_->Now();
    return events_.FormatTime ? events_.FormatTime(now) : FormatWallTime(now, "%X");
}

// A kind that is unknown or has no value right now still sends an empty text, which replaces
// whatever was reported before.
void TRtRTFText::UpdateStatusText(int kind) {
    if (!events_.OnSetStatusString) return;
    std::string text;
    switch (kind) {
        case stProgress:
            if (!progress_.empty()) {
                text = std::to_string(std::lround(progress_.back().PercentPerStep)) + "%";
            }
            break;
        case stInsertMode:
            if (options_.Inserting) text = "INS";
            break;
        case stCaretX:
            text = std::to_string(caretX_);
            break;
        case stCaretY:
            text = std::to_string(caretY_);
            break;
        case stDate:
            text = ShortDateText();
            break;
        case stTime:
            text = TimeText();
            break;
        case stPage:
            if (cursor_.Line != nullptr) text = std::to_string(cursor_.Line->PageNumber() + 1);
            break;
        case stParagraph:
            if (cursor_.Par != nullptr) text = std::to_string(cursor_.Par->ParIndex() + 1);
            break;
        case stFontName:
            text = header_->Fonts().FontNames()[currentAttr_.FontNr % kFontTableSize];
            break;
        case stFileName:
            text = fileName_;
            break;
        case stFolder:
            text = FolderOf(fileName_);
            break;
        default:
            break;
    }
    events_.OnSetStatusString(kind, text, std::string());
}

}  // namespace lks::richtext
