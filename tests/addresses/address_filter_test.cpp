/*
 * Compares the address filter with a second, simpler reading of the same rules. The Naive
 * functions work out which records pass without touching TFilterObj; the two are compared on a
 * table of written-out answers and then on random filters. The fixture's Set resets the filter
 * before loading criteria, and Passing runs records through Matches. Later tests pin down the
 * ordering of dialog values, the byte layout of the filter file, and loading or saving when the
 * file is short, absent or cannot be created.
 */
#include "addresses/address_filter.h"

#include "address_table_support.h"
#include "addresses/field_names.h"
#include "addresses/short_string_slot.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace lks::addresses {
namespace {

using Record = testing::FieldValues;

using testing::MapRecord;

// Changes a to z only. The bytes of a UTF-8 letter such as é pass through unchanged, so é and É
// stay different, as MatchTextTest also expects.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// MM/DD/YYYY as (year, month, day); nothing for any other text.
std::optional<std::tuple<int, int, int>> NaiveDate(const std::string& text) {
    // The %c picks up anything after the year: "01/01/2000x" gives four conversions instead of
    // three and is refused, as is a text that stops early.
    int m = 0, d = 0, y = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d%c", &m, &d, &y, &tail) != 3) return std::nullopt;
    // The day is checked against 31 and not against the length of the month, so test dates must
    // exist in the calendar. "13/01/2000" in the random pool fails on the month.
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1) return std::nullopt;
    // With the year first, tuple comparison follows time: (1999, 12, 31) is below (2000, 1, 1),
    // although "12/31/1999" sorts after "01/01/2000" as text.
    return std::make_tuple(y, m, d);
}

// Modes 0, 1 and 2 are the stored values of Exact, StartsWith and Contains; another number matches
// nothing. An empty pattern matches any value in modes 1 and 2, but only an empty value in mode 0.
bool NaiveText(const std::string& pattern, const std::string& value, int mode) {
    const std::string p = Upper(pattern), v = Upper(value);
    if (mode == 0) return v == p;
    if (mode == 1) return v.compare(0, p.size(), p) == 0 && v.size() >= p.size();
    if (mode == 2) return v.find(p) != std::string::npos;
    return false;
}

// One criterion as the filter's description reads.
bool NaiveCriterion(const FilterCriterion& c, const std::string& value) {
    bool outcome;
    if (c.FieldName == "ENTDATE") {
        const auto s = NaiveDate(c.StartValue), e = NaiveDate(c.EndValue), v = NaiveDate(value);
        // One unreadable date among the three makes the outcome false. Exclude is applied
        // afterwards, so an excluding criterion lets such a record pass.
        outcome = s && e && v && *s <= *v && *v <= *e;
    } else if (Upper(c.StartValue) == Upper(c.EndValue)) {
        // Ends that are equal apart from case form a single pattern, not a range: SMITH to SMITH
        // with StartsWith takes SMITHERS, which lies above the end.
        outcome = NaiveText(c.StartValue, value, c.Mode);
    } else {
        const std::string s = Upper(c.StartValue), e = Upper(c.EndValue), v = Upper(value);
        // The mode only widens the upper end. For A to C, CAT sorts after C and passes with
        // StartsWith because it begins with C, but fails with Exact.
        outcome = v >= s && (v <= e || NaiveText(e, v, c.Mode));
    }
    return c.Exclude ? !outcome : outcome;
}

// A field the record does not have counts as empty text, so its criterion is still evaluated and
// can pass through Exclude.
bool NaivePasses(const std::vector<FilterCriterion>& criteria, bool matchAll, const Record& r) {
    std::vector<bool> outcomes;
    for (const FilterCriterion& c : criteria) {
        const auto it = r.find(c.FieldName);
        outcomes.push_back(NaiveCriterion(c, it == r.end() ? std::string() : it->second));
    }
    // Without this line an empty list would pass under matchAll but fail under "any", where no
    // true outcome can be found.
    if (outcomes.empty()) return true;
    return matchAll ? std::find(outcomes.begin(), outcomes.end(), false) == outcomes.end()
                    : std::find(outcomes.begin(), outcomes.end(), true) != outcomes.end();
}

class AddressFilterTest : public ::testing::Test {
  protected:
    // Runs after the members are built, so filter is constructed before names has its defaults.
    // The Reset in Set is what gives the criteria their field names.
    AddressFilterTest() { names.SetDefaults(); }

