/*
 * Records changes to the body text as undo steps and plays them back, with redo kept as snapshots
 * of the whole text. SaveUndo filters the calls, NewUndoStep merges a change into the newest step
 * or puts a new one in front, and FillUndoStep copies the state to be restored. Steps with the
 * same group number are undone together by Undo, which first stores a redo state;
 * RestoreSavedState brings that back and records a snapshot of its own. Positions are stored as
 * paragraph index and offset because pointers do not survive a reload. Objects, number styles and
 * tables may be numbered anew by a reload, so restoring checks more than their old keys.
 */
#include <algorithm>
#include <cassert>
#include <sstream>

#include "platform/clock.h"
#include "richtext/document/rt_object.h"
#include "richtext/document/rtf_text.h"

namespace lks::richtext {

namespace {

// How an object stands in the text, apart from its number.
UndoStep::ObjectLook LookOf(const TTextObj& record) {
    // ReanchorStayingObjects compares these values to recognise an object whose id has changed. A
    // record without an object gets an empty name.
    return {record.Width,    record.Height,
            record.XOffset,  record.YOffset,
            record.WrapMode, record.Object != nullptr ? record.Object->ObjName() : std::string()};
}

// Sets a flag for a scope and puts the old value back.
class FlagScope {
  public:
    // The old value is read before the new one is written. The flag must outlive the scope, and
    // scopes on the same flag nest, each restoring what it found.
    FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag = value; }
    ~FlagScope() { flag_ = old_; }
    // A copy would write the old value back a second time.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag_;
    bool old_;
};

template <typename T>
class ValueScope {
  public:
    // The same for any value: the old one is copied aside, the temporary one moved in. It is used
    // for options that must differ during one save or load.
    ValueScope(T& value, T temporary) : value_(value), old_(value) { value = std::move(temporary); }
    ~ValueScope() { value_ = std::move(old_); }
    ValueScope(const ValueScope&) = delete;
    ValueScope& operator=(const ValueScope&) = delete;

  private:
    T& value_;
    T old_;
};

}  // namespace

// ------------------------------------------------------------------ positions

int32_t TRtRTFText::IndexOfParagraph(const TParagraph* par) const {
    int32_t index = 0;
    for (const TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get(), ++index) {
        if (p == par) return index;
    }
    // Null and paragraphs from another chain both end here; SaveUndo uses -1 to refuse them.
    return -1;
}

int32_t TRtRTFText::CursorOffsetInParagraph() const {
    if (cursor_.Par == nullptr) return 0;
    int32_t offset = 0;
    // Lines are added up so that the offset does not depend on where the text is broken. With
    // lines of 10 and 8 characters before it, position 3 in the third line gives 21.
    for (const TLine* l = cursor_.Par->FirstLine().get(); l != nullptr && l != cursor_.Line;
         l = l->Next().get()) {
        offset += l->Length();
    }
    return offset + cursor_.Pos;
}

void TRtRTFText::PlaceCursorAt(int32_t parIndex, int32_t offset) {
    TParagraph* p = firstPar_.get();
    if (p == nullptr) return;
    // An index beyond the end stops at the last paragraph, and a negative one stays at the first.
    for (int32_t i = 0; i < parIndex && p->Next(); ++i) p = p->Next().get();
    TLine* line = p->FirstLine().get();
    // The reverse of CursorOffsetInParagraph: 21 with lines of 10, 8 and 5 leaves 3 in the third
    // line. An offset equal to a line's length stays at the end of that line instead of moving to
    // the start of the next.
    while (line != nullptr && offset > line->Length() && line->Next()) {
        offset -= line->Length();
        line = line->Next().get();
    }
    cursor_.Par = p;
    cursor_.Line = line;
    cursor_.Pos = line != nullptr ? std::clamp(offset, 0, line->Length()) : 0;
}

// ------------------------------------------------------------------ recording

uint8_t TRtRTFText::GetUndoKind() const {
    return undoSteps_.empty() ? uint8_t{ukNone} : undoSteps_.front().ReportedKind;
}

void TRtRTFText::NextUndoGroup() {
    // The number advances only if the current group already has a step, so calling this twice in a
    // row opens just one new group.
    if (!undoSteps_.empty() && undoSteps_.front().Group >= undoGroup_) ++undoGroup_;
}

