/*
 * Checks how an in-memory dataset is written to a table file and read back. Some tests save a live
 * dataset to bytes and load them into a fresh one; others build the bytes by hand, with text
 * sections followed by a binary count, fixed-size record images and BLOBs. Expected sizes and
 * offsets are worked out from the field definitions, so a change to the record layout has to reach
 * CodeImage and those numbers together. Damaged or refused input is checked for both the error and
 * the state the dataset is left in.
 */
#include "addresses/mem_table_file.h"
#include "addresses/mem_dataset.h"
#include "addresses/mem_dataset_error.h"
#include "dataset/dataset_error.h"
#include "mem_dataset_support.h"
#include "tests/platform/scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace lks::addresses {
namespace {

using namespace dataset;
using testing::Column;
using ::testing::ElementsAre;
using testing::MakePeople;
using testing::MakeReturnAddresses;

std::string SaveBytes(TMemDataSet& ds) {
    std::ostringstream out;
    ds.SaveToStream(out);
    return out.str();
}

// Writes the low byte first, whatever the host's byte order: 5 becomes 05 00 00 00. The value is
// shifted as unsigned, so -1 gives four FF bytes.
std::string Int32(std::int32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> shift));
    return bytes;
}

// A record image of the fields "CODE;1;3;0" and "N;3;0;0": 5 + 5 + 12 bytes.
std::string CodeImage(std::string_view code, std::int32_t n) {
    // A string of size 3 takes 3 + 2 bytes: text from offset 0 and a flag byte at 4. N has its
    // value at 5 to 8 and its flag at 9, and the 12 bytes from 10 on stay zero. Keep the code to
    // three characters so that a zero remains after it.
    std::string image(22, '\0');
    image.replace(0, code.size(), code);
    image[4] = 1;
    const std::string value = Int32(n);
    image.replace(5, 4, value);
    image[9] = 1;
    return image;
}

// Records the calls a load makes. Each text is copied, because a string_view does not own its
// characters.
class RecordingProgress : public TMemLoadProgress {
  public:
    bool Visible = true;
    std::vector<std::string> Texts;
    int Pumps = 0;
    bool PanelVisible() const override { return Visible; }
    void ShowText(std::string_view text) override { Texts.emplace_back(text); }
    void ProcessMessages() override { ++Pumps; }
};

// Posts the records in reverse alphabetical order, so that insertion order and DESCRIPT order
// cannot be mistaken for each other. SetOrderBy also adds the @ORDERBY_DESCRIPT index that the
// saved files carry. The dataset is returned open.
std::unique_ptr<TMemDataSet> ThreeReturnAddresses() {
    auto ds = MakeReturnAddresses();
    ds->Open();
    for (const char* d : {"Office", "Home", "Cabin"}) {
        ds->Append();
        ds->FieldByName("DESCRIPT").SetAsString(d);
        ds->FieldByName("LINE1").SetAsString(std::string("Line of ") + d);
        ds->Post();
    }
    ds->SetOrderBy("DESCRIPT");
    return ds;
}

TEST(MemTableFile, ReturnAddressesRoundTrip) {
    auto ds = ThreeReturnAddresses();
    ASSERT_THAT(Column(*ds, "DESCRIPT"), ElementsAre("Cabin", "Home", "Office"));
    const std::string bytes = SaveBytes(*ds);

    const std::string cr = "\r";
    std::string header = "[INFO]\rVersion=2\r[FIELD]\rDESCRIPT;1;50;0\r";
    for (int i = 1; i <= 6; ++i) header += "LINE" + std::to_string(i) + ";1;50;0\r";
    header += "[INDEX]\r@ORDERBY_DESCRIPT;DESCRIPT;0\r[DATA]\r";
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(bytes.substr(header.size(), 4), Int32(3));
    // Each of the seven strings of size 50 takes 52 bytes, so a record is 7 * 52 + 12 = 376 bytes.
    // The 4 is the record count and the 8 the closing "\r[BLOB]\r".
    EXPECT_EQ(bytes.size(), header.size() + 4 + 3 * 376 + 8);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "\r[BLOB]\r");
    EXPECT_EQ(bytes.find('\n'), std::string::npos);

    TMemDataSet loaded;
    std::istringstream in(bytes);
    loaded.LoadFromStream(in);
    EXPECT_TRUE(loaded.Active());
    // The index definition travels with the file but the order in use does not: records appear as
    // they were inserted until SetOrderBy is called.
    EXPECT_EQ(loaded.IndexName(), "");
    EXPECT_EQ(loaded.OrderBy(), "");
    ASSERT_EQ(loaded.IndexDefinitions().Count(), 1);
    EXPECT_EQ(loaded.IndexDefinitions()[0].Name(), "@ORDERBY_DESCRIPT");
    EXPECT_THAT(Column(loaded, "DESCRIPT"), ElementsAre("Office", "Home", "Cabin"));
    EXPECT_THAT(Column(loaded, "LINE1"),
                ElementsAre("Line of Office", "Line of Home", "Line of Cabin"));
    EXPECT_TRUE(loaded.FieldByName("LINE2").IsNull());
    loaded.SetOrderBy("DESCRIPT");
    EXPECT_THAT(Column(loaded, "DESCRIPT"), ElementsAre("Cabin", "Home", "Office"));

    // Saved again, the file is the same bytes.
    EXPECT_EQ(SaveBytes(loaded), bytes);
}

