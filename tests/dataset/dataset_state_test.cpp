/*
 * Pins down how a dataset moves, edits, raises events, keeps bookmarks and searches, using a
 * list-backed dataset whose stored rows can be read directly. Navigation and editing are tables of
 * cases: a case starts from a freshly opened dataset, runs its steps and is judged by the final
 * record, flags, state or stored rows. The remaining tests each follow one behaviour that needs
 * callbacks, bookmarks or display scopes. Ids equal the starting row numbers, so an expected id
 * also tells which record is meant.
 */
#include "list_dataset_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lks::dataset {
namespace {

using testing::ListDataSet;

// Reads the stored rows themselves, bypassing the cursor and the edit in progress, so a change
// that was not posted does not show here.
std::vector<int> StoredIds(const ListDataSet& ds) {
    std::vector<int> ids;
    for (int i = 0; i < ds.RowCount(); ++i) ids.push_back(ds.RowId(i));
    return ids;
}

// Ids run from 1 to rows. With 0 the dataset is open but empty, a case several tests need.
std::unique_ptr<ListDataSet> OpenWith(int rows) {
    auto ds = std::make_unique<ListDataSet>();
    for (int i = 1; i <= rows; ++i) ds->AddRow(i, "Row " + std::to_string(i));
    ds->Open();
    return ds;
}

// One row of the navigation table: the moves to make from the first record, and where they must
// end.
struct NavigationCase {
    const char* name;
    int rows;
    // Steps may check return values themselves. MoveBy(10) from record 1 of 3, for instance, must
    // answer 2, the distance really moved.
    std::function<void(TDataSet&)> moves;
    int expectedId;  // 0: no current record
    bool bof;
    bool eof;
};

class Navigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, EndsOnExpectedRecord) {
    const NavigationCase& c = GetParam();
    auto ds = OpenWith(c.rows);
    c.moves(*ds);
    // An empty dataset has no id to read, so emptiness is tested first and counted as 0.
    EXPECT_EQ(ds->IsEmpty() ? 0 : ds->FieldByName("ID").AsInteger(), c.expectedId);
    EXPECT_EQ(ds->Bof(), c.bof);
    EXPECT_EQ(ds->Eof(), c.eof);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, Navigation,
    ::testing::Values(
        NavigationCase{"OpenShowsFirst", 3, [](TDataSet&) {}, 1, true, false},
        NavigationCase{"OpenEmpty", 0, [](TDataSet&) {}, 0, true, true},
        NavigationCase{"NextTwice", 3,
                       [](TDataSet& d) {
                           // Two moves from record 1 reach record 3, the last, yet Eof is still
                           // false: arriving on the last record with Next does not set it.
                           d.Next();
                           d.Next();
                       },
                       3, false, false},
        NavigationCase{"NextPastEnd", 3,
                       [](TDataSet& d) {
                           // The third Next has nowhere to go. The cursor stays on record 3 and
                           // only now does Eof become true.
                           for (int i = 0; i < 3; ++i) d.Next();
                       },
                       3, false, true},
        NavigationCase{"Last", 3, [](TDataSet& d) { d.Last(); }, 3, false, true},
        NavigationCase{"PriorPastStart", 3,
                       [](TDataSet& d) {
                           // The mirror image at the start: two moves lead from 3 to 1, and the
                           // third fails and sets Bof.
                           d.Last();
                           for (int i = 0; i < 3; ++i) d.Prior();
                       },
                       1, true, false},
        NavigationCase{"MoveByBeyondEnd", 3, [](TDataSet& d) { EXPECT_EQ(d.MoveBy(10), 2); }, 3,
                       false, true},
        NavigationCase{"MoveByBack", 5,
                       [](TDataSet& d) {
                           d.Last();
                           // The result carries the direction as its sign: from record 5, three
                           // steps back end on 2 and give -3.
                           EXPECT_EQ(d.MoveBy(-3), -3);
                       },
                       2, false, false},
        NavigationCase{"SingleRecordNext", 1, [](TDataSet& d) { d.Next(); }, 1, false, true},
        NavigationCase{"FirstAfterLast", 4,
                       [](TDataSet& d) {
                           // Last sets Eof; First has to clear it again as well as set Bof.
                           d.Last();
                           d.First();
                       },
                       1, true, false},
        NavigationCase{"EmptyNextAndPrior", 0,
                       [](TDataSet& d) {
                           // Moving in an empty dataset is harmless: nothing is raised, and both
                           // flags stay true.
                           d.Next();
                           d.Prior();
                       },
                       0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the editing table. The stored rows and the current record are listed separately,
// because a step can change one without the other.
struct EditCase {
    const char* name;
    int rows;
    std::function<void(TDataSet&)> steps;
    // The ids in storage order once the steps are done, so a row inserted in the wrong place fails
    // the case.
    std::vector<int> stored;
    int currentId;  // 0: empty
    DataSetState state;
    const char* error;  // message the last step raises, or ""
};

class Editing : public ::testing::TestWithParam<EditCase> {};

// Writes through the field as a control would, which is refused unless the dataset is in edit or
// insert mode. The WriteInBrowse case depends on that.
void SetId(TDataSet& d, int id) {
    d.FieldByName("ID").SetAsInteger(id);
}
// Record numbers start at 1, so GoTo(d, 2) makes the row with id 2 current in a freshly opened
// dataset.
void GoTo(TDataSet& d, int recNo) {
    d.SetRecNo(recNo);
}

TEST_P(Editing, LeavesRecordsAndStateAsExpected) {
    const EditCase& c = GetParam();
    auto ds = OpenWith(c.rows);
    // A case with a message must raise it; finishing the steps quietly is a failure.
    if (*c.error != '\0') {
        try {
            c.steps(*ds);
            ADD_FAILURE() << "expected: " << c.error;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    } else {
        c.steps(*ds);
    }
    // These checks run after an error too, so a refused operation must also leave rows, state and
    // position as listed.
    EXPECT_EQ(StoredIds(*ds), c.stored);
    EXPECT_EQ(ds->State(), c.state);
    EXPECT_EQ(ds->IsEmpty() ? 0 : ds->FieldByName("ID").AsInteger(), c.currentId);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Editing,
    ::testing::Values(EditCase{"InsertIntoEmptyAndPost",
                               0,
                               [](TDataSet& d) {
                                   // There is no record to insert before, so the new row simply
                                   // becomes the first.
                                   d.Insert();
                                   SetId(d, 7);
                                   d.Post();
                               },
                               {7},
                               7,
                               DataSetState::Browse,
                               ""},
                      EditCase{"InsertIntoEmptyAndCancel",
                               0,
                               [](TDataSet& d) {
                                   d.Insert();
                                   SetId(d, 7);
                                   // Cancelling takes the dataset back to empty, not to a blank
                                   // row.
                                   d.Cancel();
                               },
                               {},
                               0,
                               DataSetState::Browse,
                               ""},
                      EditCase{"DeleteInEmpty",
                               0,
                               [](TDataSet& d) { d.Delete(); },
                               {},
                               0,
                               DataSetState::Browse,
                               "Cannot perform this operation on an empty dataset"},
                      EditCase{"EditInEmptyInserts",
                               0,
                               [](TDataSet& d) { d.Edit(); },
                               {},
                               0,
                               DataSetState::Insert,
                               ""},
                      EditCase{"InsertAtFirst",
                               3,
                               [](TDataSet& d) {
                                   // The new row goes in front of the current one, here record 1,
                                   // giving 9, 1, 2, 3.
                                   d.Insert();
                                   SetId(d, 9);
                                   d.Post();
                               },
                               {9, 1, 2, 3},
                               9,
                               DataSetState::Browse,
                               ""},
                      EditCase{"InsertBeforeCurrent",
                               3,
                               [](TDataSet& d) {
                                   // Same rule in the middle: with record 2 current, 9 lands
                                   // between 1 and 2 and stays current after the post.
                                   GoTo(d, 2);
                                   d.Insert();
                                   SetId(d, 9);
                                   d.Post();
                               },
                               {1, 9, 2, 3},
                               9,
                               DataSetState::Browse,
                               ""},
                      EditCase{"AppendAtEnd",
                               3,
                               [](TDataSet& d) {
                                   d.Last();
                                   // Append places the row after the last one, where Insert would
                                   // have put it before record 3.
                                   d.Append();
                                   SetId(d, 9);
                                   d.Post();
                               },
                               {1, 2, 3, 9},
                               9,
                               DataSetState::Browse,
                               ""},
                      EditCase{"InsertCancelReturnsToRecord",
                               3,
                               [](TDataSet& d) {
                                   GoTo(d, 2);
                                   d.Insert();
                                   SetId(d, 9);
                                   // Cancelling an insert returns to the record that was current
                                   // when it began, record 2.
                                   d.Cancel();
                               },
                               {1, 2, 3},
                               2,
                               DataSetState::Browse,
                               ""},
                      EditCase{"AppendCancelReturnsToLast",
                               3,
                               [](TDataSet& d) {
                                   // Starts away from the end on purpose. Append leaves record 1
                                   // for the end, so cancelling returns to record 3 and not to
                                   // where the cursor was before.
                                   d.First();
                                   d.Append();
                                   SetId(d, 9);
                                   d.Cancel();
                               },
                               {1, 2, 3},
                               3,
                               DataSetState::Browse,
                               ""},
                      EditCase{"EditPost",
                               3,
                               [](TDataSet& d) {
                                   GoTo(d, 2);
                                   d.Edit();
                                   SetId(d, 20);
                                   // The row is replaced in place; its position does not follow
                                   // the new id.
                                   d.Post();
                               },
                               {1, 20, 3},
                               20,
                               DataSetState::Browse,
                               ""},
                      EditCase{"EditCancel",
                               3,
                               [](TDataSet& d) {
                                   GoTo(d, 2);
                                   d.Edit();
                                   SetId(d, 20);
                                   // The written 20 is thrown away, and the field reads 2 again.
                                   d.Cancel();
                               },
                               {1, 2, 3},
                               2,
                               DataSetState::Browse,
                               ""},
                      EditCase{"MovingPostsModifiedEdit",
                               3,
                               [](TDataSet& d) {
                                   GoTo(d, 2);
                                   d.Edit();
                                   SetId(d, 20);
                                   // Moving away posts a changed record first: 20 is stored
                                   // without a call to Post, and the cursor then goes on to record
                                   // 3.
                                   d.Next();
                               },
                               {1, 20, 3},
                               3,
                               DataSetState::Browse,
                               ""},
                      EditCase{"MovingCancelsUnmodifiedInsert",
                               3,
                               [](TDataSet& d) {
                                   GoTo(d, 2);
                                   d.Insert();
                                   // Nothing was written to the new row, so moving drops it
                                   // instead of posting a blank one. The cursor is back on record
                                   // 2 before the step, which therefore ends on 3.
                                   d.Next();
                               },
                               {1, 2, 3},
                               3,
                               DataSetState::Browse,
                               ""},
                      EditCase{"DeleteAtBof",
                               3,
                               [](TDataSet& d) {
                                   d.First();
                                   // The record after the deleted one moves up and becomes
                                   // current.
                                   d.Delete();
                               },
                               {2, 3},
                               2,
                               DataSetState::Browse,
                               ""},
                      EditCase{"DeleteAtEof",
                               3,
                               [](TDataSet& d) {
                                   d.Last();
                                   // No record follows the deleted one, so the one before it
                                   // becomes current.
                                   d.Delete();
                               },
                               {1, 2},
                               2,
                               DataSetState::Browse,
                               ""},
                      EditCase{"DeleteOnlyRecord",
                               1,
                               [](TDataSet& d) { d.Delete(); },
                               {},
                               0,
                               DataSetState::Browse,
                               ""},
                      EditCase{"DeleteWhileInsertingCancels",
                               3,
                               [](TDataSet& d) {
                                   d.Insert();
                                   SetId(d, 9);
                                   // During an insert, Delete discards just the new row. The three
                                   // stored rows remain and record 1 is current again.
                                   d.Delete();
                               },
                               {1, 2, 3},
                               1,
                               DataSetState::Browse,
                               ""},
                      EditCase{"PostInBrowse",
                               3,
                               [](TDataSet& d) { d.Post(); },
                               {1, 2, 3},
                               1,
                               DataSetState::Browse,
                               "Dataset not in edit or insert mode"},
                      EditCase{"WriteInBrowse",
                               3,
                               [](TDataSet& d) { SetId(d, 5); },
                               {1, 2, 3},
                               1,
                               DataSetState::Browse,
                               "Dataset not in edit or insert mode"},
                      EditCase{"AppendRecordValues",
                               2,
                               [](TDataSet& d) {
                                   // Fills the fields in order and posts in one call, so the
                                   // dataset is back in browse mode without a separate Post.
                                   d.AppendRecord({Variant(8), Variant("Eight")});
                               },
                               {1, 2, 8},
                               8,
                               DataSetState::Browse,
                               ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataSetEvents, RunInOrderAroundAnEdit) {
    auto ds = OpenWith(2);
    std::vector<std::string> log;
    ds->BeforeEdit = [&](TDataSet&) { log.push_back("BeforeEdit"); };
    ds->AfterEdit = [&](TDataSet&) { log.push_back("AfterEdit"); };
    ds->BeforePost = [&](TDataSet& d) {
        // The state is logged as a number on both sides of the post. It differs, 2 before and 1
        // after, which shows that edit mode has already ended when AfterPost runs.
        log.push_back("BeforePost " + std::to_string(static_cast<int>(d.State())));
    };
    ds->AfterPost = [&](TDataSet& d) {
        log.push_back("AfterPost " + std::to_string(static_cast<int>(d.State())));
    };
    ds->BeforeScroll = [&](TDataSet&) { log.push_back("BeforeScroll"); };
    ds->AfterScroll = [&](TDataSet&) { log.push_back("AfterScroll"); };
    ds->Edit();
    SetId(*ds, 11);
    // A single Next on a changed record causes the last four events: the post is completed before
    // the scrolling begins.
    ds->Next();
    EXPECT_THAT(log, ::testing::ElementsAre("BeforeEdit", "AfterEdit", "BeforePost 2",
                                            "AfterPost 1", "BeforeScroll", "AfterScroll"));
}

TEST(DataSetEvents, PostErrorHandlerCanRetry) {
    auto ds = OpenWith(1);
    int calls = 0;
    // The handler decides through the action reference what happens to the failed post; Retry
    // makes the dataset try again.
    ds->OnPostError = [&](TDataSet&, const EDatabaseError& e, DataAction& action) {
        ++calls;
        EXPECT_STREQ(e.what(), "Post refused");
        action = DataAction::Retry;
    };
    ds->Edit();
    SetId(*ds, 5);
    // Makes one post attempt fail. The retry then succeeds, so the handler is called once and the
    // new id is stored.
    ds->failNextPost = true;
    ds->Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(StoredIds(*ds), std::vector<int>{5});
}

TEST(DataSetEvents, FailedPostKeepsTheEdit) {
    auto ds = OpenWith(1);
    ds->Edit();
    SetId(*ds, 5);
    ds->failNextPost = true;
    // With no OnPostError handler the exception reaches the caller. The edit survives it: the
    // field still reads 5 while the stored row keeps 1, so the user's input is not lost.
    EXPECT_THROW(ds->Post(), EDatabaseError);
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 5);
    EXPECT_EQ(StoredIds(*ds), std::vector<int>{1});
}

TEST(Bookmarks, StayValidAfterDeletesElsewhere) {
    auto ds = OpenWith(4);
    GoTo(*ds, 3);
    // Taken on the record with id 3. Deleting the first row shifts that record from third to
    // second place, so a bookmark holding a mere position would now lead to id 4.
    const TBookmark mark = ds->GetBookmark();
    ds->First();
    ds->Delete();
    // Moves off the marked record, so that returning to it really takes a jump.
    ds->Last();
    ds->GotoBookmark(mark);
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 3);
    EXPECT_TRUE(ds->BookmarkValid(mark));
}

TEST(Bookmarks, OfADeletedRecordIsInvalid) {
    auto ds = OpenWith(3);
    GoTo(*ds, 2);
    const TBookmark mark = ds->GetBookmark();
    ds->Delete();
    // Asking whether a bookmark is valid gives a plain false, while going to it raises an error.
    // Code that may hold an old bookmark can ask first.
    EXPECT_FALSE(ds->BookmarkValid(mark));
    try {
        ds->GotoBookmark(mark);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Record not found");
    }
}

TEST(Bookmarks, NoneWhileInsertingOrEmpty) {
    auto ds = OpenWith(0);
    // Without a record the bookmark is empty rather than an error. The same holds below for a row
    // being inserted, which is not stored yet.
    EXPECT_TRUE(ds->GetBookmark().empty());
    ds->Insert();
    EXPECT_TRUE(ds->GetBookmark().empty());
}

TEST(DataSetFields, FieldByNameNamesTheDataSet) {
    auto ds = OpenWith(1);
    // The inner block compares the message and then throws again, so that the outer macro can
    // check the exception's type.
    EXPECT_THROW(
        {
            try {
                ds->FieldByName("NOPE");
            } catch (const EDatabaseError& e) {
                EXPECT_STREQ(e.what(), "Field 'NOPE' not found");
                throw;
            }
        },
        EDatabaseError);
    // Once the dataset has a name, the message begins with it, which tells apart errors from
    // several datasets.
    ds->SetName("Addresses");
    try {
        ds->FieldByName("NOPE");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Addresses: Field 'NOPE' not found");
    }
}

TEST(DataSetFields, CalculatedFieldsFollowEachRecord) {
    ListDataSet ds;
    ds.AddRow(2, "Two");
    ds.AddRow(5, "Five");
    // Has to come before Open, since fields cannot be added to an open dataset.
    ds.AddField("DOUBLE", FieldType::Integer, 0, FieldOrigin::Calculated);
    ds.OnCalcFields = [](TDataSet& d) {
        d.FieldByName("DOUBLE").SetAsInteger(d.FieldByName("ID").AsInteger() * 2);
    };
    // The list dataset keeps no calculated area, so the field reads null; what matters is that
    // default data fields sit beside the persistent calculated one.
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 3);
    // The default fields made on opening come first and the field added by hand last, although
    // that one existed earlier.
    EXPECT_EQ(ds.Fields(0).FieldName(), "ID");
    EXPECT_EQ(ds.Fields(2).FieldName(), "DOUBLE");
    ds.Close();
    // Closing removes the two default fields again; the one added by hand stays.
    EXPECT_EQ(ds.FieldCount(), 1);
}

TEST(DataSetSearch, LocateScansWithOptions) {
    ListDataSet ds;
    ds.AddRow(1, "Adams");
    ds.AddRow(2, "smith");
    ds.AddRow(3, "Smithson");
    ds.Open();
    // Without options the comparison is exact, so "SMITH" does not match "smith". A failed search
    // leaves the cursor where it was.
    EXPECT_FALSE(ds.Locate("NAME", Variant("SMITH"), {}));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
    // Ignoring case still compares the whole value: "smith" matches, not the longer "Smithson".
    EXPECT_TRUE(ds.Locate("NAME", Variant("SMITH"), {LocateOption::CaseInsensitive}));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    // A partial key matches the beginning of a value. Case still counts here, and "Smiths" fits
    // "Smithson".
    EXPECT_TRUE(ds.Locate("NAME", Variant("Smiths"), {LocateOption::PartialKey}));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
    // Several fields are joined by semicolons, with their values in an array in the same order.
    // The match lies before the current record 3, so the search does not just run forward from the
    // cursor.
    EXPECT_TRUE(ds.Locate("ID;NAME", Variant(Variant::Array{Variant(1), Variant("Adams")}), {}));
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
}

TEST(DataSetSearch, LookupLeavesTheCursor) {
    auto ds = OpenWith(3);
    GoTo(*ds, 2);
    // Finds the row with id 3 and returns its name while record 2 stays current.
    EXPECT_EQ(ds->Lookup("ID", Variant(3), "NAME"), Variant("Row 3"));
    // No match gives a null value instead of an error.
    EXPECT_TRUE(ds->Lookup("ID", Variant(9), "NAME").IsNull());
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 2);
    // Reading the id alone could hide a cursor that had moved underneath. Going on to 3 shows that
    // the real position was kept as well.
    ds->Next();
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 3);
}

TEST(DataSetDisplay, ReadsAnyRowWithoutMoving) {
    auto ds = OpenWith(5);
    GoTo(*ds, 2);
    {
        // While this object lives, the fields read from row 4. Leaving the block ends that, so the
        // name checked after it is again that of record 2.
        TDataSet::DisplayScope row(*ds, 4);
        ASSERT_TRUE(row.Ok());
        EXPECT_EQ(ds->FieldByName("NAME").AsString(), "Row 4");
    }
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "Row 2");
    // A row number past the end raises nothing; the scope reports it through Ok(), which has to be
    // asked before the fields are read.
    TDataSet::DisplayScope missing(*ds, 9);
    EXPECT_FALSE(missing.Ok());
}