void TRtRTFText::SaveUndo(TParagraph* par, uint8_t kind, uint8_t reportedKind) {
    // Undo covers the body only: paragraph indexes mean nothing in another chain.
    if (editedText_ != ooBody || locked_ || snapshotBlock_ || commandDepth_ > 0) return;
    // A new change makes the stored redo states obsolete, even if no step is recorded further
    // down. The redo itself passes ukRedo, since it still needs them.
    if (reportedKind != ukRedo) FreeRedoStates();
    if (options_.EditOptions.Contains(TRtEditOption::rtStreamUndoOperation)) {
        // In stream mode only text, indent and alignment changes keep their small steps; every
        // other kind is saved as a snapshot. Outside that mode snapshots are ignored unless they
        // are forced.
        if (kind != usParagraphText && kind != usIndents && kind != usAlignment) kind = usSnapshot;
    } else if (kind == usSnapshot && !forceSnapshot_) {
        return;
    }
    if (par == nullptr || undoSuspendCount_ > 0 ||
        !options_.EditOptions.Contains(TRtEditOption::rtActivateUndo)) {
        return;
    }
    const int32_t index = IndexOfParagraph(par);
    if (index < 0) return;  // not a paragraph of this text
    const uint8_t before = GetUndoKind();
    // The kind alone would miss the change from no steps to a first step that reports ukNone.
    const bool hadSteps = !undoSteps_.empty();
    // Null means the change is already covered by an earlier step and nothing has to be saved.
    if (UndoStep* step = NewUndoStep(kind, reportedKind, index)) {
        // A step that could not save its state would undo into nothing.
        bool saved = false;
        try {
            saved = FillUndoStep(*step, *par, index);
        } catch (...) {
            // The unfinished step is still the newest one, so removing the front leaves the list
            // as it was before the call.
            undoSteps_.pop_front();
            throw;
        }
        if (!saved) undoSteps_.pop_front();
    }
    if (events_.OnUNDOKindChanged && (GetUndoKind() != before || hadSteps != !undoSteps_.empty())) {
        events_.OnUNDOKindChanged(GetUndoKind());
    }
}

UndoStep* TRtRTFText::NewUndoStep(uint8_t kind, uint8_t reportedKind, int32_t parIndex) {
    if (!undoSteps_.empty()) {
        UndoStep& newest = undoSteps_.front();
        // A recent snapshot of the ordinary kind already holds the text from before this change.
        // Explicit recordings set recordingSnapshot_ and get a step of their own regardless.
        if (!recordingSnapshot_ && newest.Kind == usSnapshot && newest.CoversLater &&
            clock_->MonotonicTicks() - newest.Time < kSnapshotCoverTime) {
            return nullptr;  // covered by that snapshot
        }
        // Repeated changes of one kind to one paragraph within a group share a step. Insertions
        // and deletions are excluded: each moves the paragraphs behind it, so the same index may
        // mean another paragraph next time.
        if (newest.Kind == kind && newest.Group == undoGroup_ && newest.ParIndex == parIndex &&
            kind != usParInserted && kind != usParDeleted) {
            // The first saved state of the paragraph is the one restored.
            newest.ReportedKind = reportedKind;
            return nullptr;
        }
    }
    UndoStep step;
    step.Kind = kind;
    step.ReportedKind = reportedKind;
    step.Group = undoGroup_;
    step.ParIndex = parIndex;
    // A command's forced snapshot covers only the command itself, not what is changed shortly
    // after it.
    step.CoversLater = kind == usSnapshot && !forceSnapshot_;
    // While rows are being built, the cursor and scroll fields keep their initial values.
    if (!building_) {
        // IndexOfParagraph gives -1 without a cursor; the first paragraph is stored instead.
        step.CursorParIndex = std::max(IndexOfParagraph(cursor_.Par), 0);
        step.CursorOffset = CursorOffsetInParagraph();
        step.ScrollY = scrollY_;
    }
    undoSteps_.push_front(std::move(step));
    return &undoSteps_.front();
}