// The second dataset differs in cursor position and in an edit begun and cancelled, neither of
// which may reach the file.
TEST(MemTableFile, OutputDoesNotDependOnCursorOrMemory) {
    auto a = ThreeReturnAddresses();
    auto b = ThreeReturnAddresses();
    b->Last();
    b->Edit();
    b->FieldByName("LINE3").SetAsString("x");
    b->Cancel();
    EXPECT_EQ(SaveBytes(*a), SaveBytes(*b));
    // The bookmark bytes a file carries are not written back.
    std::string bytes = SaveBytes(*a);
    // Skips the 7 characters of "[DATA]\r" and the 4 count bytes to reach the first record. Its
    // fields fill 7 * 52 = 364 bytes, and the 12 bytes after them are overwritten.
    const std::size_t data = bytes.find("[DATA]\r") + 7 + 4;
    bytes.replace(data + 364, 12, std::string(12, '\x7f'));
    TMemDataSet loaded;
    loaded.LoadFromBytes(bytes);
    EXPECT_EQ(SaveBytes(loaded), SaveBytes(*a));
}

TEST(MemTableFile, BlobsAndTypesRoundTrip) {
    TMemDataSet ds;
    ds.FieldsDefinition().Add("NAME", FieldType::String, 10, true);
    ds.FieldsDefinition().Add("NOTES", FieldType::Memo, 0);
    ds.FieldsDefinition().Add("WHEN", FieldType::DateTime);
    ds.FieldsDefinition().Add("PIC", FieldType::Blob, 0);
    ds.Open();
    ds.Append();
    ds.FieldByName("NAME").SetAsString("one");
    ds.FieldByName("NOTES").SetAsString(std::string(300, 'n'));
    ds.FieldByName("WHEN").SetAsFloat(45000.5);
    ds.Post();
    ds.Append();
    ds.FieldByName("NAME").SetAsString("two");
    // The explicit length is needed because the literal starts with a NUL, where a plain
    // conversion would stop. A reader that searched BLOB data for line ends or section tags would
    // go wrong on this value.
    ds.FieldByName("PIC").SetAsString(std::string("\0\r\n[BLOB]", 9));
    ds.Post();
    const std::string bytes = SaveBytes(ds);
    // After the name come type, size and required flag: NAME is a required string (1) of size 10,
    // NOTES a memo (16), WHEN a date-time (11) and PIC a BLOB (15).
    EXPECT_NE(bytes.find("NAME;1;10;1\rNOTES;16;0;0\rWHEN;11;0;0\rPIC;15;0;0\r"),
              std::string::npos);

    TMemDataSet loaded;
    loaded.LoadFromBytes(bytes);
    // An unset memo or BLOB comes back as an empty string in its own record, so the values do not
    // shift between records.
    EXPECT_THAT(Column(loaded, "NOTES"), ElementsAre(std::string(300, 'n'), ""));
    EXPECT_THAT(Column(loaded, "PIC"), ElementsAre("", std::string("\0\r\n[BLOB]", 9)));
    loaded.First();
    EXPECT_DOUBLE_EQ(loaded.FieldByName("WHEN").AsFloat(), 45000.5);
    EXPECT_TRUE(loaded.FieldDefs()[0].Required);
    EXPECT_EQ(SaveBytes(loaded), bytes);
}

