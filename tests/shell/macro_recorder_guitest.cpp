// The macro recorder and player on the program's own windows: a session recorded through the
// Macros menu and played back at several speeds, password fields left out, cancelled
// recordings thrown away, clicks following a moved window, and the two dialogs.
#include "shell/macro_recorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <string>

#include "letters/memo_form.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/core/globals.h"
#include "shell/macro_commands.h"
#include "shell/macro_forms.h"
#include "shell/main_form.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Waits (serving events) until the recorder is idle again.
bool WaitIdle(TMagicMacros& mac, int ms = 20000) {
    // qWait serves events between the looks at the state; a plain sleep would stop the playback
    // being waited for. The state is read once more at the end, so the result is false only if the
    // recorder is still busy after the time-out.
    QElapsedTimer clock;
    clock.start();
    while (mac.CurrentState() != TMagicMacros::State::Idle && clock.elapsed() < ms) QTest::qWait(5);
    return mac.CurrentState() == TMagicMacros::State::Idle;
}

// Key clicks through the window system, as a user's keys arrive.
void Keys(QWidget& widget, const QString& text) {
    // The widget only picks the window; the key goes to whatever has the focus there, so callers
    // set the focus first. toLatin1 turns characters outside Latin-1 into 0, so the text must stay
    // within it.
    for (QChar c : text) QTest::keyClick(widget.window()->windowHandle(), c.toLatin1());
}

// Ctrl+End stops a recording and keeps it, Ctrl+Escape throws it away.
void CtrlKey(QWidget& widget, Qt::Key key) {
    QTest::keyClick(widget.window()->windowHandle(), key, Qt::ControlModifier);
}

// Runs the whole program with its data folder inside the scratch folder, and drives the recorder
// through the Macros menu and its dialogs.
class MacroProgramTest : public testing::ProgramTest {
  protected:
    MacroProgramTest() {
        fs::create_directories(scratch.path() / "xdg");
        // Set before the program starts, so that files moved to the trash land in the scratch
        // folder and not in the user's own.
        qputenv("XDG_DATA_HOME", (scratch.path() / "xdg").string().c_str());
        Start().SelectTab(MainTab::Documents);
        // Keys sent to a window reach a focused widget only while that window is active.
        QApplication::setActiveWindow(&Form());
        Editor().setFocus();
    }
    ~MacroProgramTest() override {
        // The program is closed first, so it does not run for a moment with the variable already
        // taken away.
        program.reset();
        qunsetenv("XDG_DATA_HOME");
    }

    // The letter form is dereferenced unchecked and the cast throws std::bad_cast for another kind
    // of form, so this needs the Documents page chosen in the constructor.
    letters::TMemoForm& Memo() { return dynamic_cast<letters::TMemoForm&>(*Form().MemoForm()); }
    richtext::TRtCustomRtfEdit& Editor() { return Memo().Editor(); }
    MacroCommands& Commands() { return testing::Child<MacroCommands>(Form(), "MacroCommands"); }
    TMagicMacros& Mac() { return Commands().Mac(); }
    fs::path MacroFile(const std::string& name) {
        // The name is appended directly, so the folder has to end in a separator.
        return Commands().MacrosFolder().toStdString() + name + ".mcr";
    }
    std::string Plain() { return QString::fromStdU16String(Editor().GetPlainText()).toStdString(); }
    void Trigger(const char* item) { Form().MenuAction(item)->trigger(); }

    // Records `text` typed into the letter as the macro `name` through the Macros menu.
    void RecordTyping(const std::string& name, const QString& text) {
        // The handler is registered before the menu item is triggered, because the trigger opens a
        // modal dialog and comes back only when that has closed.
        testing::OnModal<TRecordForm>([&](TRecordForm& form) {
            form.edDescription().setText(QString::fromStdString(name));
            form.StartClick();
        });
        Trigger("RecordMacro1");
        ASSERT_EQ(Mac().CurrentState(), TMagicMacros::State::Recording);
        // The dialog had the focus while it was open, so the editor must get it back before keys
        // are sent.
        Editor().setFocus();
        Keys(Editor(), text);
        CtrlKey(Editor(), Qt::Key_End);
        ASSERT_EQ(Mac().CurrentState(), TMagicMacros::State::Idle);
    }

