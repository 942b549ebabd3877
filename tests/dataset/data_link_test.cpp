/*
 * Checks how a dataset's changes travel through a data source to the links attached to it, and how
 * edits made through a link travel back. A recording link turns notifications into strings so that
 * their order can be compared, while field links and master links are watched through callbacks.
 * The tests also cover switched-off notifications, the window of records a link sees, and a source
 * that outlives its dataset.
 */
#include "dataset/data_link.h"
#include "dataset/data_source.h"
#include "list_dataset_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lks::dataset {
namespace {

using testing::ListDataSet;

// Rows get ids 1 to rows and names "Row 1", "Row 2" and so on. The dataset comes back open on its
// first record.
std::unique_ptr<ListDataSet> OpenWith(int rows) {
    auto ds = std::make_unique<ListDataSet>();
    for (int i = 1; i <= rows; ++i) ds->AddRow(i, "Row " + std::to_string(i));
    ds->Open();
    return ds;
}

// Records what reaches a link.
class RecordingLink : public TDataLink {
  public:
    std::vector<std::string> events;

  protected:
    // The word is chosen from the state as read inside the callback, so the log also shows that
    // the state had already switched when the link was told.
    void ActiveChanged() override { events.push_back(Active() ? "active" : "inactive"); }
    void DataSetChanged() override { events.push_back("changed"); }
    void DataSetScrolled(int distance) override {
        events.push_back("scrolled " + std::to_string(distance));
    }
    void EditingChanged() override { events.push_back(Editing() ? "editing" : "browsing"); }
    void RecordChanged(TField* field) override {
        // A null field stands for the record as a whole and is logged as "-".
        events.push_back("record " + (field ? field->FieldName() : std::string("-")));
    }
};

TEST(DataLink, FollowsStateAndRecordEvents) {
    auto ds = OpenWith(3);
    TDataSource source(ds.get());
    RecordingLink link;
    // Attaching to a dataset that is already open counts as becoming active, which gives the first
    // event in the list.
    link.SetDataSource(&source);
    ds->Next();
    ds->Edit();
    ds->FieldByName("NAME").SetAsString("x");
    // Post is heard as two events, first the return to browsing and then the changed data.
    ds->Post();
    ds->Close();
    EXPECT_THAT(link.events,
                ::testing::ElementsAre("active", "scrolled -1", "editing", "record -",
                                       "record NAME", "browsing", "changed", "inactive"));
}

TEST(DataLink, DisabledControlsHearOneChangeAtTheEnd) {
    auto ds = OpenWith(5);
    TDataSource source(ds.get());
    RecordingLink link;
    link.SetDataSource(&source);
    // Drops the "active" event that attaching has just caused.
    link.events.clear();
    // The loop visits five records in silence, and the link then hears a single "changed" instead
    // of one event per move.
    ds->DisableControls();
    while (!ds->Eof()) ds->Next();
    EXPECT_TRUE(link.events.empty());
    ds->EnableControls();
    EXPECT_THAT(link.events, ::testing::ElementsAre("changed"));
}

TEST(DataLink, BufferWindowHoldsAPageOfRecords) {
    auto ds = OpenWith(10);
    TDataSource source(ds.get());
    RecordingLink link;
    // ActiveRecord is an index into this window, not a record number. With four slots it runs from
    // 0 to 3.
    link.SetBufferCount(4);
    link.SetDataSource(&source);
    EXPECT_EQ(link.RecordCount(), 4);
    EXPECT_EQ(link.ActiveRecord(), 0);
    // From record 1 to record 3, still inside the window of records 1 to 4, so the index just
    // becomes 2.
    ds->MoveBy(2);
    EXPECT_EQ(link.ActiveRecord(), 2);
    ds->MoveBy(3);  // past the window: it scrolls, the record stays at its bottom
    EXPECT_EQ(link.ActiveRecord(), 3);
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 6);
    // The window now holds records 7 to 10, with the current one again in its last slot.
    ds->Last();
    EXPECT_EQ(link.ActiveRecord(), 3);
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 10);
}

