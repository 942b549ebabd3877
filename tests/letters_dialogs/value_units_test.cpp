// The value box's reading and showing of every unit, its clamps and unit changes, and the
// repeat of a held spin button.
#include "letters/dialogs/value_units.h"
#include "letters/dialogs/spin_repeat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/doubles/platform/fake_clock.h"

namespace lks::letters {
namespace {

using enum TRtEditUnit;
using namespace std::chrono_literals;

// A value of 0 does not tell whether the text has to be replaced, so becomesZero is kept apart:
// "abc" and "1.2.3" both give 0, but the flag is set for the second alone.
struct ParseCase {
    std::u16string text;
    TRtEditUnit unit;
    bool allowNegative;
    int32_t value;
    bool becomesZero;
};

TEST(ValueUnitsTest, ReadsTheTextOfEveryUnit) {
    // Lengths become twips: inches times 1440, centimetres times 1440 / 2.54, points times 20.
    // Multiples become 240ths of a line, so "0.2" would be 48 and is raised to 240. Reading stops
    // at the first character that does not belong to a number, which is how a unit after the
    // number is passed over.
    const std::vector<ParseCase> cases = {
        {u"1.5", euCm, false, 850, false},  // 850.39
        {u"2.50 cm", euCm, false, 1417, false},
        {u"1", euInch, false, 1440, false},
        {u"0.5 in", euInch, false, 720, false},
        {u"12 pt", euPt, false, 240, false},
        {u"10.5", euPt, false, 210, false},
        {u"720 tw", euTwips, false, 720, false},
        {u"2.5", euTwips, false, 2, false},  // halves to even
        {u"3.5", euTwips, false, 4, false},
        {u"50 %", euPercent, false, 50, false},
        {u"1.5", euMultiple, false, 360, false},
        {u"0.2", euMultiple, false, 240, false},  // at least one line
        {u"-360", euTwips, true, -360, false},
        {u"-1.00 in", euInch, true, -1440, false},
        {u"-360", euTwips, false, 0, false},  // the minus ends the walk
        {u"1.2.3", euCm, false, 0, true},     // two separators: no number
        {u"-", euTwips, true, 0, true},       // a lone minus
        {u"5-", euTwips, true, 0, true},
        {u"abc", euCm, false, 0, false},  // nothing kept: 0, the text stays
        {u"", euInch, false, 0, false},
        {u".5", euInch, false, 720, false},
    };
    for (const ParseCase& c : cases) {
        // Narrowing each character is enough here, as the texts are plain ASCII and the name is
        // used in failure messages.
        const std::string name(c.text.begin(), c.text.end());
        const ParsedValue parsed = ParseValue(c.text, c.unit, c.allowNegative);
        EXPECT_EQ(parsed.value, c.value) << name;
        EXPECT_EQ(parsed.textBecomesZero, c.becomesZero) << name;
    }
}

TEST(ValueUnitsTest, ReadsWithTheLocalesDecimalSeparator) {
    EXPECT_EQ(ParseValue(u"1,5 cm", euCm, false, u',').value, 850);
    // With a comma as separator just the "1" is read, and 1 cm is 566.9 twips, rounded to 567.
    EXPECT_EQ(ParseValue(u"1.5 cm", euCm, false, u',').value, 567);  // "." ends the walk
    EXPECT_EQ(FormatValue(850, euCm, false, u','), u"1,50 cm");
}

// With plain set the unit is left off, as the two 720 cases show.
struct ShowCase {
    int32_t value;
    TRtEditUnit unit;
    bool plain;
    std::u16string text;
};

TEST(ValueUnitsTest, ShowsEveryUnit) {
    // Centimetres and inches are rounded to two places, but points are cut: 250 / 20 = 12.5 shows
    // 12 and 239 / 20 = 11.95 shows 11. Multiples are rounded to one place, with 2460 / 240 =
    // 10.25 going up to 10.3.
    const std::vector<ShowCase> cases = {
        {720, euTwips, false, u"720 tw"},     {720, euTwips, true, u"720"},
        {-5, euTwips, false, u"-5 tw"},       {1440, euInch, false, u"1.00 in"},
        {850, euInch, false, u"0.59 in"},     {-720, euInch, false, u"-0.50 in"},
        {850, euCm, false, u"1.50 cm"},       {567, euCm, false, u"1.00 cm"},
        {250, euPt, false, u"12 pt"},         {239, euPt, false, u"11 pt"},
        {100, euPercent, false, u"100 %"},    {240, euMultiple, false, u"1.0"},
        {360, euMultiple, false, u"1.5"},     {2460, euMultiple, false, u"10.3"},
        {29520, euMultiple, false, u"123.0"},
    };
    for (const ShowCase& c : cases) EXPECT_EQ(FormatValue(c.value, c.unit, c.plain), c.text);
}

TEST(ValueUnitsTest, ClampsLikeTheBox) {
    ValueField box;
    box.SetValue(-5);
    EXPECT_EQ(box.Text(), u"0 tw");
    // The flag takes effect on the next value set, so -5 has to be set again.
    box.AllowNegative = true;
    box.SetValue(-5);
    EXPECT_EQ(box.Text(), u"-5 tw");

    ValueField lines;
    lines.SetUnit(euMultiple);
    // Half a line is below the least multiple and is raised to 240, in the value as well as in the
    // text.
    lines.SetValue(120);
    EXPECT_EQ(lines.Text(), u"1.0");
    EXPECT_EQ(lines.Value(), 240);
}

TEST(ValueUnitsTest, TextWithoutANumberBecomesZero) {
    ValueField box;
    box.SetUnit(euCm);
    box.SetText(u"1.2.3");
    EXPECT_EQ(box.Value(), 0);
    // The replaced text is a bare "0" without its unit, while "abc" below stays as typed although
    // it also counts as 0.
    EXPECT_EQ(box.Text(), u"0");
    box.SetText(u"abc");
    EXPECT_EQ(box.Value(), 0);
    EXPECT_EQ(box.Text(), u"abc");
}

TEST(ValueUnitsTest, UnitChangesShowTheValueAnewOrOnlyChangeTheUnit) {
    ValueField box;
    box.SetUnit(euCm);
    // A step is about a tenth of a centimetre, a tenth of an inch, one point, one percent or half
    // a line, depending on the unit.
    EXPECT_EQ(box.Step(), 56);
    box.SetValue(1440);
    EXPECT_EQ(box.Text(), u"2.54 cm");
    box.SetUnit(euInch);
    EXPECT_EQ(box.Text(), u"1.00 in");
    EXPECT_EQ(box.Step(), 144);
    box.SetUnit(euPt);
    EXPECT_EQ(box.Text(), u"72 pt");
    EXPECT_EQ(box.Step(), 20);
    // A length has no meaning as a percentage, so the change to percent drops the 1440 and starts
    // at 100.
    box.SetUnit(euPercent);
    EXPECT_EQ(box.Text(), u"100 %");
    EXPECT_EQ(box.Step(), 1);
    // Out of percent only the unit changes: the text is read in the new unit.
    box.SetUnit(euCm);
    EXPECT_EQ(box.Text(), u"100 %");
    // The text "100 %" is now read as 100 cm: 100 * 1440 / 2.54 = 56692.9, rounded to 56693.
    EXPECT_EQ(box.Value(), 56693);
    box.SetUnit(euMultiple);
    EXPECT_EQ(box.Step(), 120);
    // The return value tells whether the unit changed. Setting the current one again gives false.
    EXPECT_FALSE(box.SetUnit(euMultiple));
}

TEST(ValueUnitsTest, StepsByTheUnitsStep) {
    ValueField box;
    box.SetUnit(euInch);
    box.SetValue(720);
    box.StepUp();
    // 720 + 144 = 864 twips, which is 0.60 in.
    EXPECT_EQ(box.Text(), u"0.60 in");
    box.SetValue(0);
    // One step below 0 would be -144, which the box does not allow without AllowNegative.
    box.StepDown();
    EXPECT_EQ(box.Text(), u"0.00 in");
}

TEST(ValueUnitsTest, ASetValueReadsBackWholeUntilTheTextOrUnitChanges) {
    ValueField box;
    box.SetUnit(euCm);
    // 144 twips are 0.254 cm, so the text shows less than the value. Reading "0.25" back would
    // give 142, and opening and closing a form would then shift the length.
    box.SetValue(144);
    EXPECT_EQ(box.Text(), u"0.25 cm");
    EXPECT_EQ(box.Value(), 144) << "not the 142 twips the text gives";
    box.SetUnit(euInch);
    EXPECT_EQ(box.Text(), u"0.10 in");
    EXPECT_EQ(box.Value(), 144) << "a unit change keeps the length";
    box.SetText(u"0.10 in");
    EXPECT_EQ(box.Value(), 144) << "the same text is no edit";
    // This text differs and is read anew, but it also gives 144. The "0.2" that follows shows that
    // an edit replaces the kept value.
    box.SetText(u"0.1");
    EXPECT_EQ(box.Value(), 144);
    box.SetText(u"0.2");
    EXPECT_EQ(box.Value(), 288);

    ValueField points;
    points.SetUnit(euPt);
    points.SetMaximum(180);
    // 12 pt are 240 twips, above the maximum of 180, so both the value and the text are brought
    // down to 9 pt.
    points.SetText(u"12");
    EXPECT_EQ(points.Value(), 180);
    EXPECT_EQ(points.Text(), u"9 pt");
    points.SetValue(400);
    EXPECT_EQ(points.Value(), 180);
}

// --------------------------------------------------------------------- spin repeat

struct RepeatRun {
    platform::FakeClock clock;
    // Must stay below clock: members are built in the order they are declared, and repeat takes
    // the clock when it is built.
    SpinRepeat repeat{clock};
    std::vector<std::chrono::milliseconds> stepsAt;  // time held at each step
    std::chrono::milliseconds held{0};

