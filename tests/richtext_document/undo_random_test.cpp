// Random edit sequences, recorded as an editing layer records them, must undo to exactly the
// model they started from, and redo to exactly the model they made.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "richtext/document/rtf_text.h"
#include "tests/doubles/platform/fake_clock.h"
#include "tests/richtext_document/model_dump_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using namespace std::chrono_literals;
using enum TOneWrtStyle;
using testing::AddLine;
using testing::AddParagraph;
using testing::DumpModel;
using testing::ModelSnapshotSerializer;

// The width of 8 is the one SetLineText gives, so attributes written directly into a line look
// laid out like their neighbours.
TAttr Styled(TWrtStyle style, uint8_t font = 0, uint16_t tag = 0) {
    TAttr a;
    a.Style = style;
    a.FontNr = font;
    a.Width = 8;
    a.Tag = tag;
    return a;
}

// A letter with a merge field, a two-line paragraph, an empty paragraph, a table row, a
// bordered paragraph, text beyond the basic plane and a header.
void BuildLetter(TRtRTFText& text) {
    text.Header().Fonts().AddFontName("Arial");
    text.Header().Fonts().AddFontName("Courier New");
    text.MergeFieldList().AddName("LAST", MergeFieldData{});
    TParagraph* p = AddParagraph(text, u"Dear MSmith, thank you.");
    // In "Dear MSmith" the M at index 5 is the insert point and indexes 6 to 10, "Smith", are the
    // automatic text. Both carry tag 1, which ties them together as one field.
    for (int i = 5; i < 6; ++i) p->FirstLine()->Attrs()[i] = Styled({afsIsInsertpoint}, 0, 1);
    for (int i = 6; i < 11; ++i) p->FirstLine()->Attrs()[i] = Styled({afsAutomatic}, 0, 1);
    p->FirstLine()->Attrs()[0] = Styled({afsBold}, 1);

    p = AddParagraph(text, u"This letter ");
    AddLine(text, *p, u"has two lines.");
    p->FirstLine()->Next()->Attrs()[4] = Styled({afsItalic}, 2);
    p->SetIndentFirst(360);

    p = AddParagraph(text, u"");
    std::vector<TParProps> cells(3);
    cells[0].Text = u"one";
    cells[0].CellName = "A1";
    cells[1].Text = u"two";
    cells[1].CellFormat = 4;
    cells[2].Text = u"three";
    cells[2].CellCommand = "=A1";
    text.AppendTableRow(p, cells);

    p = AddParagraph(text, u"Yours sincerely");
    p->SetParFlags(0);  // not a cell like the one before it
    p->Border().Flags = kBorderPresent | kBorderTop;
    p->Border().Width = 10;
    p->SetAlignment(TParAlign::paralRight);
    // The character beyond the basic plane takes two char16_t units, so a random offset can fall
    // between its halves; undo has to cope with that too.
    AddParagraph(text, u"Łódź 東京 \U0001F600 end");

    TRtSpecialTextProperty* header = text.GetHeaderFooter(hfAllPages, true);
    header->SetText(text.NewStandaloneParagraph(20));
    testing::SetLineText(text, *header->FirstPar()->FirstLine(), u"Letterhead");
    // With the merge field protected, some random edits are refused. The commands below therefore
    // check results before they save steps that describe a change.
    text.Options().ProtectedProp = {TProtectProp::ppIsInsertpoint, TProtectProp::ppAutomatic};
}

// Plays the part of the editing layer: each command picks a random place, saves the steps that
// describe the coming change and then calls the text's primitive. Steps go first because they hold
// the state before the change; only steps for inserted paragraphs follow it, since those
// paragraphs must exist. Commands that find their place unsuitable fall back to another one.
class RandomEditor {
  public:
    RandomEditor(TRtRTFText& text, platform::FakeClock& clock, uint32_t seed, bool snapshots)
        : text_(text), clock_(clock), random_(seed), snapshots_(snapshots) {}

