/*
 * Checks the startup password against real files in a scratch folder: first the reversible
 * scrambling by itself, then saving, accepting and refusing passwords. The fixture points one
 * StartupPassword at a password file and a settings file, so a test can replace the file's bytes
 * between calls and see the next call judge the new content. The older layout holds a scrambled
 * password in its second line and is rewritten once that password is accepted; Save puts an
 * Argon2id hash there instead. The master password comes from the settings and also opens a
 * damaged file.
 */
#include "shell/core/startup_password.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/core/settings_file.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Text counts as a line when CRLF ends it: "a\r\nb" gives one entry and "a\r\n\r\n" gives two, the
// second empty. A count of four therefore also shows that the fourth line is terminated.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(PasswordScrambling, KeepsLengthAndPrintableRangeAndComesBack) {
    // The tab (9) and the bytes 0xc3 and 0xa9 lie outside 32 to 127 and must come through
    // unchanged, while 0x7f is 127 and still belongs to the range.
    const std::vector<std::string> texts = {
        "",
        "a",
        "secret",
        "Pass word 1234!~",
        "tab\there",
        "caf\xc3\xa9 \x7f end",
        std::string(37, 'x'),
        "quorbint",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string scrambled = text;
        ScramblePasswordText(scrambled);
        ASSERT_EQ(scrambled.size(), text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            const auto s = static_cast<unsigned char>(scrambled[i]);
            if (c < 32 || c > 127)
                EXPECT_EQ(s, c) << "position " << i;
            else
                EXPECT_TRUE(s >= 32 && s <= 127) << "position " << i;
        }
        // A second copy scrambled afresh must match the first: the result depends on the text
        // alone, with no salt.
        std::string again = text;
        ScramblePasswordText(again);
        EXPECT_EQ(again, scrambled);
        UnscramblePasswordText(scrambled);
        EXPECT_EQ(scrambled, text);
    }
    // A scrambler that changed nothing would pass the whole loop above, so one text must be seen
    // to differ.
    std::string secret = "secret";
    ScramblePasswordText(secret);
    EXPECT_NE(secret, "secret");
}

class StartupPasswordTest : public ::testing::Test {
  protected:
    fs::path File() const { return scratch_ / "config" / "lkspwd.dll"; }
    // Members are built in the order declared: settings_ and File() need scratch_, and password_
    // needs both, so this order must stay.
    ScratchFolder scratch_;
    SettingsFile settings_{scratch_ / "Larkspur.INI"};
    StartupPassword password_{File(), settings_};
};

