/*
 * Follows errors from platform::HandleApplicationException to where they end up: an entry in the
 * log file, a shown message, a question to the user or a report. The fixture puts the log in a
 * scratch folder and replaces the dialogs with hooks that record their calls, so a test sets
 * options, raises an error and then compares the records and the file. Further tests cover the
 * choice of the state folder, failures inside the handler itself, and the entry written when a
 * process dies from a signal.
 */
#include "mail/exception_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <source_location>
#include <sstream>

#include "../platform/scratch_folder.h"
#include "dataset/dataset_error.h"
#include "platform/crash_signal_log.h"

namespace lks::mail {
namespace {

// A file that does not exist reads as an empty string, so comparing with "" covers both no file
// and an empty one. Binary mode keeps each "\r\n" as it was written, which the entry checks rely
// on.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the error without throwing it. A std::runtime_error carries no source position, so
// SourceText gives an empty string for it.
std::exception_ptr Error(const std::string& message) {
    return std::make_exception_ptr(std::runtime_error(message));
}

// Gives each test an active log whose hooks write into the vectors below. The tests raise errors
// through the platform function and do not pass them to the log directly, so they also check that
// the two are connected.
class ExceptionLogTest : public ::testing::Test {
  protected:
    // NOLINTNEXTLINE(bugprone-throw-keyword-missing): the log is no exception, only named like one
    ExceptionLogTest() : log(folder.path().string() + "/state/Larkspur") {
        log.Active = true;
        log.ShowMessage = [this](std::string_view text) { shown.emplace_back(text); };
        log.AskToSend = [this](std::string_view question) {
            questions.emplace_back(question);
            return send;
        };
        log.ShowReport = [this](const ErrorReport& report) { reports.push_back(report); };
    }