TEST(MemTableFile, CrLfLinesLoadLikeCr) {
    // Field names must come out without a stray LF. The [DATA] line still ends in CR alone, with
    // the four count bytes straight after it.
    const std::string crlf =
        "[INFO]\r\nVersion=2\r\n[FIELD]\r\nCODE;1;3;0\r\nN;3;0;0\r\n[INDEX]\r\n"
        "[DATA]\r" +
        Int32(2) + CodeImage("AB", 7) + CodeImage("CD", 9) + "\r\n[BLOB]\r\n";
    TMemDataSet ds;
    ds.LoadFromBytes(crlf);
    ASSERT_EQ(ds.FieldDefs().Count(), 2);
    EXPECT_EQ(ds.FieldDefs()[0].Name, "CODE");
    EXPECT_THAT(Column(ds, "CODE"), ElementsAre("AB", "CD"));
    EXPECT_THAT(Column(ds, "N"), ElementsAre("7", "9"));
}

// Three images of 22 bytes are followed by "\r[BL", 4 bytes that cannot fill a record, so the
// count is 3.
TEST(MemTableFile, VersionOneRunsToTheEnd) {
    // No "[INFO]": no count, the records run to the end; a partial last record is dropped.
    const std::string v1 = "[FIELD]\rCODE;1;3;0\rN;3;0;0\r[INDEX]\r[DATA]\r" + CodeImage("AB", 1) +
                           CodeImage("CD", 2) + CodeImage("EF", 3) + std::string("\r[BL");
    TMemDataSet ds;
    ds.LoadFromBytes(v1);
    EXPECT_THAT(Column(ds, "CODE"), ElementsAre("AB", "CD", "EF"));
    EXPECT_EQ(ds.RecordCount(), 3);
}

TEST(MemTableFile, CountZeroGivesAnOpenEmptyTable) {
    const std::string bytes =
        "[INFO]\rVersion=2\r[FIELD]\rNOTE\r[INDEX]\r@ORDERBY_LAST_FIRST;LAST;FIRST;0\r[DATA]\r" +
        Int32(0) + "\r[BLOB]\r";
    TMemDataSet ds;
    // An index on fields the table lacks is refused before any record is read.
    EXPECT_THROW(ds.LoadFromBytes(bytes), EMemDatasetError);

    const std::string good =
        "[INFO]\rVersion=2\r[FIELD]\rNOTE\rLAST;1;20;0\rFIRST;1;20;0\r[INDEX]\r"
        "@ORDERBY_LAST_FIRST;LAST;FIRST;0\r[DATA]\r" +
        Int32(0) + "\r[BLOB]\r";
    TMemDataSet ok;
    ok.LoadFromBytes(good);
    EXPECT_TRUE(ok.Active());
    EXPECT_EQ(ok.RecordCount(), 0);
    ASSERT_EQ(ok.FieldDefs().Count(), 3);
    // "NOTE" alone: a string of size 1, not required.
    EXPECT_EQ(ok.FieldDefs()[0].DataType, FieldType::String);
    EXPECT_EQ(ok.FieldDefs()[0].Size, 1);
    EXPECT_FALSE(ok.FieldDefs()[0].Required);
    const TMemIndexDef* index = ok.IndexDefinitions().Find("@ORDERBY_LAST_FIRST");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->Fields(), "LAST;FIRST");
    EXPECT_THAT(index->FieldNames(), ElementsAre("LAST", "FIRST"));
    EXPECT_EQ(index->Options().Bits(), 0);
}

TEST(MemTableFile, IndexLines) {
    struct Case {
        const char* line;
        const char* name;
        const char* fields;
        int options;
    };
    // With three or more parts the last is the options, taken off the field list even if it is not
    // a number: "BAD;A;B;x" gives "A;B" and 0. With two parts the second is the field list, and a
    // name alone gives an empty list and 0.
    const Case cases[] = {
        {"@ORDERBY_LAST_FIRST;LAST;FIRST;0", "@ORDERBY_LAST_FIRST", "LAST;FIRST", 0},
        {"BYZIP;ZIP;4", "BYZIP", "ZIP", 4},
        {"EXPR;;16", "EXPR", "", 16},
        {"TWO;CITY", "TWO", "CITY", 0},
        {"ALONE", "ALONE", "", 0},
        {"BAD;A;B;x", "BAD", "A;B", 0},
    };
    for (const Case& c : cases) {
        const TMemIndexLine index = ParseMemIndexLine(c.line);
        EXPECT_EQ(index.Name, c.name) << c.line;
        EXPECT_EQ(index.Fields, c.fields) << c.line;
        EXPECT_EQ(index.Options.Bits(), c.options) << c.line;
    }
    EXPECT_EQ(FormatMemIndexLine("@ORDERBY_DESCRIPT", "DESCRIPT", {}),
              "@ORDERBY_DESCRIPT;DESCRIPT;0");
    EXPECT_EQ(FormatMemIndexLine("D", "LAST", IndexOptions{IndexOption::Descending}), "D;LAST;4");
}