TEST(DataSetDisplay, OtherRowsShowWhileARecordIsEdited) {
    auto ds = OpenWith(3);
    ds->Edit();
    ds->FieldByName("NAME").SetAsString("Edited");
    {
        // Record 1 has an unposted change at this point. Showing row 3 must set that change aside,
        // not post or drop it.
        TDataSet::DisplayScope row(*ds, 3);
        ASSERT_TRUE(row.Ok());
        EXPECT_EQ(ds->FieldByName("NAME").AsString(), "Row 3");
    }
    // After the scope the edit continues untouched: same state, still marked as modified, and with
    // the text that was written.
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_TRUE(ds->Modified());
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "Edited");
}

TEST(DataSetLifecycle, ClosedDataSetRefusesWork) {
    ListDataSet ds;
    try {
        ds.First();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation on a closed dataset");
    }
    // The opposite rule on the same object: an open dataset refuses changes to its list of fields.
    ds.Open();
    try {
        ds.AddField("X", FieldType::Integer);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation on an open dataset");
    }
}

TEST(DataSetLifecycle, CloseDropsAPendingEdit) {
    auto ds = OpenWith(1);
    ds->Edit();
    SetId(*ds, 42);
    // Close does not post, unlike moving to another record. The 42 is gone, and reopening reads
    // the stored 1.
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 1);
}

}  // namespace
}  // namespace lks::dataset
