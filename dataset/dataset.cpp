/*
 * Implements the state machine, record window and editing steps of a dataset, leaving storage to
 * the Internal methods and GetRecord. A window of bufferCount_ record buffers plus one spare
 * slides over the cursor; recordCount_ of them are filled, activeRecord_ is the current one, and
 * currentRecord_ is the slot the cursor stands on. Navigation and editing first call
 * CheckBrowseMode, which posts or cancels an open edit, then move the cursor, refill the window
 * and send one event through DataEvent. Temporary states redirect field access to other buffers
 * during calculation, scanning and display.
 */
#include "dataset/dataset.h"

#include "dataset/data_link.h"
#include "dataset/data_source.h"
#include "dataset/dataset_text.h"
#include "platform/application_exception.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"

#include <algorithm>
#include <cstring>

namespace lks::dataset {
namespace {

bool IsWriteState(DataSetState state) {
    return state == DataSetState::Edit || state == DataSetState::Insert ||
           state == DataSetState::SetKey || state == DataSetState::CalcFields ||
           state == DataSetState::Filter || state == DataSetState::NewValue;
}

}  // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
    // Subclasses close in their own destructors; here only the sources are let go.
    state_ = DataSetState::Inactive;
    // SetDataSet erases the source from dataSources_, so the loop runs over a copy.
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources) source->SetDataSet(nullptr);
}

// ---- Opening and closing ----------------------------------------------------------------

void TDataSet::SetActive(bool value) {
    if (value == Active()) return;
    if (value) {
        Notify(BeforeOpen, *this);
        // OpenCursor leaves the state at Opening with the window already filled; SetState then
        // tells the links, which can read records at once.
        OpenCursor();
        SetState(DataSetState::Browse);
        Notify(AfterOpen, *this);
        if (!IsEmpty()) DoAfterScroll();
    } else {
        Notify(BeforeClose, *this);
        // The state changes before the cursor closes, so links let go of their field pointers
        // before CloseCursor destroys default fields.
        SetState(DataSetState::Inactive);
        CloseCursor();
        Notify(AfterClose, *this);
    }
}

void TDataSet::OpenCursor() {
    state_ = DataSetState::Opening;
    // True when no data field was added beforehand; CloseCursor then removes the data fields
    // again.
    defaultFields_ = std::none_of(fields_.begin(), fields_.end(), [](const auto& f) {
        return f->FieldKind() == FieldOrigin::Data;
    });
    try {
        InternalOpen();
        tempBuffer_ = AllocRecordBuffer();
        displayBuffer_ = AllocRecordBuffer();
        ClearBuffers();
        InternalFirst();
        // bufferCount_ is 0 here, so the new size counts as growing and SetBufferCount reads the
        // first records.
        UpdateBufferCount();
        // Reading a record cleared the flag in ActivateBuffers, yet the dataset stands at its
        // start.
        bof_ = true;
    } catch (...) {
        // Set directly and not through SetState, since no event announced Opening either.
        state_ = DataSetState::Inactive;
        try {
            CloseCursor();
        } catch (...) {
            // The open's own failure is the one that goes on.
        }
        throw;
    }
}

void TDataSet::CloseCursor() {
    ClearBuffers();
    buffers_.clear();
    bufferCount_ = 0;
    tempBuffer_.reset();
    displayBuffer_.reset();
    displaying_ = false;
    InternalClose();
    // Resets the field numbers while the default fields still exist.
    BindFields(false);
    if (defaultFields_) DestroyDefaultFields();
    defaultFields_ = false;
}

void TDataSet::CheckActive() const {
    if (state_ == DataSetState::Inactive) DatabaseError(msg::kDataSetClosed);
}

void TDataSet::CheckInactive() const {
    if (state_ != DataSetState::Inactive) DatabaseError(msg::kDataSetOpen);
}

void TDataSet::CheckCanModify() {
    if (!CanModify()) DatabaseError(msg::kDataSetReadOnly);
}

void TDataSet::SetState(DataSetState value) {
    if (state_ == value) return;
    state_ = value;
    // Each state starts unmodified, so Edit begins with no change recorded.
    modified_ = false;
    DataEvent(DataEventKind::UpdateState);
}

DataSetState TDataSet::SetTempState(DataSetState value) {
    const DataSetState old = state_;
    state_ = value;
    // Raising the count keeps events of the temporary state away from controls. Unlike
    // DisableControls it records no state and RestoreState sends no catch-up event. Calls must be
    // paired and nest, because tempModified_ is a stack.
    ++disableCount_;
    tempModified_.push_back(modified_);
    return old;
}

void TDataSet::RestoreState(DataSetState value) {
    state_ = value;
    --disableCount_;
    if (!tempModified_.empty()) {
        modified_ = tempModified_.back();
        tempModified_.pop_back();
    }
}

// ---- Fields -----------------------------------------------------------------------------

