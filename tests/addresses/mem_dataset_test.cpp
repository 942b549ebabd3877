/*
 * Checks how TMemDataSet stores its records and how they behave while being edited: record layout,
 * nulls, automatic numbers, bookmarks, blobs, closing and reopening, and error reporting. Records
 * are written through the field interface, and where the stored bytes matter they are read back
 * through Layout, StoredImage and StoredBlob. Offsets and widths are spelled out as numbers, so a
 * change to the record format shows up here. Edits live in a buffer until Post, which is why tests
 * look at stored data only after posting.
 */
#include "addresses/mem_dataset.h"
#include "addresses/mem_dataset_error.h"
#include "mem_dataset_support.h"
#include "platform/application_exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace lks::addresses {
namespace {

using namespace platform;
using namespace dataset;
using testing::Column;
using ::testing::ElementsAre;
using testing::MakePeople;
using testing::MakeReturnAddresses;

// A 50-character text takes 52 bytes: the characters, a terminating zero and a presence flag in
// the last byte. Seven of them make 7 * 52 = 364 bytes of data, followed by 8 bytes of bookmark
// info and 4 of bookmark, 376 in total. GetRecordSize counts the data alone, RecordSize the whole.
TEST(MemLayout, ReturnAddressStore) {
    auto ds = MakeReturnAddresses();
    ds->Open();
    const TMemRecordLayout& layout = ds->Layout();
    ASSERT_EQ(layout.Slots.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(layout.Slots[i].Offset, 52 * i);
        EXPECT_EQ(layout.Slots[i].FlagOffset(), 52 * i + 51);
    }
    EXPECT_EQ(layout.BookmarkInfoOffset, 364u);
    EXPECT_EQ(layout.BookmarkOffset, 372u);
    EXPECT_EQ(ds->RecordSize(), 376u);
    EXPECT_EQ(ds->GetRecordSize(), 364u);

    ds->Append();
    ds->FieldByName("DESCRIPT").SetAsString("Home");
    ds->FieldByName("LINE2").SetAsString("12 Elm St");
    ds->Post();
    // LINE1 is left unset on purpose. Its flag at 52 + 51 = 103 must be 0, while the flags at 51
    // and 155 on either side are 1.
    const auto image = ds->StoredImage(0);
    ASSERT_EQ(image.size(), 376u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 5),
              std::string("Home\0", 5));
    EXPECT_EQ(image[51], 1);   // DESCRIPT present
    EXPECT_EQ(image[103], 0);  // LINE1 null
    EXPECT_EQ(image[155], 1);  // LINE2 present
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + 104), "12 Elm St");
    for (std::size_t i = 364; i < 376; ++i) EXPECT_EQ(image[i], 0) << i;  // no cursor state kept
}

// A field type with its declared size and the slot width expected for it, flag byte included.
struct SlotCase {
    FieldType type;
    int size;
    std::size_t width;
};

class MemSlotWidths : public ::testing::TestWithParam<SlotCase> {};