bool TRtRTFText::FillUndoStep(UndoStep& step, TParagraph& par, int32_t parIndex) {
    switch (step.Kind) {
        case usParDeleted:
            // Undo inserts behind this index: deleting paragraph 4 stores 3, deleting the first
            // stores -1. The index was looked up in the chain, so the step must be recorded before
            // the paragraph is detached.
            step.ParIndex = parIndex - 1;  // the predecessor, -1 without one
            CopyParagraphToStep(step, par);
            for (const TTextObj& r : textObjects_)
                if (r.ObjMode == omParagraph && r.ObjOwner == ooBody && r.ObjAnchor == parIndex) {
                    // Ids and looks are stored side by side, the same position in both lists
                    // belonging to one object. The look helps when the id is no longer valid.
                    step.AnchoredIds.push_back(r.Id);
                    step.AnchoredLooks.push_back(LookOf(r));
                }
            break;
        case usParagraph:
        case usParagraphText:
            CopyParagraphToStep(step, par);
            break;
        case usIndents:
        case usSpacing:
        case usAlignment:
        case usBorders:
        case usTabSet:
        case usParLayout:
            // All layout values are saved for each of these kinds; UndoOneStep picks the ones that
            // belong to the kind.
            step.IndentFirst = par.IndentFirst();
            step.IndentLeft = par.IndentLeft();
            step.IndentRight = par.IndentRight();
            step.SpaceBefore = par.SpaceBefore();
            step.SpaceAfter = par.SpaceAfter();
            step.LineSpacing = par.LineSpacing();
            step.Alignment = par.Alignment();
            step.BorderFlags = BorderFlagsWord(par.Border());
            step.BorderData = BorderDataWord(par.Border());
            step.TabSet = par.TabSet();
            break;
        case usSnapshot:
            // Without a writer behind the text's streams nothing is saved; reloading that
            // would empty the text.
            SaveToRTFStream(step.Snapshot);
            if (step.Snapshot.empty()) return false;
            step.Positioned = PositionedObjects();
            // The step being filled is the front entry, which trimming keeps, so the reference to
            // it stays valid.
            TrimSnapshots(undoSteps_);
            break;
        // An inserted paragraph needs no saved state: undoing it takes only the index.
        default:
            break;
    }
    // Taken after saving, so the time during which a snapshot covers later changes starts once it
    // is complete.
    step.Time = clock_->MonotonicTicks();
    return true;
}

// Limits the memory held by snapshots, counted from the newest. With a limit of 100 and sizes 60,
// 30, 0, 20, 5 the sum reaches 110 at the fourth entry, and the fourth and fifth go. Everything
// older is dropped together, because a step can be undone only after all newer ones.
template <typename Chain>
void TRtRTFText::TrimSnapshots(Chain& chain) {
    // The newest entry stays even when it alone is over the limit.
    if (chain.empty()) return;
    int64_t total = static_cast<int64_t>(chain.front().Snapshot.size());
    for (auto it = std::next(chain.begin()); it != chain.end(); ++it) {
        total += static_cast<int64_t>(it->Snapshot.size());
        if (total > options_.UndoLimit) {
            chain.erase(it, chain.end());
            return;
        }
    }
}

void TRtRTFText::CopyParagraphToStep(UndoStep& step, TParagraph& par) {
    // The lines are joined into a single one, sized for the whole paragraph; line breaks are found
    // again by the next layout.
    auto copy = NewStandaloneParagraph(ParagraphTextLength(par));
    CopyParagraphProperties(*copy, par);
    if (const auto* style = numberStyles_.Find(par.NumberStyle());
        par.NumberStyle() != 0 && style != nullptr)
        step.NumberStyle = style->Data;
    // The style itself is saved beside its key, which may mean something else after a reload.
    TLine& dest = *copy->FirstLine();
    const bool attrs = dest.HasAttrs();
    int32_t at = 0;
    const TLine* last = nullptr;
    for (const TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get()) {
        std::copy_n(l->Chars().data(), l->Length(), dest.Chars().data() + at);
        if (attrs && l->HasAttrs()) {
            std::copy_n(l->Attrs().data(), l->Length(), dest.Attrs().data() + at);
            for (int32_t i = 0; i < l->Length(); ++i) ForgetObjectChar(l->Attrs()[i]);
        }
        at += l->Length();
        last = l;
    }
    dest.SetLength(at);
    dest.Chars()[at] = u'\0';
    // The attribute array reaches one entry past the text; that entry belongs to the paragraph end
    // and is copied separately.
    if (attrs && last != nullptr && last->HasAttrs())
        dest.Attrs()[at] = last->Attrs()[last->Length()];
    step.Objects.clear();
    for (int32_t i = 0; attrs && i < at; ++i) {
        const TAttr& a = dest.Attrs()[i];
        if (!a.Style.Contains(TOneWrtStyle::afsIsObject)) continue;
        // Several characters may carry the same object id, but one record per object is enough.
        const bool known = std::any_of(step.Objects.begin(), step.Objects.end(),
                                       [&](const TTextObj& r) { return r.Id == a.Tag; });
        if (const TTextObj* record = FindTextObject(a.Tag); record != nullptr && !known)
            step.Objects.push_back(*record);
    }
    if (par.IsTableCell()) {
        if (const TParObjectTable* cell = CellDataOf(par)) {
            SavedCell saved;
            saved.CellWidth = cell->CellWidth();
            saved.CellLeft = cell->CellLeft();
            saved.CellLock = cell->CellLock();
            saved.TableId = cell->TableId();
            saved.CellFormat = cell->CellFormat();
            saved.CellName = cell->CellName();
            saved.CellCommand = cell->CellCommand();
            saved.OwnBorder = cell->OwnBorder();
            TableItem entry;
            // The id is only good for the present table list. Name, measures and the list's
            // generation are stored with it, so that TableIdFor can find or rebuild the table
            // after a reload.
            if (cell->TableId() != 0 &&
                tableList_.GetItem(&saved.TableName, &entry, cell->TableId())) {
                saved.HasTableEntry = true;
                saved.TableListGeneration = tableListGeneration_;
                saved.TableLeft = entry.LeftOffset;
                saved.TableRight = entry.RightOffset;
                saved.TableGap = entry.Gap;
            }
            step.Cell = std::move(saved);
        }
    }
    step.Copy = std::move(copy);
}