void TDataSet::CreateFields() {
    // New fields go in front of those already present, in definition order: definitions A and B
    // with an existing calculated X give A, B, X.
    std::size_t insertAt = 0;
    for (const TFieldDef& def : fieldDefs_) {
        if (def.Hidden) continue;
        if (FindField(def.Name) != nullptr) continue;
        auto field =
            std::make_unique<TField>(*this, def.Name, def.DataType, def.Size, FieldOrigin::Data);
        field->required_ = def.Required;
        fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(field));
        ++insertAt;
    }
}

// Lays out the calculated fields one after another, each with a leading presence byte, and ties
// data fields to their definitions. Calculated fields of 4 and 8 bytes get offsets 0 and 5, and
// calcFieldsSize_ becomes 14.
void TDataSet::BindFields(bool binding) {
    calcFieldsSize_ = 0;
    for (auto& field : fields_) {
        if (field->IsCalculated()) {
            field->offset_ = calcFieldsSize_;
            calcFieldsSize_ += field->DataSize() + 1;
            field->fieldNo_ = 0;
            continue;
        }
        if (!binding) {
            field->fieldNo_ = 0;
            continue;
        }
        const TFieldDef* def = fieldDefs_.Find(field->FieldName());
        if (def == nullptr) {
            if (name_.empty()) DatabaseErrorFmt(msg::kFieldNotFound, {field->FieldName()});
            DatabaseErrorFmt(msg::kDataSetFieldNotFound, {name_, field->FieldName()});
        }
        field->fieldNo_ = def->FieldNo;
    }
}

// The dataset owns its fields, so pointers to the removed ones are dead after this.
void TDataSet::DestroyDefaultFields() {
    std::erase_if(fields_, [](const auto& f) { return f->FieldKind() == FieldOrigin::Data; });
}

TField* TDataSet::FindField(std::string_view name) const {
    for (const auto& field : fields_) {
        if (platform::SameText(field->FieldName(), name)) return field.get();
    }
    return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
    TField* field = FindField(name);
    if (field == nullptr) {
        if (name_.empty()) DatabaseErrorFmt(msg::kFieldNotFound, {name});
        DatabaseErrorFmt(msg::kDataSetFieldNotFound, {name_, name});
    }
    return *field;
}

// Keeps the order of the names and raises an error at the first one that is unknown.
std::vector<TField*> TDataSet::GetFieldList(std::string_view names) const {
    std::vector<TField*> list;
    for (const std::string& name : SplitNames(names)) list.push_back(&FieldByName(name));
    return list;
}

std::vector<std::string> TDataSet::GetFieldNames() const {
    std::vector<std::string> names;
    names.reserve(fields_.size());
    for (const auto& field : fields_) names.push_back(field->FieldName());
    return names;
}

// Allowed only while closed, with a name not yet taken. The reference survives later additions, as
// the vector holds pointers to the fields.
TField& TDataSet::AddField(std::string_view name, FieldType type, int size, FieldOrigin kind) {
    CheckInactive();
    if (FindField(name) != nullptr) DatabaseErrorFmt(msg::kDuplicateFieldName, {name});
    fields_.push_back(std::make_unique<TField>(*this, name, type, size, kind));
    return *fields_.back();
}

Variant TDataSet::FieldValues(std::string_view names) const {
    const std::vector<TField*> list = GetFieldList(names);
    // One name gives the plain value and several give an array, the same shape AssignKeyValues and
    // RecordMatches accept.
    if (list.size() == 1) return list.front()->AsVariant();
    Variant::Array values;
    for (TField* field : list) values.push_back(field->AsVariant());
    return Variant(std::move(values));
}

void TDataSet::AssignKeyValues(const std::vector<TField*>& fields, const Variant& values) {
    if (fields.size() == 1 && !values.IsArray()) {
        fields.front()->SetAsVariant(values);
        return;
    }
    // Checked before the first assignment, so too few values change nothing; surplus values are
    // ignored.
    if (values.Count() < fields.size()) DatabaseError(msg::kFieldIndexError);
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->SetAsVariant(values.Element(i));
}

void TDataSet::GetCalcFields(RecordBuffer& buffer) {
    if (calcFieldsSize_ == 0) return;
    // Handlers may set fields, which would mark the record modified and notify controls; the
    // temporary state prevents both from lasting. The previous buffer is restored too, since calls
    // can nest.
    const DataSetState saved = SetTempState(DataSetState::CalcFields);
    RecordBuffer* const previous = calcBuffer_;
    calcBuffer_ = &buffer;
    platform::Finally restore([&] {
        calcBuffer_ = previous;
        RestoreState(saved);
    });
    // Buffers are reused, so a field the handler leaves alone must not keep the value of another
    // record.
    ClearCalcFields(buffer);
    Notify(OnCalcFields, *this);
}

