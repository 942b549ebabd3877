/*
 * Tests the store of four address formats and the text cutter CutTextToFit. Record and Simple
 * build the bytes of AddrFrmt.Cfg by hand; the tests put them in a scratch folder, call Load, and
 * look at the formats or at what SaveToFile writes. Load comes first because it also tells the
 * object which folder to save to. Records are judged singly, a file that is not whole records is
 * rejected altogether, and a save must lose neither a rejected file nor another session's changes.
 */
#include "addresses/address_formats.h"

#include "addresses/short_string_slot.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

using lks::testing::ReadText;
using lks::testing::ScratchFolder;

constexpr char kSupport[] = "help@example.org";

// One 448-byte record built byte by byte: for each line, its slots' names.
std::string Record(const std::vector<std::vector<std::string>>& lines, std::int32_t maxLength,
                   std::int32_t samples) {
    std::string r(448, '\0');
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (std::size_t s = 0; s < lines[l].size(); ++s) {
            const std::size_t at = l * 55 + s * 11;
            r[at] = static_cast<char>(lines[l][s].size());
            r.replace(at + 1, lines[l][s].size(), lines[l][s]);
        }
    for (int i = 0; i < 4; ++i) {
        // Low byte first, in two's complement: 40 becomes 28 00 00 00 and -40 becomes D8 FF FF FF.
        r[440 + i] = static_cast<char>((maxLength >> (8 * i)) & 0xFF);
        r[444 + i] = static_cast<char>((samples >> (8 * i)) & 0xFF);
    }
    return r;
}

// Format f with one line naming "F<f>" and the given longest line.
std::string Simple(int f, std::int32_t maxLength) {
    // The default formats begin with PREFIX, so finding "F0" to "F3" in the first slot proves that
    // the record came from the file.
    return Record({{"F" + std::to_string(f)}}, maxLength, f);
}

class AddressFormats : public ::testing::Test {
  protected:
    // Ends in a slash because Load is given the folder as text and the file name follows it
    // directly.
    std::string Folder() const { return folder.path().string() + "/"; }
    std::filesystem::path File() const { return folder / "AddrFrmt.Cfg"; }

    ScratchFolder folder;
    platform::ScriptedDialogs dialogs;
    TAddrFrmtObj formats{dialogs, kSupport};
};

TEST_F(AddressFormats, DefaultFileByteForByte) {
    // With no file in the folder, this loads the defaults and sets the path that SaveToFile needs.
    formats.Load(Folder());
    formats.SaveToFile();
    const std::vector<std::string> name = {"PREFIX", "FIRST", "INIT", "LAST"};
    const std::vector<std::string> city = {"CITY", "STATE", "ZIP"};
    // The last number of a default record equals its count of used lines: 3, 4, 6 and 6. Slots and
    // lines that are not used must be zero bytes.
    EXPECT_EQ(
        ReadText(File()),
        Record({name, {"ADDRESS1"}, city}, 40, 3) +
            Record({name, {"ADDRESS1"}, city, {"COUNTRY"}}, 40, 4) +
            Record({name, {"ADDRESS1"}, {"ADDRESS2"}, {"ADDRESS3"}, city, {"COUNTRY"}}, 40, 6) +
            Record({name, {"ORG"}, {"ADDRESS1"}, {"ADDRESS2"}, city, {"COUNTRY"}}, 40, 6));
}

