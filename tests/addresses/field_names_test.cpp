/*
 * Checks how TFldObj keeps its 35 field-name entries and how it reads and writes them as a file of
 * 60-byte records. Record and CustomFile build the expected bytes without using the class, so a
 * test can write a file, load it and compare both the entries and the file left on disk. Load
 * takes a folder and sets the file name itself, while SetFileName points ReadFile and Save at
 * another file. Files that are missing, short or cut all end in the default names, but differ in
 * what happens to the file.
 */
#include "addresses/field_names.h"

#include "addresses/short_string_slot.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lks::addresses {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;

// One 60-byte record as the file holds it, built byte by byte.
std::string Record(std::string_view field, std::string_view display, std::string_view label,
                   std::int32_t size) {
    // Three texts, each behind a length byte, start at 0, 11 and 32, which leaves room for 10, 20
    // and 23 characters. The size follows at 56 as four bytes, lowest first. Unused bytes stay
    // zero.
    std::string r(60, '\0');
    // As many bytes are replaced as are put in, so the record stays 60 long. A text too long for
    // its slot would run into the next one, so callers must keep to the slot sizes.
    auto put = [&r](std::size_t at, std::string_view text) {
        r[at] = static_cast<char>(text.size());
        r.replace(at + 1, text.size(), text);
    };
    put(0, field);
    put(11, display);
    put(32, label);
    for (int i = 0; i < 4; ++i) r[56 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return r;
}

// The first n default records, with display names "Name i" instead of the defaults.
std::string CustomFile(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        // The remainder lets n go past the 35 defaults: record 35 is LAST again, with the display
        // name "Name 35".
        const FieldNameEntry& d = TFldObj::DefaultEntry(i % TFldObj::kEntryCount);
        bytes += Record(d.FieldName, "Name " + std::to_string(i), d.ShortName, d.FieldSize);
    }
    return bytes;
}

void Write(const std::filesystem::path& file, const std::string& bytes) {
    lks::testing::WriteText(file, bytes);
}

class FieldNames : public ::testing::Test {
  protected:
    std::string Folder() const { return folder.path().string() + "/"; }
    std::filesystem::path File() const { return folder / "FieldNames.cfg"; }

    ScratchFolder folder;
    platform::ScriptedDialogs dialogs;
    // Declared after dialogs, which its constructor takes and through which Save reports a file it
    // cannot make.
    TFldObj names{dialogs};
};

TEST_F(FieldNames, DefaultFileByteForByte) {
    names.SetDefaults();
    names.SetFileName(File());
    names.Save();
    const std::string bytes = ReadText(File());
    // The file has no header or trailer, so entry n starts at n * 60; ZIP, entry 12, is at byte
    // 720.
    ASSERT_EQ(bytes.size(), 35u * 60);
    EXPECT_EQ(bytes.substr(0, 60), Record("LAST", "Last Name", "LAST", 60));
    EXPECT_EQ(bytes.substr(12 * 60, 60), Record("ZIP", "Postal Code", "PCODE", 15));
    EXPECT_EQ(bytes.substr(17 * 60, 60), Record("MISCDATE2", "Misc. Date# 2", "MISC DT# 2", 8));
    EXPECT_EQ(bytes.substr(34 * 60, 60), Record("ID", "ID", "ID", 6));
}

TEST_F(FieldNames, MissingFileGivesDefaultsWithoutWriting) {
    names.Load(Folder());
    EXPECT_EQ(names.FileName(), File());
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(names.Entry(26).DisplayName, "Note");
    EXPECT_EQ(names.GetFieldName("Postal Code"), "ZIP");
    EXPECT_EQ(names.FieldCount(), 35);
}