    // Puts the criteria into the filter (by field), the others reset.
    void Set(const std::vector<FilterCriterion>& criteria, bool matchAll) {
        // Tests call Set repeatedly on one filter, so criteria of an earlier round would otherwise
        // stay active. A field has one place in the filter: a list naming it twice would keep the
        // last entry, while NaivePasses would count both.
        filter.Reset(matchAll);
        for (const FilterCriterion& c : criteria)
            filter.Criterion(filter.IndexOfField(c.FieldName)) = c;
    }
    // The result follows the order of the records, so an expected list must be written in that
    // order too.
    std::vector<std::string> Passing(const std::vector<Record>& records) {
        std::vector<std::string> names;
        for (const Record& r : records)
            if (filter.Matches(MapRecord(r), dates)) names.push_back(r.at("LAST"));
        return names;
    }

    // The order of these members matters: names takes dialogs, and filter takes both.
    platform::ScriptedDialogs dialogs;
    TFldObj names{dialogs};
    TFilterObj filter{names, dialogs};
    dataset::TFormatSettings dates;
};

// Builds an active criterion. The braces follow the member order FieldName, StartValue, EndValue,
// Active, Exclude, Mode, so a change to that order must be repeated here.
FilterCriterion Crit(std::string field, std::string start, std::string end, MatchMode mode,
                     bool exclude = false) {
    return {std::move(field), std::move(start),
            std::move(end),   true,
            exclude,          static_cast<std::uint8_t>(mode)};
}

// The dates include both ends of 2000 and the days just outside it, an empty text and an
// unreadable one. Smith appears in two spellings with different states, so a test can tell the
// records apart.
const std::vector<Record> kRecords = {
    {{"LAST", "Smith"}, {"STATE", "NY"}, {"ENTDATE", "03/04/2000"}},
    {{"LAST", "SMITHERS"}, {"STATE", "CA"}, {"ENTDATE", ""}},
    {{"LAST", "Jones"}, {"STATE", "NY"}, {"ENTDATE", "12/31/2000"}},
    {{"LAST", "A"}, {"STATE", "TX"}, {"ENTDATE", "01/01/2001"}},
    {{"LAST", "ADAMS"}, {"STATE", "CA"}, {"ENTDATE", "01/01/2000"}},
    {{"LAST", "BAKER"}, {"STATE", ""}, {"ENTDATE", "12/31/1999"}},
    {{"LAST", "C"}, {"STATE", "NY"}, {"ENTDATE", ""}},
    {{"LAST", "CAT"}, {"STATE", "CA"}, {"ENTDATE", "not a date"}},
    {{"LAST", "smith"}, {"STATE", "CA"}, {"ENTDATE", "07/04/2000"}},
};

// Both readings are held against the written list, not merely against each other. This also
// supports the random test, where NaivePasses is the only reference.
TEST_F(AddressFilterTest, CasesAgreeWithTheNaiveReading) {
    const MatchMode exact = MatchMode::Exact, starts = MatchMode::StartsWith,
                    contains = MatchMode::Contains;
    struct Case {
        const char* what;
        std::vector<FilterCriterion> criteria;
        bool matchAll;
        std::vector<std::string> expected;
    };
    // In the case of S with CA excluded, S leaves Smith, SMITHERS and smith; the last two are in
    // CA, so only Smith remains. In the mode 7 case, BAKER sorts after the end "B" and could pass
    // only through the mode, which matches nothing.
    const std::vector<Case> cases = {
        {"start and end SMITH, starts with",
         {Crit("LAST", "SMITH", "SMITH", starts)},
         true,
         {"Smith", "SMITHERS", "smith"}},
        {"A to C exact", {Crit("LAST", "A", "C", exact)}, true, {"A", "ADAMS", "BAKER", "C"}},
        {"A to C starts with takes CAT",
         {Crit("LAST", "A", "C", starts)},
         true,
         {"A", "ADAMS", "BAKER", "C", "CAT"}},
        {"contains", {Crit("LAST", "mit", "MIT", contains)}, true, {"Smith", "SMITHERS", "smith"}},
        {"entry dates of 2000",
         {Crit("ENTDATE", "01/01/2000", "12/31/2000", exact)},
         true,
         {"Smith", "Jones", "ADAMS", "smith"}},
        {"excluding 2000 keeps the undated",
         {Crit("ENTDATE", "01/01/2000", "12/31/2000", exact, true)},
         true,
         {"SMITHERS", "A", "BAKER", "C", "CAT"}},
        {"any: an unreadable date fails its own criterion only",
         {Crit("ENTDATE", "01/01/2000", "12/31/2000", exact), Crit("LAST", "C", "C", starts)},
         false,
         {"Smith", "Jones", "ADAMS", "C", "CAT", "smith"}},
        {"all: S, and STATE CA excluded",
         {Crit("LAST", "S", "S", starts), Crit("STATE", "CA", "CA", exact, true)},
         true,
         {"Smith"}},
        {"any: STATE CA excluded",
         {Crit("STATE", "CA", "CA", exact, true)},
         false,
         {"Smith", "Jones", "A", "BAKER", "C"}},
        {"all: no criterion",
         {},
         true,
         {"Smith", "SMITHERS", "Jones", "A", "ADAMS", "BAKER", "C", "CAT", "smith"}},
        {"any: no criterion",
         {},
         false,
         {"Smith", "SMITHERS", "Jones", "A", "ADAMS", "BAKER", "C", "CAT", "smith"}},
        {"an unknown mode matches nothing at the end of a range",
         {FilterCriterion{"LAST", "A", "B", true, false, 7}},
         true,
         {"A", "ADAMS"}},
    };
    for (const Case& c : cases) {
        Set(c.criteria, c.matchAll);
        EXPECT_EQ(Passing(kRecords), c.expected) << c.what;
        std::vector<std::string> naive;
        for (const Record& r : kRecords)
            if (NaivePasses(c.criteria, c.matchAll, r)) naive.push_back(r.at("LAST"));
        EXPECT_EQ(naive, c.expected) << c.what << " (naive)";
        // Crit and the hand-built criterion are active, so the filter counts as empty exactly when
        // the list is.
        EXPECT_EQ(filter.IsEmpty(), c.criteria.empty()) << c.what;
    }
}