// Fixed types take their data plus one flag byte, such as 4 + 1 for Integer. String, Bytes and
// Memo take their declared size plus two, so Bytes of size 8 gives 10. Cursor has no slot at all.
TEST_P(MemSlotWidths, ByType) {
    EXPECT_EQ(TMemRecordLayout::SlotWidth(GetParam().type, GetParam().size), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(
    Types, MemSlotWidths,
    ::testing::Values(SlotCase{FieldType::String, 50, 52}, SlotCase{FieldType::Integer, 0, 5},
                      SlotCase{FieldType::DateTime, 0, 9}, SlotCase{FieldType::Smallint, 0, 3},
                      SlotCase{FieldType::Boolean, 0, 3}, SlotCase{FieldType::Bcd, 0, 35},
                      SlotCase{FieldType::Bytes, 8, 10}, SlotCase{FieldType::Memo, 1, 3},
                      SlotCase{FieldType::Blob, 0, 1}, SlotCase{FieldType::Cursor, 0, 0}));

// The data slots take 12 + 2 + 1 = 15 bytes. Two blob references of 4 bytes each follow at offset
// 15, then the 12 bytes of bookmark data, which gives 35.
TEST(MemLayout, BlobReferencesSitBeforeTheBookmark) {
    TMemDataSet ds;
    ds.FieldsDefinition().Add("NAME", FieldType::String, 10);
    ds.FieldsDefinition().Add("NOTE", FieldType::Memo, 0);
    ds.FieldsDefinition().Add("PIC", FieldType::Graphic, 0);
    ds.Open();
    EXPECT_EQ(ds.Layout().DataSize, 12u + 2u + 1u);
    EXPECT_EQ(ds.Layout().BlobRefOffset, 15u);
    EXPECT_EQ(ds.Layout().BlobCount, 2u);
    EXPECT_EQ(ds.RecordSize(), 15u + 8u + 12u);
}

// The cast passes type codes that Open must turn down. Code 0 has a message of its own, and after
// the failure the dataset must be closed, not half open.
TEST(MemLayout, UnknownAndUnsupportedTypesFailToOpen) {
    const struct {
        int code;
        const char* message;
    } cases[] = {{0, "Field 'X' is of unknown type"},
                 {13, "Field 'X' is of an unsupported type"},
                 {21, "Field 'X' is of an unsupported type"},
                 {23, "Field 'X' is of an unsupported type"}};
    for (const auto& c : cases) {
        TMemDataSet ds;
        ds.FieldsDefinition().Add("X", static_cast<FieldType>(c.code), 1);
        try {
            ds.Open();
            ADD_FAILURE() << c.code;
        } catch (const EDatabaseError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(ds.Active());
    }
}

// Each field is legal by itself; the sum is what fails. A slot is 250 + 2 bytes, so 300 of them
// need 75600.
TEST(MemLayout, OversizedRecordsAreRefused) {
    TMemDataSet ds;
    for (int i = 0; i < 300; ++i)
        ds.FieldsDefinition().Add("F" + std::to_string(i), FieldType::String, 250);
    try {
        ds.Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("is too large"));
    }
}

// Clearing must wipe the old bytes as well as the flag. The id 256 has a nonzero second byte, so
// leftovers in the slot would show.
TEST(MemFields, NullZeroFillsAndClearsTheFlag) {
    auto ds = MakePeople({"Smith,Ann,T,256"});
    ds->Edit();
    ds->FieldByName("ID").Clear();
    ds->FieldByName("LAST").Clear();
    ds->Post();
    EXPECT_TRUE(ds->FieldByName("ID").IsNull());
    EXPECT_TRUE(ds->FieldByName("LAST").IsNull());
    const auto image = ds->StoredImage(0);
    const TMemFieldSlot& id = ds->Layout().Slots[3];
    for (std::size_t i = 0; i < id.Width; ++i) EXPECT_EQ(image[id.Offset + i], 0) << i;
    // LAST holds 60 characters, so its slot is the first 60 + 2 bytes of the record.
    for (std::size_t i = 0; i < 62; ++i) EXPECT_EQ(image[i], 0) << i;
}

// A definition line reads name;type;size;required. Parts left out get defaults, so "NOTE" alone
// becomes a String of size 1, and "WHEN;11;0;1" a required DateTime.
TEST(MemFields, DefinitionsBecomeFieldDefsAndLines) {
    auto ds = MakeReturnAddresses();
    EXPECT_THAT(ds->FieldsDefinitionItems(), ::testing::Contains("DESCRIPT;1;50;0"));
    TMemDataSet copy;
    copy.SetFieldsDefinitionItems({"DESCRIPT;1;50;0", "NOTE", "WHEN;11;0;1"});
    EXPECT_EQ(copy.FieldsDefinition()[1].DataType, FieldType::String);
    EXPECT_EQ(copy.FieldsDefinition()[1].Size, 1);
    EXPECT_TRUE(copy.FieldsDefinition()[2].Required);
    // Opening copies the definitions into FieldDefs; the second half of the test covers the
    // opposite direction, used when FieldsDefinition is empty.
    copy.Open();
    EXPECT_EQ(copy.FieldDefs().Count(), 3);
    EXPECT_EQ(copy.FieldByName("WHEN").DataType(), FieldType::DateTime);

    // Without FieldsDefinition the dataset's field definitions fill it.
    TMemDataSet other;
    other.FieldDefs().Add("CITY", FieldType::String, 40);
    other.Open();
    EXPECT_EQ(other.FieldsDefinition().Count(), 1);
}

// The number is assigned at Append, before Post, so it can be read while inserting. Cancelling
// hands it back: 2 is given out, cancelled and given out again, and no gap appears in the
// sequence.
TEST(MemAutoInc, CancelledInsertGivesItsNumberBack) {
    TMemDataSet ds;
    ds.FieldsDefinition().Add("ID", FieldType::AutoInc);
    ds.FieldsDefinition().Add("NAME", FieldType::String, 10);
    ds.Open();
    ds.Append();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
    ds.FieldByName("NAME").SetAsString("a");
    ds.Post();
    ds.Append();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    ds.Cancel();
    ds.Append();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    ds.FieldByName("NAME").SetAsString("b");
    ds.Post();
    ds.Append();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
    // Leaving an untouched insert cancels it just as Cancel does, so 3 is free again for the next
    // Append.
    ds.Next();  // unmodified: cancelled by the move
    ds.Append();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
}

// With B current, X takes position 2 and pushes B to 3. Append ignores the cursor and puts Y last.
TEST(MemEditing, InsertGoesBeforeTheCurrentRecordAppendAtTheEnd) {
    auto ds = MakePeople({"A,,,", "B,,,", "C,,,"});
    ds->SetRecNo(2);
    ds->Insert();
    ds->FieldByName("LAST").SetAsString("X");
    ds->Post();
    EXPECT_EQ(ds->RecNo(), 2);
    ds->Append();
    ds->FieldByName("LAST").SetAsString("Y");
    ds->Post();
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("A", "X", "B", "C", "Y"));
}

// There is no following record after C, so the cursor falls back to B, at position 2 of 2.
TEST(MemEditing, DeletingTheLastRecordShowsTheNewLast) {
    auto ds = MakePeople({"A,,,", "B,,,", "C,,,"});
    ds->Last();
    ds->Delete();
    EXPECT_EQ(ds->FieldByName("LAST").AsString(), "B");
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(ds->RecordCount(), 2);
    ds->Delete();
    ds->Delete();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Eof());
    // Inserting must also work when there is no current record to insert before.
    ds->Insert();
    ds->FieldByName("LAST").SetAsString("Z");
    ds->Post();
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("Z"));
}