TEST_F(AddressFormats, MissingFileGivesDefaultsSilently) {
    // Moves away from format 3 first, so the check below proves that Load selects it.
    formats.SetCurrentFormat(1);
    formats.Load(Folder());
    EXPECT_EQ(formats.CurrentFormat(), 3);
    EXPECT_EQ(formats.FileName(), File());
    for (int f = 0; f < 4; ++f) EXPECT_EQ(formats.Format(f), TAddrFrmtObj::DefaultFormat(f));
    // Loading alone does not create the file.
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(AddressFormats, ReadsAFileAndWritesItBackUnchanged) {
    // The last record has a ten-character name that fills its slot and an empty line between two
    // used ones; both must survive the round trip.
    const std::string bytes = Simple(0, 35) + Simple(1, 100) + Simple(2, 60) +
                              Record({{"A", "B", "C", "D", "ABCDEFGHIJ"}, {}, {"X"}}, 41, 2);
    lks::testing::WriteText(File(), bytes);
    formats.Load(Folder());
    EXPECT_EQ(formats.Format(3).Lines[0][4], "ABCDEFGHIJ");
    EXPECT_EQ(formats.Format(3).Lines[2][0], "X");
    EXPECT_EQ(formats.Format(1).MaxLineLength, 100);
    formats.SaveToFile();
    EXPECT_EQ(ReadText(File()), bytes);
}

TEST_F(AddressFormats, EachRecordIsValidatedOnItsOwn) {
    struct Case {
        std::int32_t first, last;
        bool firstRead, lastRead;
    };
    // The longest line may be 35 to 100, both included. The cases take each limit, the value just
    // outside it, zero and a negative number.
    const Case cases[] = {
        {35, 100, true, true},  {100, 35, true, true}, {34, 60, false, true},
        {60, 101, true, false}, {0, 60, false, true},  {-40, 60, false, true},
    };
    for (const Case& c : cases) {
        lks::testing::WriteText(
            File(), Simple(0, c.first) + Simple(1, 50) + Simple(2, 50) + Simple(3, c.last));
        formats.Load(Folder());
        EXPECT_EQ(formats.Format(0).Lines[0][0] == "F0", c.firstRead) << c.first;
        EXPECT_EQ(formats.Format(3).Lines[0][0] == "F3", c.lastRead) << c.last;
        // A refused first record neither shifts nor discards the ones after it.
        EXPECT_EQ(formats.Format(1).Lines[0][0], "F1");
        if (!c.lastRead) {
            EXPECT_EQ(formats.Format(3), TAddrFrmtObj::DefaultFormat(3));
        }
    }
    EXPECT_TRUE(dialogs.Messages().empty());
}

// The sizes used here, 448, 2688 and 0 bytes, are all whole multiples of a record, so no message
// appears whatever the number of records.
TEST_F(AddressFormats, ShortAndLongFiles) {
    // Formats the file does not reach get their defaults.
    lks::testing::WriteText(File(), Simple(0, 50));
    formats.Load(Folder());
    EXPECT_EQ(formats.Format(0).Lines[0][0], "F0");
    EXPECT_EQ(formats.Format(1), TAddrFrmtObj::DefaultFormat(1));
    // Only four records are read.
    lks::testing::WriteText(File(), Simple(0, 50) + Simple(1, 50) + Simple(2, 50) + Simple(3, 50) +
                                        Simple(4, 50) + Simple(5, 50));
    formats.Load(Folder());
    EXPECT_EQ(formats.Format(3).Lines[0][0], "F3");
    // A file without records is invalid: the defaults, silently.
    lks::testing::WriteText(File(), "");
    formats.Load(Folder());
    EXPECT_EQ(formats.Format(0), TAddrFrmtObj::DefaultFormat(0));
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(AddressFormats, SlotLengthBeyondTheSlotIsClamped) {
    std::string record = Record({{"ADDRESS1", "ABCDEFGHIJ"}}, 40, 1);
    // A length of 200 is brought down to the 10 characters of the slot, so the name takes in the
    // two zero bytes after "ADDRESS1" but nothing of the next slot.
    record[0] = static_cast<char>(200);
    lks::testing::WriteText(File(), record);
    formats.Load(Folder());
    // The explicit length is needed because a plain literal would end at the first zero byte.
    EXPECT_EQ(formats.Format(0).Lines[0][0], std::string("ADDRESS1\0\0", 10));
    EXPECT_EQ(formats.Format(0).Lines[0][1], "ABCDEFGHIJ");
}

TEST_F(AddressFormats, DamagedFileShowsTheMessageAndGivesDefaults) {
    // 448 + 3 bytes are not a whole number of records, so even the valid first record is given up
    // for the defaults.
    const std::string bytes = Simple(0, 50) + "cut";
    lks::testing::WriteText(File(), bytes);
    dialogs.Answer("OK");
    formats.Load(Folder());
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0],
              "Error loading address format file\r\nDefault address formats will be used.\r\n"
              "You can reset your address formats using the \"Options/Preferences\" menu "
              "item.\r\n\r\nplease email: help@example.org");
    EXPECT_EQ(formats.Format(0), TAddrFrmtObj::DefaultFormat(0));
    EXPECT_EQ(ReadText(File()), bytes);  // not written back
}