TEST_F(AddressFilterTest, RandomFiltersAgreeWithTheNaiveReading) {
    // Small pools make equal ends and matches frequent. They mix letter case, and the empty text
    // can become a value, a start or an end.
    const std::vector<std::string> lasts = {"",   "A",     "ADAMS",    "baker", "C", "CAT",
                                            "Cz", "Smith", "SMITHSON", "zed",   "b", "ab"};
    const std::vector<std::string> states = {"", "CA", "NY", "ca", "N"};
    const std::vector<std::string> dates_ = {"",           "01/01/2000", "12/31/2000",
                                             "06/15/1999", "02/29/2000", "13/01/2000"};
    // A fixed seed lets a failing round be repeated with the same build. The distribution's
    // algorithm is left to the standard library, so another library may draw other filters.
    std::mt19937 random(27);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    std::vector<Record> records;
    for (int i = 0; i < 60; ++i)
        records.push_back(
            {{"LAST", pick(lasts)}, {"STATE", pick(states)}, {"ENTDATE", pick(dates_)}});
    for (int round = 0; round < 400; ++round) {
        std::vector<FilterCriterion> criteria;
        // Each field is offered once per round, which keeps to the one place per field that Set
        // relies on. The pools are held by pointer so that the list does not copy them.
        for (const auto& [field, pool] : {std::pair{"LAST", &lasts}, std::pair{"STATE", &states},
                                          std::pair{"ENTDATE", &dates_}}) {
            if (random() % 2 == 0) continue;
            // Start and end are drawn independently and may be reversed. From "C" to "A" with
            // Contains, CAT still passes: it is not below C, and it contains the end A.
            criteria.push_back(Crit(field, pick(*pool), pick(*pool),
                                    static_cast<MatchMode>(random() % 3), random() % 3 == 0));
        }
        const bool matchAll = random() % 2 == 0;
        Set(criteria, matchAll);
        for (const Record& r : records)
            ASSERT_EQ(filter.Matches(MapRecord(r), dates), NaivePasses(criteria, matchAll, r))
                << "round " << round << " record " << r.at("LAST") << "/" << r.at("STATE") << "/"
                << r.at("ENTDATE");
    }
}

// The pattern comes first and the value second; swapping them would make the prefix case "smith"
// in "Smithson" fail.
TEST(MatchTextTest, UpperCasesAsciiLettersOnly) {
    EXPECT_TRUE(MatchText("smith", "SMITH", 0));
    EXPECT_FALSE(MatchText("smith", "SMITHSON", 0));
    EXPECT_TRUE(MatchText("smith", "Smithson", 1));
    EXPECT_FALSE(MatchText("son", "Smithson", 1));
    EXPECT_TRUE(MatchText("son", "Smithson", 2));
    EXPECT_TRUE(MatchText("", "anything", 2));
    EXPECT_FALSE(MatchText("é", "É", 0));  // only a to z change case
    // Even equal texts do not match in a mode outside 0 to 2.
    EXPECT_FALSE(MatchText("a", "a", 3));
}