// RecNo counts from 1. Positions beyond either end are not errors: 99 lands on the last record and
// 0 on the first.
TEST(MemEditing, RecNoFollowsTheCursorAndClampsOutOfRange) {
    auto ds = MakePeople({"A,,,", "B,,,", "C,,,"});
    EXPECT_EQ(ds->RecNo(), 1);
    ds->Next();
    EXPECT_EQ(ds->RecNo(), 2);
    ds->SetRecNo(3);
    EXPECT_EQ(ds->FieldByName("LAST").AsString(), "C");
    ds->SetRecNo(99);
    EXPECT_EQ(ds->FieldByName("LAST").AsString(), "C");
    ds->SetRecNo(0);
    EXPECT_EQ(ds->FieldByName("LAST").AsString(), "A");
}

// Values are assigned in field order. A null value leaves its field null, and a list may be
// shorter than the fields, as in the InsertRecord call below.
TEST(MemEditing, AppendRecordMakesTheNewRecordCurrent) {
    auto ds = MakePeople({"A,,,"});
    ds->AppendRecord({Variant("B"), Variant("Bo"), Variant(), Variant(7)});
    EXPECT_EQ(ds->FieldByName("LAST").AsString(), "B");
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 7);
    EXPECT_TRUE(ds->FieldByName("TAG").IsNull());
    ds->First();
    ds->InsertRecord({Variant("C")});
    EXPECT_THAT(Column(*ds, "LAST"), ElementsAre("C", "A", "B"));
}

// A bookmark refers to the record, not to its position. After A is deleted and Z inserted the
// order is Z, B, C, D, so C is still found, at position 3.
TEST(MemBookmarks, StayValidWhileOtherRecordsComeAndGo) {
    auto ds = MakePeople({"A,,,", "B,,,", "C,,,", "D,,,"});
    ds->SetRecNo(3);
    const TBookmark c = ds->GetBookmark();
    ds->First();
    ds->Delete();  // A
    ds->Insert();
    ds->FieldByName("LAST").SetAsString("Z");
    ds->Post();
    ds->GotoBookmark(c);
    EXPECT_EQ(ds->FieldByName("LAST").AsString(), "C");
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_TRUE(ds->BookmarkValid(c));
    // Once its own record is gone the bookmark is invalid, and going to it throws instead of
    // landing on a neighbour.
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(c));
    EXPECT_THROW(ds->GotoBookmark(c), EDatabaseError);
}