void TRtRTFText::SaveUndoSnapshot(uint8_t reportedKind) {
    if (!options_.EditOptions.Contains(TRtEditOption::rtStreamUndoOperation)) return;
    {
        // Makes NewUndoStep create a step even if a recent snapshot would cover it.
        FlagScope recording(recordingSnapshot_, true);
        try {
            SaveUndo(cursor_.Par, usSnapshot, reportedKind);
        } catch (...) {
            // Recording never fails the operation it prepares.
        }
    }
    // Still set on return, also when no step was saved: SaveUndo ignores every call until the flag
    // is cleared.
    snapshotBlock_ = true;
}

void TRtRTFText::BeginCommandUndo(uint8_t reportedKind) {
    // Nested commands are only counted; the outermost one has taken the snapshot.
    if (commandDepth_ > 0) {
        ++commandDepth_;
        return;
    }
    // Opens a group so that undoing the command does not take the change before it along.
    NextUndoGroup();
    {
        FlagScope recording(recordingSnapshot_, true);
        FlagScope force(forceSnapshot_, true);
        SaveUndo(cursor_.Par, usSnapshot, reportedKind);
    }
    // Raised only after recording, because SaveUndo returns at once when the depth is not 0. An
    // exception above also leaves the count unchanged.
    ++commandDepth_;
}

void TRtRTFText::EndCommandUndo() {
    // Every call must match an earlier BeginCommandUndo.
    assert(commandDepth_ > 0);
    // When the outermost command ends, a new group starts, so the next change is undone
    // separately.
    if (--commandDepth_ == 0) NextUndoGroup();
}

std::vector<TTextObj> TRtRTFText::PositionedObjects() const {
    // The RTF carries the objects anchored to paragraphs; the rest are kept beside it.
    std::vector<TTextObj> records;
    for (const TTextObj& r : textObjects_) {
        const bool written =
            r.ObjMode == omParagraph && dynamic_cast<const TRtObject*>(r.Object.get()) != nullptr;
        // In-line objects are left out as well, since they stand in the text as characters.
        // Listing an object that the RTF also carries would bring it back twice.
        if (r.ObjMode != omInLine && !written) records.push_back(r);
    }
    return records;
}

void TRtRTFText::PutBackPositionedObjects(std::vector<TTextObj> records) {
    for (TTextObj& r : records) {
        // The load may have given this id to another object, in which case the returning one takes
        // a fresh id.
        if (FindTextObject(r.Id) != nullptr) r.Id = NextTextObjectId();
        r.Selected = false;
        r.ObjShown = false;
        textObjects_.push_back(std::move(r));
    }
}

// ------------------------------------------------------------------ replay

void TRtRTFText::Undo() {
    if (editedText_ != ooBody || locked_ || undoSteps_.empty()) return;
    assert(ChainIsSound());
    const uint8_t before = GetUndoKind();
    // The selection points straight at paragraphs and lines that the steps below may free.
    selection_.A = {};
    selection_.B = {};
    // One redo state for the whole group, so that redo brings back the whole command.
    PushRedoState();
    // Copied before the loop, as each step removes the front entry.
    const int32_t group = undoSteps_.front().Group;
    // Collects ids over the whole group, so that one step does not claim objects another has just
    // restored.
    undoRestoredObjects_.clear();
    while (!undoSteps_.empty() && undoSteps_.front().Group == group) UndoOneStep();
    // One layout after the whole group is enough.
    FormatText(1);
    if (events_.OnUNDOKindChanged && GetUndoKind() != before)
        events_.OnUNDOKindChanged(GetUndoKind());
}