    RepeatRun() {
        // The callback holds this, so a RepeatRun must not be copied or moved once it is built.
        repeat.OnStep = [this](SpinRepeat::Half half) {
            EXPECT_EQ(half, SpinRepeat::Half::Down);
            stepsAt.push_back(held);
        };
    }
    // Runs the timer as the event loop would until total has passed.
    void HoldFor(std::chrono::milliseconds total) {
        // The press itself makes the first step, before any time has passed, which gives the entry
        // at 0 ms.
        repeat.Press(SpinRepeat::Half::Down);
        while (repeat.TimerRunning() && held + repeat.Interval() <= total) {
            // The time moves on before Tick, because the step records held and Tick may change the
            // interval that was just waited for.
            held += repeat.Interval();
            clock.Advance(repeat.Interval());
            repeat.Tick();
        }
    }
};

TEST(SpinRepeatTest, ShortensItsIntervalTheLongerTheButtonIsHeld) {
    RepeatRun run;
    run.HoldFor(5000ms);
    // Guards the fixed indexes below, which would read past the end if too few steps came.
    ASSERT_GE(run.stepsAt.size(), 3u);
    EXPECT_EQ(run.stepsAt[0], 0ms);
    EXPECT_EQ(run.stepsAt[1], 300ms);
    std::vector<std::chrono::milliseconds> gaps;
    for (std::size_t i = 1; i < run.stepsAt.size(); ++i)
        gaps.push_back(run.stepsAt[i] - run.stepsAt[i - 1]);
    // 300 ms up to a second held, then 200, 100 and 66 ms, and every 50 ms after 4 s.
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        // The gap depends on the time held when the step before it was made, limits included. The
        // steps fall at 0, 300, 600, 900 and 1200 ms, then every 200 ms to 2200, every 100 to
        // 3100, every 66 to 4024 and every 50 after that.
        const auto at = run.stepsAt[i];
        const auto gap = gaps[i];
        if (at <= 1000ms)
            EXPECT_EQ(gap, 300ms) << at.count();
        else if (at <= 2000ms)
            EXPECT_EQ(gap, 200ms) << at.count();
        else if (at <= 3000ms)
            EXPECT_EQ(gap, 100ms) << at.count();
        else if (at <= 4000ms)
            EXPECT_EQ(gap, 66ms) << at.count();
        else
            EXPECT_EQ(gap, 50ms) << at.count();
    }
    // The last step comes at 4974 ms. The next would be at 5024, past the 5000 asked for.
    EXPECT_GT(run.stepsAt.back(), 4900ms);
    EXPECT_EQ(run.repeat.Interval(), 50ms);
}

TEST(SpinRepeatTest, StopsAtTheRelease) {
    RepeatRun run;
    run.HoldFor(700ms);
    EXPECT_EQ(run.stepsAt.size(), 3u);  // 0, 300, 600
    run.repeat.Release();
    EXPECT_FALSE(run.repeat.TimerRunning());
    // A tick that still arrives after the release must not step.
    run.repeat.Tick();
    EXPECT_EQ(run.stepsAt.size(), 3u);
}

}  // namespace
}  // namespace lks::letters
