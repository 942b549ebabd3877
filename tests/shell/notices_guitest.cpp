/*
 * Checks two kinds of notice: a short message flashed over a form and a modeless hint window. The
 * flash tests replace the clock with a manual timer, so one Fire stands for 100 ms and the tests
 * count ticks instead of waiting; one further test uses the real timer. The hint tests share the
 * global PopupForm, which becomes null once its window is gone, and catch the setting the window
 * writes through a callback.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "fake_dialog_settings.h"
#include "gui_app_support.h"
#include "shell/flash_msg.h"
#include "shell/popup_form.h"
#include "tests/doubles/shell/manual_interval_timer.h"

namespace lks::shell {
namespace {

using testing::Child;

// A form with a notice control driven tick by tick.
class FlashMsgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsureQtApp();
        form = std::make_unique<QWidget>();
        form->resize(400, 300);
        auto manual = std::make_unique<ManualIntervalTimer>();
        // The raw pointer is taken before ownership moves into the notice; it is valid as long as
        // the notice lives.
        timer = manual.get();
        flash = new TFlashMsg(form.get(), std::move(manual));
        flash->Beep = [this] { ++beeps; };
        flash->OnTimer = [this](TFlashMsg&) { ++timerEvents; };
        // A child widget counts as visible only while its parent is shown, so isVisible() on the
        // notice depends on this.
        form->show();
    }

    // Ticks until the notice hides; returns the number of ticks (ms = ticks * 100).
    int TicksUntilHidden() {
        int ticks = 0;
        // The limit of 100 ends the loop for a notice that never hides; the caller's expected
        // count then fails instead of the test hanging.
        while (flash->isVisible() && ticks < 100) {
            EXPECT_TRUE(timer->Fire());
            ++ticks;
        }
        return ticks;
    }

    std::unique_ptr<QWidget> form;
    ManualIntervalTimer* timer = nullptr;
    TFlashMsg* flash = nullptr;  // owned by form
    int beeps = 0;
    int timerEvents = 0;
};

TEST_F(FlashMsgTest, ShowsForTheWarningTimeCountedFromTheStart) {
    struct Case {
        int colorTime;
        int warningTime;
        // The notice hides on the first tick past the longer of the two times, which are not
        // added: 800/300 lasts until 900 ms, 9 ticks; 300/1000 until 1100 ms, 11 ticks; 0/0 goes
        // at the first tick.
        int ticks;
    } cases[] = {{300, 300, 4}, {800, 300, 9}, {300, 1000, 11}, {0, 0, 1}};
    for (const auto& c : cases) {
        flash->ColorTime = c.colorTime;
        flash->WarningTime = c.warningTime;
        timerEvents = 0;
        flash->Flash("Saved");
        EXPECT_TRUE(flash->isVisible());
        EXPECT_EQ(timer->Interval(), std::chrono::milliseconds(100));
        EXPECT_EQ(TicksUntilHidden(), c.ticks) << c.colorTime << "/" << c.warningTime;
        EXPECT_FALSE(timer->Active());
        EXPECT_EQ(flash->text(), "");
        // OnTimer is raised once per notice, not once per tick.
        EXPECT_EQ(timerEvents, 1);
    }
}

TEST_F(FlashMsgTest, WarningColoursUntilColorTimeThenNormal) {
    flash->SetNormalColors(Qt::white, QColor(0, 0, 128));
    flash->ColorTime = 300;
    flash->WarningTime = 600;
    flash->Flash("No match");
    EXPECT_EQ(flash->text(), "No match");
    // The colours are checked before each tick, at 0, 100 and 200 ms. After the third tick the
    // time equals ColorTime, which is not yet past it, so it takes a fourth to change them.
    for (int tick = 1; tick <= 3; ++tick) {
        EXPECT_EQ(flash->CurrentBackground(), flash->WarningBGColor) << tick;
        EXPECT_EQ(flash->CurrentText(), QColor(Qt::red));
        timer->Fire();
    }
    timer->Fire();  // 400 ms > ColorTime
    EXPECT_EQ(flash->CurrentBackground(), QColor(Qt::white));
    EXPECT_EQ(flash->CurrentText(), QColor(0, 0, 128));
    EXPECT_EQ(flash->Phase(), 2);
    EXPECT_TRUE(flash->isVisible());
}

TEST_F(FlashMsgTest, FlashWhileVisibleIsIgnored) {
    flash->Flash("first");
    timer->Fire();
    flash->Flash("second");
    EXPECT_EQ(flash->text(), "first");
    // One tick was spent before the second call and three remain, 4 in all, so the ignored call
    // does not restart the time either.
    EXPECT_EQ(TicksUntilHidden(), 3);
    EXPECT_EQ(beeps, 1);
}

TEST_F(FlashMsgTest, WidensForLongTextAndNeverShrinks) {
    EXPECT_EQ(flash->size(), QSize(30, 30));
    const QString wide = " no record beginning with \"Q\".";
    const int textWidth = QFontMetrics(flash->font()).horizontalAdvance(wide);
    flash->Flash(wide);
    // 10 pixels to spare on both sides of the text. The notice is then centred using whole-number
    // halves, so the checks below halve each size separately as well.
    EXPECT_EQ(flash->width(), textWidth + 20);
    EXPECT_EQ(flash->height(), 30);  // the text fits the height
    EXPECT_EQ(flash->x(), form->frameGeometry().width() / 2 - flash->width() / 2);
    EXPECT_EQ(flash->y(), form->frameGeometry().height() / 2 - flash->height() / 2);
    TicksUntilHidden();
    flash->Flash("ok");
    // The short text would need less, but the width reached earlier is kept.
    EXPECT_EQ(flash->width(), textWidth + 20);
}

TEST_F(FlashMsgTest, BeepsOnlyWhenAsked) {
    flash->DoBeep = false;
    flash->Flash("quiet");
    TicksUntilHidden();
    EXPECT_EQ(beeps, 0);
    flash->DoBeep = true;
    flash->Flash("loud");
    EXPECT_EQ(beeps, 1);
}

TEST_F(FlashMsgTest, ANoticeHiddenFromOutsideStartsAfresh) {
    flash->Flash("one");
    timer->Fire();
    // Hiding it directly bypasses the timer, so the next Flash must not take the notice for one
    // still showing: it starts at phase 1 with the full 4 ticks.
    flash->hide();
    flash->Flash("two");
    EXPECT_EQ(flash->text(), "two");
    EXPECT_EQ(flash->Phase(), 1);
    EXPECT_EQ(TicksUntilHidden(), 4);
}

TEST_F(FlashMsgTest, ParentMustBeAForm) {
    // A child widget is no window. The error comes from Flash and not from the constructor, which
    // is why only that call is checked.
    QWidget panel(form.get());
    TFlashMsg inner(&panel, std::make_unique<ManualIntervalTimer>());
    EXPECT_THROW(inner.Flash("x"), EInvalidCast);
}

TEST(FlashMsgQtTimerTest, RealTimerHidesTheNotice) {
    testing::EnsureQtApp();
    QWidget form;
    form.resize(200, 100);
    TFlashMsg flash(&form);
    flash.Beep = [] {};
    form.show();
    flash.Flash("done");
    EXPECT_TRUE(flash.isVisible());
    // Waiting runs the event loop, which the real timer needs in order to fire; 5000 ms is the
    // upper limit, not the expected time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !flash.isVisible(); }, 5000));
}

class PopupFormTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::EnsureQtApp(); }
    // Waits until the global pointer is null, because the window may outlast close() for a moment
    // and would otherwise be met by the next test.
    void TearDown() override {
        if (PopupForm) PopupForm->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return PopupForm.isNull(); }));
    }
    // Empty until the callback runs, so a setting never written differs from one written as false.
    std::optional<bool> written;
    TPopupForm::ShowChanged onShowChanged = [this](bool show) { written = show; };
};

TEST_F(PopupFormTest, SampleHintIsOneModelessWindow) {
    ShowSampleDatabaseHint(onShowChanged, nullptr);
    ASSERT_FALSE(PopupForm.isNull());
    TPopupForm* first = PopupForm;
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    // It stays above its window as a tool window, but a modal dialog opened while it shows
    // (the Import it suggests) must come out above it: the dialog blocks the hint's OK.
    EXPECT_EQ(first->windowType(), Qt::Tool);
    EXPECT_FALSE(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(first->windowTitle(), "Larkspur");
    const QString text = first->RtRichText1->toPlainText();
    const char* const ready =
        "Select New Database from the File Menu, When you are ready to start your own address "
        "list:";
    for (const char* part :
         {"Greetings!", "This is a sample address list", "Experiment with it as much as you like.",
          ready, "Or, select Import from the file menu to import addresses from an external file."})
        EXPECT_TRUE(text.contains(part)) << part;

    ShowSampleDatabaseHint(onShowChanged, nullptr);
    // A second request while the hint shows must reuse the window, not open another.
    EXPECT_EQ(PopupForm, first);

    QTest::mouseClick(&Child<QPushButton>(*first, "BitBtn1"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return PopupForm.isNull(); }));
}

TEST_F(PopupFormTest, StopShowingWritesTheSettingAtOnce) {
    ShowSampleDatabaseHint(onShowChanged, nullptr);
    auto& box = Child<QCheckBox>(*PopupForm, "cbShowDatabasePopup");
    EXPECT_EQ(box.text(), "Stop showing this");
    QTest::mouseClick(&box, Qt::LeftButton);
    // The box says stop while the setting says show, so ticking it writes false and clearing it
    // writes true. Both arrive while the window is still open.
    EXPECT_EQ(written, false);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(written, true);
}

TEST_F(PopupFormTest, OfficeLabelHintOnlyWithoutALayoutFile) {
    // With true as the first argument no window may appear; the same call with false opens it.
    ShowOfficeLabelHint(true, onShowChanged, nullptr);
    EXPECT_TRUE(PopupForm.isNull());

    ShowOfficeLabelHint(false, onShowChanged, nullptr);
    ASSERT_FALSE(PopupForm.isNull());
    const QString text = PopupForm->RtRichText1->toPlainText();
    for (const char* part :
         {"Welcome to the Utility Label Screen!",
          "1.\tUse the word processing tools to insert pictures and format text.",
          "(Click the Save Layout button so you can reuse the label.)",
          "2.\tClick on the labels you want to print, or use the Fill All button.",
          "3.\tClick on the Print button to print the sheet.",
          "This screen will quit appearing after you save your first utility label layout."})
        EXPECT_TRUE(text.contains(part)) << part;
}

}  // namespace
}  // namespace lks::shell