TEST_F(AddressFilterTest, DialogValuesAreOrderedAndCut) {
    std::string start, end;
    ASSERT_TRUE(
        OrderCriterionValues("ENTDATE", "12/31/2000", "01/01/2000", false, dates, start, end));
    EXPECT_EQ(start, "01/01/2000");
    EXPECT_EQ(end, "12/31/2000");
    ASSERT_TRUE(OrderCriterionValues("LAST", "smith", "Adams", false, dates, start, end));
    EXPECT_EQ(start, "Adams");
    EXPECT_EQ(end, "smith");
    ASSERT_TRUE(OrderCriterionValues("LAST", "b", "A", false, dates, start, end));
    EXPECT_EQ(start, "A");
    ASSERT_TRUE(OrderCriterionValues("LAST", "b", "A", true, dates, start, end));
    EXPECT_EQ(start, "A");  // "A" < "b" by code
    // "B" is 66 and "a" is 97, so the pair is swapped. An order that ignored letter case would
    // keep "a" first; the text pairs before this one come out the same under either order.
    ASSERT_TRUE(OrderCriterionValues("LAST", "a", "B", true, dates, start, end));
    EXPECT_EQ(start, "B");  // "B" < "a" by code
    // Both values are cut to 80 characters, the room a value has in the filter file.
    ASSERT_TRUE(OrderCriterionValues("LAST", std::string(90, 'x'), std::string(85, 'y'), false,
                                     dates, start, end));
    EXPECT_EQ(start, std::string(80, 'x'));
    EXPECT_EQ(end, std::string(80, 'y'));
    // The two refusals differ: an unreadable date returns false, while text the slot cannot hold
    // throws.
    EXPECT_FALSE(OrderCriterionValues("ENTDATE", "soon", "01/01/2000", false, dates, start, end));
    EXPECT_THROW(OrderCriterionValues("LAST", "日本", "x", false, dates, start, end),
                 SlotTextError);
}

TEST_F(AddressFilterTest, ResetGivesEveryCriterionItsFieldAndStartsWith) {
    // Changes the field name, values, mode and both flags, so anything Reset left behind would
    // show in the loop.
    filter.Criterion(3) = Crit("X", "a", "b", MatchMode::Exact, true);
    filter.Reset(false);
    EXPECT_FALSE(filter.MatchAll());
    EXPECT_TRUE(filter.IsEmpty());
    for (int i = 0; i < TFilterObj::kCriterionCount; ++i) {
        const FilterCriterion& c = filter.Criterion(i);
        EXPECT_EQ(c.FieldName, names.Entry(i).FieldName);
        EXPECT_EQ(c.Mode, 1);
        EXPECT_FALSE(c.Active || c.Exclude);
        EXPECT_TRUE(c.StartValue.empty() && c.EndValue.empty());
    }
    filter.Criterion(1) = Crit("FIRST", "a", "a", MatchMode::Exact);
    filter.ResetCriterion(1);
    // Compared as a whole, so a default FilterCriterion must itself be in the reset state,
    // StartsWith included.
    FilterCriterion reset;
    reset.FieldName = "FIRST";
    EXPECT_EQ(filter.Criterion(1), reset);
    EXPECT_FALSE(filter.MatchAll());
}

