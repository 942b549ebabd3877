/*
 * Checks how a text records, merges, undoes and redoes changes, mostly on the three paragraphs
 * alpha, beta and gamma. A test requests a step with SaveUndo, makes the change itself, calls Undo
 * or RestoreSavedState and compares the text or a full model dump. Steps hold either one
 * paragraph's data or, in snapshot mode, the whole document. Requests are tied together by the
 * undo group and, for snapshots, by time, which is why tests call NextUndoGroup and move the fake
 * clock. UndoSteps lists the newest step first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/rtf_text_io.h"
#include "tests/doubles/platform/fake_clock.h"
#include "tests/richtext_document/model_dump_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using namespace std::chrono_literals;
using testing::AddParagraph;
using testing::AllText;
using testing::DumpModel;
using testing::ModelSnapshotSerializer;

// How snapshots are kept: by the test's model format, or by the engine's own RTF streams.
enum class Snapshots { Model, Rtf };

// A text that records undo, on a clock the test moves.
struct UndoFixture {
    // Declared before the text so that it is destroyed after it; the text keeps reading this
    // clock.
    platform::FakeClock clock;
    // The model alone for model snapshots; the engine, with its streams, for RTF ones.
    std::unique_ptr<TRtRTFText> owned;
    // Must follow owned, because members are initialised in declaration order and this reference
    // binds to the object owned holds.
    TRtRTFText& text;
    std::vector<int> reportedKinds;

    explicit UndoFixture(bool snapshots = false, bool redo = false,
                         Snapshots format = Snapshots::Model)
        : owned(format == Snapshots::Rtf ? std::make_unique<TRtRTFTextIo>()
                                         : std::make_unique<TRtRTFText>()),
          text(*owned) {
        text.SetClock(clock);
        // The RTF variant gets no serializer, as TRtRTFTextIo writes and reads its own streams.
        if (format == Snapshots::Model)
            text.SetSnapshotSerializer(std::make_unique<ModelSnapshotSerializer>());
        text.Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
        if (snapshots) text.Options().EditOptions.Include(TRtEditOption::rtStreamUndoOperation);
        if (redo) text.Options().EditOptions.Include(TRtEditOption::rtActivateRedo);
        // The handler captures this, so a fixture has to stay where it was constructed.
        text.Events().OnUNDOKindChanged = [this](int kind) { reportedKinds.push_back(kind); };
        // Undo is already on here, but AddParagraph requests no steps, so every test starts with
        // an empty stack.
        for (auto p : {u"alpha", u"beta", u"gamma"}) AddParagraph(text, p);
    }

    TParagraph* Par(int n) { return text.ParagraphAt(n); }

    // Types c at the end of paragraph n as one input command would.
    void Type(int n, char16_t c) {
        // The request comes before the insertion because a step keeps the state it finds.
        TParagraph* p = Par(n);
        text.SaveUndo(p, usParagraphText, ukInput);
        text.InsertChar(p, p->FirstLine().get(), c, p->FirstLine()->Length());
    }
};

// The document as RTF keeps it: without the widths a layout gave the characters and without
// the paragraph-end attributes, which RTF takes from the text around them.
std::string Content(const TRtRTFText& text) {
    // Drops the sixth number of an attribute, the width: "{1,2,3,4,5,8," becomes "{1,2,3,4,5,".
    static const std::regex width(R"(\{(\d+),(\d+),(\d+),(\d+),(\d+),\d+,)");
    static const std::regex ends(R"( end=\{[^}]*\}|\n  lineend=\{[^}]*\})");
    return std::regex_replace(std::regex_replace(DumpModel(text), width, "{$1,$2,$3,$4,$5,"), ends,
                              "");
}

TEST(Undo, RequestsOnOneParagraphInOneGroupMakeOneStep) {
    UndoFixture f;
    // Both characters typed into paragraph 0 share one step, which holds "alpha" as it was before
    // the first. Paragraph 1 gets a second step in the same group, so a single Undo takes back all
    // three characters.
    f.text.NextUndoGroup();
    f.Type(0, u'1');
    f.Type(0, u'2');
    ASSERT_EQ(f.text.UndoSteps().size(), 1u);
    f.Type(1, u'3');  // another paragraph: a step of its own
    EXPECT_EQ(f.text.UndoSteps().size(), 2u);
    f.text.Undo();
    EXPECT_EQ(AllText(f.text), u"alpha|beta|gamma");  // the state before the first request
    EXPECT_TRUE(f.text.UndoSteps().empty());
}

TEST(Undo, InsertedAndDeletedParagraphStepsNeverMerge) {
    // Merging two such steps would lose one insertion or deletion, so even the same paragraph in
    // the same group gets two.
    for (const uint8_t kind : {usParInserted, usParDeleted}) {
        UndoFixture f;
        f.text.SaveUndo(f.Par(1), kind, ukChanges);
        f.text.SaveUndo(f.Par(1), kind, ukChanges);
        EXPECT_EQ(f.text.UndoSteps().size(), 2u) << int{kind};
    }
}

TEST(Undo, SnapshotCoversRequestsWithinHalfASecond) {
    struct Case {
        std::chrono::milliseconds apart;
        size_t steps;
    };
    // The window is open at its end: 499 ms is still covered and 500 ms is not.
    for (const Case c : {Case{300ms, 1}, Case{499ms, 1}, Case{500ms, 2}, Case{600ms, 2}}) {
        UndoFixture f(true);
        f.text.SaveUndo(f.Par(0), usParagraph, ukChanges);  // kind 1 becomes a snapshot
        ASSERT_EQ(f.text.UndoSteps().front().Kind, usSnapshot);
        f.clock.Advance(c.apart);
        // A new group is opened on purpose, to show that it is the time and not the group that
        // lets a snapshot cover a later request.
        f.text.NextUndoGroup();
        f.text.SaveUndo(f.Par(1), usParagraph, ukChanges);
        EXPECT_EQ(f.text.UndoSteps().size(), c.steps) << c.apart.count();
    }
}

TEST(Undo, SnapshotModeKeepsTextIndentAndAlignmentSteps) {
    UndoFixture f(true);
    // These kinds stay paragraph steps in snapshot mode; the ones in the next list are replaced by
    // a snapshot of the document.
    const uint8_t kept[] = {usParagraphText, usIndents, usAlignment};
    const uint8_t turned[] = {usParagraph,   usSpacing,    usBorders,  usTabSet,
                              usParInserted, usParDeleted, usParLayout};
    for (uint8_t k : kept) {
        f.clock.Advance(1s);
        f.text.NextUndoGroup();
        f.text.SaveUndo(f.Par(0), k, ukChanges);
        EXPECT_EQ(f.text.UndoSteps().front().Kind, k);
    }
    for (uint8_t k : turned) {
        // Each request has to fall outside the window of the snapshot before it. Otherwise it
        // would be covered, and front() would only show that older snapshot again.
        f.clock.Advance(1s);
        f.text.NextUndoGroup();
        f.text.SaveUndo(f.Par(0), k, ukChanges);
        EXPECT_EQ(f.text.UndoSteps().front().Kind, usSnapshot) << int{k};
    }
    // Without snapshot mode a snapshot request is ignored.
    UndoFixture plain;
    plain.text.SaveUndo(plain.Par(0), usSnapshot, ukChanges);
    EXPECT_TRUE(plain.text.UndoSteps().empty());
}

TEST(Undo, SnapshotBlocksTheFollowingPrimitives) {
    UndoFixture f(true);
    // Unlike a snapshot made through SaveUndo, this one also sets a block that lasts until
    // ClearSnapshotBlock.
    f.text.SaveUndoSnapshot(ukPaste);
    ASSERT_EQ(f.text.UndoSteps().size(), 1u);
    EXPECT_EQ(f.text.GetUndoKind(), ukPaste);
    // A second is longer than the time window, so what holds back the next two requests is the
    // block alone.
    f.clock.Advance(1s);
    f.Type(0, u'x');
    f.text.SaveUndo(f.Par(1), usParInserted, ukPaste);
    EXPECT_EQ(f.text.UndoSteps().size(), 1u);
    f.text.ClearSnapshotBlock();
    f.text.NextUndoGroup();
    f.Type(0, u'y');
    EXPECT_EQ(f.text.UndoSteps().size(), 2u);
    // The first Undo removes y through its text step. The second loads the snapshot, which was
    // taken before x was typed, so x goes too although it has no step.
    f.text.Undo();
    f.text.Undo();
    EXPECT_EQ(AllText(f.text), u"alpha|beta|gamma");

    UndoFixture off;  // without snapshot mode there is no snapshot and no block
    off.text.SaveUndoSnapshot(ukPaste);
    EXPECT_FALSE(off.text.SnapshotBlocked());
    EXPECT_TRUE(off.text.UndoSteps().empty());
}

TEST(Undo, UndoTakesBackTheNewestGroupAndReportsTheKindLeft) {
    UndoFixture f;
    f.text.NextUndoGroup();
    f.text.SaveUndo(f.Par(2), usIndents, ukIndentModification);
    f.Par(2)->SetIndentLeft(720);
    f.text.NextUndoGroup();
    // Two steps in one group, both saved before either deletion. Undo has to take them back
    // together.
    f.text.SaveUndo(f.Par(0), usParagraphText, ukInput);
    f.text.SaveUndo(f.Par(1), usParagraphText, ukDelete);
    f.text.DeleteChar(f.Par(0), f.Par(0)->FirstLine().get(), 0);
    f.text.DeleteChar(f.Par(1), f.Par(1)->FirstLine().get(), 0);
    // Each new step reports its own kind, even within a group.
    EXPECT_EQ(f.reportedKinds, (std::vector<int>{ukIndentModification, ukInput, ukDelete}));
    f.reportedKinds.clear();

    f.text.Undo();
    EXPECT_EQ(AllText(f.text), u"alpha|beta|gamma");
    EXPECT_EQ(f.Par(2)->IndentLeft(), 720);
    EXPECT_EQ(f.text.GetUndoKind(), ukIndentModification);
    f.text.Undo();
    EXPECT_EQ(f.Par(2)->IndentLeft(), 0);
    EXPECT_EQ(f.text.GetUndoKind(), ukNone);
    // Each Undo reports once, after the whole group is gone, and names the kind of the step that
    // is now newest, or ukNone when the stack is empty.
    EXPECT_EQ(f.reportedKinds, (std::vector<int>{ukIndentModification, ukNone}));
    f.text.Undo();  // nothing left: nothing happens
    EXPECT_EQ(f.reportedKinds.size(), 2u);
}

TEST(Undo, PropertyStepsRestoreTheirOwnProperties) {
    // The flags say which properties must be back at their defaults after undo; those marked false
    // must keep the changed values.
    struct Case {
        uint8_t kind;
        bool indents, spacing, alignment, borders, tabs;
    };
    const Case cases[] = {
        {usIndents, true, false, false, false, false},
        {usSpacing, false, true, false, false, false},
        {usAlignment, false, false, true, false, false},
        {usBorders, false, false, false, true, false},
        {usTabSet, false, false, false, false, true},
        {usParLayout, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        UndoFixture f;
        TParagraph* p = f.Par(1);
        f.text.SaveUndo(p, c.kind, ukChanges);
        // All properties change whatever the kind, so the checks also catch a step that restores
        // too much: after usIndents the indents are 0 again while the spacing is still 200.
        p->SetIndentRight(100);
        p->SetIndentLeft(100);
        p->SetIndentFirst(100);
        p->SetLineSpacing(200);
        p->SetSpaceAfter(200);
        p->SetSpaceBefore(200);
        p->SetAlignment(TParAlign::paralBlock);
        p->Border().Flags = kBorderPresent | kBorderBottom;
        p->Border().Width = 15;
        p->TabSet().Include(3);
        f.text.Undo();
        EXPECT_EQ(p->IndentLeft() == 0 && p->IndentFirst() == 0 && p->IndentRight() == 0, c.indents)
            << int{c.kind};
        EXPECT_EQ(p->SpaceBefore() == 0 && p->SpaceAfter() == 0 && p->LineSpacing() == 0, c.spacing)
            << int{c.kind};
        EXPECT_EQ(p->Alignment() == TParAlign::paralLeft, c.alignment) << int{c.kind};
        EXPECT_EQ(p->Border() == TBorder{}, c.borders) << int{c.kind};
        EXPECT_EQ(p->TabSet().Empty(), c.tabs) << int{c.kind};
    }
}

TEST(Undo, DeletedFirstParagraphComesBackFirst) {
    UndoFixture f;
    f.text.SaveUndo(f.Par(0), usParDeleted, ukDelete);
    // The first paragraph has none before it to be inserted after; -1 marks that place, and undo
    // puts the paragraph at the head of the chain.
    EXPECT_EQ(f.text.UndoSteps().front().ParIndex, -1);
    f.text.DeleteParagraphAt(0);
    EXPECT_EQ(AllText(f.text), u"beta|gamma");
    f.text.Undo();
    EXPECT_EQ(AllText(f.text), u"alpha|beta|gamma");
}

TEST(Undo, InsertedParagraphIsDeletedAgain) {
    UndoFixture f;
    TParagraph* p = f.Par(1);
    // A split needs two steps: the old "beta" for the paragraph that keeps "be", and an inserted
    // step for the new "ta". Undo deletes "ta" and restores "beta".
    f.text.SaveUndo(p, usParagraph, ukInput);
    f.text.SplitParagraph(p, p->FirstLine().get(), 2);
    f.text.SaveUndo(p->Next().get(), usParInserted, ukInput);
    EXPECT_EQ(AllText(f.text), u"alpha|be|ta|gamma");
    f.text.Undo();
    EXPECT_EQ(AllText(f.text), u"alpha|beta|gamma");

    // The text's only paragraph is never deleted.
    UndoFixture single;
    TRtRTFText& t = single.text;
    // Deleting from the back keeps the lower index valid.
    t.DeleteParagraphAt(2);
    t.DeleteParagraphAt(1);
    // An inserted step for the sole paragraph asks undo to delete it; the text must keep at least
    // one paragraph, so "alpha" stays.
    t.SaveUndo(t.FirstPar(), usParInserted, ukInput);
    t.Undo();
    EXPECT_EQ(AllText(t), u"alpha");
}

TEST(Undo, DeletedCellComesBackWithItsCellData) {
    UndoFixture f;
    std::vector<TParProps> cells(2);
    cells[0].Text = u"left";
    cells[0].CellName = "A1";
    cells[0].CellWidth = 100;
    cells[1].Text = u"right";
    cells[1].CellCommand = "=SUM";
    TParagraph* p = f.Par(2);
    // The row goes in after paragraph 2, which puts the left cell at index 3 and the right one at
    // 4.
    f.text.AppendTableRow(p, cells);
    const std::string before = DumpModel(f.text);
    TParagraph* right = f.Par(4);
    f.text.SaveUndo(right, usParDeleted, ukDelete);
    f.text.DeleteParagraphAt(4);
    TParagraph* left = f.Par(3);
    f.text.SaveUndo(left, usParagraph, ukChanges);
    // The left cell stays in the chain but loses its cell data and flags, so its paragraph step
    // must carry both. The right cell is removed entirely and depends on the deleted step.
    f.text.FreeParObjects(*left);
    left->SetParFlags(0);
    f.text.Undo();
    f.text.Undo();
    EXPECT_EQ(DumpModel(f.text), before);
}

TEST(Undo, CursorReturnsToWhereTheStepWasSaved) {
    UndoFixture f;
    TParagraph* p = f.Par(1);
    // A step also stores the cursor and scroll position at the time it is saved. Both are moved
    // away below so that only undo can bring back 3 and 40.
    f.text.SetCursor({p, p->FirstLine().get(), 3});
    f.text.SetScroll(0, 40);
    f.text.SaveUndo(p, usParagraphText, ukInput);
    f.text.SetCursorCharPos(0);
    f.text.SetScroll(0, 0);
    f.text.Undo();
    EXPECT_EQ(f.text.Cursor().Par, f.Par(1));
    EXPECT_EQ(f.text.Cursor().Pos, 3);
    EXPECT_EQ(f.text.ScrollY(), 40);
}

TEST(Undo, NothingIsRecordedWhenSwitchedOffSuspendedOrElsewhere) {
    UndoFixture off;
    off.text.Options().EditOptions.Exclude(TRtEditOption::rtActivateUndo);
    off.Type(0, u'x');
    EXPECT_TRUE(off.text.UndoSteps().empty());

    UndoFixture suspended;
    suspended.text.SuspendUndo();
    suspended.Type(0, u'x');
    EXPECT_TRUE(suspended.text.UndoSteps().empty());

    UndoFixture header;
    header.Type(0, u'x');
    // While the header is edited, requests record nothing and Undo leaves the body's step waiting;
    // it works again once the body is selected.
    header.text.SelectEditedText(ooHeader);
    header.Type(0, u'y');
    EXPECT_EQ(header.text.UndoSteps().size(), 1u);
    header.text.Undo();  // not while a header is edited
    EXPECT_EQ(header.text.UndoSteps().size(), 1u);
    header.text.SelectEditedText(ooBody);
    header.text.Undo();
    EXPECT_EQ(AllText(header.text), u"alpha|beta|gamma");

    // The paragraph belongs to another text, so it has no index here that a step could store.
    UndoFixture stranger;  // a paragraph of no text of ours
    TRtRTFText other;
    stranger.text.SaveUndo(other.FirstPar(), usParagraphText, ukInput);
    EXPECT_TRUE(stranger.text.UndoSteps().empty());
}

TEST(Undo, AnyNewChangeEmptiesTheRedoStack) {
    UndoFixture f(false, true);
    f.Type(0, u'x');
    f.text.Undo();
    ASSERT_EQ(f.text.RedoStates().size(), 1u);
    f.text.NextUndoGroup();
    // The operation kind decides: ukRedo marks a step saved by a redo, which must not discard the
    // states still to be redone, while any other kind empties the stack.
    f.text.SaveUndo(f.Par(1), usIndents, ukRedo);  // a redo's own step keeps it
    EXPECT_EQ(f.text.RedoStates().size(), 1u);
    f.text.SaveUndo(f.Par(1), usIndents, ukIndentModification);
    EXPECT_TRUE(f.text.RedoStates().empty());
    f.text.RestoreSavedState();  // nothing to redo
    EXPECT_EQ(AllText(f.text), u"alpha|beta|gamma");
}

TEST(Undo, RedoBringsBackAWholeCommandAndCanBeUndone) {
    for (const bool snapshots : {false, true}) {
        UndoFixture f(snapshots, true);
        const std::string start = DumpModel(f.text);
        f.text.NextUndoGroup();
        TParagraph* p0 = f.Par(0);
        f.text.SaveUndo(p0, usParagraph, ukDelete);
        // In snapshot mode this request and the alignment one add nothing, because the clock
        // stands still and the first snapshot covers them.
        f.text.SaveUndo(f.Par(1), usParDeleted, ukDelete);
        f.text.DeleteChar(p0, p0->FirstLine().get(), 5);  // joins alpha and beta
        // After the join, index 1 is gamma, which was paragraph 2 before.
        f.text.SaveUndo(f.Par(1), usAlignment, ukAlignmentModification);
        f.Par(1)->SetAlignment(TParAlign::paralRight);
        const std::string done = DumpModel(f.text);

        f.text.Undo();
        EXPECT_EQ(DumpModel(f.text), start) << snapshots;
        f.text.RestoreSavedState();
        EXPECT_EQ(DumpModel(f.text), done) << snapshots;
        // A redo saves a step of its own with kind ukRedo, which is what makes it undoable like
        // any other command.
        EXPECT_EQ(f.text.GetUndoKind(), ukRedo) << snapshots;
        f.text.Undo();  // the redo itself
        EXPECT_EQ(DumpModel(f.text), start) << snapshots;
    }
}

TEST(Undo, RtfSnapshotsBringBackTheDocument) {
    UndoFixture f(true, true, Snapshots::Rtf);
    const std::string start = Content(f.text);
    f.text.NextUndoGroup();
    TParagraph* p0 = f.Par(0);
    // One request is enough for the join and the alignment, since the snapshot holds the whole
    // document.
    f.text.SaveUndo(p0, usParagraph, ukDelete);
    f.text.DeleteChar(p0, p0->FirstLine().get(), 5);  // joins alpha and beta
    f.Par(1)->SetAlignment(TParAlign::paralRight);
    ASSERT_EQ(f.text.UndoSteps().size(), 1u);
    const std::string done = Content(f.text);
    // Content leaves out widths and end attributes; this makes sure it still sees the change, or
    // the comparisons below would prove nothing.
    ASSERT_NE(done, start);

    f.text.Undo();
    EXPECT_EQ(Content(f.text), start);
    f.text.RestoreSavedState();
    EXPECT_EQ(Content(f.text), done);
    f.text.Undo();  // the redo itself
    EXPECT_EQ(Content(f.text), start);
}

TEST(Undo, SnapshotsAreTrimmedToTheLimit) {
    UndoFixture f(true, true);
    std::string one;
    f.text.SaveToRTFStream(one);
    // The limit is 3.5 snapshots: if one takes 1000 characters, it is 3500, so three fit and a
    // fourth would need 4000. The text never changes here, so the snapshots are alike in size.
    f.text.Options().UndoLimit = static_cast<int32_t>(one.size() * 3 + one.size() / 2);
    for (int i = 0; i < 6; ++i) {
        f.clock.Advance(1s);
        f.text.NextUndoGroup();
        f.text.SaveUndo(f.Par(0), usParagraph, ukChanges);
    }
    // Three snapshots fit; the fourth oldest would pass the limit.
    EXPECT_EQ(f.text.UndoSteps().size(), 3u);

    f.text.Options().UndoLimit = 1;  // the newest stays even alone over the limit
    f.clock.Advance(1s);
    f.text.NextUndoGroup();
    f.text.SaveUndo(f.Par(0), usParagraph, ukChanges);
    EXPECT_EQ(f.text.UndoSteps().size(), 1u);

    // The redo stack keeps to the same limit.
    f.text.Options().UndoLimit = 100 * static_cast<int32_t>(one.size());
    for (int i = 0; i < 4; ++i) {
        f.clock.Advance(1s);
        f.text.NextUndoGroup();
        f.text.SaveUndo(f.Par(0), usParagraph, ukChanges);
    }
    f.text.Options().UndoLimit = static_cast<int32_t>(one.size() * 2 + one.size() / 2);
    for (int i = 0; i < 3; ++i) f.text.Undo();
    EXPECT_EQ(f.text.RedoStates().size(), 2u);
}

TEST(Undo, FreeingStepsAndClearing) {
    UndoFixture f(false, true);
    for (int i = 0; i < 3; ++i) {
        f.text.NextUndoGroup();
        f.Type(i, u'x');
    }
    f.text.Undo();
    ASSERT_EQ(f.text.UndoSteps().size(), 2u);
    // Index 0 is the newest step, so freeing from index 1 leaves that one. The redo state survives
    // a partial release, while the call without an argument empties both stacks and resets the
    // group number.
    f.text.FreeUndoSteps(&f.text.UndoSteps()[1]);  // that one and the older ones
    EXPECT_EQ(f.text.UndoSteps().size(), 1u);
    EXPECT_EQ(f.text.RedoStates().size(), 1u);
    f.text.FreeUndoSteps();
    EXPECT_TRUE(f.text.UndoSteps().empty());
    EXPECT_TRUE(f.text.RedoStates().empty());
    EXPECT_EQ(f.text.UndoGroup(), 0);

    f.Type(0, u'y');
    // Forgets the report from typing, so that the only one left is the ukNone from Clear.
    f.reportedKinds.clear();
    f.text.Clear();
    EXPECT_TRUE(f.text.UndoSteps().empty());
    EXPECT_EQ(f.reportedKinds, (std::vector<int>{ukNone}));
}

// Stands in for a snapshot that cannot be written; Load is never expected to matter, as no step is
// recorded.
class FailingSerializer final : public SnapshotSerializer {
  public:
    void Save(TRtRTFText&, std::ostream&) override { throw std::runtime_error("disk full"); }
    void Load(TRtRTFText&, std::istream&) override {}
};

TEST(Undo, AFailedSnapshotRecordsNoStep) {
    UndoFixture f(true);
    f.text.SetSnapshotSerializer(std::make_unique<FailingSerializer>());
    // SaveUndoSnapshot keeps the failure to itself but still sets the block, so the caller has to
    // clear it as usual. SaveUndo passes the exception on. Neither leaves a half-written step
    // behind.
    EXPECT_NO_THROW(f.text.SaveUndoSnapshot(ukPaste));
    EXPECT_TRUE(f.text.UndoSteps().empty());
    EXPECT_TRUE(f.text.SnapshotBlocked());
    f.text.ClearSnapshotBlock();
    EXPECT_THROW(f.text.SaveUndo(f.Par(0), usParagraph, ukChanges), std::runtime_error);
    EXPECT_TRUE(f.text.UndoSteps().empty());
}

TEST(Undo, WithoutAWriterNoSnapshotEmptiesTheText) {
    // The model alone writes nothing into its streams.
    UndoFixture f(true, true);
    // With no serializer the stream stays empty, and undoing to an empty snapshot would wipe the
    // text. So no step is recorded.
    f.text.SetSnapshotSerializer(nullptr);
    f.text.SaveUndo(f.Par(0), usParagraph, ukChanges);
    EXPECT_TRUE(f.text.UndoSteps().empty());
    f.Type(1, u'x');  // text steps still work
    f.text.Undo();
    EXPECT_EQ(AllText(f.text), u"alpha|beta|gamma");
    // In snapshot mode the redo state would be a snapshot too; as nothing can be written, undo
    // stores none and the redo below has no effect.
    EXPECT_TRUE(f.text.RedoStates().empty());
    f.text.RestoreSavedState();
    EXPECT_EQ(AllText(f.text), u"alpha|beta|gamma");
}

TEST(Undo, SnapshotRestoresHeaderAndFooterTexts) {
    for (const Snapshots format : {Snapshots::Model, Snapshots::Rtf}) {
        UndoFixture f(true, false, format);
        TRtSpecialTextProperty* header = f.text.GetHeaderFooter(hfAllPages, true);
        header->SetText(f.text.NewStandaloneParagraph(8));
        TAttr attr;
        attr.Size = 10;
        testing::SetLineText(f.text, *header->FirstPar()->FirstLine(), u"Letterhead", attr);
        const std::string before = Content(f.text);
        // Taken before the headers are freed and the first paragraph is deleted, so this one step
        // has to restore both the body and the header texts.
        f.text.SaveUndoSnapshot(ukChanges);
        f.text.FreeHeaderFooterTexts();
        f.text.DeleteParagraphAt(0);
        f.text.ClearSnapshotBlock();
        EXPECT_EQ(f.text.GetHeaderFooterCount(), 0);
        f.text.Undo();
        EXPECT_EQ(Content(f.text), before) << static_cast<int>(format);
    }
}

// An object anchored to a paragraph that a deletion takes away is kept by the deletion's
// step: undo brings it back to that paragraph as it was.
TEST(Undo, ObjectsOfADeletedParagraphComeBackWithIt) {
    UndoFixture f;
    auto picture = std::make_shared<TRtObject>();
    TTextObj* record = f.text.AddTextObject(picture);
    record->ObjMode = omParagraph;
    record->ObjAnchor = 1;
    record->XOffset = 720;
    record->YOffset = 360;
    record->Width = 1440;
    // The ids are kept because a record can leave the text and come back; the tests below look it
    // up by id instead of using the old pointer.
    const uint16_t id = record->Id;
    TTextObj* later = f.text.AddTextObject(std::make_shared<TRtObject>());
    later->ObjMode = omParagraph;
    later->ObjAnchor = 2;
    const uint16_t laterId = later->Id;
    int destroyed = 0;
    f.text.Events().OnTextObjectDestroying = [&](TRtObjectBase&) { ++destroyed; };

    f.text.NextUndoGroup();
    // This step has to exist before DeleteParagraphObjects runs, since it takes over the objects
    // that would otherwise be destroyed.
    f.text.SaveUndo(f.Par(1), usParDeleted, ukDeletion);
    f.text.DeleteParagraphObjects(1);
    // Closes the gap in the paragraph numbering: the later object moves from anchor 2 to 1. Undo
    // has to shift it back to 2.
    f.text.ShiftObjectAnchors(1, false);
    TParagraph* beta = f.Par(1);
    f.text.DeleteParagraph(beta);
    ASSERT_EQ(AllText(f.text), u"alpha|gamma");
    EXPECT_EQ(f.text.FindTextObject(id), nullptr);
    EXPECT_EQ(f.text.FindTextObject(laterId)->ObjAnchor, 1);
    EXPECT_EQ(destroyed, 0);  // kept for undo, not freed

    f.text.Undo();
    EXPECT_EQ(AllText(f.text), u"alpha|beta|gamma");
    const TTextObj* back = f.text.FindTextObject(id);
    ASSERT_NE(back, nullptr);
    // The very same object returns, not a copy.
    EXPECT_EQ(back->Object, picture);
    EXPECT_EQ(back->ObjMode, omParagraph);
    EXPECT_EQ(back->ObjAnchor, 1);
    EXPECT_EQ(back->XOffset, 720);
    EXPECT_EQ(back->YOffset, 360);
    EXPECT_EQ(back->Width, 1440);
    EXPECT_EQ(f.text.FindTextObject(laterId)->ObjAnchor, 2);
}

// Without an undo step to keep them the objects go with their paragraph.
TEST(Undo, ObjectsOfADeletedParagraphAreFreedWithoutUndo) {
    UndoFixture f;
    f.text.Options().EditOptions.Exclude(TRtEditOption::rtActivateUndo);
    TTextObj* record = f.text.AddTextObject(std::make_shared<TRtObject>());
    record->ObjMode = omParagraph;
    record->ObjAnchor = 1;
    int destroyed = 0;
    f.text.Events().OnTextObjectDestroying = [&](TRtObjectBase&) { ++destroyed; };
    // With undo off this records nothing, so DeleteParagraphObjects finds no step to hand the
    // object to and destroys it, firing the event once.
    f.text.SaveUndo(f.Par(1), usParDeleted, ukDeletion);
    f.text.DeleteParagraphObjects(1);
    EXPECT_TRUE(f.text.TextObjects().empty());
    EXPECT_EQ(destroyed, 1);
}

// Paragraph indexes count in the chain being edited: body edits leave the objects anchored
// in headers and footers where they are.
TEST(Undo, BodyEditsLeaveTheAnchorsOfHeaderObjects) {
    UndoFixture f;
    TTextObj* body = f.text.AddTextObject(std::make_shared<TRtObject>());
    body->ObjMode = omParagraph;
    body->ObjAnchor = 1;
    TTextObj* header = f.text.AddTextObject(std::make_shared<TRtObject>());
    header->ObjMode = omParagraph;
    header->ObjAnchor = 1;
    header->ObjOwner = ooHeader;
    // Moves body anchors after paragraph 0 up by one, from 1 to 2; the two calls with false bring
    // it down to 1 and then 0. The header object has the same anchor number but belongs to another
    // chain, so it stays at 1 throughout.
    f.text.ShiftObjectAnchors(0, true);
    EXPECT_EQ(body->ObjAnchor, 2);
    EXPECT_EQ(header->ObjAnchor, 1);
    f.text.ShiftObjectAnchors(0, false);
    f.text.ShiftObjectAnchors(0, false);
    EXPECT_EQ(body->ObjAnchor, 0);
    EXPECT_EQ(header->ObjAnchor, 1);
}

}  // namespace
}  // namespace lks::richtext
