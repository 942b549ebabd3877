/*
 * Runs the settings writers, the loader and the heading editors against a real INI file in a
 * scratch folder. A test prepares the file text or a Globals object, makes its calls, then
 * compares the whole file text or the loaded fields. The fixture gives its SettingsFile a callback
 * that collects log messages, so the failure tests can check the exception and the logged line
 * together. The last test forks, so that two processes update one file at the same time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/key_state.h"
#include "shell/core/globals.h"
#include "shell/core/label_headings.h"
#include "shell/core/settings_file.h"
#include "shell/core/settings_loader.h"
#include "shell/core/settings_writers.h"
#include "tests/doubles/platform/fake_key_state.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;
using platform::FakeKeyState;

class SettingsFileTest : public ::testing::Test {
  protected:
    std::string Ini() const { return ReadText(folder_ / "Larkspur.INI"); }

    // Must stay above file_: members are initialised in declaration order, and the path of file_
    // is built from this folder.
    ScratchFolder folder_;
    std::vector<std::string> log_;
    // The callback holds a pointer to the fixture and appends to its log_, so log_ has to outlive
    // file_; declaring it earlier ensures that.
    SettingsFile file_{folder_ / "Larkspur.INI",
                       [this](std::string_view message) { log_.emplace_back(message); }};
};

// A failed write has three visible effects: FileWriteError reaches the caller, exactly one line is
// logged, and the old text is still there byte for byte.
TEST_F(SettingsFileTest, FailedWriteIsLoggedThrownAndLeavesTheFile) {
    const std::string before = "[DIRECTORIES]\nEditor Directory=/home/a/\n";
    WriteText(folder_ / "Larkspur.INI", before);
    ::chmod((folder_ / "Larkspur.INI").c_str(), 0444);
    Globals globals;
    globals.EditorDir = "/home/b/";

    EXPECT_THROW(SetIniDirectories(file_, globals), platform::FileWriteError);

    EXPECT_EQ(Ini(), before);
    ASSERT_EQ(log_.size(), 1u);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the message begins with this prefix.
    EXPECT_EQ(log_[0].rfind("Error in SetIniDirectories: ", 0), 0u) << log_[0];
}

TEST_F(SettingsFileTest, ValueThatWouldBreakTheFileIsRefusedAndLogged) {
    Globals globals;
    // Written as it stands, the part after the line break would become a key line of its own, so
    // the value is refused before the file is even created.
    globals.DefaultEnvelopeNote = "first line\r\nDatabaseMode=0";
    EXPECT_THROW(SetIniDefaultEnvNote(file_, globals), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "Larkspur.INI"));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].rfind("Error in SetIniDefaultEnvNote: ", 0), 0u) << log_[0];
}

// The new keys go under the existing [options] header, whose lower-case spelling is kept, and
// before the blank line that ends the section. The comment line and the next section stay as they
// were.
TEST_F(SettingsFileTest, GroupWriterWritesAllItsKeysInOrderAndKeepsTheRest) {
    WriteText(folder_ / "Larkspur.INI",
              "; kept\n[options]\nStart up Tab=2\n\n[VIEW OPTIONS]\nRuler=0\n");
    Globals globals;
    globals.CommaAfterCity = true;
    globals.PeriodAfterInitial = false;
    globals.HumanReadableBarCode = true;

    SetIniAddressOptions(file_, globals);

    EXPECT_EQ(Ini(),
              "; kept\n[options]\nStart up Tab=2\nComma After City=1\nPeriod After Initial=0\n"
              "Human Readable BarCode=1\n\n[VIEW OPTIONS]\nRuler=0\n");
    EXPECT_TRUE(log_.empty());
}

// 252 is the largest shift that is kept. With 253 the writer also resets the field in Globals to
// 0, so memory and file agree afterwards.
TEST_F(SettingsFileTest, ShiftEnvelopeAbove252IsWrittenAsZero) {
    Globals globals;
    globals.ShiftEnvelope = 253;
    SetIniShiftEnvelope(file_, globals);
    EXPECT_EQ(globals.ShiftEnvelope, 0);
    EXPECT_EQ(Ini(), "[PREFERENCES]\nShift Envelope=0\n");

    globals.ShiftEnvelope = 252;
    SetIniShiftEnvelope(file_, globals);
    EXPECT_EQ(Ini(), "[PREFERENCES]\nShift Envelope=252\n");
}

TEST_F(SettingsFileTest, ChoicesOutsideTheirRangeKeepTheDefault) {
    WriteText(folder_ / "Larkspur.INI",
              "[PREFERENCES]\nEnvelope Address Justification=3\n[MAIN FORM]\nWindow State=-1\n");
    Globals globals;
    globals.EnvelopeAddressJustification = 2;  // the control's state before the load
    globals.WindowState = 1;
    // The stored 3 and -1 are out of range, so both fields keep the values they held just before
    // the load.
    LoadSettings(file_.Open(), globals);
    EXPECT_EQ(globals.EnvelopeAddressJustification, 2);
    EXPECT_EQ(globals.WindowState, 1);
}

TEST_F(SettingsFileTest, ShiftAndCtrlTogetherSkipTheLoad) {
    WriteText(folder_ / "Larkspur.INI", "[OPTIONS]\nGrid Print Rows=99\n");
    struct Case {
        bool shift, ctrl, loaded;
    };
    // Only the pair of keys together skips the load; either key alone, or none, loads as usual.
    for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true},
                         Case{false, false, true}}) {
        Globals globals;
        EXPECT_EQ(LoadSettingsAtStartup(file_, globals, FakeKeyState(c.shift, c.ctrl)), c.loaded);
        // 40 is what a fresh Globals holds, so seeing it shows that the stored 99 was not read.
        EXPECT_EQ(globals.GridPrintRows, c.loaded ? 99 : 40);
    }
}

TEST_F(SettingsFileTest, EnvelopeCaptionWritesOneKey) {
    SetIniEnvelopeCaption(file_, "C5 Caption", " C5 ");
    SetIniEnvelopeCaption(file_, "DL Caption", "Long");
    // The first write also adds the Caption Keys marker, and the second finds it and adds no
    // other, which is why DL Caption comes after it. The spaces around C5 survive.
    EXPECT_EQ(Ini(), "[ENVELOPE CAPTIONS]\nC5 Caption= C5 \nCaption Keys=2\nDL Caption=Long\n");
}

TEST_F(SettingsFileTest, EarlierMetricCaptionKeysAreSwappedOnce) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        // Envelope 2's caption under "C5 Caption", envelope 3's under "C6 Caption".
        {"[ENVELOPE CAPTIONS]\nC5 Caption=Two\nC6 Caption=Three\n",
         "[ENVELOPE CAPTIONS]\nC5 Caption=Three\nC6 Caption=Two\nCaption Keys=2\n"},
        {"[ENVELOPE CAPTIONS]\nC5 Caption=Two\n",
         "[ENVELOPE CAPTIONS]\nC5 Caption=\nC6 Caption=Two\nCaption Keys=2\n"},
        // Marked, or without either key: left alone.
        {"[ENVELOPE CAPTIONS]\nC5 Caption=A\nCaption Keys=2\n",
         "[ENVELOPE CAPTIONS]\nC5 Caption=A\nCaption Keys=2\n"},
        {"[ENVELOPE CAPTIONS]\nDL Caption=Long\n", "[ENVELOPE CAPTIONS]\nDL Caption=Long\n"},
    };
    for (const Case& c : cases) {
        WriteText(folder_ / "Larkspur.INI", c.before);
        Globals globals;
        ASSERT_TRUE(LoadSettingsAtStartup(file_, globals, FakeKeyState(false, false)));
        EXPECT_EQ(Ini(), c.after) << c.before;
        // Loading again changes nothing.
        ASSERT_TRUE(LoadSettingsAtStartup(file_, globals, FakeKeyState(false, false)));
        // After a swap the marker stops a second one, which would put the captions back in their
        // old places. The DL-only text has no marker, but it has nothing to swap either.
        EXPECT_EQ(Ini(), c.after) << c.before;
    }
    WriteText(folder_ / "Larkspur.INI", "[ENVELOPE CAPTIONS]\nC5 Caption=Two\nC6 Caption=Three\n");
    Globals globals;
    LoadSettingsAtStartup(file_, globals, FakeKeyState(false, false));
    // The swap takes effect before the captions are read, so this same load already sees them
    // under their new keys.
    EXPECT_EQ(globals.C6Caption, "Two");
    EXPECT_EQ(globals.C5Caption, "Three");
}

TEST_F(SettingsFileTest, HeadingEditorsAskAndWriteBothHeadings) {
    Globals globals;
    std::vector<std::string> asked;
    const InputBox answer = [&](std::string_view caption, std::string_view prompt,
                                std::string_view text) {
        asked.push_back(std::string(caption) + "|" + std::string(prompt) + "|" + std::string(text));
        return std::string("Attn:");
    };
    EditAddressHeading(file_, globals, answer);
    // A cancelled box gives back its start text.
    const InputBox cancel = [](std::string_view, std::string_view, std::string_view text) {
        return std::string(text);
    };
    EditReturnAddressHeading(file_, globals, cancel);

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Edit Address Heading|Edit Address Heading|To:");
    EXPECT_EQ(globals.AddressHeading, "Attn:");
    EXPECT_EQ(globals.ReturnAddressHeading, "From:");
    // A cancelled edit counts as confirming the current text, so the untouched default From: is
    // stored too.
    EXPECT_EQ(Ini(), "[OPTIONS]\nAddress Heading=Attn:\nReturn Address Heading=From:\n");
}

// Two running instances share the file: neither loses the other's changes.
TEST_F(SettingsFileTest, ConcurrentInstancesKeepEachOthersWrites) {
    // Each process writes its own 40 keys by read-modify-write. If one saved from a stale copy,
    // keys of the other would be missing at the end.
    constexpr int kWrites = 40;
    const auto write_keys = [&](const char* prefix) {
        for (int i = 0; i < kWrites; ++i)
            file_.Update("test", [&](platform::IniFile& ini) {
                ini.WriteInteger("OPTIONS", prefix + std::to_string(i), i);
            });
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ends the child at once, without returning into the test framework or running the
        // fixture's destructors, which belong to the parent.
        write_keys("child ");
        ::_exit(0);
    }
    write_keys("parent ");
    int status = 0;
    // The child must have finished before the file is read, or its last keys could still be
    // unwritten.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const platform::IniFile ini = file_.Open();
    for (int i = 0; i < kWrites; ++i) {
        // The fallback -1 is never a written value, as i starts at 0, so a lost key cannot pass
        // for a stored one.
        EXPECT_EQ(ini.ReadInteger("OPTIONS", "parent " + std::to_string(i), -1), i);
        EXPECT_EQ(ini.ReadInteger("OPTIONS", "child " + std::to_string(i), -1), i);
    }
}

}  // namespace
}  // namespace lks::shell