TEST_F(AddressFilterTest, TheFileIsTheCriteriaByteForByte) {
    filter.Reset(true);
    filter.Criterion(1) = Crit("FIRST", "Ann", "Bob", MatchMode::Contains, true);
    filter.Criterion(14) = Crit("ENTDATE", "01/01/2000", "12/31/2000", MatchMode::Exact);
    // 35 criteria of 247 bytes give 8645. Within one, the field name starts at 0, the start value
    // at 81, the end value at 162; the active flag is at 243, the exclude flag at 245 and the mode
    // at 246.
    std::string expected(8645, '\0');
    for (int i = 0; i < 35; ++i) {
        const std::string& name = names.Entry(i).FieldName;
        const std::size_t at = static_cast<std::size_t>(i) * 247;
        expected[at] = static_cast<char>(name.size());
        expected.replace(at + 1, name.size(), name);
        expected[at + 246] = 1;
    }
    // Writes a length byte and then the text at an absolute offset; the rest of the slot keeps its
    // zeros, which belong to the expected bytes.
    auto put = [&](std::size_t at, std::string_view text) {
        expected[at] = static_cast<char>(text.size());
        expected.replace(at + 1, text.size(), text);
    };
    put(247 + 81, "Ann");
    put(247 + 162, "Bob");
    expected[247 + 243] = 1;
    expected[247 + 245] = 1;
    expected[247 + 246] = 2;
    put(14 * 247 + 81, "01/01/2000");
    put(14 * 247 + 162, "12/31/2000");
    expected[14 * 247 + 243] = 1;
    // Replaces the 1 written by the loop, because Exact is stored as 0.
    expected[14 * 247 + 246] = 0;
    EXPECT_EQ(filter.Serialize(), expected);

    lks::testing::ScratchFolder folder;
    const auto file = folder / "Smiths.flt";
    ASSERT_TRUE(filter.SaveToFile(file));
    EXPECT_EQ(lks::testing::ReadText(file), expected);
    EXPECT_EQ(std::filesystem::file_size(file), 8645u);

    TFilterObj loaded(names, dialogs);
    // Starts with the opposite flag to the saved filter, so a load that changed it would be
    // noticed.
    loaded.Reset(false);
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_EQ(loaded.Serialize(), expected);
    EXPECT_EQ(loaded.Criterion(1), filter.Criterion(1));
    EXPECT_FALSE(loaded.MatchAll());  // the flag is not in the file
}

TEST_F(AddressFilterTest, LoadingTakesWholeRecordsAndClampsLengths) {
    filter.Reset(true);
    filter.Criterion(0) = Crit("LAST", "A", "C", MatchMode::Exact);
    filter.Criterion(1) = Crit("FIRST", "x", "x", MatchMode::Contains);
    // Two whole records and 100 bytes of a third, 594 bytes in all. The fragment must not become
    // criterion 2.
    std::string bytes = filter.Serialize().substr(0, 2 * 247 + 100);
    bytes[81] = static_cast<char>(200);  // a length beyond the 80 characters of the slot
    lks::testing::ScratchFolder folder;
    {
        // The inner block closes the stream, so the bytes are written out before LoadFromFile
        // opens the file.
        std::ofstream out(folder / "short.flt", std::ios::binary);
        out << bytes;
    }
    TFilterObj loaded(names, dialogs);
    // Lies beyond the records in the file, so it shows that a successful load also clears criteria
    // the file does not reach.
    loaded.Criterion(5) = Crit("ORG", "q", "q", MatchMode::Exact);
    ASSERT_TRUE(loaded.LoadFromFile(folder / "short.flt"));
    // Unclamped, 200 characters from byte 82 would run through the end value and the flags into
    // the next record.
    EXPECT_EQ(loaded.Criterion(0).StartValue.size(), 80u);
    EXPECT_EQ(loaded.Criterion(1), filter.Criterion(1));
    EXPECT_FALSE(loaded.Criterion(2).Active);
    EXPECT_FALSE(loaded.Criterion(5).Active);  // reset

    // A file that cannot be opened changes nothing.
    loaded.Criterion(5) = Crit("ORG", "q", "q", MatchMode::Exact);
    EXPECT_FALSE(loaded.LoadFromFile(folder / "missing.flt"));
    EXPECT_TRUE(loaded.Criterion(5).Active);
}

TEST_F(AddressFilterTest, AFileThatCannotBeMadeIsReported) {
    lks::testing::ScratchFolder folder;
    // The folders "no" and "such" do not exist, which makes creating the file fail.
    const auto file = folder / "no" / "such" / "x.flt";
    dialogs.Answer("OK");
    EXPECT_FALSE(filter.SaveToFile(file));
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(dialogs.Texts()[0], "can't make " + file.string());
}

TEST(FilterFilePathTest, TakesPlainNamesWithTheExtension) {
    EXPECT_EQ(FilterFilePath("/f/", "Smiths", ".flt"), std::filesystem::path("/f/Smiths.flt"));
    // An extension already in the name is replaced, not added to. The names below that are empty
    // or would lead out of the folder give no path.
    EXPECT_EQ(FilterFilePath("/f/", "Smiths.txt", ".qfl"), std::filesystem::path("/f/Smiths.qfl"));
    EXPECT_EQ(FilterFilePath("/f/", "", ".flt"), std::nullopt);
    EXPECT_EQ(FilterFilePath("/f/", "../x", ".flt"), std::nullopt);
    EXPECT_EQ(FilterFilePath("/f/", "..", ".flt"), std::nullopt);
}

}  // namespace
}  // namespace lks::addresses