    // One command in a group of its own.
    void Command() {
        // Snapshots cover requests made less than half a second later, so 600 ms gives this
        // command a snapshot of its own instead of sharing the previous one.
        clock_.Advance(600ms);
        text_.NextUndoGroup();
        // Pick(9) yields 0 to 8; 8 is the default branch.
        switch (Pick(9)) {
            case 0:
                TypeRun();
                break;
            case 1:
                DeleteInLine();
                break;
            case 2:
                JoinParagraphs();
                break;
            case 3:
                Split();
                break;
            case 4:
                DeleteRange();
                break;
            case 5:
                Replace();
                break;
            case 6:
                ChangeProperties();
                break;
            case 7:
                InsertChain();
                break;
            default:
                JoinLines();
                break;
        }
    }

    // Yields 0 to n - 1, so n must be at least 1. RunSequence draws its undo and redo choices from
    // the same generator, which makes a whole run depend on one seed.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  private:
    int Count() const { return text_.CountParagraphs(text_.FirstPar(), nullptr); }
    TParagraph* AnyParagraph() { return text_.ParagraphAt(Pick(Count())); }
    TLine* AnyLine(TParagraph& p) {
        TLine* l = p.FirstLine().get();
        for (int n = Pick(CountLines(p)); n > 0; --n) l = l->Next().get();
        return l;
    }
    // One more than the length, so that the line end can be chosen as well.
    int32_t AnyOffset(const TLine& l) { return Pick(l.Length() + 1); }
    char16_t AnyChar() { return u"abcXYZ ,.é"[Pick(10)]; }

    void TypeRun() {
        TParagraph* p = AnyParagraph();
        TLine* l = AnyLine(*p);
        int32_t o = AnyOffset(*l);
        text_.CurrentAttr() = Styled(Pick(2) ? TWrtStyle{afsBold} : TWrtStyle{}, Pick(3));
        // A step is requested before every character, as typing would do; requests on one
        // paragraph in one group merge, so the run is undone at once. The offset advances only
        // when the character was accepted.
        for (int i = 0, n = 1 + Pick(5); i < n; ++i) {
            text_.SaveUndo(p, usParagraphText, ukInput);
            if (text_.InsertChar(p, l, AnyChar(), o)) ++o;
        }
    }

    void DeleteInLine() {
        TParagraph* p = AnyParagraph();
        TLine* l = AnyLine(*p);
        // Pick needs at least one character to choose from.
        if (l->Length() == 0) return Split();
        text_.SaveUndo(p, usParagraphText, ukDelete);
        text_.DeleteChar(p, l, Pick(l->Length()));
    }

    void JoinLines() {
        TParagraph* p = AnyParagraph();
        TLine* l = AnyLine(*p);
        // On a last line, deleting at the end would join the next paragraph, and a text step for p
        // alone could not undo that.
        if (!l->Next()) return TypeRun();
        text_.SaveUndo(p, usParagraphText, ukDelete);
        text_.DeleteChar(p, l, l->Length());
    }

    void JoinParagraphs() {
        TParagraph* p = AnyParagraph();
        TParagraph* q = p->Next().get();
        // A paragraph joined into a table cell takes the cell's data along, which the
        // paragraph step does not take back; a sound editing layer snapshots that case.
        if (q == nullptr || p->IsTableCell() || q->IsTableCell()) return TypeRun();
        TLine* last = LastLineOf(*p);
        // Steps are saved only for a join that will happen.
        const bool inserting = text_.Options().Inserting;
        text_.Options().Inserting = false;
        const bool refused = text_.IsProtectedAt(p, last, last->Length());
        text_.Options().Inserting = inserting;
        if (refused) return TypeRun();
        // An empty one-line paragraph with a predecessor disappears itself and its successor stays
        // as it is, so p gets the deleted step. In the other cases p takes in the text of q, which
        // needs the old p and the vanished q.
        const bool emptyBetween = last == p->FirstLine().get() && last->Length() == 0 && p->Prev();
        if (emptyBetween) {
            text_.SaveUndo(p, usParDeleted, ukDelete);
        } else {
            text_.SaveUndo(p, usParagraph, ukDelete);
            text_.SaveUndo(q, usParDeleted, ukDelete);
        }
        text_.DeleteChar(p, last, last->Length());
    }

    void Split() {
        TParagraph* p = AnyParagraph();
        TLine* l = AnyLine(*p);
        text_.SaveUndo(p, usParagraph, ukInput);
        // A refused split made no paragraph. An inserted step saved anyway would make undo delete
        // the paragraph that merely happened to follow.
        if (text_.SplitParagraph(p, l, AnyOffset(*l))) {
            text_.SaveUndo(p->Next().get(), usParInserted, ukInput);
        }
    }