TEST_F(FieldNames, ReadsAFileAndWritesItBackUnchanged) {
    // Record 3 is replaced below. Its literal is split after \xE9 because the following "f" is a
    // hex digit and would be read as part of the escape.
    std::string bytes = CustomFile(35);
    // A 1252 character and a 23-character label survive the round trip.
    bytes.replace(3 * 60, 60,
                  Record("PREFIX",
                         "Pr\xE9"
                         "fixe",
                         "ABCDEFGHIJKLMNOPQRSTUVW", 50));
    Write(File(), bytes);
    names.Load(Folder());
    // The single byte E9 in the file is held in memory as UTF-8 and turned back into one byte on
    // saving.
    EXPECT_EQ(names.Entry(3).DisplayName, "Pr\u00e9fixe");
    EXPECT_EQ(names.Entry(3).ShortName, "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_EQ(names.Entry(34).DisplayName, "Name 34");
    names.Save();
    EXPECT_EQ(ReadText(File()), bytes);
}

TEST_F(FieldNames, ShortFileIsReplacedByTheDefaults) {
    // 27 whole records are too few and 28, in the next test, are enough.
    Write(File(), CustomFile(27));
    names.Load(Folder());
    EXPECT_EQ(names.Entry(0).DisplayName, "Last Name");
    // No Save is called here, so it was Load that wrote the defaults over the short file.
    // Resetting the entries makes Serialize give the bytes to compare with.
    names.SetDefaults();
    EXPECT_EQ(ReadText(File()), names.Serialize());
}

TEST_F(FieldNames, FileOf28RecordsFillsTheRestWithDefaults) {
    Write(File(), CustomFile(28));
    names.Load(Folder());
    EXPECT_EQ(names.Entry(27).DisplayName, "Name 27");
    EXPECT_EQ(names.Entry(28).FieldName, "CATEGORY");
    EXPECT_EQ(names.Entry(28).DisplayName, "Category");
    EXPECT_EQ(names.Entry(34).DisplayName, "ID");
    EXPECT_EQ(ReadText(File()), CustomFile(28));  // accepted as it is
}

TEST_F(FieldNames, LongFileReadsOnly35Records) {
    Write(File(), CustomFile(50));
    names.Load(Folder());
    EXPECT_EQ(names.Entry(34).DisplayName, "Name 34");
}

TEST_F(FieldNames, RecordForAnotherFieldKeepsTheDefault) {
    std::string bytes = CustomFile(35);
    // A record counts only if its internal name is the one expected at its position. Record 5
    // should be DEPT, so that entry alone falls back to its default and entry 6 is still read.
    bytes.replace(5 * 60, 60, Record("EVIL", "Name X", "X", 1));
    Write(File(), bytes);
    names.Load(Folder());
    EXPECT_EQ(names.Entry(5).FieldName, "DEPT");
    EXPECT_EQ(names.Entry(5).DisplayName, "Department");
    EXPECT_EQ(names.Entry(6).DisplayName, "Name 6");
}

TEST_F(FieldNames, LengthBytesBeyondTheirSlotsAreClamped) {
    std::string bytes = CustomFile(35);
    bytes.replace(0, 60, Record("LAST", std::string(20, 'D'), "L", 60));
    bytes[11] = static_cast<char>(255);  // display name: its slot's 20 characters, not 255
    bytes.replace(60, 60, Record("FIRST", "F", std::string(23, 'S'), 30));
    // Byte 92 is the length of record 1's label; 200 is cut to the 23 characters its slot holds.
    bytes[60 + 32] = static_cast<char>(200);
    bytes[2 * 60] = static_cast<char>(255);  // internal name "INIT" followed by slot bytes
    Write(File(), bytes);
    names.Load(Folder());
    EXPECT_EQ(names.Entry(0).DisplayName, std::string(20, 'D'));
    EXPECT_EQ(names.Entry(1).ShortName, std::string(23, 'S'));
    EXPECT_EQ(names.Entry(2).DisplayName, "Initial");  // no longer its own name
    EXPECT_EQ(names.Entry(3).DisplayName, "Name 3");
}

TEST_F(FieldNames, CutRecordGivesTheDefaultsAndLeavesTheFile) {
    // 30 records and 7 more bytes make 1807, not a multiple of 60. Unlike a short file of whole
    // records, this one is left on disk, and no message is shown.
    const std::string bytes = CustomFile(30) + "1234567";
    Write(File(), bytes);
    names.Load(Folder());
    EXPECT_EQ(names.Entry(0).DisplayName, "Last Name");
    EXPECT_EQ(ReadText(File()), bytes);
    EXPECT_TRUE(dialogs.Messages().empty());
}

// The next save to a file that did not load moves it aside to its name + ".bad" first, for the
// shared file and for a table's own file read later; a file that loaded is written over.
TEST_F(FieldNames, SavingOverAFileThatDidNotLoadKeepsIt) {
    const std::string cut = CustomFile(30) + "1234567";
    Write(File(), cut);
    names.Load(Folder());
    names.SetDisplayName(0, "Surname");
    names.Save();
    EXPECT_EQ(ReadText(folder / "FieldNames.cfg.bad"), cut);
    names.Load(Folder());
    EXPECT_EQ(names.Entry(0).DisplayName, "Surname");

    const std::filesystem::path own = folder / "People_Fld.cfg";
    Write(own, cut);
    names.SetFileName(own);
    // Load falls back to the defaults on the same damage; ReadFile throws and leaves the decision
    // to its caller.
    EXPECT_THROW(names.ReadFile(), std::exception);
    names.SetFileName(File());
    names.Save();
    // The shared file loaded last time, so saving it moves nothing aside, even though another file
    // has failed since. With ".bad" already taken, a second file set aside would have been
    // ".bad1".
    EXPECT_FALSE(std::filesystem::exists(folder / "FieldNames.cfg.bad1"));
    names.SetFileName(own);
    names.Save();
    EXPECT_EQ(ReadText(folder / "People_Fld.cfg.bad"), cut);
    EXPECT_EQ(ReadText(own), ReadText(File()));
}

TEST_F(FieldNames, FileNameIsFoundWithoutRegardToCase) {
    Write(folder / "FIELDNAMES.CFG", CustomFile(35));
    names.Load(Folder());
    EXPECT_EQ(names.Entry(0).DisplayName, "Name 0");
}

TEST_F(FieldNames, FileThatCannotBeMadeShowsCantMake) {
    names.SetDefaults();
    // The parent folder does not exist, so the file cannot be created there.
    names.SetFileName(folder / "missing" / "FieldNames.cfg");
    dialogs.Answer("OK");
    names.Save();
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0], "can't make " + (folder / "missing" / "FieldNames.cfg").string());
}