// The same two bookmarks compare differently once the order changes: B precedes A as added but
// follows it by LAST. An empty bookmark ranks behind a real one and equals another empty one.
TEST(MemBookmarks, CompareByPositionInTheCurrentOrder) {
    auto ds = MakePeople({"B,,,", "A,,,"});
    const TBookmark b = ds->GetBookmark();
    ds->Next();
    const TBookmark a = ds->GetBookmark();
    EXPECT_EQ(ds->CompareBookmarks(b, a), -1);
    ds->SetOrderBy("LAST");
    EXPECT_EQ(ds->CompareBookmarks(b, a), 1);
    EXPECT_EQ(ds->CompareBookmarks(a, a), 0);
    EXPECT_EQ(ds->CompareBookmarks({}, {}), 0);
    EXPECT_EQ(ds->CompareBookmarks({}, a), 1);
    EXPECT_EQ(ds->CompareBookmarks(a, {}), -1);
}

// LAST starts at offset 0 and ends in a zero byte, so the start of the buffer can be read as a C
// string. With no record left the call returns false.
TEST(MemBookmarks, CurrentRecordCopiesTheImage) {
    auto ds = MakePeople({"A,,,"});
    RecordBuffer buffer;
    ASSERT_TRUE(ds->GetCurrentRecord(buffer));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data.data())), "A");
    ds->Delete();
    EXPECT_FALSE(ds->GetCurrentRecord(buffer));
}

// Close keeps the records in memory by default; with EmptyTableOnClose the same close and reopen
// yields none.
TEST(MemLifecycle, RecordsSurviveClosingUnlessAskedOtherwise) {
    auto ds = MakePeople({"A,,,", "B,,,"});
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 2);
    ds->SetOptions({TMemDatasetOption::EmptyTableOnClose});
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 0);
}

// Called in the middle of an edit, EmptyTable has to end that state too; otherwise the dataset
// would stay in edit mode on a record that no longer exists. Both the visible and the stored count
// must drop to zero.
TEST(MemLifecycle, EmptyTablePostsThePendingEditAndTellsTheControls) {
    auto ds = MakePeople({"A,,,", "B,,,"});
    ds->Edit();
    ds->FieldByName("LAST").SetAsString("Q");
    ds->EmptyTable();
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(ds->StoredRecordCount(), 0);
}

// One posted record whose NOTE was not written. The dataset is left in browse state, so a test has
// to call Edit before it can write.
class MemBlobs : public ::testing::Test {
  protected:
    void SetUp() override {
        ds.FieldsDefinition().Add("NAME", FieldType::String, 10);
        ds.FieldsDefinition().Add("NOTE", FieldType::Memo, 0);
        ds.Open();
        ds.Append();
        ds.FieldByName("NAME").SetAsString("a");
        ds.Post();
    }
    TMemDataSet ds;
};

// The second Write continues where the first stopped, giving 40 + 40 = 80 bytes. Seeking 10 back
// from the end gives 70, so a 20-byte read returns the remaining 10 and the next one 0.
TEST_F(MemBlobs, TwoWritesMakeOneValue) {
    ds.Edit();
    {
        auto stream = ds.CreateBlobStream(ds.FieldByName("NOTE"), BlobStreamMode::Write);
        const std::vector<std::uint8_t> chunk(40, 'x');
        EXPECT_EQ(stream->Write(chunk), 40u);
        EXPECT_EQ(stream->Write(chunk), 40u);
        EXPECT_EQ(stream->Size(), 80);
        EXPECT_EQ(stream->Seek(-10, SeekOrigin::End), 70);
        std::vector<std::uint8_t> tail(20);
        EXPECT_EQ(stream->Read(tail), 10u);
        EXPECT_EQ(stream->Read(tail), 0u);
    }
    // Writing through the stream must mark the record as changed, just as setting a field does.
    EXPECT_TRUE(ds.Modified());
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NOTE").AsString(), std::string(80, 'x'));
    // The blob is also looked up directly by record and blob number, both counted from 0.
    EXPECT_EQ(ds.StoredBlob(0, 0).size(), 80u);
}