    // Has to stay above the log: members are built in the order of declaration, and the log's
    // constructor argument reads the folder's path.
    testing::ScratchFolder folder;
    TmyExceptionLog log;
    std::vector<std::string> shown;
    std::vector<std::string> questions;
    std::vector<ErrorReport> reports;
    // The user's answer to the question whether to send; with true, a report follows.
    bool send = true;
};

// The environment comes in as a function, so the test neither reads nor changes the variables of
// the process.
TEST(StateFolderTest, FollowsXdgStateHome) {
    const auto env = [](std::string_view name) -> std::optional<std::string> {
        if (name == "XDG_STATE_HOME") return "/var/tmp/state";
        return std::nullopt;
    };
    EXPECT_EQ(platform::StateFolder(env), "/var/tmp/state/Larkspur/");
    const auto home_only = [](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return "/home/ann";
        // A relative XDG_STATE_HOME is passed over as if it were not set, and the folder is then
        // built from HOME.
        if (name == "XDG_STATE_HOME") return "relative/ignored";
        return std::nullopt;
    };
    EXPECT_EQ(platform::StateFolder(home_only), "/home/ann/.local/state/Larkspur/");
}

TEST_F(ExceptionLogTest, EntriesFollowEachOtherWithOnlyTheSeparatorBetween) {
    log.ErrorDialog = TXLogErrorDialog::edNone;
    platform::HandleApplicationException(Error("Division by zero"));
    platform::HandleApplicationException(Error("Second"));
    const std::string text = ReadAll(log.LogFile());
    EXPECT_EQ(log.LogFile(), folder.path().string() + "/state/Larkspur/errorlog.log");
    const auto first = text.find("\r\nMessage: Exception std::runtime_error in module ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find(".\nDivision by zero.\r\n======\r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with(".\nSecond.\r\n======\r\n"));
    // The first run of equals signs must be the one inside the first full separator, two
    // characters after its leading "\r\n". That rules out a separator ahead of the first entry.
    EXPECT_EQ(text.find("======"), text.find("\r\n======\r\n") + 2);
}

TEST_F(ExceptionLogTest, AsksToSendAndHandsTheReportOn) {
    log.SendToEMail = "support@larkspur.test";
    log.SendToEMailSubject = "LKS: ";
    log.DataLines[2] = "Version 1.0";
    platform::HandleApplicationException(Error("A message longer than thirty characters"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              "An error has occured.\r\n\r\nA message longer than thirty characters\r\n\r\n"
              "If your computer is connected to the internet, we would like to send the "
              "relevant information to our Program Support department.\r\n\r\nWould you like "
              "to send the information?");
    ASSERT_EQ(reports.size(), 1u);
    // The subject is the prefix followed by the first 30 characters of the message, which here end
    // with the "c" of "characters".
    EXPECT_EQ(reports[0].subject, "LKS: A message longer than thirty c");
    EXPECT_EQ(reports[0].error_text, " Error:     A message longer than thirty characters");
    EXPECT_EQ(reports[0].data_lines[2], "Version 1.0");
    // With the answer no, the second error must add no report, so the count stays at 1.
    send = false;
    platform::HandleApplicationException(Error("Again"));
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ExceptionLogTest, TheSourcePositionOfAnErrorIsShownAndLoggedWhenAsked) {
    // The position is taken where the EDatabaseError is constructed, so that statement has to stay
    // on the very next line; anything put between the two makes the expected number wrong.
    const int line = __LINE__ + 1;
    const auto positioned = std::make_exception_ptr(dataset::EDatabaseError("No table"));
    EXPECT_EQ(SourceText(positioned),
              " Unit:      exception_log_test.cpp\r\n Procedure: " +
                  std::string(std::source_location::current().function_name()) +
                  "\r\n Line No:   " + std::to_string(line));
    EXPECT_EQ(SourceText(Error("plain")), "");

    // The report names it with the main window's options; the entry only with lfSourceLine.
    log.ShowSourceLine = true;
    platform::HandleApplicationException(positioned);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].error_text, " Error:     No table\r\n" + SourceText(positioned));
    // An error without a position adds nothing to the text, not even a line break after the
    // message.
    platform::HandleApplicationException(Error("plain"));
    EXPECT_EQ(reports[1].error_text, " Error:     plain");
    EXPECT_EQ(ReadAll(log.LogFile()).find("Unit:"), std::string::npos);
    log.SetFormat(TXLogFormat::lfSourceLine, true);
    platform::HandleApplicationException(positioned);
    // The source text has to stand directly before the separator, as the last part of the entry.
    // The earlier entries are still in the file, but the check above showed that they contain no
    // such text.
    EXPECT_NE(ReadAll(log.LogFile()).find(SourceText(positioned) + "\r\n======\r\n"),
              std::string::npos);
}

TEST_F(ExceptionLogTest, RefusedEntryStillAsks) {
    log.OnSaveException = [](const std::exception_ptr&, std::string&, bool& accept) {
        accept = false;
    };
    platform::HandleApplicationException(Error("Refused"));
    EXPECT_EQ(ReadAll(log.LogFile()), "");
    EXPECT_EQ(questions.size(), 1u);
}

TEST_F(ExceptionLogTest, LogFileKeepsToTheStateFolder) {
    // Only the file name of the given path is taken over; the folder stays the one the log was
    // built with.
    log.SetLogFile("/opt/elsewhere/mine.log");
    EXPECT_EQ(log.LogFile(), folder.path().string() + "/state/Larkspur/mine.log");
}

TEST_F(ExceptionLogTest, AFailureInsideTheHandlerIsShownAndNeverStopsLaterEntries) {
    // The hook reads this flag by reference, so the same hook throws for the first error and lets
    // the second through. The second entry then shows that the throw left nothing behind that
    // blocks logging.
    log.ErrorDialog = TXLogErrorDialog::edNone;
    bool fail = true;
    log.OnSaveException = [&](const std::exception_ptr&, std::string&, bool&) {
        if (fail) throw std::runtime_error("handler failed");
    };
    EXPECT_NO_THROW(platform::HandleApplicationException(Error("First")));
    EXPECT_EQ(shown, std::vector<std::string>{"handler failed"});
    fail = false;
    platform::HandleApplicationException(Error("Later"));
    EXPECT_NE(ReadAll(log.LogFile()).find("Later."), std::string::npos);
}

// A full disk, or a log file that cannot be opened, keeps no entry; the error is still shown
// and offered, and nothing leaves the handler (it runs inside the event loop and destructors).
TEST_F(ExceptionLogTest, ALogThatCannotBeWrittenStillShowsTheError) {
    // Each case puts an obstacle at the log's path. It returns false when that cannot be arranged
    // on this machine, and the loop then skips the case.
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path&)> spoil;
    };
    const std::vector<Case> cases = {
        {"a folder where the log should be",
         [](const std::filesystem::path& file) { return std::filesystem::create_directory(file); }},
        {"a full disk",
         [](const std::filesystem::path& file) {
             // On Linux, /dev/full can be opened but every write to it fails for lack of space.
             // This failure therefore comes later than that of the folder case, where the opening
             // itself fails.
             if (!std::filesystem::exists("/dev/full")) return false;
             std::filesystem::create_symlink("/dev/full", file);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away what the previous case left at this path; for the symbolic link, remove_all
        // deletes the link and not the device behind it. The parent folder must exist before an
        // obstacle can be put into it.
        std::filesystem::remove_all(log.LogFile());
        std::filesystem::create_directories(std::filesystem::path(log.LogFile()).parent_path());
        if (!c.spoil(log.LogFile())) continue;
        // Questions pile up over the cases, so the list is emptied to make the count of 1 below
        // belong to this case alone.
        questions.clear();
        EXPECT_NO_THROW(platform::HandleApplicationException(Error("Cannot write CATEG.CFG")));
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].find("Cannot write CATEG.CFG"), std::string::npos);
    }
}