void TRtRTFText::UndoOneStep() {
    // Moved out and removed before it is applied, so the step's data does not depend on the list
    // during the restore.
    UndoStep step = std::move(undoSteps_.front());
    undoSteps_.pop_front();
    TParagraph* target = firstPar_.get();
    // For -1 the walk does not start and target is the first paragraph; the deletion case below
    // handles that index itself.
    for (int32_t i = 0; i < step.ParIndex && target != nullptr && target->Next(); ++i) {
        target = target->Next().get();
    }
    if (target == nullptr) return;
    switch (step.Kind) {
        case usParagraph:
            RestoreParagraphFromStep(*target, step, true);
            break;
        case usParagraphText:
            RestoreParagraphFromStep(*target, step, false);
            break;
        case usParDeleted: {
            // A paragraph that had no predecessor goes back to the front.
            TParagraph* after = step.ParIndex < 0 ? nullptr : target;
            // No room for text is needed, because the restore puts the saved line in place of this
            // one.
            TParagraph* fresh = LinkParagraphAfter(firstPar_, after, NewStandaloneParagraph(0));
            RestoreParagraphFromStep(*fresh, step, true);
            // Objects anchored behind it move with their paragraphs; its own come back to it.
            const int32_t index = step.ParIndex + 1;
            // The shift has to come first: anchors set to the new index before it would be moved
            // along with those behind.
            ShiftObjectAnchors(index, true);
            ReanchorStayingObjects(step, index);
            for (TTextObj& r : step.Anchored) {
                if (FindTextObject(r.Id) != nullptr) r.Id = NextTextObjectId();
                r.ObjAnchor = index;
                r.ObjShown = false;
                r.Selected = false;
                // Noted so that later steps of this group do not take the object for one that
                // stayed in the text.
                undoRestoredObjects_.push_back(r.Id);
                textObjects_.push_back(std::move(r));
            }
            break;
        }
        case usParInserted:
            // The only paragraph of the text is not removed.
            if (target->Prev() != nullptr || target->Next()) {
                DetachParagraph(target);
                ShiftObjectAnchors(step.ParIndex, false);
            }
            break;
        case usIndents:
        // From here on the cases are chained: usParLayout runs through all of them and restores
        // every value, while a narrower kind enters at its own label and leaves right after it.
        case usParLayout:
            target->SetIndentFirst(step.IndentFirst);
            target->SetIndentLeft(step.IndentLeft);
            target->SetIndentRight(step.IndentRight);
            if (step.Kind == usIndents) break;
            [[fallthrough]];
        case usSpacing:
            target->SetSpaceBefore(step.SpaceBefore);
            target->SetSpaceAfter(step.SpaceAfter);
            target->SetLineSpacing(step.LineSpacing);
            if (step.Kind == usSpacing) break;
            [[fallthrough]];
        case usAlignment:
            target->SetAlignment(step.Alignment);
            if (step.Kind == usAlignment) break;
            [[fallthrough]];
        case usBorders:
            target->SetBorder(BorderFromWords(step.BorderFlags, step.BorderData));
            if (step.Kind == usBorders) break;
            [[fallthrough]];
        case usTabSet:
            target->SetTabSet(step.TabSet);
            break;
        case usSnapshot: {
            FlagScope restoring(restoring_, true);
            // The load clears the text first, so target and all other pointers into the old text
            // are invalid from here on.
            LoadFromRTFStream(&step.Snapshot);
            PutBackPositionedObjects(std::move(step.Positioned));
            break;
        }
        default:
            break;
    }
    // After a snapshot or a removed paragraph, target no longer belongs to the text and must not
    // be touched.
    if (step.Kind != usSnapshot && step.Kind != usParInserted) target->MarkForFormat();
    // Done last and by index, when the paragraphs are back in their final places.
    PlaceCursorAt(step.CursorParIndex, step.CursorOffset);
    scrollY_ = step.ScrollY;
}