    void DeleteRange() {
        const int count = Count();
        const int first = Pick(count);
        // At most three paragraphs are touched, fewer near the end: with 5 paragraphs and first 4,
        // last stays 4.
        const int last = std::min(count - 1, first + Pick(3));
        TParagraph* p1 = text_.ParagraphAt(first);
        TParagraph* p2 = text_.ParagraphAt(last);
        TLine* l1 = AnyLine(*p1);
        TLine* l2 = p1 == p2 ? l1 : AnyLine(*p2);
        int32_t o1 = AnyOffset(*l1);
        int32_t o2 = AnyOffset(*l2);
        // Offsets 7 and 3 on one line become 3 and 7, as the range has to run forward.
        if (l1 == l2 && o2 < o1) std::swap(o1, o2);
        if (p1 == p2 && l1 != l2) {
            // Keep the range running forward through the paragraph.
            bool l2AfterL1 = false;
            for (const TLine* l = l1; l != nullptr; l = l->Next().get()) l2AfterL1 |= l == l2;
            if (!l2AfterL1) std::swap(l1, l2);
        }
        if (snapshots_) {
            text_.SaveUndoSnapshot(ukDeletion);
        } else {
            // The paragraphs that go are saved last first, so that undoing puts them back
            // in order after the joined one.
            text_.SaveUndo(p1, usParagraph, ukDeletion);
            // With first 2 and last 4, paragraphs 4 and 3 are saved in that order; undo takes the
            // newest step first and so brings back 3, then 4.
            for (int n = last; n > first; --n) {
                text_.SaveUndo(text_.ParagraphAt(n), usParDeleted, ukDeletion);
            }
        }
        text_.DeleteRange(p1, p2, l1, l2, o1, o2);
        // SaveUndoSnapshot blocks recording until it is cleared. Left set, the block would keep
        // the following commands from recording anything.
        text_.ClearSnapshotBlock();
    }

    void Replace() {
        TParagraph* p = AnyParagraph();
        TLine* l = AnyLine(*p);
        const int32_t index = AnyOffset(*l);
        std::u16string with;
        for (int i = Pick(4); i > 0; --i) with.push_back(AnyChar());
        const TAttr attr = Styled({afsUnderline}, 1);
        text_.SaveUndo(p, usParagraphText, ukChanges);
        text_.ReplaceText(p, l, index, Pick(4), with, Pick(2) ? &attr : nullptr);
    }

    void ChangeProperties() {
        TParagraph* p = AnyParagraph();
        const uint8_t kinds[] = {usIndents, usSpacing, usAlignment,
                                 usBorders, usTabSet,  usParLayout};
        const uint8_t kind = kinds[Pick(6)];
        text_.SaveUndo(p, kind, ukAttributeModification);
        // Only properties that the saved kind covers may change, since undo will not restore the
        // others; usParLayout covers all five groups.
        const bool all = kind == usParLayout;
        if (all || kind == usIndents) p->SetIndentLeft(static_cast<int16_t>(Pick(1440)));
        if (all || kind == usSpacing) p->SetSpaceAfter(static_cast<int16_t>(Pick(240)));
        if (all || kind == usAlignment) p->SetAlignment(static_cast<TParAlign>(Pick(4)));
        if (all || kind == usBorders) p->Border().Flags = kBorderPresent | kBorderBottom;
        if (all || kind == usTabSet) p->TabSet().Include(Pick(64));
    }

    void InsertChain() {
        TParagraph* p = AnyParagraph();
        TLine* l = AnyLine(*p);
        int32_t o = AnyOffset(*l);
        // The head owns the chain while last is a plain pointer to its tail. Ownership passes to
        // the text with the move below.
        std::unique_ptr<TParagraph> head;
        TParagraph* last = nullptr;
        const int parts = 1 + Pick(3);
        for (int i = 0; i < parts; ++i) {
            auto part = text_.NewStandaloneParagraph(4);
            testing::SetLineText(text_, *part->FirstLine(), u"new" + std::u16string(1, AnyChar()),
                                 Styled({}, 2));
            part->SetIndentLeft(static_cast<int16_t>(100 * i));
            last = LinkParagraphAfter(head, last, std::move(part));
        }
        // The count includes p, so one less is its zero-based index.
        const int index = text_.CountParagraphs(text_.FirstPar(), p) - 1;
        const int before = Count();
        text_.SaveUndo(p, usParagraph, ukPaste);
        TParagraph* at = p;
        text_.InsertParagraphChain(at, l, std::move(head), o);
        // The number of new paragraphs is measured, not taken from parts, because the text decides
        // how many the insertion adds. If index is 3 and two were added, 4 and 5 are saved; undo
        // removes 5 before 4, so the lower index still fits. With none added the loop does
        // nothing.
        for (int n = index + 1; n <= index + Count() - before; ++n) {
            text_.SaveUndo(text_.ParagraphAt(n), usParInserted, ukPaste);
        }
    }