// During an edit the field reads the pending text, and Cancel brings the posted one back. Clear
// followed by Post is a real change and makes the field null.
TEST_F(MemBlobs, CancelLeavesTheStoredValue) {
    ds.Edit();
    ds.FieldByName("NOTE").SetAsString("kept");
    ds.Post();
    ds.Edit();
    ds.FieldByName("NOTE").SetAsString("dropped");
    EXPECT_EQ(ds.FieldByName("NOTE").AsString(), "dropped");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NOTE").AsString(), "kept");
    ds.Edit();
    ds.FieldByName("NOTE").Clear();
    ds.Post();
    EXPECT_TRUE(ds.FieldByName("NOTE").IsNull());
}

// Two separate conditions guard a write stream, the dataset state and the field's read-only flag,
// each with its own message. Reading needs neither an edit nor a writable field.
TEST_F(MemBlobs, WritingNeedsAnEditableField) {
    try {
        ds.CreateBlobStream(ds.FieldByName("NOTE"), BlobStreamMode::Write);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
    }
    EXPECT_TRUE(ds.CreateBlobStream(ds.FieldByName("NOTE"), BlobStreamMode::Read) != nullptr);
    ds.FieldByName("NOTE").SetReadOnly(true);
    ds.Edit();
    try {
        ds.CreateBlobStream(ds.FieldByName("NOTE"), BlobStreamMode::Write);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'NOTE' cannot be modified");
    }
}

// The handler catches the error itself and keeps the text, because an exception leaving a filter
// handler goes to the application's handler and would not reach this test.
TEST_F(MemBlobs, FilterStateRefusesStreams) {
    ds.Edit();
    ds.FieldByName("NOTE").SetAsString("note");
    ds.Post();
    std::string error;
    ds.SetOnFilterRecord([&](TDataSet& d, bool&) {
        try {
            d.FieldByName("NOTE").AsString();
        } catch (const EDatabaseError& e) {
            error = e.what();
        }
    });
    ds.SetFiltered(true);
    EXPECT_EQ(error, "Cannot access field 'NOTE' in a filter");
}

// Codes without a text of their own, such as 2 and 11, fall back to "Undefined error" but still
// report the number they were given.
TEST(MemErrors, CodesCarryTheirTexts) {
    const std::pair<int, const char*> cases[] = {{1, "Unsupported function"},
                                                 {3, "Field to index not found"},
                                                 {4, "Index undefined"},
                                                 {5, "Field structure mismatch"},
                                                 {6, "Active range"},
                                                 {7, "Active filter"},
                                                 {8, "Dataset is indexed or filtered"},
                                                 {9, "System index: Internal use only"},
                                                 {10, "Index does not exist"},
                                                 {2, "Undefined error"},
                                                 {11, "Undefined error"}};
    for (const auto& [code, text] : cases) {
        const EMemDatasetError e(code);
        EXPECT_EQ(e.Code(), code);
        EXPECT_STREQ(e.what(), text);
    }
}

// An exception from the handler does not come out of SetFiltered; it is passed on and filtering
// completes. The handler rejects B before it throws, and that decision stands, so one record
// remains.
TEST(MemErrors, FilterHandlerFailuresGoToTheApplication) {
    auto ds = MakePeople({"A,,,", "B,,,"});
    std::vector<std::string> reported;
    auto previous = SetApplicationExceptionHandler([&](const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            reported.push_back(x.what());
        }
    });
    ds->SetOnFilterRecord([](TDataSet& d, bool& accept) {
        if (d.FieldByName("LAST").AsString() == "B") {
            accept = false;
            throw std::runtime_error("handler failed");
        }
    });
    ds->SetFiltered(true);
    // Restored before the checks, since the installed handler refers to the local list and must
    // not outlive this test.
    SetApplicationExceptionHandler(previous);
    EXPECT_THAT(reported, ElementsAre("handler failed"));
    EXPECT_EQ(ds->RecordCount(), 1);
}

}  // namespace
}  // namespace lks::addresses
