#include "dataset_support.h"
#include "platform/application_exception.h"
#include "tabledb/session.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

namespace lks::tabledb {
namespace {

using dataset::LocateOption;
using dataset::LocateOptions;
using dataset::Variant;
using testing::Column;
using testing::TestTable;
using Names = std::vector<std::string>;

class DataSetSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::CreatePeople(dir_.Path(), {{"Smith", "Ann", "Paris", 3},
                                            {"Jones", "Bob", "Rome", 1},
                                            {"Smythe", "Cid", "Paris", 2},
                                            {"Adams", "Dee", "Oslo", 5},
                                            {"smart", "Eve", "", 4},
                                            {"Sm*th", "Fay", "Rome", 6}});
    }
    void TearDown() override { Session().SetActive(false); }

    // Without a lookup cursor, searches off the current index scan the records.
    std::unique_ptr<TestTable> Open(std::string_view index = {}, bool lookupCursor = false) {
        auto table = std::make_unique<TestTable>(dir_.Path(), "PEOPLE", index);
        table->NoLookupCursor = !lookupCursor;
        table->Open();
        return table;
    }

    tablestore::testing::ScratchDir dir_;
};

TEST_F(DataSetSearchTest, TheTextFilterNarrowsBeforeTheRecordFilter) {
    auto table = Open();
    std::vector<std::string> asked;
    table->SetOnFilterRecord([&](dataset::TDataSet& ds, bool& accept) {
        asked.push_back(ds.FieldByName("LAST").AsString());
        accept = ds.FieldByName("N").AsInteger() > 2;
    });
    table->SetFilter("CITY = 'Paris' OR CITY = 'Rome'");
    EXPECT_EQ(table->RecordCount(), 6);  // not filtered yet
    table->SetFiltered(true);
    EXPECT_EQ(Column(*table, "LAST"), (Names{"Smith", "Sm*th"}));
    EXPECT_EQ(table->RecordCount(), 2);
    for (const std::string& last : asked) EXPECT_NE(last, "Adams");
    EXPECT_FALSE(table->IsSequenced());
    table->Last();
    EXPECT_EQ(table->RecNo(), 2);

    table->SetFilter("CITY = 'Rome'");
    EXPECT_EQ(Column(*table, "LAST"), (Names{"Sm*th"}));
    table->SetOnFilterRecord(nullptr);
    EXPECT_EQ(Column(*table, "LAST"), (Names{"Jones", "Sm*th"}));
    table->SetFilterOptions({dataset::FilterOption::CaseInsensitive});
    table->SetFilter("LAST = 'SM*'");
    EXPECT_EQ(Column(*table, "LAST"), (Names{"Smith", "Smythe", "smart", "Sm*th"}));
    table->SetFilterOptions(
        {dataset::FilterOption::CaseInsensitive, dataset::FilterOption::NoPartialCompare});
    EXPECT_EQ(Column(*table, "LAST"), Names{});
    table->SetFilter("LAST = 'SM*TH'");
    EXPECT_EQ(Column(*table, "LAST"), (Names{"Sm*th"}));
    table->SetFiltered(false);
    EXPECT_EQ(table->RecordCount(), 6);
}

// The filters are the engine cursor's own: counts and moves come from its record set, and
// once positions are known the record filter is not asked again. The order is an index,
// whose entries the engine numbers hidden ones included, so the dataset counts places.
TEST_F(DataSetSearchTest, CountsAndRecordNumbersComeFromTheEngineFilters) {
    auto table = Open();
    int asked = 0;
    table->SetOnFilterRecord([&](dataset::TDataSet& ds, bool& accept) {
        ++asked;
        accept = ds.FieldByName("N").AsInteger() >= 2;
    });
    table->SetFilter("CITY = 'Paris' OR CITY = 'Rome'");
    table->SetFiltered(true);
    ASSERT_EQ(table->Handle()->FilterCount(), 2);
    EXPECT_TRUE(table->Handle()->Filtered());
    EXPECT_EQ(table->RecordCount(), 3);
    table->Last();
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Sm*th");
    EXPECT_EQ(table->RecNo(), 3);
    const int askedWhileBuilding = asked;
    table->SetRecNo(2);
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Smythe");
    EXPECT_EQ(table->RecNo(), 2);
    table->Prior();
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Smith");
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(asked, askedWhileBuilding);

    table->SetFiltered(false);
    EXPECT_EQ(table->RecordCount(), 6);
    table->SetOnFilterRecord(nullptr);
    table->SetFilter({});
    EXPECT_EQ(table->Handle()->FilterCount(), 0);
}

