/*
 * Checks a zoom animation from its arithmetic up to its real run. The first tests call the
 * functions that compute a frame and limit the settings, which need no window or timer. The next
 * steps the effect by hand through a manual timer and follows its overlay from the first frame to
 * the clean-up. The last one runs the blocking call against the clock.
 */
#include "shell/window_zoom_effect.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "gui_app_support.h"
#include "tests/doubles/shell/manual_interval_timer.h"

namespace lks::shell {
namespace {

TEST(ZoomEffectFrames, EachKindAtItsSteps) {
    const QRect window(100, 50, 200, 100);  // edges 100, 50, 300, 150
    const QPoint start(0, 0);
    const struct {
        int kind, step;
        // A frame holds left, top, right and bottom edges, then a flag. Kind 0 at step 10 of 20
        // has half the size: right 100 + 100, bottom 50 + 50. Kind 3 rounds its offset per step
        // first and multiplies afterwards, so at step 20 the top is 20 x 2 = 40 and not the
        // window's 50.
        ZoomFrame frame;
    } cases[] = {
        {0, 10, {100, 50, 200, 100, true}},  // from the top-left corner
        {0, 20, {100, 50, 300, 150, true}},  {1, 10, {150, 75, 250, 125, true}},  // from the centre
        {1, 1, {195, 98, 205, 103, true}},   // 10 x 5, its top 97.5 rounded to even
        {2, 5, {250, 125, 150, 75, false}},  // inside out until halfway
        {3, 10, {50, 20, 150, 80, false}},   // offsets 5, 2 (2.5 to even), 15, 8 (7.5 to even)
        {3, 20, {100, 40, 300, 160, false}}, {4, 5, {150, 75, 250, 125, false}},
        {5, 5, {75, 30, 225, 120, false}},  // 15 steps of the offsets
        {9, 5, {75, 30, 225, 120, false}},  // kinds above 5 are 5
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZoomEffectFrame(c.kind, window, start, c.step, 20), c.frame)
            << "kind " << c.kind << " step " << c.step;
    // Rect() puts reversed edges in order: left 250 and right 150 become x 150 and width 100.
    EXPECT_EQ((ZoomFrame{250, 125, 150, 75, false}).Rect(), QRect(150, 75, 100, 50));
}

TEST(ZoomEffectFrames, SettingsAreKeptInRange) {
    const struct {
        int kind, delay, steps;
        // Kinds are limited to 0 to 5, while a delay or step count of zero or less gives way to 15
        // ms or 20 steps.
        int wantKind, wantDelay, wantSteps;
    } cases[] = {
        {-1, 0, 0, 0, 15, 20}, {9, 5, 3, 5, 5, 3}, {1, 1, 20, 1, 1, 20}, {2, -4, -1, 2, 15, 20}};
    for (const auto& c : cases) {
        const ZoomSettings s = NormalizedZoomSettings(c.kind, c.delay, c.steps);
        EXPECT_EQ(s.kind, c.wantKind);
        EXPECT_EQ(s.delayMs, c.wantDelay);
        EXPECT_EQ(s.steps, c.wantSteps);
    }
}

TEST(ZoomEffect, StepsOnTheTimerAndCleansUp) {
    testing::EnsureQtApp();
    auto timer = std::make_unique<ManualIntervalTimer>();
    // Taken before the move, since the effect owns the timer afterwards; the reference is good for
    // as long as the effect keeps it.
    ManualIntervalTimer& ticks = *timer;
    ZoomEffect effect(std::move(timer));
    int done = 0;
    effect.Start(QRect(100, 50, 200, 100), Qt::blue, 1, 1, 20, {400, 300}, [&] { ++done; });

    EXPECT_TRUE(effect.Running());
    // Start shows the first step at once, without waiting for a tick.
    EXPECT_EQ(effect.Step(), 1);
    EXPECT_EQ(ticks.Interval(), std::chrono::milliseconds(1));
    ASSERT_NE(effect.Overlay(), nullptr);
    EXPECT_TRUE(effect.Overlay()->isVisible());
    // Covers x 100 to 400 and y 50 to 300 with both ends counted, hence 301 by 251.
    EXPECT_EQ(effect.Overlay()->geometry(), QRect(100, 50, 301, 251));  // window and start
    EXPECT_EQ(effect.CurrentFrame(), ZoomEffectFrame(1, {100, 50, 200, 100}, {400, 300}, 1, 20));

    for (int i = 2; i <= 20; ++i) {
        ASSERT_TRUE(ticks.Fire());
        EXPECT_EQ(effect.Step(), i);
    }
    EXPECT_EQ(effect.CurrentFrame(), (ZoomFrame{100, 50, 300, 150, true}));
    EXPECT_EQ(done, 0);  // the last step stays for its delay
    // Nineteen ticks led from step 1 to step 20; this twentieth one ends the run.
    ASSERT_TRUE(ticks.Fire());
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(effect.Running());
    EXPECT_EQ(effect.Overlay(), nullptr);
    EXPECT_FALSE(ticks.Active());
}

TEST(ZoomEffect, WindowZoomEffectReturnsWhenTheAnimationIsOver) {
    testing::EnsureQtApp();
    QWidget box;
    box.setGeometry(200, 200, 298, 213);
    QElapsedTimer clock;
    clock.start();
    WindowZoomEffect(box, 1, 20, 1, 0, 0);
    EXPECT_GE(clock.elapsed(), 20);  // twenty steps of at least 1 ms
    WindowZoomEffectEnd(box);
}

}  // namespace
}  // namespace lks::shell
