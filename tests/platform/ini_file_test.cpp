/*
 * Checks INI handling at two levels. IniDocument is tested in memory: text is parsed, searched or
 * changed, and serialized again, with the exact text compared. IniFile is tested on disk in a
 * scratch folder: it loads when constructed, gives defaults for what it cannot find or convert,
 * collects changes, and touches the disk only in Save. The tables of cases hold the format's
 * rules, and the later tests cover when Save rewrites, leaves or refuses a file.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/atomic_file.h"
#include "tests/platform/scratch_folder.h"

namespace lks::platform {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// --- Reads ---------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: not found
};

// GoogleTest finds this overload through the parameter's namespace and uses it when it prints a
// case. Without it the struct would be shown as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValue) {
    const ReadCase& c = GetParam();
    const auto document = IniDocument::Parse(c.file);
    const auto value = document.Find(c.section, c.key);
    // A null expected value needs its own branch, since it cannot be compared as text. The
    // streamed *value is evaluated only when the check fails, which is just when a value is there.
    if (c.expected == nullptr) {
        EXPECT_FALSE(value.has_value()) << *value;
    } else {
        // ASSERT leaves the test here if nothing was found, so the next line never reads an empty
        // optional.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.expected);
    }
}

// Names match without regard to case, also beyond ASCII, and blanks around them in the file do not
// count. With duplicates the first one wins outright: "j" stands only in the second [a], so it is
// not found, as sections of the same name are not merged. A value runs from the first "=", so
// "k=a=b" gives "a=b". An empty value is found, unlike a missing key.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"SectionAndKeyIgnoreCase", "[Options]\nstart UP tab=3\n", "OPTIONS",
                 "Start up Tab", "3"},
        ReadCase{"PrefrencesIsItsOwnSection", "[PREFERENCES]\nA=1\n[PREFRENCES]\nA=2\n",
                 "PREFRENCES", "A", "2"},
        ReadCase{"PreferencesNotConfusedWithPrefrences", "[PREFRENCES]\nA=2\n", "PREFERENCES", "A",
                 nullptr},
        ReadCase{"KeyEndingInABlank", "[VIEW OPTIONS]\nShow Database Sample Popup =0\n",
                 "VIEW OPTIONS", "Show Database Sample Popup ", "0"},
        ReadCase{"BlanksAroundNamesAndValue", "  [ OPTIONS ]  \n  Email TimeOut  =  90  \n",
                 "OPTIONS", "Email TimeOut", "90"},
        ReadCase{"CrLfLineEnds", "[A]\r\nk=v\r\n", "A", "k", "v"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
        ReadCase{"ValueMayHoldEquals", "[A]\nk=a=b\n", "A", "k", "a=b"},
        ReadCase{"EmptyValue", "[A]\nk=\n", "A", "k", ""},
        ReadCase{"FirstOfTwoKeysCounts", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        ReadCase{"FirstOfTwoSectionsCounts", "[A]\nk=1\n[a]\nk=2\nj=3\n", "A", "j", nullptr},
        ReadCase{"KeyOfAnotherSection", "[A]\nk=1\n[B]\n", "B", "k", nullptr},
        ReadCase{"KeyBeforeAnySection", "k=1\n[A]\n", "A", "k", nullptr},
        ReadCase{"CommentIsNoKey", "[A]\n;k=1\n", "A", ";k", nullptr},
        ReadCase{"MissingSection", "", "A", "k", nullptr},
        ReadCase{"NonAsciiNamesFoldCase", "[ÄRGER]\nÜber=1\n", "ärger", "über", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntegerCase {
    const char* value;
    std::int32_t expected;  // with fallback 7
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << '"' << c.value << '"';
}

class IniInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniInteger, ValidDecimalOrTheDefault) {
    // The value passes through Parse and Serialize before it reaches the disk, so a case also
    // depends on the document writing the entry back in a form IniFile can read.
    const auto document = IniDocument::Parse(std::string("[A]\nk=") + GetParam().value + "\n");
    ScratchFolder folder;
    WriteText(folder / "a.ini", document.Serialize());
    const IniFile ini(folder / "a.ini");
    EXPECT_EQ(ini.ReadInteger("A", "k", 7), GetParam().expected);
}

// The whole value must be one decimal number with at most one sign: "12abc" gives the fallback 7,
// not 12. The upper limit is that of a 32-bit integer, so 2147483647 is read and 2147483648 gives
// 7 instead of wrapping or stopping at the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniInteger,
    ::testing::Values(IntegerCase{"42", 42}, IntegerCase{"-10000", -10000}, IntegerCase{"+5", 5},
                      IntegerCase{"0", 0}, IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"2147483648", 7}, IntegerCase{"yes", 7}, IntegerCase{"12abc", 7},
                      IntegerCase{"", 7}, IntegerCase{"1.5", 7}, IntegerCase{"0x10", 7},
                      IntegerCase{"--1", 7}, IntegerCase{"+-1", 7}, IntegerCase{"1 2", 7}));

TEST(IniFile, BooleansAreIntegers) {
    ScratchFolder folder;
    WriteText(folder / "a.ini", "[A]\nzero=0\ntwo=2\nminus=-1\nyes=yes\n");
    const IniFile ini(folder / "a.ini");
    EXPECT_FALSE(ini.ReadBool("A", "zero", true));
    EXPECT_TRUE(ini.ReadBool("A", "two", false));
    EXPECT_TRUE(ini.ReadBool("A", "minus", false));
    // "yes" is no integer, so the default decides. Asking with both defaults shows this; one call
    // alone could not tell the default from a real reading of the word.
    EXPECT_TRUE(ini.ReadBool("A", "yes", true));
    EXPECT_FALSE(ini.ReadBool("A", "yes", false));
    EXPECT_TRUE(ini.ReadBool("A", "missing", true));
}

TEST(IniFile, TextIsCutTo2047Characters) {
    ScratchFolder folder;
    // Two-byte characters: the cut counts characters, not bytes.
    std::string long_value;
    // 2100 characters lie above the limit of 2047, and each takes two bytes in UTF-8, so the line
    // holds 4200 bytes of value.
    for (int i = 0; i < 2100; ++i) long_value += "é";
    WriteText(folder / "a.ini", "[A]\nk=" + long_value + "\n");
    const IniFile ini(folder / "a.ini");
    const std::string value = ini.ReadString("A", "k", "");
    // 2047 whole characters make 4094 bytes. A cut at 2047 bytes would also split a character, as
    // that number is odd.
    EXPECT_EQ(value.size(), 2047u * 2);
    EXPECT_EQ(value.substr(0, 4), "éé");
}

TEST(IniFile, MissingAndEmptyFilesGiveDefaults) {
    ScratchFolder folder;
    WriteText(folder / "empty.ini", "");
    for (const char* name : {"missing.ini", "empty.ini"}) {
        const IniFile ini(folder / name);
        // A missing file is not a read error, so it behaves like an empty one. The directory test
        // further down shows the opposite case, where read_error() is set and Save refuses.
        EXPECT_FALSE(ini.read_error());
        EXPECT_EQ(ini.ReadString("OPTIONS", "Address Heading", "To:"), "To:");
        EXPECT_EQ(ini.ReadInteger("OPTIONS", "Grid Print Rows", 40), 40);
        EXPECT_TRUE(ini.ReadBool("OPTIONS", "DatabaseMode", true));
    }
}

// --- Writes ----------------------------------------------------------------------------

struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

// Comparing the whole text, not just the new value, catches any change to comments, order,
// spelling or blank lines elsewhere in the document.
TEST_P(IniWrite, ChangesOnlyWhatItMust) {
    const WriteCase& c = GetParam();
    auto document = IniDocument::Parse(c.before);
    document.Set(c.section, c.key, c.value);
    EXPECT_EQ(document.Serialize(), c.after);
}

// A replaced entry keeps everything before its "=" and loses everything after it: "start up TAB =
// 1" set to 4 becomes "start up TAB =4". A new key goes after the last entry of its section, ahead
// of the blank line that parts it from the next. A new section is set off by a blank line unless
// the document was empty. Line ends become LF, while a byte order mark stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"NewFile", "", "OPTIONS", "Start up Tab", "2", "[OPTIONS]\nStart up Tab=2\n"},
        WriteCase{"ReplaceKeepsSpellingAndPlace", "; mine\n[Options]\nA=1\nstart up TAB = 1\nB=2\n",
                  "OPTIONS", "Start up Tab", "4", "; mine\n[Options]\nA=1\nstart up TAB =4\nB=2\n"},
        WriteCase{"NewKeyAtEndOfItsSection", "[A]\nx=1\n\n[B]\ny=2\n", "a", "z", "3",
                  "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        WriteCase{"NewKeyInEmptySection", "[A]\n[B]\ny=2\n", "A", "z", "3", "[A]\nz=3\n[B]\ny=2\n"},
        WriteCase{"NewSectionAtEnd", "[A]\nx=1\n", "PREFRENCES", "Last Grid Printing Title", "Mine",
                  "[A]\nx=1\n\n[PREFRENCES]\nLast Grid Printing Title=Mine\n"},
        WriteCase{"PrefrencesBesidePreferences", "[PREFERENCES]\nMetric Mode=1\n", "PREFRENCES",
                  "Metric Mode", "0",
                  "[PREFERENCES]\nMetric Mode=1\n\n[PREFRENCES]\nMetric Mode=0\n"},
        WriteCase{"KeyEndingInABlankIsWrittenAsGiven", "[VIEW OPTIONS]\n", "VIEW OPTIONS",
                  "Show Database Sample Popup ", "1",
                  "[VIEW OPTIONS]\nShow Database Sample Popup =1\n"},
        WriteCase{"CrLfFileComesOutWithLf", "[A]\r\nx=1\r\n", "A", "x", "2", "[A]\nx=2\n"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2",
                  "\xEF\xBB\xBF[A]\nx=2\n"},
        WriteCase{"Utf8Value", "", "ENVELOPE CAPTIONS", "DL Caption", "Lettre « DL »",
                  "[ENVELOPE CAPTIONS]\nDL Caption=Lettre « DL »\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniDocument, RefusesNamesAndValuesTheFileCannotHold) {
    // All the refused calls share one document, so the check at the end covers them together: a
    // failed Set must leave nothing behind, not even the header of a section whose own name was
    // valid.
    IniDocument document;
    EXPECT_THROW(document.Set("A", "k", "two\nlines"), std::invalid_argument);
    EXPECT_THROW(document.Set("A", "k=j", "v"), std::invalid_argument);
    EXPECT_THROW(document.Set("A]", "k", "v"), std::invalid_argument);
    EXPECT_THROW(document.Set("", "k", "v"), std::invalid_argument);
    EXPECT_THROW(document.Set("A", " ", "v"), std::invalid_argument);
    // An entry with this key would begin its line with "[", the way a section header does.
    EXPECT_THROW(document.Set("A", "[k", "v"), std::invalid_argument);
    // A NUL byte would end the entry early for readers, as a line break would.
    using namespace std::string_view_literals;
    // The sv suffix keeps the full length. As plain C strings these would end at the NUL, so
    // "v\0x" would arrive as a harmless "v" and no exception would be due.
    EXPECT_THROW(document.Set("A", "k"sv, "v\0x"sv), std::invalid_argument);
    EXPECT_THROW(document.Set("A", "k\0j"sv, "v"sv), std::invalid_argument);
    EXPECT_THROW(document.Set("A\0B"sv, "k"sv, "v"sv), std::invalid_argument);
    EXPECT_EQ(document.Serialize(), "");
}

TEST(IniFile, WritesRoundTripThroughTheDisk) {
    ScratchFolder folder;
    IniFile ini(folder / "Larkspur.INI");
    ini.WriteString("OPTIONS", "Address Heading", "To:");
    ini.WriteInteger("PRINTER", "Default Paper Source", -10000);
    ini.WriteBool("VIEW OPTIONS", "Show Database Sample Popup ", false);
    EXPECT_FALSE(fs::exists(folder / "Larkspur.INI"));  // nothing before Save
    ini.Save();

    // A second object has to load the file anew, so these reads show what reached the disk and not
    // what the first object holds in memory.
    const IniFile again(folder / "Larkspur.INI");
    EXPECT_EQ(again.ReadString("options", "address heading", ""), "To:");
    EXPECT_EQ(again.ReadInteger("printer", "default paper source", 0), -10000);
    EXPECT_FALSE(again.ReadBool("view options", "SHOW DATABASE SAMPLE POPUP ", true));
    // Sections stand in the order of their first write, and the blank at the end of the key name
    // is kept in front of "=".
    EXPECT_EQ(ReadText(folder / "Larkspur.INI"),
              "[OPTIONS]\nAddress Heading=To:\n\n[PRINTER]\nDefault Paper Source=-10000\n\n"
              "[VIEW OPTIONS]\nShow Database Sample Popup =0\n");
}

TEST(IniFile, FailedSaveLeavesTheFileWhole) {
    ScratchFolder folder;
    const std::string before = "[OPTIONS]\nGrid Print Rows=40\n";
    WriteText(folder / "Larkspur.INI", before);
    ::chmod((folder / "Larkspur.INI").c_str(), 0444);

    IniFile ini(folder / "Larkspur.INI");
    ini.WriteInteger("OPTIONS", "Grid Print Rows", 55);
    EXPECT_THROW(ini.Save(), FileWriteError);
    EXPECT_EQ(ReadText(folder / "Larkspur.INI"), before);
    // The change still counts as unsaved after the failure, so the object does not claim that the
    // file holds 55.
    EXPECT_TRUE(ini.modified());
}

// Writing values over with what they were: the file is rewritten only where the rewrite would
// change something on disk (its bytes, its mode, or a failure for a read-only file).
struct UnchangedWriteCase {
    const char* name;
    const char* before;
    // Set on the file before IniFile opens it. Its owner-write bit also tells the test whether
    // Save has to throw.
    mode_t mode;
    IniFile::Access access;
    // Whether Save puts a new file in place of the old one, judged by the inode number and not by
    // the contents, which may be equal either way.
    bool rewritten;
    const char* after;
};

void PrintTo(const UnchangedWriteCase& c, std::ostream* out) {
    *out << c.name;
}

class IniUnchangedWrite : public ::testing::TestWithParam<UnchangedWriteCase> {};

TEST_P(IniUnchangedWrite, RewritesOnlyWhatWouldChange) {
    const UnchangedWriteCase& c = GetParam();
    ScratchFolder folder;
    const fs::path file = folder / "Larkspur.INI";
    WriteText(file, c.before);
    ::chmod(file.c_str(), c.mode);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    IniFile ini(file, c.access);
    // Each case starts with this value already 40, so any rewrite comes from the form or the mode
    // of the file, not from a new value.
    ini.WriteInteger("OPTIONS", "Grid Print Rows", 40);
    if ((c.mode & S_IWUSR) == 0) {
        EXPECT_THROW(ini.Save(), FileWriteError);
    } else {
        ini.Save();
        // The flag is cleared even where Save found nothing to rewrite.
        EXPECT_FALSE(ini.modified());
    }
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A file put in place of the old one has another inode, while an untouched file, or one
    // overwritten in place, keeps its number.
    EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten);
    EXPECT_EQ(ReadText(file), c.after);
}

// The two 0644 cases differ only in the access asked for: Shared accepts the mode and leaves the
// file, OwnerOnly forces a rewrite although the bytes stay the same. "Rows = 40" holds the right
// value too, but would be serialized as "Rows =40", and that difference is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniUnchangedWrite,
    ::testing::Values(
        UnchangedWriteCase{"SameValueLeavesTheFile", "[OPTIONS]\nGrid Print Rows=40\n", 0600,
                           IniFile::Access::OwnerOnly, false, "[OPTIONS]\nGrid Print Rows=40\n"},
        UnchangedWriteCase{"SharedFileKeepsItsMode", "[OPTIONS]\nGrid Print Rows=40\n", 0644,
                           IniFile::Access::Shared, false, "[OPTIONS]\nGrid Print Rows=40\n"},
        UnchangedWriteCase{"BlanksAroundTheValueAreWrittenAway",
                           "[OPTIONS]\nGrid Print Rows = 40\n", 0600, IniFile::Access::OwnerOnly,
                           true, "[OPTIONS]\nGrid Print Rows =40\n"},
        UnchangedWriteCase{"CrLfFileComesOutWithLf", "[OPTIONS]\r\nGrid Print Rows=40\r\n", 0600,
                           IniFile::Access::OwnerOnly, true, "[OPTIONS]\nGrid Print Rows=40\n"},
        UnchangedWriteCase{"OwnerOnlyFileReadableByOthersIsNarrowed",
                           "[OPTIONS]\nGrid Print Rows=40\n", 0644, IniFile::Access::OwnerOnly,
                           true, "[OPTIONS]\nGrid Print Rows=40\n"},
        UnchangedWriteCase{"ReadOnlyFileStillFails", "[OPTIONS]\nGrid Print Rows=40\n", 0444,
                           IniFile::Access::OwnerOnly, false, "[OPTIONS]\nGrid Print Rows=40\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, AFileThatCouldNotBeReadIsNeverReplaced) {
    ScratchFolder folder;
    fs::create_directory(folder / "Larkspur.INI");  // opens, but reading it fails
    IniFile ini(folder / "Larkspur.INI");
    EXPECT_TRUE(ini.read_error());
    EXPECT_EQ(ini.ReadInteger("OPTIONS", "Grid Print Rows", 40), 40);
    ini.WriteInteger("OPTIONS", "Grid Print Rows", 55);
    // Written as try and catch because the error code is needed too. FAIL() returns from the test
    // if Save comes back without throwing.
    try {
        ini.Save();
        FAIL() << "an unread file was replaced";
    } catch (const FileWriteError& error) {
        // EISDIR is the error that reading a directory gives, so the caller learns why the file
        // could not be used.
        EXPECT_EQ(error.code().value(), EISDIR);
    }
    EXPECT_TRUE(fs::is_directory(folder / "Larkspur.INI"));
}

}  // namespace
}  // namespace lks::platform