TEST_F(DataSetSearchTest, IndexSeeksSeeOnlyTheFilteredRecords) {
    auto table = Open("ByLast");
    table->SetFilter("CITY = 'Paris'");
    table->SetFiltered(true);
    EXPECT_EQ(table->RecordCount(), 2);
    EXPECT_FALSE(table->Locate("LAST", Variant("Jones"), {}));
    EXPECT_TRUE(table->Lookup("LAST", Variant("Jones"), "FIRST").IsNull());
    EXPECT_TRUE(table->Locate("LAST", Variant("Smythe"), {}));
    EXPECT_EQ(table->FieldByName("FIRST").AsString(), "Cid");
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_TRUE(table->Locate("LAST", Variant("Smi*"), {LocateOption::PartialKey}));
    EXPECT_EQ(table->RecNo(), 1);
    // A new record the filter takes joins the set; one it refuses does not.
    table->AppendRecord({Variant(), Variant("Baker"), Variant("Gil"), Variant("Paris")});
    table->AppendRecord({Variant(), Variant("Cole"), Variant("Hal"), Variant("Oslo")});
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(Column(*table, "LAST"), (Names{"Baker", "Smith", "Smythe"}));
}

// Grid rows are read by position from a copy of the cursor, which must follow the filters.
TEST_F(DataSetSearchTest, RowsReadByPositionFollowFilterChanges) {
    auto table = Open();
    const auto lastAt = [&](int recNo) -> std::string {
        dataset::TDataSet::DisplayScope row(*table, recNo);
        return row.Ok() ? table->FieldByName("LAST").AsString() : "<none>";
    };
    EXPECT_EQ(lastAt(6), "Sm*th");
    table->SetFilter("CITY = 'Rome'");
    table->SetFiltered(true);
    EXPECT_EQ(lastAt(1), "Jones");
    EXPECT_EQ(lastAt(2), "Sm*th");
    EXPECT_EQ(lastAt(3), "<none>");
    table->SetFilter("N > 4");
    EXPECT_EQ(lastAt(1), "Adams");
    EXPECT_EQ(lastAt(2), "Sm*th");
    table->SetFiltered(false);
    EXPECT_EQ(lastAt(3), "Smythe");
}

// The copy must also follow the order and the range: a grid reads its rows from it.
TEST_F(DataSetSearchTest, RowsReadByPositionFollowOrderAndRangeChanges) {
    auto table = Open();
    const auto lastAt = [&](int recNo) -> std::string {
        dataset::TDataSet::DisplayScope row(*table, recNo);
        return row.Ok() ? table->FieldByName("LAST").AsString() : "<none>";
    };
    EXPECT_EQ(lastAt(1), "Smith");
    table->SetIndexName("ByLast");
    EXPECT_EQ(lastAt(1), "Adams");
    EXPECT_EQ(lastAt(6), "smart");
    table->SetRecNo(2);
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Jones");
    table->SetIndexName("ByCity");
    EXPECT_EQ(lastAt(1), "smart");
    table->SetRange({Variant("Paris")}, {Variant("Paris")});
    EXPECT_EQ(lastAt(1), "Smith");
    EXPECT_EQ(lastAt(2), "Smythe");
    EXPECT_EQ(lastAt(3), "<none>");
    table->CancelRange();
    EXPECT_EQ(lastAt(3), "Smith");
    EXPECT_EQ(lastAt(6), "Sm*th");
}

TEST_F(DataSetSearchTest, FilterChangesMoveAnOpenDatasetToItsFirstRecord) {
    auto table = Open();
    table->Last();
    table->SetFiltered(false);  // the value it has
    EXPECT_EQ(table->RecNo(), 1);
    table->Last();
    table->SetFilter("N > 3");  // unfiltered: the filter is made but not applied
    EXPECT_EQ(table->RecordCount(), 6);
    table->SetFiltered(true);
    EXPECT_EQ(Column(*table, "N"), (Names{"5", "4", "6"}));
}

TEST_F(DataSetSearchTest, AFaultyFilterRaisesTheEngineErrorAndKeepsTheOldOne) {
    auto table = Open();
    table->SetFilter("N > 3");
    table->SetFiltered(true);
    try {
        table->SetFilter("N >");
        ADD_FAILURE();
    } catch (const tablestore::ELksEngineError& e) {
        EXPECT_EQ(e.Code(), tablestore::err::FilterError);
    }
    EXPECT_EQ(table->Filter(), "N > 3");
    EXPECT_EQ(table->RecordCount(), 3);
}