TEST(FieldDataLink, ShowsTheCurrentRecordAndWritesBackBeforePost) {
    auto ds = OpenWith(3);
    TDataSource source(ds.get());
    TFieldDataLink link;
    std::string shown;
    std::string typed;
    // The handler allows for a link that has no field yet.
    link.OnDataChange = [&] { shown = link.Field() ? link.Field()->AsString() : ""; };
    // Called when the link needs the control's text. Until then the text lives only in the
    // control, here in typed.
    link.OnUpdateData = [&] { link.Field()->SetAsString(typed); };
    // The name is set before the source, so attaching can find the field and show its first value.
    link.SetFieldName("NAME");
    link.SetDataSource(&source);
    EXPECT_EQ(shown, "Row 1");
    ds->Next();
    EXPECT_EQ(shown, "Row 2");

    // A control's keystroke: start editing, remember the text, mark the link modified.
    ASSERT_TRUE(link.Edit());
    typed = "Typed";
    // Marks the text as pending, so that the Post below first fetches it through OnUpdateData and
    // then saves it.
    link.Modified();
    ds->Post();
    EXPECT_EQ(ds->FieldByName("NAME").AsString(), "Typed");
    EXPECT_EQ(shown, "Typed");
}

TEST(FieldDataLink, ReadOnlyFieldCannotBeEditedThroughTheLink) {
    auto ds = OpenWith(1);
    TDataSource source(ds.get());
    TFieldDataLink link;
    link.SetFieldName("ID");
    link.SetDataSource(&source);
    ds->FieldByName("ID").SetReadOnly(true);
    EXPECT_FALSE(link.CanModify());
    // The dataset itself still enters edit mode; the refusal comes from the single field when it
    // is written.
    ds->Edit();
    try {
        ds->FieldByName("ID").SetAsInteger(3);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'ID' cannot be modified");
    }
}

TEST(DataSource, AutoEditAndStateChanges) {
    auto ds = OpenWith(2);
    TDataSource source(ds.get());
    std::vector<DataSetState> states;
    source.OnStateChange = [&](TDataSource& s) { states.push_back(s.State()); };
    // With AutoEdit off, a request to edit through the source is silently ignored.
    source.AutoEdit = false;
    source.Edit();
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    source.AutoEdit = true;
    source.Edit();
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    ds->Cancel();
    // A disabled source reports Inactive although its dataset stays open, and announces this as a
    // state change.
    source.SetEnabled(false);
    EXPECT_EQ(source.State(), DataSetState::Inactive);
    EXPECT_THAT(states, ::testing::ElementsAre(DataSetState::Edit, DataSetState::Browse,
                                               DataSetState::Inactive));
}

TEST(DataSource, OutlivesItsDataSetSafely) {
    TDataSource source;
    RecordingLink link;
    link.SetDataSource(&source);
    {
        auto ds = OpenWith(1);
        // The link was attached while the source had no dataset, and becomes active through this
        // call.
        source.SetDataSet(ds.get());
        EXPECT_TRUE(link.Active());
    }
    // The dataset was destroyed at the end of the block. The source has dropped its pointer to it
    // and told the link.
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
}

// A detail that follows a master record through a master link.
class Detail : public ListDataSet {
  public:
    explicit Detail(TDataSource& master) : link(*this) {
        link.SetFieldNames("ID");
        // masterId tells the three situations apart: 0 before any notice, the master's id while it
        // is followed, and -1 once the master is closed. The handlers are set before the source is
        // attached, so that no notice is missed.
        link.OnMasterChange = [this] { masterId = link.Fields().front()->AsInteger(); };
        link.OnMasterDisable = [this] { masterId = -1; };
        link.SetDataSource(&master);
    }
    // Names the source this dataset depends on, which makes the chain from detail to master
    // visible to IsLinkedTo.
    TDataSource* GetDataSource() const override { return link.DataSource(); }
    TLksMasterDataLink link;
    int masterId = 0;
};

TEST(MasterDataLink, ReportsMasterMovesAndLinks) {
    auto master = OpenWith(3);
    TDataSource masterSource(master.get());
    Detail detail(masterSource);
    detail.Open();
    master->Next();
    EXPECT_EQ(detail.masterId, 2);
    master->Close();
    EXPECT_EQ(detail.masterId, -1);

    TDataSource detailSource(&detail);
    // Links are followed from detail to master but not back: detailSource reaches both datasets,
    // masterSource does not reach the detail.
    EXPECT_TRUE(detailSource.IsLinkedTo(master.get()));
    EXPECT_TRUE(detailSource.IsLinkedTo(&detail));
    EXPECT_FALSE(masterSource.IsLinkedTo(&detail));
}

}  // namespace
}  // namespace lks::dataset