void TDataSet::UpdateCalcFields() {
    if (state_ != DataSetState::SetKey && state_ != DataSetState::CalcFields &&
        calcFieldsSize_ > 0 && AutoCalcFields &&
        recordCount_ + (state_ == DataSetState::Insert ? 1 : 0) > 0)
        GetCalcFields(ActiveBuffer());
}

// Answers whether the field has a value and copies it if out has room. A field of 8 bytes at
// offset 5 has its flag at 5 and its value at 6 to 13, so an area under 14 bytes reads as null.
bool TDataSet::ReadCalcField(std::span<const std::uint8_t> area, const TField& field,
                             std::span<std::uint8_t> out) {
    const std::size_t at = field.Offset();
    const std::size_t size = field.DataSize();
    if (at + 1 + size > area.size()) return false;
    const bool present = area[at] != 0;
    if (present && !out.empty())
        std::memcpy(out.data(), area.data() + at + 1, std::min(size, out.size()));
    return present;
}

// An empty value stores null. The slot is zeroed first, so 3 bytes written to a field of 8 leave 5
// zeros and no remains of the old value; longer values are cut.
void TDataSet::WriteCalcField(std::span<std::uint8_t> area, const TField& field,
                              std::span<const std::uint8_t> value) {
    const std::size_t at = field.Offset();
    const std::size_t size = field.DataSize();
    if (at + 1 + size > area.size()) return;
    area[at] = value.empty() ? 0 : 1;
    std::memset(area.data() + at + 1, 0, size);
    if (!value.empty())
        std::memcpy(area.data() + at + 1, value.data(), std::min(size, value.size()));
}

// ---- The buffer window ------------------------------------------------------------------

RecordBuffer& TDataSet::ActiveBuffer() {
    // The display buffer stands in only while a DisplayScope has a record loaded and the state is
    // Browse.
    if (displaying_ && state_ == DataSetState::Browse) return *displayBuffer_;
    return *buffers_.at(static_cast<std::size_t>(activeRecord_));
}

// Resets the counters but keeps the allocated buffers. A currentRecord_ of -1 means the cursor is
// on no slot, and bof_ with eof_ both true describes an empty window.
void TDataSet::ClearBuffers() {
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = true;
    eof_ = true;
}

// Starts a window holding one record in slot 0, with the cursor on it.
void TDataSet::ActivateBuffers() {
    recordCount_ = 1;
    activeRecord_ = 0;
    currentRecord_ = 0;
    bof_ = false;
    eof_ = false;
}

void TDataSet::UpdateBufferCount() {
    if (!IsCursorOpen()) return;
    // The largest wish of the links wins: counts of 1, 5 and 20 give a window of 20.
    int wanted = 1;
    for (TDataSource* source : dataSources_) {
        for (TDataLink* link : source->DataLinks()) wanted = std::max(wanted, link->BufferCount());
    }
    SetBufferCount(wanted);
}

void TDataSet::SetBufferCount(int value) {
    // One buffer more than the window is kept, so the next record can be read before an old one is
    // given up.
    if (value == bufferCount_ && buffers_.size() == static_cast<std::size_t>(value) + 1) return;
    if (value < bufferCount_ && recordCount_ > value) {
        // Keep the active record in the window: drop records before it first.
        const int drop = recordCount_ - value;
        // With 10 records, the active one at 7 and a new size of 4, drop is 6 and front is 6:
        // records 6 to 9 stay and the active index becomes 1. With the active one at 2, only 2
        // leave from the front and the other 4 from the back.
        const int front = std::min(drop, activeRecord_);
        for (int i = 0; i < front; ++i) MoveBuffer(0, bufferCount_);
        activeRecord_ -= front;
        currentRecord_ = currentRecord_ >= front ? currentRecord_ - front : -1;
        recordCount_ = value;
        if (currentRecord_ >= recordCount_) currentRecord_ = -1;
    }
    // Taken before bufferCount_ changes; the larger window is filled forwards, then backwards if
    // the end came first.
    const bool growing = value > bufferCount_;
    while (buffers_.size() > static_cast<std::size_t>(value) + 1) buffers_.pop_back();
    while (buffers_.size() < static_cast<std::size_t>(value) + 1)
        buffers_.push_back(AllocRecordBuffer());
    bufferCount_ = value;
    if (growing && state_ != DataSetState::Inactive) {
        GetNextRecords();
        GetPriorRecords();
    }
}

// Rotates the buffer pointers without copying records, so references to a buffer stay valid. From
// A B C D, moving 0 to 3 gives B C D A, and moving 3 to 0 gives D A B C.
void TDataSet::MoveBuffer(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    auto first = buffers_.begin();
    if (curIndex < newIndex)
        std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
    else
        std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
}