TEST_F(StartupPasswordTest, TheFileHoldsASaltedHashOnlyItsOwnerMayRead) {
    EXPECT_FALSE(password_.Required());
    password_.Save("Open Sesame 42");
    ASSERT_TRUE(password_.Required());

    const std::string text = ReadText(File());
    const std::vector<std::string> lines = Lines(text);
    // The markers around the hash are 9, 6 and 12 characters long, the same as ABCDEFGHI, ABCDEF
    // and ABCDEFGHIJKL in the older layout, so length alone does not tell the two layouts apart.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 9u);
    EXPECT_EQ(lines[2].size(), 6u);
    EXPECT_EQ(lines[3].size(), 12u);
    EXPECT_TRUE(lines[1].starts_with("$argon2id$")) << lines[1];
    EXPECT_EQ(text.find("Open Sesame"), std::string::npos);
    // A password that was merely scrambled would escape the search of the raw text, so the line is
    // unscrambled and searched again.
    std::string unscrambled = lines[1];
    UnscramblePasswordText(unscrambled);
    EXPECT_EQ(unscrambled.find("Open Sesame"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(File().c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Salted: the same password saved again gives another line.
    password_.Save("Open Sesame 42");
    EXPECT_NE(Lines(ReadText(File()))[1], lines[1]);

    EXPECT_TRUE(password_.Accepts("Open Sesame 42"));
    EXPECT_FALSE(password_.Accepts("open sesame 42"));
    EXPECT_FALSE(password_.Accepts(""));
}

TEST_F(StartupPasswordTest, AScrambledLineIsReadOnceAndTheFileRewrittenHashed) {
    std::string line = "old-secret";
    ScramblePasswordText(line);
    fs::create_directories(File().parent_path());
    WriteText(File(), "ABCDEFGHI\r\n" + line + "\r\nABCDEF\r\nABCDEFGHIJKL\r\n");

    // Accepting has a side effect here: the match with the scrambled line replaces the file, which
    // is read back below.
    EXPECT_TRUE(password_.Accepts("old-secret"));
    const std::vector<std::string> lines = Lines(ReadText(File()));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(IsPasswordHash(lines[1]));
    EXPECT_EQ(ReadText(File()).find(line), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(File().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Read as a hash from now on.
    EXPECT_TRUE(password_.Accepts("old-secret"));
    EXPECT_FALSE(password_.Accepts("other"));
}

TEST_F(StartupPasswordTest, AReadOnlyScrambledFileStillOpensAndTheFailedRewriteIsLogged) {
    std::vector<std::string> log;
    // The fixture's settings have no log handler, so this test builds its own pair. The log is
    // declared first because the handler writes to it by reference.
    const SettingsFile settings(scratch_ / "Larkspur.INI",
                                [&](std::string_view line) { log.emplace_back(line); });
    const StartupPassword password(File(), settings);
    std::string line = "old-secret";
    ScramblePasswordText(line);
    fs::create_directories(File().parent_path());
    const std::string text = "ABCDEFGHI\r\n" + line + "\r\nABCDEF\r\nABCDEFGHIJKL\r\n";
    WriteText(File(), text);
    // This comes after WriteText, which needs write access. With owner read alone the password can
    // still be checked, but the rewrite fails.
    fs::permissions(File(), fs::perms::owner_read);

    EXPECT_TRUE(password.Accepts("old-secret"));
    EXPECT_FALSE(password.Accepts("other"));
    EXPECT_TRUE(password.Accepts("quorbint"));
    // The failed rewrite must leave the old bytes whole, or the password would be lost with them.
    EXPECT_EQ(ReadText(File()), text);
    // An assertion that ends the test, since log[0] is read next.
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log[0].starts_with("Cannot rewrite the password file hashed: ")) << log[0];
}

TEST_F(StartupPasswordTest, ADamagedFileOpensOnlyToTheMasterPassword) {
    password_.Save("mine");
    const std::vector<std::string> saved = Lines(ReadText(File()));
    const std::string& hash = saved[1];
    // The prefix "$argon2id$" is 10 characters long, so substr(10) keeps what follows it and the
    // second entry differs from a real hash in its kind alone.
    const std::vector<std::string> damaged = {
        hash.substr(0, hash.size() / 2),  // cut short
        "$argon2i$" + hash.substr(10),    // another kind of hash
        "mine",                           // plain text in a hashed file
        "",                               // empty
    };
    for (const std::string& line : damaged) {
        SCOPED_TRACE(line);
        WriteText(File(),
                  saved[0] + "\r\n" + line + "\r\n" + saved[2] + "\r\n" + saved[3] + "\r\n");
        // Damage is an exception and not a false answer, so a caller can tell a wrong password
        // from a file that cannot be checked.
        EXPECT_THROW(password_.Accepts("mine"), PasswordFileError);
        // The damaged line itself is tried too, in case it were compared as plain text.
        EXPECT_THROW(password_.Accepts(line), PasswordFileError);
        EXPECT_TRUE(password_.Accepts("quorbint"));
    }
    // In a file of the older layout a line that begins as a hash is no scrambled password.
    WriteText(File(), "ABCDEFGHI\r\n" + hash.substr(0, 20) + "\r\nABCDEF\r\nABCDEFGHIJKL\r\n");
    // Written out instead of EXPECT_THROW because the message is checked as well.
    try {
        password_.Accepts(hash.substr(0, 20));
        ADD_FAILURE() << "a damaged line was taken for a password";
    } catch (const PasswordFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The password file " + File().string() +
                      " is damaged: only the master password can open the program.");
    }
}

// A hash asking for more work than this program ever writes is damage: checking it would
// hold the prompt for as long and as much memory as the file asks.
TEST_F(StartupPasswordTest, AHashWithCostsBeyondThoseWrittenIsDamage) {
    password_.Save("mine");
    const std::vector<std::string> saved = Lines(ReadText(File()));
    const std::string& hash = saved[1];
    // Both positions are those of a dollar sign, so the text between them is the cost field with
    // its leading sign, and the salt keeps its own.
    const std::size_t costs = hash.find("$m=");
    const std::size_t salt = hash.find('$', costs + 1);
    ASSERT_NE(salt, std::string::npos);
    EXPECT_EQ(hash.substr(costs, salt - costs), "$m=65536,t=2,p=1");
    // The first three entries each raise one cost: memory to 4194304 KiB (4 GiB), passes to 100,
    // lanes to 4. The others give zero memory, leave out p, or give a number beyond 32 bits.
    for (const char* crafted : {"$m=4194304,t=2,p=1", "$m=65536,t=100,p=1", "$m=65536,t=2,p=4",
                                "$m=0,t=2,p=1", "$m=65536,t=2", "$m=99999999999999,t=2,p=1"}) {
        SCOPED_TRACE(crafted);
        const std::string line = hash.substr(0, costs) + crafted + hash.substr(salt);
        EXPECT_FALSE(IsPasswordHash(line));
        WriteText(File(),
                  saved[0] + "\r\n" + line + "\r\n" + saved[2] + "\r\n" + saved[3] + "\r\n");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(password_.Accepts("mine"), PasswordFileError);
        // The refusal must come from reading the costs, before any hashing with them; five seconds
        // leaves room for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(password_.Accepts("quorbint"));
    }
    // Cheaper costs than those written still check.
    EXPECT_TRUE(IsPasswordHash(hash));
}

// Only the two known layouts are read: a file with other lines around its second is
// damaged, even when that line would unscramble.
TEST_F(StartupPasswordTest, AFileWithoutTheMarkerLinesOfEitherLayoutIsDamaged) {
    std::string line = "old-secret";
    ScramblePasswordText(line);
    fs::create_directories(File().parent_path());
    // Each text breaks the layout in one way: a first marker of the wrong length, no fourth line,
    // a fifth line, and no markers at all.
    for (const std::string& text :
         {"short\r\n" + line + "\r\nABCDEF\r\nABCDEFGHIJKL\r\n",
          "ABCDEFGHI\r\n" + line + "\r\nABCDEF\r\n",
          "ABCDEFGHI\r\n" + line + "\r\nABCDEF\r\nABCDEFGHIJKL\r\nmore\r\n",
          line + "\r\n" + line + "\r\n"}) {
        SCOPED_TRACE(text);
        WriteText(File(), text);
        EXPECT_THROW(password_.Accepts("old-secret"), PasswordFileError);
        EXPECT_TRUE(password_.Accepts("quorbint"));
        // Neither the refused password nor the master password may set off the rewrite.
        EXPECT_EQ(ReadText(File()), text);
    }
    // A hash is read only between the markers this program writes.
    password_.Save("mine");
    std::vector<std::string> saved = Lines(ReadText(File()));
    WriteText(File(), "ABCDEFGHI\r\n" + saved[1] + "\r\nABCDEF\r\nABCDEFGHIJKL\r\n");
    EXPECT_THROW(password_.Accepts("mine"), PasswordFileError);
}

TEST_F(StartupPasswordTest, AFileWithoutItsSecondLineCannotBeRead) {
    // No file exists yet, so a missing file and one without a second line fail alike.
    EXPECT_THROW(password_.ReadStoredPassword(), PasswordFileError);
    fs::create_directories(File().parent_path());
    WriteText(File(), "only one line\r\n");
    EXPECT_THROW(password_.Accepts("x"), PasswordFileError);
    EXPECT_TRUE(password_.Accepts("quorbint"));
}

TEST_F(StartupPasswordTest, TheMasterPasswordIsAHashedSettingThatCanChangeOrBeTurnedOff) {
    password_.Save("mine");
    // The built-in master password, exactly as typed.
    EXPECT_TRUE(password_.Accepts("quorbint"));
    EXPECT_FALSE(password_.Accepts("QUORBINT"));
    // Checking the built-in master password does not create the settings file.
    EXPECT_FALSE(fs::exists(scratch_ / "Larkspur.INI"));

    WriteMasterPassword(settings_, "office master");
    const std::string ini = ReadText(scratch_ / "Larkspur.INI");
    EXPECT_NE(ini.find("[PASSWORD]"), std::string::npos);
    EXPECT_NE(ini.find("Master Password=$argon2id$"), std::string::npos);
    EXPECT_EQ(ini.find("office master"), std::string::npos);
    EXPECT_TRUE(password_.Accepts("office master"));
    EXPECT_FALSE(password_.Accepts("quorbint"));
    EXPECT_TRUE(password_.Accepts("mine"));

    WriteMasterPassword(settings_, "");
    // An empty setting differs from an absent one: it turns the master password off instead of
    // falling back to the built-in one, and an empty entry does not match it.
    EXPECT_EQ(ReadMasterPasswordHash(settings_), "");
    EXPECT_FALSE(password_.Accepts("office master"));
    EXPECT_FALSE(password_.Accepts("quorbint"));
    EXPECT_FALSE(password_.Accepts(""));
    EXPECT_TRUE(password_.Accepts("mine"));
}

TEST_F(StartupPasswordTest, RemovingTheFileTurnsThePromptOff) {
    password_.Save("x");
    password_.Remove();
    EXPECT_FALSE(password_.Required());
}

}  // namespace
}  // namespace lks::shell