TEST_F(FieldNames, Lookups) {
    names.SetDefaults();
    // The index lookups and DisplayNameExists ignore case but need the whole name. GetDisplayName
    // and GetFieldName need the exact spelling and answer a miss with an empty text.
    EXPECT_EQ(names.IndexOfFieldName("zip"), 12);
    EXPECT_EQ(names.IndexOfFieldName("ZIPCODE"), -1);
    EXPECT_EQ(names.IndexOfDisplayName("postal CODE"), 12);
    EXPECT_TRUE(names.DisplayNameExists("WEB SITE"));
    EXPECT_FALSE(names.DisplayNameExists("Web"));
    EXPECT_EQ(names.GetDisplayName("STATE"), "State");
    EXPECT_EQ(names.GetDisplayName("state"), "");
    EXPECT_EQ(names.GetFieldName("Reference Date"), "LASTUSED");
    EXPECT_EQ(names.GetFieldName("reference date"), "");
}

TEST_F(FieldNames, NamesAreCutTo20AndUnmappableCharactersRefused) {
    names.SetDefaults();
    names.SetDisplayName(0, "Surname of the person X");  // 23 characters
    EXPECT_EQ(names.Entry(0).DisplayName, "Surname of the perso");
    // The cut counts characters, not bytes: the accented letter takes two bytes in UTF-8, so the
    // 20 characters kept are 21 bytes. Short names are cut to 20 as well, although their slot
    // holds 23.
    names.SetShortName(0, "\u00c9tiquette de la colonne");
    EXPECT_EQ(names.Entry(0).ShortName, "\u00c9tiquette de la colo");
    // This letter has no place in code page 1252. The name is refused before the entry changes, so
    // "First Name" remains.
    EXPECT_THROW(names.SetDisplayName(1, "Pr\u0117nom"), SlotTextError);
    EXPECT_EQ(names.Entry(1).DisplayName, "First Name");
}

}  // namespace
}  // namespace lks::addresses