void TDataSet::SetCurrentRecord(int index) {
    if (currentRecord_ == index) return;
    RecordBuffer& buffer = *buffers_.at(static_cast<std::size_t>(index));
    // A record without a place in the table still needs a cursor position: Insert marks one in an
    // empty window as Bof, Append marks its own as Eof.
    switch (GetBookmarkFlag(buffer)) {
        case BookmarkFlag::Current:
        case BookmarkFlag::Inserted:
            InternalSetToRecord(buffer);
            break;
        case BookmarkFlag::Bof:
            InternalFirst();
            break;
        case BookmarkFlag::Eof:
            InternalLast();
            break;
    }
    currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
    if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

bool TDataSet::GetNextRecord() {
    // The cursor must stand on the last filled slot, or the read would not continue the window.
    // The new record goes into the spare buffer.
    if (recordCount_ > 0) SetCurrentRecord(recordCount_ - 1);
    const bool ok = GetRecord(*buffers_.at(static_cast<std::size_t>(recordCount_)), GetMode::Next,
                              true) == GetResult::Ok;
    if (ok) {
        if (recordCount_ == 0)
            ActivateBuffers();
        else if (recordCount_ < bufferCount_)
            ++recordCount_;
        else
            MoveBuffer(0, recordCount_);
        currentRecord_ = recordCount_ - 1;
    } else {
        CursorPosChanged();
    }
    return ok;
}

bool TDataSet::GetPriorRecord() {
    if (recordCount_ > 0) SetCurrentRecord(0);
    const bool ok = GetRecord(*buffers_.at(static_cast<std::size_t>(recordCount_)), GetMode::Prior,
                              true) == GetResult::Ok;
    if (ok) {
        if (recordCount_ == 0) {
            ActivateBuffers();
        } else {
            // The spare moves to the front: A B C with spare Z becomes Z A B C. If there is room
            // the active index moves up with its record; if not, C becomes the spare.
            MoveBuffer(recordCount_, 0);
            if (recordCount_ < bufferCount_) {
                ++recordCount_;
                ++activeRecord_;
            }
        }
        currentRecord_ = 0;
    } else {
        CursorPosChanged();
    }
    return ok;
}

int TDataSet::GetNextRecords() {
    int n = 0;
    while (recordCount_ < bufferCount_ && GetNextRecord()) ++n;
    return n;
}

int TDataSet::GetPriorRecords() {
    int n = 0;
    while (recordCount_ < bufferCount_ && GetPriorRecord()) ++n;
    return n;
}

// Rebuilds the window around the cursor's record. In exact mode a missing record is an error;
// otherwise the next or the prior one takes its place, and if neither exists the window is
// emptied.
void TDataSet::Resync(ResyncModes mode) {
    RecordBuffer& spare = *buffers_.at(static_cast<std::size_t>(recordCount_));
    if (mode.Contains(ResyncMode::Exact)) {
        CursorPosChanged();
        if (GetRecord(spare, GetMode::Current, true) != GetResult::Ok)
            DatabaseError(msg::kRecordNotFound);
    } else if (GetRecord(spare, GetMode::Current, false) != GetResult::Ok &&
               GetRecord(spare, GetMode::Next, false) != GetResult::Ok &&
               GetRecord(spare, GetMode::Prior, false) != GetResult::Ok) {
        ClearBuffers();
        DataEvent(DataEventKind::DataSetChange);
        return;
    }
    // Says how many records to read before the found one, and must be taken before ActivateBuffers
    // resets activeRecord_. Centring a window of 11 asks for 5; otherwise the record keeps its old
    // row if enough precede it.
    int count = mode.Contains(ResyncMode::Center) ? (bufferCount_ - 1) / 2 : activeRecord_;
    MoveBuffer(recordCount_, 0);
    ActivateBuffers();
    // Links are told even when one of the reads below throws, since the window has already
    // changed.
    platform::Finally notify([&] { DataEvent(DataEventKind::DataSetChange); });
    while (count > 0 && GetPriorRecord()) --count;
    GetNextRecords();
    GetPriorRecords();
}

// ---- Navigation -------------------------------------------------------------------------

void TDataSet::DoBeforeScroll() {
    Notify(BeforeScroll, *this);
}
void TDataSet::DoAfterScroll() {
    Notify(AfterScroll, *this);
}

void TDataSet::First() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    {
        // Runs after the reads, because the first record read clears bof_, and also when a read
        // throws. In an empty dataset eof_ keeps the true that ClearBuffers gave it.
        platform::Finally done([&] {
            bof_ = true;
            DataEvent(DataEventKind::DataSetChange);
        });
        InternalFirst();
        GetNextRecord();
        GetNextRecords();
    }
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    {
        platform::Finally done([&] {
            eof_ = true;
            DataEvent(DataEventKind::DataSetChange);
        });
        InternalLast();
        // Each further prior record pushes the active index up, so a window of 3 ends with the
        // last record active at index 2.
        GetPriorRecord();
        GetPriorRecords();
    }
    DoAfterScroll();
}