TEST_F(ExceptionLogTest, AnErrorOfTheUsersHandlerIsOnlyShown) {
    // The hook raises a second error while the first is still being handled. The inner one must be
    // shown but not logged, and the outer one must still get its entry.
    log.OnException = [&](const std::exception_ptr&) {
        platform::HandleApplicationException(Error("Inner"));
    };
    log.ErrorDialog = TXLogErrorDialog::edNone;
    platform::HandleApplicationException(Error("Outer"));
    EXPECT_EQ(shown, std::vector<std::string>{"Inner"});
    const std::string text = ReadAll(log.LogFile());
    EXPECT_EQ(text.find("Inner"), std::string::npos);
    EXPECT_NE(text.find("Outer"), std::string::npos);
}

TEST_F(ExceptionLogTest, InactiveLogOnlyShows) {
    log.Active = false;
    platform::HandleApplicationException(Error("Shown"));
    EXPECT_EQ(shown, std::vector<std::string>{"Shown"});
    EXPECT_EQ(ReadAll(log.LogFile()), "");
}

int* NullPointer() {
    static int* volatile null = nullptr;  // read at run time: the compiler cannot see the null
    return null;
}
// The sanitizer's null check would stop the write before the signal it is meant to raise.
constexpr int kCrashLine = __LINE__ + 2;
__attribute__((noinline, no_sanitize("undefined"))) void Crash() {
    *NullPointer() = 1;
}

// The crash happens in a forked child, so the signal ends that process while the parent lives on
// to read the log. kCrashLine counts two lines down from its own line to the write in Crash, so
// the lines between them must not change in number.
TEST_F(ExceptionLogTest, ACrashSignalWritesAnEntryWithItsSourcePosition) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test runner. If the write raised no signal, _exit(0)
    // would end it normally and the WIFSIGNALED check in the parent would fail.
    if (child == 0) {
        platform::InstallCrashSignalLog(log.LogFile());
        Crash();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The child still has to die from the original signal after its entry is written, so a handler
    // that ended the process by a plain exit would fail here.
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string text = ReadAll(log.LogFile());
    // The date and time first, as the exception entries have them.
    const std::regex start(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d Phys\.addr: [0-9A-F]{8,16} \r\n[^]*)");
    // regex_match must cover the whole text, so the pattern ends in [^]*, which unlike a dot also
    // matches line breaks.
    EXPECT_TRUE(std::regex_match(text, start)) << text;
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    // The date takes eight characters and a closing null, so 16 bytes are enough.
    char today[16];
    ::strftime(today, sizeof today, "%m/%d/%y", &local);
    EXPECT_TRUE(text.starts_with(today)) << text << " " << today;
    EXPECT_NE(text.find("\r\nMessage: Signal 11 (SIGSEGV) in module "), std::string::npos) << text;
    EXPECT_NE(text.find("exception_log_test.cpp\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n Line No:  " + std::to_string(kCrashLine) + "\r\n"), std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("\r\n======\r\n"));
}

}  // namespace
}  // namespace lks::mail