    TRtRTFText& text_;
    platform::FakeClock& clock_;
    std::mt19937 random_;
    bool snapshots_;
};

// Runs 120 rounds of commands, undos and redos against two stacks of model dumps that mirror the
// text's own undo and redo stacks, then undoes everything that is left and expects the starting
// model.
void RunSequence(uint32_t seed, bool snapshots) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << (snapshots ? " snapshots" : " steps"));
    platform::FakeClock clock;
    TRtRTFText text;
    text.SetClock(clock);
    text.SetSnapshotSerializer(std::make_unique<ModelSnapshotSerializer>());
    BuildLetter(text);
    // Undo is switched on only after the letter is built, so the history begins empty.
    text.Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
    text.Options().EditOptions.Include(TRtEditOption::rtActivateRedo);
    if (snapshots) text.Options().EditOptions.Include(TRtEditOption::rtStreamUndoOperation);
    // Large enough to keep trimming out of the run; a dropped step would leave history with an
    // entry that undo cannot reach.
    text.Options().UndoLimit = 100'000'000;
    RandomEditor editor(text, clock, seed, snapshots);

    std::vector<std::string> history;  // the model before each group still to undo
    std::vector<std::string> future;   // the model each redo brings back
    const std::string start = DumpModel(text);
    for (int round = 0; round < 120; ++round) {
        const int choice = editor.Pick(10);
        if (choice == 0 && !history.empty()) {
            future.push_back(DumpModel(text));
            text.Undo();
            ASSERT_EQ(DumpModel(text), history.back()) << "undo in round " << round;
            history.pop_back();
        } else if (choice == 1 && !future.empty()) {
            history.push_back(DumpModel(text));
            text.RestoreSavedState();
            ASSERT_EQ(DumpModel(text), future.back()) << "redo in round " << round;
            future.pop_back();
        } else {
            const std::string before = DumpModel(text);
            const size_t steps = text.UndoSteps().size();
            const int32_t group = steps > 0 ? text.UndoSteps().front().Group : -1;
            editor.Command();
            // The front step is the newest one, so either a different count or a different group
            // at the front shows that the command recorded something. If it did not, the model
            // must be unchanged, or the edit could never be undone.
            const bool recorded =
                !text.UndoSteps().empty() &&
                (text.UndoSteps().size() != steps || text.UndoSteps().front().Group != group);
            ASSERT_TRUE(recorded || DumpModel(text) == before) << "round " << round;
            if (recorded) {
                history.push_back(before);
                // A new change empties the text's redo stack, so the expected one is emptied with
                // it.
                future.clear();
            }
            // Each undone group leaves exactly one redo state, however many steps it had.
            ASSERT_EQ(text.RedoStates().size(), future.size()) << "round " << round;
        }
    }
    while (!history.empty()) {
        text.Undo();
        ASSERT_EQ(DumpModel(text), history.back());
        history.pop_back();
    }
    EXPECT_EQ(DumpModel(text), start);
    EXPECT_TRUE(text.UndoSteps().empty());
}

TEST(UndoRandom, ParagraphStepsUndoToTheExactModel) {
    // Fixed seeds keep a failure repeatable; SCOPED_TRACE names the one that failed.
    for (uint32_t seed : {1u, 2u, 3u, 42u, 2024u, 31337u}) RunSequence(seed, false);
}

TEST(UndoRandom, SnapshotStepsUndoToTheExactModel) {
    for (uint32_t seed : {1u, 2u, 3u, 42u, 2024u, 31337u}) RunSequence(seed, true);
}

}  // namespace
}  // namespace lks::richtext