// A file that did not load is kept beside the defaults the next save writes, under the first
// free name of its name + ".bad", ".bad1"...: an earlier kept file stays too.
TEST_F(AddressFormats, FileThatDidNotLoadIsKeptWhenTheDefaultsAreSaved) {
    const std::string kept[] = {
        Simple(0, 50) + "cut",           // a record cut short: the message
        Simple(0, 20) + Simple(1, 200),  // no valid record: silently
    };
    // One answer is enough for both passes, since only the file that was cut short shows a
    // message.
    dialogs.Answer("OK");
    for (const std::string& bytes : kept) {
        // Replaces the defaults saved by the previous pass, so the second kept file comes from a
        // fresh failed load and finds ".bad" already taken.
        lks::testing::WriteText(File(), bytes);
        formats.Load(Folder());
        formats.SaveToFile();
        EXPECT_EQ(formats.Format(0), TAddrFrmtObj::DefaultFormat(0));
    }
    EXPECT_EQ(ReadText(folder / "AddrFrmt.Cfg.bad"), kept[0]);
    EXPECT_EQ(ReadText(folder / "AddrFrmt.Cfg.bad1"), kept[1]);
    TAddrFrmtObj reread{dialogs, kSupport};
    reread.Load(Folder());
    EXPECT_EQ(reread.Serialize(), formats.Serialize());

    // A file that loaded is written over in place, and an empty one holds nothing to keep.
    lks::testing::WriteText(File(), "");
    formats.Load(Folder());
    formats.SaveToFile();
    formats.Load(Folder());
    formats.SaveToFile();
    EXPECT_FALSE(std::filesystem::exists(folder / "AddrFrmt.Cfg.bad2"));
}

TEST_F(AddressFormats, FileThatCannotBeMadeShowsCantMake) {
    // Loading from a folder that does not exist is silent; the single message counted below comes
    // from the save.
    formats.Load(Folder() + "missing/");
    dialogs.Answer("OK");
    formats.SaveToFile();
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0], "can't make " + Folder() + "missing/AddrFrmt.Cfg");
}

TEST_F(AddressFormats, NameTheSlotCannotHoldIsRefusedOnWriting) {
    formats.Load(Folder());
    formats.SaveToFile();
    const std::string before = ReadText(File());
    // Eleven characters, one more than a slot holds. The second name is short enough but contains
    // a letter the slot's character set lacks.
    formats.Format(1).Lines[0][0] = "ABCDEFGHIJK";
    EXPECT_THROW(formats.SaveToFile(), SlotTextError);
    formats.Format(1).Lines[0][0] = "PR\u0150FIX";
    EXPECT_THROW(formats.SaveToFile(), SlotTextError);
    // Both failures must come before the file is opened for writing, or its earlier content would
    // be lost.
    EXPECT_EQ(ReadText(File()), before);
}

