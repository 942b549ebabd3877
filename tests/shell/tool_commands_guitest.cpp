// The Tools menus' calendar and calculator, in the program as shipped (its own start-up
// wiring, in this process). The calculator is a stand-in script in the one folder of the
// program's search path that notes its start and keeps running until told to end; the
// calculators the machine has are never looked at.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCalendarWidget>
#include <QDate>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/scripted_dialogs.h"
#include "shell/calendar_form.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "shell/tool_commands.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(CalendarForm, TheCaptionShowsTheDateAndTheButtonsStepMonthsAndYears) {
    testing::EnsureQtApp();
    TCalendForm calendar;
    // January 31 is chosen because the next month has no such day, so the first step has to
    // shorten the date.
    calendar.Calendar1().setSelectedDate(QDate(2026, 1, 31));
    EXPECT_EQ(calendar.windowTitle(), TCalendForm::CaptionFor(QDate(2026, 1, 31)));
    EXPECT_EQ(TCalendForm::CaptionFor(QDate(2026, 3, 5)).toStdString(),
              QLocale::system().toString(QDate(2026, 3, 5), "MMMM d, yyyy").toStdString());
    EXPECT_EQ(calendar.Calendar1().firstDayOfWeek(), Qt::Sunday);
    // One month on from January 31, 2026 is February 28, and the 31 is not remembered: the steps
    // after it go to February 28, 2025, January 28, 2025 and January 28, 2026.
    testing::Child<QPushButton>(calendar, "NextMonthCMD").click();
    EXPECT_EQ(calendar.Calendar1().selectedDate(), QDate(2026, 2, 28));
    testing::Child<QPushButton>(calendar, "PrevYearCMD").click();
    EXPECT_EQ(calendar.Calendar1().selectedDate(), QDate(2025, 2, 28));
    testing::Child<QPushButton>(calendar, "PrevMonthCMD").click();
    testing::Child<QPushButton>(calendar, "NextYearCMD").click();
    EXPECT_EQ(calendar.Calendar1().selectedDate(), QDate(2026, 1, 28));
    EXPECT_EQ(calendar.windowTitle(), TCalendForm::CaptionFor(QDate(2026, 1, 28)));
}

class ToolCommandsTest : public testing::ProgramTest {
  protected:
    // Start() is left to the test body, so the search path already points at the still empty bin
    // folder when the program comes up.
    ToolCommandsTest() {
        fs::create_directories(bin());
        places.searchPath = bin().string();
    }
    fs::path bin() const { return scratch.path() / "bin"; }
};

TEST_F(ToolCommandsTest, TheCalculatorStartsOnceWhileItRunsAndItsAbsenceIsSaid) {
    TMainForm& form = Start();
    // None installed: the user is told.
    dialogs.Answer("OK");
    form.MenuAction("Calculator1")->trigger();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, ToolCommands::kNoCalculatorText);

    const fs::path started = scratch.path() / "started.txt";
    const fs::path stop = scratch.path() / "stop";
    {
        std::ofstream script(bin() / "galculator");
        // Each start appends a line, so a second start would show as a second "started". The loop
        // ends once the stop file exists.
        script << "#!/bin/sh\necho started >> '" << started.string() << "'\n"
               << "while [ ! -e '" << stop.string() << "' ]; do sleep 0.1; done\n";
    }
    ::chmod((bin() / "galculator").c_str(), 0755);
    form.MenuAction("Calculator1")->trigger();
    auto* tools = form.findChild<ToolCommands*>("ToolCommands");
    ASSERT_NE(tools, nullptr);
    const qint64 first = tools->CalculatorPid();
    EXPECT_GT(first, 0);
    // The second menu item must find the calculator still running and keep its process id.
    form.MenuAction("Calculator2")->trigger();
    EXPECT_EQ(tools->CalculatorPid(), first);
    // The script runs in a process of its own, so its first line may come late; the wait is at
    // most 50 times 100 ms, 5 seconds.
    for (int i = 0; i < 50 && !fs::exists(started); ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(lks::testing::ReadText(started), "started\n");
    lks::testing::WriteText(stop, "");
    // Signal 0 delivers nothing and only tells whether the process still exists, so this waits for
    // the script to notice the stop file.
    for (int i = 0; i < 50 && ::kill(static_cast<pid_t>(first), 0) == 0; ++i)
        std::this_thread::sleep_for(100ms);
    // Still the one message from the try without a calculator: neither later trigger added
    // another.
    EXPECT_EQ(dialogs.Messages().size(), 1u);
}

}  // namespace
}  // namespace lks::shell