// Moves by up to the given number of records and returns how many it managed, negative when going
// back. With a full window of 5, the active record at 4 and two records left, MoveBy(3) returns 2,
// sets eof_ and sends a scroll of -2.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    int result = 0;
    DoBeforeScroll();
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = false;
        eof_ = false;
        const int oldRecordCount = recordCount_;
        int scrollCount = 0;
        {
            platform::Finally notify([&] {
                // A window that gained records needs a full update, while one that only slid can
                // be scrolled by scrollCount.
                if (recordCount_ != oldRecordCount)
                    DataEvent(DataEventKind::DataSetChange);
                else
                    DataEvent(DataEventKind::DataSetScroll, TDataEventInfo{nullptr, scrollCount});
            });
            while (distance > 0) {
                if (activeRecord_ < recordCount_ - 1) {
                    ++activeRecord_;
                } else {
                    // Read before the fetch: a window with room grows and does not scroll, so only
                    // a full one counts.
                    const int shift = recordCount_ < bufferCount_ ? 0 : 1;
                    if (GetNextRecord()) {
                        scrollCount -= shift;
                        if (activeRecord_ < recordCount_ - 1) ++activeRecord_;
                    } else {
                        eof_ = true;
                        break;
                    }
                }
                --distance;
                ++result;
            }
            while (distance < 0) {
                if (activeRecord_ > 0) {
                    --activeRecord_;
                } else {
                    const int shift = recordCount_ < bufferCount_ ? 0 : 1;
                    if (GetPriorRecord()) {
                        scrollCount += shift;
                        if (activeRecord_ > 0) --activeRecord_;
                    } else {
                        bof_ = true;
                        break;
                    }
                }
                ++distance;
                --result;
            }
        }
        DoAfterScroll();
    }
    return result;
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    // Puts the cursor on the active record, so that the resync afterwards finds it again or a
    // neighbour.
    UpdateCursorPos();
    InternalRefresh();
    Resync({});
}

// ---- Editing ----------------------------------------------------------------------------

void TDataSet::CheckOperation(const std::function<void()>& operation,
                              const TDataSetErrorEvent& onError) {
    // Repeats until the operation succeeds or the handler gives up. The cursor is placed anew each
    // time, as the handler may have moved it. Without a handler the action stays Fail and the
    // error goes on; errors of other types are not caught.
    for (;;) {
        try {
            UpdateCursorPos();
            operation();
            return;
        } catch (const EDatabaseError& e) {
            DataAction action = DataAction::Fail;
            if (onError) onError(*this, e, action);
            if (action == DataAction::Fail) throw;
            if (action == DataAction::Abort) throw EAbort();
        }
    }
}

void TDataSet::Edit() {
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    if (recordCount_ == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    Notify(BeforeEdit, *this);
    // Runs while still browsing, so a failure leaves no half-open edit.
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    GetCalcFields(ActiveBuffer());
    SetState(DataSetState::Edit);
    DataEvent(DataEventKind::RecordChange);
    Notify(AfterEdit, *this);
}

// The shared start of the three ways to add a record. The window is still untouched when a handler
// here throws to refuse.
void TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    CheckCanModify();
    Notify(BeforeInsert, *this);
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
    SetState(DataSetState::Insert);
    try {
        DoOnNewRecord();
    } catch (...) {
        UpdateCursorPos();
        SetState(DataSetState::Browse);
        Resync({});
        throw;
    }
    // Defaults set by OnNewRecord do not count as changes, so CheckBrowseMode cancels a new record
    // nobody touched and does not post it.
    modified_ = false;
    DataEvent(DataEventKind::DataSetChange);
    Notify(AfterInsert, *this);
    DoAfterScroll();
}