TEST(MemTableFile, ProgressPerRecord) {
    // Records of 100 bytes: 8 fields of 11 bytes each (string 9) and the 12 trailing bytes.
    std::string fields;
    for (int i = 0; i < 8; ++i) fields += "F" + std::to_string(i) + ";1;9;0\r";
    std::string head = "[FIELD]\r" + fields + "[INDEX]\r[DATA]\r";
    // A version-1 file of 2,000 bytes.
    const std::string bytes = head + std::string(2000 - head.size(), 'x');
    TMemDataSet ds;
    RecordingProgress progress;
    ds.SetLoadProgress(&progress);
    ds.LoadFromBytes(bytes);
    EXPECT_EQ(ds.RecordSize(), 100u);
    ASSERT_GE(progress.Texts.size(), 12u);
    EXPECT_EQ(progress.Texts[11], " 12 of 20");
    EXPECT_EQ(progress.Pumps, static_cast<int>(progress.Texts.size()));

    progress.Texts.clear();
    progress.Visible = false;
    TMemDataSet hidden;
    hidden.SetLoadProgress(&progress);
    hidden.LoadFromBytes(bytes);
    EXPECT_TRUE(progress.Texts.empty());
    EXPECT_GT(progress.Pumps, 12);
}

TEST(MemTableFile, ShortDataKeepsWhatWasRead) {
    // The count promises 5 records, but the data hold two images and 3 more bytes. The load ends
    // without an error and keeps the two whole records.
    const std::string bytes = "[INFO]\rVersion=2\r[FIELD]\rCODE;1;3;0\rN;3;0;0\r[INDEX]\r[DATA]\r" +
                              Int32(5) + CodeImage("AB", 1) + CodeImage("CD", 2) + "xyz";
    TMemDataSet ds;
    ds.LoadFromBytes(bytes);
    EXPECT_THAT(Column(ds, "CODE"), ElementsAre("AB", "CD"));
}

TEST(MemTableFile, Errors) {
    auto open = MakePeople({"Smith,Ann,,1"});
    std::istringstream in("[FIELD]\r");
    try {
        open->LoadFromStream(in);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation on an open dataset");
    }
    auto closed = MakeReturnAddresses();
    std::ostringstream out;
    try {
        closed->SaveToStream(out);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation on a closed dataset");
    }
    // The refusal comes before the first byte is written, so the stream stays empty.
    EXPECT_TRUE(out.str().empty());

    TMemDataSet version;
    try {
        version.LoadFromBytes("[INFO]\rVersion=two;x\r[FIELD]\rA\r[INDEX]\r[DATA]\r");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'two' is not a valid integer value");
    }
    EXPECT_FALSE(version.Active());

    // Names clash without regard to case, and the message quotes the later spelling. The second
    // load reuses this dataset, so the first failure must leave it ready to load again.
    TMemDataSet duplicate;
    try {
        duplicate.LoadFromBytes("[FIELD]\rA;1;5;0\ra;1;5;0\r");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Duplicate field name 'a'");
    }
    try {
        duplicate.LoadFromBytes("[FIELD]\rA;1;5;0\r[INDEX]\rX;A;0\rx;A;0\r");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Duplicate index name 'x'");
    }
    TMemDataSet unknown;
    try {
        unknown.LoadFromBytes("[FIELD]\rODD;13;4;0\r[INDEX]\r[DATA]\r");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'ODD' is of an unsupported type");
    }
    EXPECT_FALSE(unknown.Active());
}