TEST_F(DataSetSearchTest, AFailingFilterHandlerGoesToTheApplicationAndKeepsItsAnswer) {
    std::vector<std::string> reported;
    auto previous = platform::SetApplicationExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(std::move(error));
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    });
    auto table = Open();
    table->SetOnFilterRecord([](dataset::TDataSet& ds, bool& accept) {
        const int n = ds.FieldByName("N").AsInteger();
        if (n == 1) accept = false;
        if (n <= 2) throw std::runtime_error("handler failed");
    });
    table->SetFiltered(true);
    // N 1 cleared Accept before failing; N 2 failed with Accept still set.
    EXPECT_EQ(Column(*table, "N"), (Names{"3", "2", "5", "4", "6"}));
    EXPECT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), "handler failed");
    platform::SetApplicationExceptionHandler(previous);
}

TEST_F(DataSetSearchTest, FindFirstAndNextUseTheFiltersOnlyWhileSearching) {
    auto table = Open();
    table->SetFilter("CITY = 'Paris'");
    EXPECT_TRUE(table->FindFirst());
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Smith");
    EXPECT_TRUE(table->FindNext());
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Smythe");
    EXPECT_FALSE(table->FindNext());
    EXPECT_FALSE(table->Found());
    EXPECT_TRUE(table->FindLast());
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Smythe");
    EXPECT_TRUE(table->FindPrior());
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Smith");
    EXPECT_EQ(table->RecordCount(), 6);  // the filters are off again
    table->Next();
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Jones");
}

// The three ways a search goes: a seek on the dataset's own index, a seek on a lookup
// cursor, and a scan with a search filter. They give the same answers.
enum class Path { OwnIndex, LookupCursor, Scan };

struct LocateCase {
    std::string_view name;
    Variant value;
    LocateOptions options;
    std::string expected;  // FIRST of the record found; empty when none
};

TEST_F(DataSetSearchTest, LocateAndLookupAgreeOnEveryPath) {
    const std::vector<LocateCase> cases = {
        {"exact", Variant("Smythe"), {}, "Cid"},
        {"exact missing", Variant("Smyth"), {}, ""},
        {"partial", Variant("Smy"), {LocateOption::PartialKey}, "Cid"},
        {"partial star", Variant("Smy*"), {LocateOption::PartialKey}, "Cid"},
        {"star is literal without partial", Variant("Sm*th"), {}, "Fay"},
        {"case", Variant("ADAMS"), {LocateOption::CaseInsensitive}, "Dee"},
        {"case differs", Variant("ADAMS"), {}, ""},
        {"case partial",
         Variant("SMA*"),
         {LocateOption::CaseInsensitive, LocateOption::PartialKey},
         "Eve"},
    };
    for (const Path path : {Path::OwnIndex, Path::LookupCursor, Path::Scan}) {
        for (const LocateCase& c : cases) {
            const bool caseInsensitive = c.options.Contains(LocateOption::CaseInsensitive);
            const std::string index = caseInsensitive ? "ByLastCI" : "ByLast";
            SCOPED_TRACE(std::string(c.name) + " on path " +
                         std::to_string(static_cast<int>(path)));
            auto table = path == Path::OwnIndex       ? Open(index)
                         : path == Path::LookupCursor ? Open("", true)
                                                      : Open();
            table->Last();
            const std::string before = table->FieldByName("FIRST").AsString();
            const Variant looked = table->Lookup("LAST", c.value, "FIRST");
            if (c.options.Contains(LocateOption::PartialKey) || caseInsensitive) {
                // Lookup takes no options.
            } else {
                EXPECT_EQ(looked, c.expected.empty() ? Variant() : Variant(c.expected));
            }
            EXPECT_EQ(table->FieldByName("FIRST").AsString(), before);
            EXPECT_EQ(table->Locate("LAST", c.value, c.options), !c.expected.empty());
            if (!c.expected.empty()) {
                EXPECT_EQ(table->FieldByName("FIRST").AsString(), c.expected);
            }
            if (path == Path::LookupCursor) {
                // Lookup asks with regard to case; a case-insensitive Locate needs another.
                EXPECT_EQ(table->LookupCursorsMade(), caseInsensitive ? 2 : 1);
            }
        }
    }
}