void TDataSet::Insert() {
    BeginInsertAppend();
    // Taken before the buffers move. The new record carries it to remember which record it was
    // inserted before.
    const TBookmark oldCurrent = GetBookmark();
    // The spare buffer becomes the active slot and pushes the rest down: A B C with B active
    // becomes A, new, B, C. If the window holds only 3, C turns into the spare.
    MoveBuffer(recordCount_, activeRecord_);
    RecordBuffer& buffer = ActiveBuffer();
    InitRecord(buffer);
    if (recordCount_ == 0)
        SetBookmarkFlag(buffer, BookmarkFlag::Bof);
    else
        SetBookmarkData(buffer, oldCurrent);
    if (recordCount_ < bufferCount_) ++recordCount_;
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append() {
    BeginInsertAppend();
    ClearBuffers();
    RecordBuffer& buffer = *buffers_.at(0);
    InitRecord(buffer);
    // The flag makes GetPriorRecords start from InternalLast, so the table's last records fill the
    // window above the new one.
    SetBookmarkFlag(buffer, BookmarkFlag::Eof);
    recordCount_ = 1;
    bof_ = false;
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::UpdateRecord() {
    // Controls can hand over their values only in a state that accepts writes.
    if (!IsWriteState(state_)) DatabaseError(msg::kNotEditing);
    DataEvent(DataEventKind::UpdateRecord);
}

void TDataSet::Post() {
    UpdateRecord();
    // In the other write states, set-key among them, handing over the controls' values is all that
    // happens here.
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    DataEvent(DataEventKind::CheckBrowseMode);
    Notify(BeforePost, *this);
    // The state changes only after the record is stored, so a failed post leaves the edit open.
    CheckOperation([this] { InternalPost(); }, OnPostError);
    SetState(DataSetState::Browse);
    Resync({});
    Notify(AfterPost, *this);
}

void TDataSet::Cancel() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    DataEvent(DataEventKind::CheckBrowseMode);
    Notify(BeforeCancel, *this);
    // Remembered before the state changes: dropping an inserted record lands on another one, which
    // counts as a scroll, while cancelling an edit stays put.
    const bool doScroll = state_ == DataSetState::Insert;
    if (doScroll) DoBeforeScroll();
    UpdateCursorPos();
    InternalCancel();
    SetState(DataSetState::Browse);
    Resync({});
    Notify(AfterCancel, *this);
    if (doScroll) DoAfterScroll();
}

void TDataSet::Delete() {
    CheckActive();
    // A record being inserted is not stored yet, so there is nothing to delete and the insert is
    // cancelled.
    if (state_ == DataSetState::Insert || state_ == DataSetState::SetKey) {
        Cancel();
        return;
    }
    if (recordCount_ == 0) DatabaseError(msg::kDataSetEmpty);
    DataEvent(DataEventKind::CheckBrowseMode);
    Notify(BeforeDelete, *this);
    DoBeforeScroll();
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    SetState(DataSetState::Browse);
    // Moves on to a neighbour of the deleted record, or clears the window if none is left.
    Resync({});
    Notify(AfterDelete, *this);
    DoAfterScroll();
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(DataEventKind::CheckBrowseMode);
    switch (state_) {
        case DataSetState::Edit:
        case DataSetState::Insert:
            // Controls write their pending values first, since that is what sets modified_ and so
            // decides between posting and cancelling.
            UpdateRecord();
            if (modified_)
                Post();
            else
                Cancel();
            break;
        case DataSetState::SetKey:
            Post();
            break;
        default:
            break;
    }
}

void TDataSet::ClearFields() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert &&
        state_ != DataSetState::SetKey)
        DatabaseError(msg::kNotEditing);
    DataEvent(DataEventKind::CheckBrowseMode);
    // InitRecord would also flag the record as Inserted, which is wrong for one being edited.
    InternalInitRecord(ActiveBuffer());
    if (state_ != DataSetState::SetKey) GetCalcFields(ActiveBuffer());
    DataEvent(DataEventKind::RecordChange);
}

// Adds a complete record in one step, with the controls disabled throughout, so they get a single
// update at the end and do not see the Insert state. Values go to the fields by position, and
// surplus ones are ignored.
void TDataSet::InsertOrAppendRecord(const std::vector<Variant>& values, bool append) {
    BeginInsertAppend();
    if (!append) UpdateCursorPos();
    DisableControls();
    platform::Finally enable([this] { EnableControls(); });
    // Borrows the spare buffer as the active slot without raising recordCount_; the handler below
    // moves it back on failure.
    MoveBuffer(recordCount_, activeRecord_);
    try {
        RecordBuffer& buffer = ActiveBuffer();
        InitRecord(buffer);
        state_ = DataSetState::Insert;
        // Leaves the try block before the handler runs, so the state is Browse again whether or
        // not the record was added.
        platform::Finally browse([this] {
            state_ = DataSetState::Browse;
            modified_ = false;
        });
        DoOnNewRecord();
        Notify(AfterInsert, *this);
        for (std::size_t i = 0; i < values.size() && i < fields_.size(); ++i) {
            // A null leaves whatever OnNewRecord put into the field.
            if (!values[i].IsNull()) fields_[i]->SetAsVariant(values[i]);
        }
        Notify(BeforePost, *this);
        InternalAddRecord(buffer, append);
    } catch (...) {
        MoveBuffer(activeRecord_, recordCount_);
        throw;
    }
    Resync({});
    Notify(AfterPost, *this);
}

void TDataSet::InitRecord(RecordBuffer& buffer) {
    InternalInitRecord(buffer);
    ClearCalcFields(buffer);
    // Insert and Append set their own bookmark data or flag after this call, as it would overwrite
    // them.
    SetBookmarkFlag(buffer, BookmarkFlag::Inserted);
}

void TDataSet::DoOnNewRecord() {
    Notify(OnNewRecord, *this);
}

// Replaces all buffers with newly allocated ones and keeps the window size, at least 1. A size of
// 5 gives 6 buffers with the spare. The window is left empty, so the caller has to fill it again.
void TDataSet::RecreateBuffers() {
    const int count = std::max(bufferCount_, 1);
    ClearBuffers();
    buffers_.clear();
    bufferCount_ = 0;
    tempBuffer_ = AllocRecordBuffer();
    displayBuffer_ = AllocRecordBuffer();
    for (int i = 0; i <= count; ++i) buffers_.push_back(AllocRecordBuffer());
    bufferCount_ = count;
}