    // Plays the macro through the Macros menu with the speed choice (0 slow .. 4 fast).
    void PlayThroughMenu(const std::string& name, int speedChoice, bool keyboardOnly = false) {
        testing::OnModal<TPlayForm>([&](TPlayForm& form) {
            // The macro is found by its exact name, so the tests do not depend on the order of the
            // list.
            const auto items =
                form.lbMacros().findItems(QString::fromStdString(name), Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            form.lbMacros().setCurrentItem(items[0]);
            form.SetSpeedChoice(speedChoice);
            form.SetKeyboardOnly(keyboardOnly);
            form.PlayClick();
        });
        // Playback may still be running when this returns; callers that look at the result wait
        // with WaitIdle first.
        Trigger("PlayMacro1");
    }
};

TEST_F(MacroProgramTest, ARecordedSessionReplaysAtEverySpeed) {
    // With no unsaved changes, New1 can replace the letter by an empty one without asking.
    Editor().SetModified(false);
    Trigger("New1");
    Editor().setFocus();
    RecordTyping("Greeting", "Hello. ");
    EXPECT_EQ(Plain(), "Hello. ");
    ASSERT_TRUE(fs::exists(MacroFile("Greeting")));
    struct stat st {};
    ASSERT_EQ(::stat(MacroFile("Greeting").c_str(), &st), 0);
    // The mask drops the file type bits. A macro holds what the user typed, so only the owner may
    // read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Seven keys, each down and up; Ctrl+End itself is not recorded.
    const RecordedMacro recorded = ReadMacroFile(MacroFile("Greeting"));
    EXPECT_EQ(recorded.events.size(), 14u);
    EXPECT_EQ(recorded.events[0].message, uint32_t{kKeyDown});
    // The extra field carries the character typed, here a capital H, beside the key code.
    EXPECT_EQ(recorded.events[0].extra, uint32_t{'H'});
    std::string expected = "Hello. ";
    // Each run types at the end of the same letter, so the text grows by seven characters a time,
    // from 7 to 35 after the four runs. A key lost or doubled at one speed shows at once.
    for (int choice : {4, 2, 0, 3}) {
        PlayThroughMenu("Greeting", choice);
        ASSERT_TRUE(WaitIdle(Mac())) << choice;
        expected += "Hello. ";
        EXPECT_EQ(Plain(), expected) << "speed choice " << choice;
        EXPECT_EQ(Mac().PlaySpeed(), TPlayForm::SpeedOfChoice(choice));
    }
}

TEST_F(MacroProgramTest, PasswordFieldsAreNeverRecorded) {
    QWidget window;
    window.setObjectName("PasswordWindow");
    auto* layout = new QVBoxLayout(&window);
    auto* name = new QLineEdit(&window);
    name->setObjectName("Name");
    auto* password = new QLineEdit(&window);
    password->setObjectName("Password");
    // The echo mode is what tells this field from the other; both are QLineEdits in the same
    // window.
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(name);
    layout->addWidget(password);
    window.show();
    QApplication::setActiveWindow(&window);
    testing::OnModal<TRecordForm>([&](TRecordForm& form) {
        form.edDescription().setText("Login");
        form.StartClick();
    });
    Trigger("RecordMacro1");
    // The record dialog was active in between, so the test window is activated again before keys
    // go to it.
    QApplication::setActiveWindow(&window);
    name->setFocus();
    Keys(*name, "me");
    password->setFocus();
    Keys(*password, "secret");
    CtrlKey(*password, Qt::Key_End);
    // The keys are left out of the macro but still reach the field: recording does not swallow
    // them.
    EXPECT_EQ(password->text(), "secret");
    const RecordedMacro recorded = ReadMacroFile(MacroFile("Login"));
    ASSERT_EQ(recorded.events.size(), 4u);  // "m" and "e", down and up
    for (const MacroEvent& e : recorded.events) EXPECT_TRUE(e.extra == 'm' || e.extra == 'e');
}

TEST_F(MacroProgramTest, ACancelledRecordingIsThrownAway) {
    bool cancelled = false;
    Mac().OnRecordCancelled = [&] { cancelled = true; };
    testing::OnModal<TRecordForm>([&](TRecordForm& form) {
        form.edDescription().setText("Dropped");
        form.StartClick();
    });
    Trigger("RecordMacro1");
    Editor().setFocus();
    Keys(Editor(), "abc");
    CtrlKey(Editor(), Qt::Key_Escape);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(Mac().CurrentState(), TMagicMacros::State::Idle);
    EXPECT_FALSE(fs::exists(MacroFile("Dropped")));
}

TEST_F(MacroProgramTest, ARecordingStoppedAtOnceHoldsNoEventsAndPlaysToItsEndAtOnce) {
    testing::OnModal<TRecordForm>([&](TRecordForm& form) {
        form.edDescription().setText("Empty");
        form.StartClick();
    });
    Trigger("RecordMacro1");
    // Stopped by a direct call, so no key at all passes through the recorder.
    Mac().StopRecording();
    EXPECT_EQ(ReadMacroFile(MacroFile("Empty")).events.size(), 0u);
    bool ended = false;
    Mac().OnPlayEnded = [&] { ended = true; };
    PlayThroughMenu("Empty", 2);
    // There is no wait before this line: with nothing to play, the end is reported before the play
    // command returns.
    EXPECT_TRUE(ended);
    EXPECT_EQ(Mac().CurrentState(), TMagicMacros::State::Idle);
}

// Every end of a recording or a playback is said in a short notice over the window's pages.
TEST_F(MacroProgramTest, EachEndOfAMacroIsSaidInANotice) {
    // The label is looked up anew for each check, because a later notice need not use the same
    // label. An empty text means there is none.
    const auto notice = [this]() -> QString {
        auto* label = Form().findChild<QLabel*>("TimedNotice");
        return label != nullptr ? label->text() : QString();
    };
    RecordTyping("Hello", "Hi");
    // The end of a recording names the file with its full path, the end of a playback below just
    // the file name.
    EXPECT_EQ(notice(),
              "End of Recording Macro: " + QString::fromStdString(MacroFile("Hello").string()));
    PlayThroughMenu("Hello", 4);
    ASSERT_TRUE(WaitIdle(Mac()));
    EXPECT_EQ(notice(), "End of Macro: Hello.mcr");

    testing::OnModal<TRecordForm>([&](TRecordForm& form) {
        form.edDescription().setText("Dropped");
        form.StartClick();
    });
    Trigger("RecordMacro1");
    Editor().setFocus();
    CtrlKey(Editor(), Qt::Key_Escape);
    EXPECT_EQ(notice(), "Macro recording cancelled");

    PlayThroughMenu("Hello", 0);  // the slowest speed: still playing when cancelled
    ASSERT_EQ(Mac().CurrentState(), TMagicMacros::State::Playing);
    // The notice is checked straight after this call, with no events served in between.
    Mac().CancelPlayback();
    EXPECT_EQ(notice(), "Macro playback cancelled");
    auto* pages = Form().findChild<QWidget*>("pgControl");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(Form().findChild<QLabel*>("TimedNotice")->parentWidget(), pages);
}

TEST_F(MacroProgramTest, TheRecordFormAsksBeforeOverwritingAndRefusesEmptyNames) {
    TRecordForm form(dialogs, Commands().MacrosFolder());
    dialogs.Answer("OK");
    form.StartClick();
    EXPECT_EQ(dialogs.Messages().back().text, "Enter a description for the macro first");
    // No recording has been made in this test, so the macros folder is created by hand; the "x"
    // serves just to get its path.
    fs::create_directories(MacroFile("x").parent_path());
    WriteMacroFile(MacroFile("Old"), {});
    form.edDescription().setText("Old");
    dialogs.Answer("No");
    // StartClick is called without running the dialog, so result() shows whether the form
    // accepted. After No it stays open to another try, and Yes then accepts the same name.
    form.StartClick();
    EXPECT_EQ(dialogs.Messages().back().text, "\"Old\" already exists.\r\n\r\nOverwrite?");
    EXPECT_NE(form.result(), QDialog::Accepted);
    dialogs.Answer("Yes");
    form.StartClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // A new form is needed, since the first one already holds the result Accepted. The name would
    // lead out of the macros folder and has to be refused.
    TRecordForm outside(dialogs, Commands().MacrosFolder());
    outside.edDescription().setText("../escape");
    dialogs.Answer("OK");
    outside.StartClick();
    EXPECT_NE(outside.result(), QDialog::Accepted);
}

TEST_F(MacroProgramTest, ThePlayFormDeletesToTheTrashAfterAsking) {
    fs::create_directories(MacroFile("x").parent_path());
    WriteMacroFile(MacroFile("One"), {});
    WriteMacroFile(MacroFile("Two"), {});
    // The speed handed in is given back unchanged as long as no other is chosen.
    TPlayForm form(dialogs, Commands().MacrosFolder(), 8);
    EXPECT_EQ(form.lbMacros().count(), 2);
    EXPECT_EQ(form.PlaySpeed(), 8);
    dialogs.Answer("OK");
    form.PlayClick();
    EXPECT_EQ(dialogs.Messages().back().text, "Select a macro first");
    form.lbMacros().setCurrentRow(0);
    dialogs.Answer("No");
    form.DeleteClick();
    EXPECT_TRUE(fs::exists(MacroFile("One")));
    // The row is selected again before the second try, so the test does not rely on the selection
    // surviving the first one.
    form.lbMacros().setCurrentRow(0);
    dialogs.Answer("Yes");
    form.DeleteClick();
    EXPECT_FALSE(fs::exists(MacroFile("One")));
    EXPECT_EQ(form.lbMacros().count(), 1);
    // Under the freedesktop trash layout, deleted files go to Trash/files below XDG_DATA_HOME,
    // which the fixture has set.
    EXPECT_TRUE(fs::exists(scratch.path() / "xdg" / "Trash" / "files" / "One.mcr"));
}

TEST(MacroSpeed, FactorsAndBack) {
    struct Case {
        int speed;
        float factor;
    };
    // The factor stretches the recorded times: up to speed 5 the values follow 5 / speed, above it
    // (10 - speed) / 5. Speed 3 gives 5/3, speed 8 gives 2/5 = 0.4, and speed 5 plays as recorded.
    const Case cases[] = {{1, 5.0f}, {3, 5.0f / 3}, {5, 1.0f}, {6, 0.8f}, {8, 0.4f}, {9, 0.2f}};
    testing::EnsureQtApp();
    TMagicMacros mac;
    for (const Case& c : cases) {
        mac.SetPlaySpeed(c.speed);
        EXPECT_FLOAT_EQ(mac.TimeFactor(), c.factor) << c.speed;
        EXPECT_EQ(mac.PlaySpeed(), c.speed);
    }
    // Five of the speeds belong to the five choices of the form. Speed 2 belongs to none of them
    // and falls to the middle choice, 2.
    const std::pair<int, int> choices[] = {{1, 0}, {3, 1}, {5, 2}, {8, 3}, {9, 4}, {2, 2}};
    for (auto [speed, choice] : choices) EXPECT_EQ(TPlayForm::ChoiceOfSpeed(speed), choice);
}

// A window of our own with a button, for recordings made directly on the recorder.
class MacroWindowTest : public ::testing::Test {
  protected:
    MacroWindowTest() {
        window.setObjectName("Clicks");
        window.setGeometry(100, 100, 300, 200);
        button = new QPushButton("Press", &window);
        button->setObjectName("PressBtn");
        button->setGeometry(150, 120, 100, 40);
        edit = new QLineEdit(&window);
        edit->setObjectName("Edit");
        edit->setGeometry(10, 10, 200, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        QApplication::setActiveWindow(&window);
        // The recorder takes a full path here, and both recording and playing use this one file.
        mac.SetMacroName((scratch.path() / "m.mcr").string());
    }

    // A macro typing "xyz" into the edit at 0, 60 and 120 ms, with a mouse move between.
    void WriteTyping() {
        // Events and window records are two parallel lists with one record for each event, so each
        // push to one is followed by a push to the other. The seven events lie at 0, 1, 30, 60,
        // 61, 120 and 121 ms.
        RecordedMacro macro;
        const WindowRecord where = TMagicMacros::Describe(&window, edit);
        const uint32_t times[] = {0, 60, 120};
        for (int i = 0; i < 3; ++i) {
            // Adding i to Key_X and to 'x' gives the keys X, Y, Z and the characters x, y, z in
            // step.
            const uint32_t key = Qt::Key_X + static_cast<uint32_t>(i);
            macro.events.push_back({kKeyDown, key, 0, times[i], 'x' + static_cast<uint32_t>(i)});
            macro.windows.push_back(where);
            macro.events.push_back({kKeyUp, key, 0, times[i] + 1, 'x' + static_cast<uint32_t>(i)});
            macro.windows.push_back(where);
            if (i == 0) {
                macro.events.push_back({kMouseMove, 120, 120, 30, 0});
                macro.windows.push_back(TMagicMacros::Describe(&window, &window));
            }
        }
        WriteMacroFile(scratch / "m.mcr", macro);
    }

    static bool StartApp() {
        // Qt reads the platform when the application is created, so the variable must be set
        // before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        testing::EnsureQtApp();
        return true;
    }

    // Members are initialised in the order of their declaration. This one stands before the
    // window, because a QWidget must not be constructed without an application.
    bool app = StartApp();
    lks::testing::ScratchFolder scratch;
    QWidget window;
    QPushButton* button;
    QLineEdit* edit;
    int clicks = 0;
    TMagicMacros mac;
};

TEST_F(MacroWindowTest, SpeedOneTakesFiveTimesTheRecordedTimeAndSpeedNineAFifth) {
    WriteTyping();
    qint64 took[2] = {};
    const int speeds[] = {1, 9};
    for (int i = 0; i < 2; ++i) {
        // The field is emptied and focused for each run, so the second one cannot pass on the text
        // of the first.
        edit->clear();
        edit->setFocus();
        mac.SetPlaySpeed(speeds[i]);
        QElapsedTimer clock;
        clock.start();
        mac.Play();
        ASSERT_TRUE(WaitIdle(mac));
        took[i] = clock.elapsed();
        EXPECT_EQ(edit->text(), "xyz") << speeds[i];
    }
    // The last event lies at 121 ms, which makes 605 ms at factor 5. For speed 9 no fixed limit is
    // set, since a busy machine can delay it; it just has to be quicker.
    EXPECT_GE(took[0], 600);  // 121 ms recorded, five times slower
    EXPECT_LT(took[1], took[0]);
}

TEST_F(MacroWindowTest, KeyboardOnlyDropsTheMouseAndItsTime) {
    WriteTyping();
    mac.TextOnly = true;
    mac.SetPlaySpeed(9);
    mac.Play();
    // Play has already filtered the loaded macro when it returns, so the events can be looked at
    // before the playback is over.
    const RecordedMacro& playing = mac.Macro();
    ASSERT_EQ(playing.events.size(), 6u);
    for (const MacroEvent& e : playing.events) EXPECT_TRUE(e.IsKey());
    // The move at 30 ms took 30 ms after the key-up at 1 ms; the next key moves up by that.
    EXPECT_EQ(playing.events[2].time, 60u - 29u);
    // The window record of the dropped move has to go with it, or every later event would be
    // matched with the wrong window.
    EXPECT_EQ(playing.windows.size(), playing.events.size());
    ASSERT_TRUE(WaitIdle(mac));
}

TEST_F(MacroWindowTest, ClicksFollowTheirControlWhenTheWindowHasMoved) {
    mac.Record();
    // The point is the centre of the button, which starts at (150, 120) and measures 100 by 40.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(200, 140));
    ASSERT_EQ(clicks, 1);
    mac.StopRecording();
    const RecordedMacro recorded = ReadMacroFile(scratch / "m.mcr");
    ASSERT_GE(recorded.events.size(), 2u);
    // The record names the button, not just the window, and that lets playback find it again.
    EXPECT_EQ(recorded.windows[0].controlTag, TMagicMacros::ControlTag(*button));
    // The click was made near (300, 240) on the screen, and the moved window starts at (400, 350).
    // A replay at the old screen position would miss it altogether.
    window.move(400, 350);
    QApplication::processEvents();
    mac.SetPlaySpeed(9);
    mac.Play();
    ASSERT_TRUE(WaitIdle(mac));
    EXPECT_EQ(clicks, 2);
}

TEST_F(MacroWindowTest, AMissingMacroIsReportedAndLeavesTheRecorderIdle) {
    mac.SetMacroName((scratch.path() / "none.mcr").string());
    // The exception is caught by hand because its text is checked as well as its type.
    try {
        mac.Play();
        FAIL() << "no error";
    } catch (const ENoSuchMacro& e) {
        EXPECT_EQ(std::string(e.what()),
                  "File not found: " + (scratch.path() / "none.mcr").string());
    }
    EXPECT_EQ(mac.CurrentState(), TMagicMacros::State::Idle);
}

}  // namespace
}  // namespace lks::shell