TEST(MemTableFile, DamagedFilesGiveClearErrors) {
    const std::string head =
        "[INFO]\rVersion=2\r[FIELD]\rCODE;1;3;0\rMEMO;16;0;0\r[INDEX]\r[DATA]\r";
    // CODE 5 + MEMO 2 + 4 BLOB reference + 12 = 23 bytes.
    const std::string image = std::string("AB\0\0\1\0\0", 7) + std::string(16, '\0');
    struct Case {
        std::string blobs;
        bool fails;
    };
    // A BLOB is a 4-byte length and then that many bytes, so only the first case is whole. The
    // others have a length one too long, a negative one, one far past the end, too few bytes for a
    // length, and nothing at all.
    const Case cases[] = {
        {Int32(3) + "abc", false},
        {Int32(4) + "abc", true},
        {Int32(-1), true},
        {Int32(0x7fffffff) + "abc", true},
        {"ab", true},
        {"", true},
    };
    for (const Case& c : cases) {
        TMemDataSet ds;
        const std::string bytes = head + Int32(1) + image + "\r[BLOB]\r" + c.blobs;
        if (c.fails) {
            try {
                ds.LoadFromBytes(bytes);
                ADD_FAILURE() << c.blobs.size();
            } catch (const EDatabaseError& e) {
                EXPECT_THAT(e.what(), ::testing::StartsWith("In-memory table file is damaged: "));
            }
            // Records are read before the BLOBs, so this failure leaves the dataset open with its
            // record in place. An exception does not mean that nothing was loaded.
            EXPECT_TRUE(ds.Active());
            EXPECT_EQ(ds.RecordCount(), 1);
        } else {
            ds.LoadFromBytes(bytes);
            EXPECT_EQ(ds.FieldByName("MEMO").AsString(), "abc");
        }
    }
    // Sizes that would make a record too large for the format.
    TMemDataSet huge;
    // A string takes two bytes more than its size, and 2147483647 + 2 no longer fits a signed
    // 32-bit number.
    EXPECT_THROW(huge.LoadFromBytes("[FIELD]\rA;1;2147483647;0\r[INDEX]\r[DATA]\r"),
                 EDatabaseError);
    TMemDataSet negative;
    // Neither the negative size nor a count far beyond the 100 bytes of data may raise here.
    negative.LoadFromBytes("[INFO]\rVersion=2\r[FIELD]\rA;1;-5;0\r[INDEX]\r[DATA]\r" +
                           Int32(0x7fffffff) + std::string(100, 'z'));
    EXPECT_TRUE(negative.Active());
    // Hostile range or filter order names in the file are not taken.
    TMemDataSet system;
    system.LoadFromBytes(
        "[INFO]\rVersion=2\r[FIELD]\rA;1;2;0\r[INDEX]\r@RANGE_INDEX;A;0\r@FILTER_INDEX;A;0\r"
        "[DATA]\r" +
        Int32(0));
    EXPECT_EQ(system.IndexDefinitions().Count(), 0);
}

TEST(MemTableFile, RandomDamageNeverCrashes) {
    auto ds = ThreeReturnAddresses();
    const std::string bytes = SaveBytes(*ds);
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = bytes;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The remainder needs a non-empty string. Truncating at 0 can empty it, hence the
            // refill with "x" below.
            const std::size_t at = random() % damaged.size();
            switch (random() % 3) {
                case 0:
                    damaged[at] = static_cast<char>(random());
                    break;
                case 1:
                    damaged.resize(at);
                    break;
                default:
                    damaged.insert(at, 1, static_cast<char>(random()));
                    break;
            }
            if (damaged.empty()) damaged = "x";
        }
        TMemDataSet loaded;
        // A load may succeed or raise a standard exception. If it ends open, the first column is
        // read as well, so that damage inside the records is met too.
        try {
            loaded.LoadFromBytes(damaged);
            if (loaded.Active()) Column(loaded, loaded.Fields(0).FieldName());
        } catch (const std::exception&) {
        }
    }
}

TEST(MemTableFile, Files) {
    lks::testing::ScratchFolder folder;
    auto ds = ThreeReturnAddresses();
    // Under the DESCRIPT order the first record is Cabin, which was inserted last. That is why
    // "pending" comes third after loading, where insertion order applies.
    ds->First();
    ds->Edit();
    ds->FieldByName("LINE2").SetAsString("pending");
    const auto file = folder.path() / "RETURN.DTA";
    ds->SaveToFile(file);  // the pending edit is posted first
    EXPECT_EQ(ds->State(), DataSetState::Browse);

    TMemDataSet loaded;
    loaded.LoadFromFile(folder.path() / "return.dta");  // found whatever its case
    EXPECT_THAT(Column(loaded, "LINE2"), ElementsAre("", "", "pending"));

    TMemDataSet missing;
    try {
        missing.LoadFromFile(folder.path() / "none.mem");
        FAIL();
    } catch (const EMemFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file " + (folder.path() / "none.mem").string());
    }
    const auto nowhere = folder.path() / "no-such-folder" / "x.mem";
    try {
        ds->SaveToFile(nowhere);
        FAIL();
    } catch (const EMemFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + nowhere.string());
    }
}

}  // namespace
}  // namespace lks::addresses