// ---- Bookmarks --------------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() const {
    if (state_ != DataSetState::Browse && state_ != DataSetState::Edit &&
        state_ != DataSetState::Insert)
        return false;
    if (recordCount_ == 0) return false;
    // A record being inserted has no place of its own yet, so it gives no bookmark.
    return GetBookmarkFlag(*buffers_.at(static_cast<std::size_t>(activeRecord_))) ==
           BookmarkFlag::Current;
}

TBookmark TDataSet::GetBookmark() {
    if (!BookmarkAvailable()) return {};
    return GetBookmarkData(*buffers_.at(static_cast<std::size_t>(activeRecord_)));
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    if (bookmark.empty()) return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    // Exact, because a bookmark whose record is gone must raise an error and not land on a
    // neighbour.
    Resync({ResyncMode::Exact, ResyncMode::Center});
    DoAfterScroll();
}

// This base version accepts no bookmark; a dataset that can check them has to override it.
bool TDataSet::BookmarkValid(const TBookmark& /*bookmark*/) {
    return false;
}

// Empty bookmarks sort after all others and equal each other.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    if (a.empty() && b.empty()) return 0;
    if (a.empty()) return 1;
    if (b.empty()) return -1;
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

// ---- Searching --------------------------------------------------------------------------

bool TDataSet::RecordMatches(const std::vector<TField*>& fields, const Variant& keyValues,
                             LocateOptions options) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TField& field = *fields[i];
        const Variant& key =
            (fields.size() == 1 && !keyValues.IsArray()) ? keyValues : keyValues.Element(i);
        const bool isNull = field.IsNull();
        // A null key matches only a null field, and a null field matches no other key.
        if (key.IsNull()) {
            if (!isNull) return false;
            continue;
        }
        if (isNull) return false;
        if (IsTextType(field.DataType())) {
            std::string have = field.AsString();
            std::string want = key.ToText(formatSettings_);
            if (options.Contains(LocateOption::CaseInsensitive)) {
                have = platform::FoldCase(have);
                want = platform::FoldCase(want);
            }
            // The key needs to match only the start: "Mu" finds "Muster", and an empty key finds
            // any value that is not null.
            if (options.Contains(LocateOption::PartialKey)) {
                if (have.compare(0, want.size(), want) != 0) return false;
            } else if (have != want) {
                return false;
            }
            continue;
        }
        // Other types are compared by their stored bytes, after the key is converted to the
        // field's form; the locate options have no effect on them.
        std::vector<std::uint8_t> wanted;
        field.VariantToData(key, wanted);
        std::vector<std::uint8_t> have(field.DataSize());
        field.GetData(have);
        if (have != wanted) return false;
    }
    return true;
}

bool TDataSet::ScanForRecord(std::string_view keyFields, const Variant& keyValues,
                             LocateOptions options) {
    // Names are resolved before the cursor moves, so an unknown one leaves the position alone.
    const std::vector<TField*> fields = GetFieldList(keyFields);
    CursorPosChanged();
    InternalFirst();
    RecordBuffer& buffer = TempBuffer();
    // The Filter state and filterBuffer_ belong together, so that fields read the scanned record
    // and not the active one. The scan goes from the first record on; a match stays in the
    // temporary buffer with the cursor on it, which Locate and Lookup rely on.
    const DataSetState saved = SetTempState(DataSetState::Filter);
    RecordBuffer* const previous = filterBuffer_;
    filterBuffer_ = &buffer;
    platform::Finally restore([&] {
        filterBuffer_ = previous;
        RestoreState(saved);
    });
    while (GetRecord(buffer, GetMode::Next, true) == GetResult::Ok) {
        if (RecordMatches(fields, keyValues, options)) return true;
    }
    return false;
}

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues, LocateOptions options) {
    CheckBrowseMode();
    DoBeforeScroll();
    const bool found = ScanForRecord(keyFields, keyValues, options);
    // Without a match the window and the active record stay as they were, though BeforeScroll has
    // already fired.
    if (found) {
        Resync({ResyncMode::Exact, ResyncMode::Center});
        DoAfterScroll();
    }
    return found;
}

Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValues,
                         std::string_view resultFields) {
    CheckBrowseMode();
    Variant result;
    if (ScanForRecord(keyFields, keyValues, {})) {
        // The scan has restored the former state, so it is entered again to read the result fields
        // from the match still in the temporary buffer.
        const DataSetState saved = SetTempState(DataSetState::Filter);
        RecordBuffer* const previous = filterBuffer_;
        filterBuffer_ = &TempBuffer();
        platform::Finally restore([&] {
            filterBuffer_ = previous;
            RestoreState(saved);
        });
        result = FieldValues(resultFields);
    }
    // The window has not moved but the cursor has; this makes the next operation position it
    // again.
    CursorPosChanged();
    return result;
}