TEST_F(DataSetSearchTest, SeveralKeyFieldsAndNullValues) {
    for (const Path path : {Path::OwnIndex, Path::Scan}) {
        auto table = path == Path::OwnIndex ? Open("ByCity") : Open();
        EXPECT_TRUE(table->Locate("CITY;LAST", Variant(Variant::Array{"Rome", "Jones"}), {}));
        EXPECT_EQ(table->FieldByName("FIRST").AsString(), "Bob");
        EXPECT_EQ(table->Lookup("CITY;LAST", Variant(Variant::Array{"Paris", "Smythe"}), "FIRST;N"),
                  Variant(Variant::Array{"Cid", 2}));
        EXPECT_TRUE(table->Locate("CITY", Variant(), {}));
        EXPECT_EQ(table->FieldByName("FIRST").AsString(), "Eve");
    }
    auto table = Open();
    EXPECT_TRUE(table->Locate("CITY", Variant(""), {}));  // an empty text is a null search
    EXPECT_EQ(table->FieldByName("FIRST").AsString(), "Eve");
    EXPECT_TRUE(table->Locate("N", Variant(6), {}));
    EXPECT_EQ(table->FieldByName("LAST").AsString(), "Sm*th");
    EXPECT_THROW(table->Locate("NOPE", Variant(1), {}), dataset::EDatabaseError);
}

TEST_F(DataSetSearchTest, SearchesHonourAnActiveFilter) {
    auto table = Open();
    table->SetFilter("CITY = 'Rome'");
    table->SetFiltered(true);
    EXPECT_FALSE(table->Locate("LAST", Variant("Smith"), {}));
    EXPECT_TRUE(table->Locate("LAST", Variant("Sm*th"), {}));
    EXPECT_EQ(table->RecNo(), 2);
}

// Under a filter in index order a record's place is counted over the shown records. Walks
// ask it of every record they pass, so each place is counted from the one asked before:
// forwards, backwards, after jumps, beside rows read by position, and after a change.
TEST(DataSetPlaces, EveryWalkOverAFilteredIndexAsksTheRightPlaces) {
    tablestore::testing::ScratchDir dir;
    std::vector<testing::PeopleRow> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({"Name" + std::to_string(100 + i), "F", i % 3 == 0 ? "Oslo" : "Rome", i});
    testing::CreatePeople(dir.Path(), rows);
    TestTable table(dir.Path(), "PEOPLE", "ByLast");
    table.Open();
    table.SetFilter("CITY = 'Rome'");
    table.SetFiltered(true);
    const int shown = 40;
    ASSERT_EQ(Column(table, "LAST").size(), static_cast<std::size_t>(shown));
    const auto placeOf = [](const std::string& last) {
        const int i = std::stoi(last.substr(4)) - 100;
        return i - i / 3;  // the Oslo records before it are hidden
    };
    const auto expectPlace = [&](const char* walk) {
        EXPECT_EQ(table.RecNo(), placeOf(table.FieldByName("LAST").AsString())) << walk;
    };
    for (table.First(); !table.Eof(); table.Next()) expectPlace("forwards");
    for (table.Last(); !table.Bof(); table.Prior()) expectPlace("backwards");
    table.SetRecNo(30);
    expectPlace("jump");
    EXPECT_EQ(table.RecNo(), 30);
    table.MoveBy(-20);
    expectPlace("back by 20");
    table.MoveBy(5);
    expectPlace("on by 5");
    {
        // A grid reads rows by position with the same counting cursor.
        dataset::TDataSet::DisplayScope row(table, 35);
        ASSERT_TRUE(row.Ok());
    }
    table.Next();
    expectPlace("after a row read far on");
    ASSERT_TRUE(table.Locate("LAST", Variant("Name158"), {}));
    expectPlace("located");
    // A record the walk passed is moved before the current one.
    ASSERT_TRUE(table.Locate("LAST", Variant("Name101"), {}));
    table.Edit();
    table.FieldByName("LAST").SetAsString("Name199");
    table.Post();
    ASSERT_TRUE(table.Locate("LAST", Variant("Name159"), {}));
    EXPECT_EQ(table.RecNo(), placeOf("Name159") - 1);
    table.Next();
    EXPECT_EQ(table.FieldByName("LAST").AsString(), "Name199");
    EXPECT_EQ(table.RecNo(), shown);
    table.Close();
    Session().SetActive(false);
}

}  // namespace
}  // namespace lks::tabledb