void TRtRTFText::RestoreParagraphFromStep(TParagraph& target, UndoStep& step, bool withProperties) {
    if (!step.Copy) return;
    for (const TLine* l = target.FirstLine().get(); l != nullptr; l = l->Next().get()) {
        if (!l->HasAttrs()) continue;
        for (int32_t i = 0; i < l->Length(); ++i) ForgetObjectChar(l->Attrs()[i]);
    }
    // Cursor and selection may still point into the old lines, so these are kept until the
    // pointers have been moved.
    std::unique_ptr<TLine> old = std::move(target.FirstLine());
    target.SetFirstLine(std::move(step.Copy->FirstLine()));
    TLine* line = target.FirstLine().get();
    RestoreStepObjects(*line, step.Objects);
    // Only positions in this paragraph change. They go to the single restored line, with Pos
    // limited to its length; a position in a later line of the old text is not converted to an
    // offset first.
    auto reposition = [&](TParagraph* par, TLine*& l, int32_t& pos) {
        if (par != &target) return;
        l = line;
        pos = std::clamp(pos, 0, line->Length());
    };
    reposition(cursor_.Par, cursor_.Line, cursor_.Pos);
    reposition(selection_.A.Par, selection_.A.Line, selection_.A.Pos);
    reposition(selection_.B.Par, selection_.B.Line, selection_.B.Pos);
    old.reset();
    line->SetLineFlags(line->LineFlags() | kLineChanged);
    // The paragraph end's attribute goes with the text: style changes reach it.
    target.SetEndAttr(step.Copy->EndAttr());
    if (withProperties) {
        // Read before the saved properties replace the present ones, since it tells TableIdFor
        // which table the paragraph belongs to now.
        const TParObjectTable* now = target.IsTableCell() ? CellDataOf(target) : nullptr;
        const int32_t presentTable = now != nullptr ? now->TableId() : 0;
        CopyParagraphProperties(target, *step.Copy);
        // The key may name another style, or none, in a list built anew since.
        if (step.NumberStyle)
            target.SetNumberStyle(numberStyles_.FindOrAddStyle(*step.NumberStyle));
        if (step.Cell) {
            // Finds the cell record or creates one if the paragraph has none.
            TParObjectTable* cell = GetParTable(target);
            cell->SetCellWidth(step.Cell->CellWidth);
            cell->SetCellLeft(step.Cell->CellLeft);
            cell->SetCellLock(step.Cell->CellLock);
            // A cell beside it in its row is of its table for certain.
            const TParagraph* beside = nullptr;
            // A neighbour counts only if the flags agree on both sides. The right one is tried
            // first, then the left.
            if (target.HasFlag(kParCellHasRight) && target.Next() && target.Next()->IsTableCell() &&
                target.Next()->HasFlag(kParCellHasLeft))
                beside = target.Next().get();
            else if (target.HasFlag(kParCellHasLeft) && target.Prev() != nullptr &&
                     target.Prev()->IsTableCell() && target.Prev()->HasFlag(kParCellHasRight))
                beside = target.Prev();
            const TParObjectTable* besideCell = beside != nullptr ? CellDataOf(*beside) : nullptr;
            // The neighbour's table has priority over the one the paragraph itself was in before
            // the restore.
            cell->SetTableId(TableIdFor(
                *step.Cell, besideCell != nullptr ? besideCell->TableId() : presentTable));
            cell->SetCellFormat(step.Cell->CellFormat);
            cell->SetCellName(step.Cell->CellName);
            cell->SetCellCommand(step.Cell->CellCommand);
            cell->SetOwnBorder(step.Cell->OwnBorder);
        }
    }
    target.MarkForFormat();
}

void TRtRTFText::ReanchorStayingObjects(const UndoStep& step, int32_t index) {
    // Each object is given back once, even if several look alike.
    std::vector<uint16_t> taken;
    for (std::size_t k = 0; k < step.AnchoredIds.size(); ++k) {
        const uint16_t id = step.AnchoredIds[k];
        // Those deleted with the paragraph come back from the step itself.
        if (std::any_of(step.Anchored.begin(), step.Anchored.end(),
                        [&](const TTextObj& kept) { return kept.Id == id; }))
            continue;
        // Without a stored look, the id and the position have to suffice.
        const UndoStep::ObjectLook* look =
            k < step.AnchoredLooks.size() ? &step.AnchoredLooks[k] : nullptr;
        const auto fits = [&](const TTextObj& o) {
            const auto in = [&](const std::vector<uint16_t>& ids) {
                return std::find(ids.begin(), ids.end(), o.Id) != ids.end();
            };
            // What stayed went with the rest of the paragraph into one before it.
            return o.ObjMode == omParagraph && o.ObjAnchor < index &&
                   (look == nullptr || LookOf(o) == *look) && !in(taken) &&
                   !in(undoRestoredObjects_);
        };
        TTextObj* record = FindTextObject(id);
        if (record == nullptr || !fits(*record)) {
            // A reload numbered the objects anew: the one placed and named alike, in the
            // nearest paragraph before (the one the rest of this paragraph joined).
            record = nullptr;
            // Among several candidates the one with the highest anchor below index wins: for index
            // 5 and equal objects at 1 and 4, the one at 4 is taken. On a tie the first in the
            // list stays.
            for (TTextObj& o : textObjects_)
                if (o.ObjOwner == ooBody && fits(o) &&
                    (record == nullptr || o.ObjAnchor > record->ObjAnchor))
                    record = &o;
        }
        // An object that cannot be found again is skipped and the others are still handled.
        if (record == nullptr) continue;
        record->ObjAnchor = index;
        taken.push_back(record->Id);
    }
}