// This base version finds nothing and clears found_.
bool TDataSet::FindRecord(bool /*restart*/, bool /*goForward*/) {
    found_ = false;
    return false;
}

// ---- Filtering --------------------------------------------------------------------------

void TDataSet::SetFiltered(bool value) {
    // An open edit is finished under the old filter before the flag changes. Only the flag is
    // stored here; the window is not read again.
    if (Active()) {
        CheckBrowseMode();
        UpdateCursorPos();
    }
    filtered_ = value;
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
    if (Active()) CheckBrowseMode();
    onFilterRecord_ = std::move(handler);
}

void TDataSet::SetFilter(std::string_view text) {
    if (Active()) CheckBrowseMode();
    filterText_ = std::string(text);
}

void TDataSet::SetFilterOptions(dataset::FilterOptions options) {
    if (Active()) CheckBrowseMode();
    filterOptions_ = options;
}

// ---- Controls and events ----------------------------------------------------------------

void TDataSet::DisableControls() {
    // Only the outermost call records the state to compare with later; nested calls just count.
    if (disableCount_ == 0) {
        disableState_ = state_;
        enableEvent_ = DataEventKind::DataSetChange;
    }
    ++disableCount_;
}

void TDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0) {
        // The state goes first, so links are active before the data event reaches them. After a
        // close and reopen in between, both states are Browse and no UpdateState is sent, but
        // enableEvent_ is LayoutChange by then and makes field links look up their fields again.
        if (disableState_ != state_) DataEvent(DataEventKind::UpdateState);
        if (disableState_ != DataSetState::Inactive && state_ != DataSetState::Inactive)
            DataEvent(enableEvent_);
    }
}

void TDataSet::DataEvent(DataEventKind event, const TDataEventInfo& info) {
    switch (event) {
        case DataEventKind::FieldChange:
            if (info.Field != nullptr && (info.Field->FieldKind() == FieldOrigin::Data ||
                                          info.Field->FieldKind() == FieldOrigin::InternalCalc)) {
                // Changes to data and internally calculated fields count as edits; a change to any
                // other kind neither marks the record nor recalculates.
                modified_ = true;
                UpdateCalcFields();
            }
            break;
        case DataEventKind::PropertyChange:
            fieldDefs_.Updated = false;
            indexDefs_.Updated = false;
            break;
        default:
            break;
    }
    if (!ControlsDisabled()) {
        // Handlers may detach sources, hence the copy and the check before each call.
        const std::vector<TDataSource*> sources = dataSources_;
        for (TDataSource* source : sources) {
            if (std::find(dataSources_.begin(), dataSources_.end(), source) != dataSources_.end())
                source->DataEvent(event, info);
        }
    } else if ((event == DataEventKind::UpdateState && state_ == DataSetState::Inactive) ||
               event == DataEventKind::LayoutChange) {
        enableEvent_ = DataEventKind::LayoutChange;
    }
    // Fires after the links have been told, and also while controls are disabled.
    if (event == DataEventKind::FieldChange && info.Field != nullptr && info.Field->OnChange)
        info.Field->OnChange(*info.Field);
}

void TDataSet::InternalHandleException() {
    platform::HandleApplicationException();
}

// This base version has no blob streams, so callers must expect null.
std::unique_ptr<TBlobStream> TDataSet::CreateBlobStream(TField& /*field*/,
                                                        BlobStreamMode /*mode*/) {
    return nullptr;
}

// ---- Display scope ----------------------------------------------------------------------

TDataSet::DisplayScope::DisplayScope(TDataSet& dataSet, int recNo) : dataSet_(dataSet) {
    const DataSetState state = dataSet_.state_;
    if (state != DataSetState::Browse && state != DataSetState::Edit &&
        state != DataSetState::Insert)
        return;
    // Scopes do not nest, because there is one display buffer.
    if (dataSet_.displaying_ || !dataSet_.displayBuffer_) return;
    // Browse state for the read, so fields take the display buffer, not the edited record.
    saved_ = dataSet_.SetTempState(DataSetState::Browse);
    // On failure the state is restored at once; ok_ stays false, so the destructor does nothing.
    if (!dataSet_.FetchRecordAt(recNo, *dataSet_.displayBuffer_)) {
        dataSet_.RestoreState(saved_);
        return;
    }
    dataSet_.displaying_ = true;
    ok_ = true;
    dataSet_.GetCalcFields(*dataSet_.displayBuffer_);
}

TDataSet::DisplayScope::~DisplayScope() {
    if (!ok_) return;
    // Undoes the constructor's steps, after which fields read the active record again.
    dataSet_.displaying_ = false;
    dataSet_.RestoreState(saved_);
}

}  // namespace lks::dataset