// Two sessions of the program: each saves the formats when it closes, whether it changed them
// or not.
TEST_F(AddressFormats, SavingKeepsTheFormatsAnotherSessionSavedMeanwhile) {
    for (const bool fileAtStart : {false, true}) {
        SCOPED_TRACE(fileAtStart ? "file at start" : "no file at start");
        // Clears what the previous pass saved, so that the case without a file really starts
        // without one.
        std::filesystem::remove(File());
        if (fileAtStart) {
            formats.Load(Folder());
            formats.SaveToFile();
        }
        TAddrFrmtObj other{dialogs, kSupport};
        formats.Load(Folder());
        other.Load(Folder());

        // The sessions change different formats after loading the same state. A save may therefore
        // write only its own changes and must take the other formats from the file.
        other.Format(2).MaxLineLength = 77;
        other.SaveToFile();
        formats.Format(0).Lines[7][0] = "COUNTRY";
        formats.SaveToFile();
        // The saving object also takes over the other session's format in memory, not just in the
        // file.
        EXPECT_EQ(formats.Format(2).MaxLineLength, 77);

        other.SaveToFile();  // the other session closes without a further change
        TAddrFrmtObj reread{dialogs, kSupport};
        reread.Load(Folder());
        EXPECT_EQ(reread.Format(2).MaxLineLength, 77);
        EXPECT_EQ(reread.Format(0).Lines[7][0], "COUNTRY");
        EXPECT_EQ(reread.Format(1), TAddrFrmtObj::DefaultFormat(1));
    }
}

TEST_F(AddressFormats, ResetAndCurrentFormat) {
    formats.Load(Folder());
    formats.Format(2).MaxLineLength = 77;
    formats.ResetFormat2();
    EXPECT_EQ(formats.Format(2), TAddrFrmtObj::DefaultFormat(2));
    // Formats are numbered 0 to 3. A refused number leaves the current format as Load set it.
    EXPECT_THROW(formats.SetCurrentFormat(4), std::out_of_range);
    EXPECT_EQ(formats.CurrentFormat(), 3);
}

// The table counts from 1. A prefix is long enough to tell similar names apart: MISSI excludes
// Missouri, and SOUTH C excludes South Dakota. Positions are not strictly alphabetical, as MO
// stands before MISSI.
TEST_F(AddressFormats, StateTable) {
    formats.FillStateTable();
    EXPECT_EQ(formats.StateName(1).NamePrefix, "ALAB");
    EXPECT_EQ(formats.StateName(25).StateCode, "MO");
    EXPECT_EQ(formats.StateName(26).NamePrefix, "MISSI");
    EXPECT_EQ(formats.StateName(41).NamePrefix, "SOUTH C");
    EXPECT_EQ(formats.StateName(51).StateCode, "WY");
}

TEST(CutTextToFit, Cases) {
    struct Case {
        const char* text;
        int excess, minimum;
        const char* result;
    };
    // The result has max(minimum, length - excess) characters, and a text no longer than the
    // minimum is left alone. Of 16 characters, an excess of 3 leaves 13, while 6 and 20 both leave
    // 10. The accented text has 13 characters in 22 UTF-8 bytes, and cutting 2 leaves 11
    // characters.
    const Case cases[] = {
        {"Ontario ", 5, 10, "Ontario "},               // not longer than the minimum
        {"0123456789", 3, 10, "0123456789"},           // exactly the minimum
        {"0123456789ABCDEF", 3, 10, "0123456789ABC"},  // cut by the excess
        {"0123456789ABCDEF", 6, 10, "0123456789"},     // the excess reaches the minimum
        {"0123456789ABCDEF", 20, 10, "0123456789"},
        {"", 4, 10, ""},
        {"\u00c9t\u00e9\u00e9t\u00e9\u00e9t\u00e9\u00e9t\u00e9\u00e9", 2, 10,
         "\u00c9t\u00e9\u00e9t\u00e9\u00e9t\u00e9\u00e9t"},  // characters, not bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutTextToFit(c.text, c.excess, c.minimum), c.result) << c.text << " " << c.excess;
}

}  // namespace
}  // namespace lks::addresses