int32_t TRtRTFText::TableIdFor(const SavedCell& cell, int32_t presentTable) {
    if (!cell.HasTableEntry) return cell.TableId;
    const TableItem wanted{cell.TableLeft, cell.TableRight, cell.TableGap};
    std::string name;
    TableItem present;
    // Even in the same list the key is accepted only if name and measures still match, since the
    // entry may have been changed since.
    if (cell.TableListGeneration == tableListGeneration_ &&
        tableList_.GetItem(&name, &present, cell.TableId) && name == cell.TableName &&
        present == wanted)
        return cell.TableId;
    // The list was built anew meanwhile: the table comes back under a key of its own in the
    // new list, the same key for every cell of that table. Another table with the same
    // entry is still another table.
    if (restoredKeysGeneration_ != tableListGeneration_) {
        // Keys remembered for an earlier list mean nothing in the present one.
        restoredTableKeys_.clear();
        restoredKeysGeneration_ = tableListGeneration_;
    }
    // The same number can stand for different tables in different lists, so the generation is part
    // of the lookup key.
    const std::pair<uint32_t, int32_t> old{cell.TableListGeneration, cell.TableId};
    if (const auto it = restoredTableKeys_.find(old);
        it != restoredTableKeys_.end() && tableList_.GetItem(&name, &present, it->second) &&
        name == cell.TableName && present == wanted)
        return it->second;
    // A paragraph that is still a cell of a table like its own, or comes back beside a cell
    // of its row, is in its table: the reload gave that table its new key, which the table's
    // other restored cells take too.
    if (presentTable != 0 && tableList_.GetItem(&name, &present, presentTable) &&
        name == cell.TableName && present == wanted) {
        restoredTableKeys_[old] = presentTable;
        return presentTable;
    }
    // Nothing matched, so the table is added again. Its key is remembered: if the first restored
    // cell of old table 3 gets key 7, the table's other cells get 7 as well and do not add a table
    // each.
    const int32_t key = AddTable(cell.TableName, cell.TableGap, cell.TableLeft, cell.TableRight);
    restoredTableKeys_[old] = key;
    return key;
}

void TRtRTFText::RestoreStepObjects(TLine& line, std::vector<TTextObj>& records) {
    // Object ids are stored in the character attributes, so a line without them refers to no
    // objects.
    if (!line.HasAttrs()) return;
    // The characters' ids as saved and the ids their records come back under; the characters
    // are renamed in one pass, so that a new id that was another record's saved one renames
    // only the characters of its own record.
    std::vector<std::pair<uint16_t, uint16_t>> renamed;
    for (TTextObj& saved : records) {
        const TTextObj* present = FindTextObject(saved.Id);
        // The id alone is not enough: after a reload it may belong to a different object.
        if (present != nullptr && present->Object == saved.Object) continue;
        // The record went with a reload of the text or a deletion: it comes back, under a
        // new id when another object took its id meanwhile.
        const uint16_t oldId = saved.Id;
        const uint16_t id = present != nullptr ? NextTextObjectId() : oldId;
        if (id != oldId) renamed.emplace_back(oldId, id);
        TTextObj record = saved;
        record.Id = id;
        record.ObjMode = omInLine;
        record.ObjShown = false;
        record.ObjMarked = false;
        record.Selected = false;
        textObjects_.push_back(std::move(record));
    }
    if (renamed.empty()) return;
    for (int32_t i = 0; i < line.Length(); ++i) {
        // Each character is changed at most once. With 4 renamed to 9 and 9 to 12, a character
        // with 4 ends at 9; renaming record by record would carry it on to 12.
        TAttr& a = line.Attrs()[i];
        if (!a.Style.Contains(TOneWrtStyle::afsIsObject)) continue;
        const auto it = std::find_if(renamed.begin(), renamed.end(),
                                     [&](const auto& r) { return r.first == a.Tag; });
        if (it != renamed.end()) a.Tag = it->second;
    }
}

