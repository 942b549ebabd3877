/*
 * Checks header tag expansion, status and error texts, reports to a fax owner and the naming of
 * received files. The tests build a record with MakeFaxCommonData(), change a few fields and
 * compare the texts that come back. Clock texts, month, day and the file-exists check are passed
 * in, so header lines and file names can be compared with fixed strings. Owner callbacks are
 * recorded in one list, which checks their order as well as their arguments.
 */
#include "fax/fax_common.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fax/fax_error.h"

namespace lks::fax {
namespace {

FaxCommonData HeaderData() {
    FaxCommonData data = MakeFaxCommonData("555 1234", nullptr);
    data.header_title = "ACME";
    data.header_sender = "Ann Smith";
    data.header_recipient = "Bob";
    data.page_count = 3;
    data.current_page = 2;
    return data;
}

const HeaderClock kClock{"12/13/26", "6:30:00 PM"};

struct TagCase {
    const char* name;
    const char* line;
    const char* expected;
};

class HeaderTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(HeaderTagTest, ExpandsTags) {
    EXPECT_EQ(ExpandHeaderTags(HeaderData(), GetParam().line, kClock), GetParam().expected);
}

// Tag letters count in either case, and a tag runs up to the next blank. "$Xyz" therefore vanishes
// whole while the blanks on both sides stay, which leaves two. For the same reason "$T$D" is one
// tag: its first letter gives the time, and the rest is swallowed.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderTagTest,
                         ::testing::Values(
                             // "$D," is one tag: the comma goes with it.
                             TagCase{"comma_glued_to_date", "$S  From: $F  $I  $D, $T",
                                     "ACME  From: Ann Smith  555 1234  12/13/26 6:30:00 PM"},
                             TagCase{"lower_case_letters", "$s $f $r $i",
                                     "ACME Ann Smith Bob 555 1234"},
                             TagCase{"page_and_count", "Page $P of $N", "Page 2 of 3"},
                             TagCase{"lone_dollar_at_end", "Fax $", "Fax "},
                             TagCase{"unknown_tag_takes_its_word", "a $Xyz b", "a  b"},
                             TagCase{"dollar_before_blank", "a $ b", "a  b"},
                             TagCase{"no_tags", "plain text", "plain text"},
                             TagCase{"tag_at_start_and_end", "$T$D", "6:30:00 PM"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The total is cover_count plus page_count, here 1 + 3 = 4. While the cover is being sent,
// current_page is printed as it stands; afterwards the cover is added, so page 1 prints as 2 and
// page 2 as 3.
TEST(HeaderLineTest, PageTagCountsTheCover) {
    FaxCommonData data = HeaderData();
    data.cover_count = 1;
    data.sending_cover = true;
    data.current_page = 1;
    EXPECT_EQ(ExpandHeaderTags(data, "$P of $N", kClock), "1 of 4");
    data.sending_cover = false;
    EXPECT_EQ(ExpandHeaderTags(data, "$P of $N", kClock), "2 of 4");
    data.current_page = 2;
    EXPECT_EQ(ExpandHeaderTags(data, "$P of $N", kClock), "3 of 4");
}

TEST(HeaderLineTest, ValuesHoldingTagsAreNotScannedAgain) {
    FaxCommonData data = HeaderData();
    data.header_title = "$S and $S";  // would reproduce itself for ever if scanned again
    data.header_sender = "$D";
    EXPECT_EQ(ExpandHeaderTags(data, "$S / $F", kClock), "$S and $S / $D");
}

// The line would be 200 + 1 + 200 characters. The cut falls inside the second value: 200 + 1 + 54
// = 255.
TEST(HeaderLineTest, ResultIsCutTo255Characters) {
    FaxCommonData data = HeaderData();
    data.header_title = std::string(200, 'x');
    const std::string line = ExpandHeaderTags(data, "$S $S", kClock);
    EXPECT_EQ(line.size(), 255u);
    EXPECT_EQ(line, std::string(200, 'x') + " " + std::string(54, 'x'));
}

TEST(HeaderClockTest, GivesDateAndTimeTexts) {
    const HeaderClock clock = HeaderClock::At(std::chrono::system_clock::now());
    EXPECT_FALSE(clock.date.empty());
    EXPECT_FALSE(clock.time.empty());
}

// Of the 24 digits given, the first 20 are kept, which is the width of the id field in the TSI and
// CSI frames.
TEST(FaxCommonDataTest, NewRecordHasTheDefaults) {
    const FaxCommonData data = MakeFaxCommonData("123456789012345678901234", nullptr);
    EXPECT_EQ(data.station_id, "12345678901234567890");
    EXPECT_EQ(data.dial_attempts, 1);
    EXPECT_EQ(data.options, 0);
    EXPECT_EQ(data.status_interval, 1);
    EXPECT_EQ(data.fax_file_ext, "FXF");
    EXPECT_EQ(data.fax_class, FaxClass::fcUnknown);
}

// Codes outside 4801 to 4843 give an empty text, and so does the gap at 4830 inside that range.
// The loop holds each text in the range to 80 characters.
TEST(FaxStatusTextTest, TextsOfTheStatusCodes) {
    EXPECT_EQ(FaxStatusText(4801), "Initializing modem for fax processing");
    EXPECT_EQ(FaxStatusText(4803), "Busy, waiting until redial...");
    EXPECT_EQ(FaxStatusText(4808), "Connecting...");
    EXPECT_EQ(FaxStatusText(4828), "Got Class 2 FHNG code");
    EXPECT_EQ(FaxStatusText(4843), "Finished");
    EXPECT_EQ(FaxStatusText(4800), "");
    EXPECT_EQ(FaxStatusText(4844), "");
    EXPECT_EQ(FaxStatusText(4830), "");
    for (int code = 4801; code <= 4843; ++code) EXPECT_LE(FaxStatusText(code).size(), 80u) << code;
}

TEST(FaxErrorTextTest, TextsOfTheRunCodes) {
    EXPECT_EQ(FaxErrorText(-5001), "No more trigger slots");
    EXPECT_EQ(FaxErrorText(-6005), "Cancel requested");
    EXPECT_EQ(FaxErrorText(-6006), "Fatal time out");
    EXPECT_EQ(FaxErrorText(-8061), "Bad response from modem");
    EXPECT_EQ(FaxErrorText(-8074), "Remote fax did not answer");
}

// Writes each callback down as one line of text. Enum arguments are stored as their integer
// values, so the expected list also pins the numbering of the enums.
class RecordingOwner final : public FaxOwner {
  public:
    bool OnNextFaxRequest() override {
        calls.push_back("next");
        return next;
    }
    void OnFaxStatus(FaxStatusKind kind) override {
        calls.push_back("status " + std::to_string(static_cast<int>(kind)));
    }
    void OnFaxLog(FaxLogCode code) override {
        calls.push_back("log " + std::to_string(static_cast<int>(code)));
    }
    void OnFileNameRequest() override { calls.push_back("file name"); }
    bool OnAcceptRequest() override {
        calls.push_back("accept");
        return true;
    }
    void OnFaxError(int code) override { calls.push_back("error " + std::to_string(code)); }
    void OnFaxFinish(int code) override { calls.push_back("finish " + std::to_string(code)); }

    bool next = true;
    std::vector<std::string> calls;
};

TEST(FaxReportTest, ReportsGoToTheOwner) {
    RecordingOwner owner;
    FaxCommonData data = MakeFaxCommonData("1", &owner);
    EXPECT_TRUE(RequestNextFax(data));
    // The two flags together choose the kind that is reported: the first alone gives 1, the second
    // alone gives 2, and both give 0.
    ReportFaxStatus(data, true, false);
    ReportFaxStatus(data, false, true);
    ReportFaxStatus(data, true, true);
    ReportFaxLog(data, FaxLogCode::kTransmitOk);
    EXPECT_TRUE(RequestAccept(data));
    // The code is stored in the record and also passed to OnFaxError. No "finish" entry follows in
    // the list, so recording an error does not end the fax by itself.
    RecordFaxError(data, -8061);
    EXPECT_EQ(data.error, -8061);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"next", "status 1", "status 2", "status 0",
                                                     "log 2", "accept", "error -8061"}));
    // A record may have no owner. The request for a next fax is then answered with false, and an
    // error is still stored in the record.
    FaxCommonData orphan = MakeFaxCommonData("1", nullptr);
    EXPECT_FALSE(RequestNextFax(orphan));
    RecordFaxError(orphan, -6006);
    EXPECT_EQ(orphan.error, -6006);
}

TEST(ReceivedFileNameTest, ByCountByDateAndWhenAllAreTaken) {
    FaxCommonData data = MakeFaxCommonData("1", nullptr);
    std::set<std::string> existing{"FAX0001.FXF", "FAX0002.FXF"};
    // Stands in for the disk. It is asked with the whole path, so FAX0001.FXF counts as taken
    // without a folder but is free again under /srv/fax.
    const auto exists = [&existing](const std::string& name) { return existing.count(name) > 0; };
    EXPECT_EQ(ReceivedFaxFileName(data, ReceivedFileNaming::kByCount, 3, 7, exists), "FAX0003.FXF");
    // By date, the name starts with month and day in two digits each, then a four-digit counter:
    // 03, 07, 0001.
    EXPECT_EQ(ReceivedFaxFileName(data, ReceivedFileNaming::kByDate, 3, 7, exists), "03070001.FXF");

    data.destination_dir = "/srv/fax";
    EXPECT_EQ(ReceivedFaxFileName(data, ReceivedFileNaming::kByCount, 3, 7, exists),
              "/srv/fax/FAX0001.FXF");
    // A folder that already ends in a slash does not get a second one.
    data.destination_dir = "/srv/fax/";
    EXPECT_EQ(ReceivedFaxFileName(data, ReceivedFileNaming::kByDate, 12, 31, exists),
              "/srv/fax/12310001.FXF");

    data.destination_dir.clear();
    // Reports each name that starts with FAX as taken. The search by count must then give up and
    // fall back to the fixed name instead of looping on.
    const auto all = [](const std::string& name) { return name.rfind("FAX", 0) == 0; };
    EXPECT_EQ(ReceivedFaxFileName(data, ReceivedFileNaming::kByCount, 1, 1, all), "NONAME.FXF");
}

}  // namespace
}  // namespace lks::fax