void TRtRTFText::PushRedoState() {
    if (!options_.EditOptions.Contains(TRtEditOption::rtActivateRedo)) return;
    RedoState state;
    // The text is saved as it stands before the undo, together with the objects the RTF does not
    // carry.
    SaveToRTFStream(state.Snapshot);
    if (state.Snapshot.empty()) return;  // nothing to come back to
    state.Positioned = PositionedObjects();
    state.CursorParIndex = std::max(IndexOfParagraph(cursor_.Par), 0);
    state.CursorOffset = CursorOffsetInParagraph();
    state.ScrollY = scrollY_;
    // Newest in front, matching the order in which RestoreSavedState takes the states out.
    redoStates_.push_front(std::move(state));
    TrimSnapshots(redoStates_);
}

void TRtRTFText::RestoreSavedState() {
    if (redoStates_.empty() || editedText_ != ooBody || locked_) return;
    const uint8_t before = GetUndoKind();
    NextUndoGroup();
    {
        // The redo is itself undone from a snapshot, whatever the undo mode: the paragraph
        // steps still recorded describe the text before it.
        FlagScope recording(recordingSnapshot_, true);
        FlagScope force(forceSnapshot_, true);
        // ukRedo keeps SaveUndo from freeing the redo states, the first of which is restored right
        // after this.
        SaveUndo(cursor_.Par, usSnapshot, ukRedo);
    }
    // Taken off the list before loading, so the state in use does not depend on the list.
    RedoState state = std::move(redoStates_.front());
    redoStates_.pop_front();
    {
        FlagScope restoring(restoring_, true);
        LoadFromRTFStream(&state.Snapshot);
        PutBackPositionedObjects(std::move(state.Positioned));
    }
    PlaceCursorAt(state.CursorParIndex, state.CursorOffset);
    scrollY_ = state.ScrollY;
    // Laid out as after an undo: paragraph numbers and object places follow the text.
    FormatText(1);
    // The next change is a step of its own, not part of the redo's.
    NextUndoGroup();
    if (events_.OnUNDOKindChanged && GetUndoKind() != before)
        events_.OnUNDOKindChanged(GetUndoKind());
}

// ------------------------------------------------------------------ freeing

void TRtRTFText::FreeUndoSteps(const UndoStep* from) {
    // Null or the newest step means everything: the group count starts again and the redo states
    // go as well.
    if (from == nullptr || (!undoSteps_.empty() && from == &undoSteps_.front())) {
        undoSteps_.clear();
        undoGroup_ = 0;
        FreeRedoStates();
        return;
    }
    for (auto it = undoSteps_.begin(); it != undoSteps_.end(); ++it) {
        if (&*it == from) {
            // Drops the given step and all older ones, while newer steps stay usable. A pointer to
            // no step in the list changes nothing.
            undoSteps_.erase(it, undoSteps_.end());
            return;
        }
    }
}

void TRtRTFText::FreeRedoStates(const RedoState* from) {
    // The same rule as in FreeUndoSteps: null or the newest state clears the list, any other
    // removes itself and everything older.
    if (from == nullptr || (!redoStates_.empty() && from == &redoStates_.front())) {
        redoStates_.clear();
        return;
    }
    for (auto it = redoStates_.begin(); it != redoStates_.end(); ++it) {
        if (&*it == from) {
            redoStates_.erase(it, redoStates_.end());
            return;
        }
    }
}

// ------------------------------------------------------------------ snapshots

void TRtRTFText::SetSnapshotSerializer(std::unique_ptr<SnapshotSerializer> serializer) {
    // Null selects the RTF serializer, so after this call the save and load methods below have one
    // to work with.
    serializer_ = serializer ? std::move(serializer) : std::make_unique<RtfSnapshotSerializer>();
}

void TRtRTFText::SaveToRTFStream(std::string& stream) {
    // A snapshot must be readable by LoadFromRTFStream whatever the user's save options are. They
    // are replaced only during this call and come back even if the serializer throws.
    ValueScope<std::string> format(options_.TextSaveFormat, "RTF");
    ValueScope<TRtObjectWriteRTFModeGlobal> objects(options_.ObjectWriteMode,
                                                    TRtObjectWriteRTFModeGlobal::wobStandard);
    std::ostringstream out;
    serializer_->Save(*this, out);
    // Assigned at the very end, so an exception leaves the caller's string as it was. An empty
    // result tells the callers that nothing was saved.
    stream = std::move(out).str();
}

void TRtRTFText::LoadFromRTFStream(const std::string* stream) {
    ValueScope<std::string> format(options_.TextLoadFormat, "RTF");
    // The text is emptied even when no stream is given, so a null pointer simply clears it.
    Clear();
    if (stream == nullptr) return;
    std::istringstream in(*stream);
    serializer_->Load(*this, in);
}

}  // namespace lks::richtext
