/*
 * Keeps a table of records in memory and serves it to the dataset base class as a set that can be
 * walked, edited, ordered, ranged and filtered. storage_ owns the records, while natural_ and the
 * index lists only point at them. The cursor position_ counts from 1 in the order in force:
 * storage order when selected_ is null, otherwise the list of that index. Ranges and filters are
 * extra indexes under reserved names. Field access picks its record image through StateBuffer, so
 * key building, filtering and searching switch the dataset state for a while. Opening must compute
 * layout_ before buffers and offsets can be used.
 */
#include "addresses/mem_dataset.h"

#include "addresses/mem_blob_stream.h"
#include "addresses/mem_dataset_error.h"
#include "addresses/mem_field_line.h"
#include "dataset/dataset_text.h"
#include "platform/atomic_file.h"
#include "platform/file_case.h"
#include "platform/posix_io.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>

namespace lks::addresses {

using namespace platform;
using namespace dataset;

namespace {

// Tells the two reserved orders from ordinary indexes. SetIndexName refuses these names and
// DeleteIndex ignores them, because their lifetime is tied to the range and the filter.
bool IsSystemName(std::string_view name) {
    return name == kRangeIndexName || name == kFilterIndexName;
}

// Goes through memcpy because the offset need not be aligned for an int32. There is no bounds
// check, so the caller must make sure that at + 4 lies within data.
void StoreInt32(std::vector<std::uint8_t>& data, std::size_t at, std::int32_t value) {
    std::memcpy(data.data() + at, &value, 4);
}

// Gives 0 when the four bytes do not fit. Positions count from 1, so a buffer without a layout
// reads as "no position" and not as some record.
std::int32_t LoadInt32(const std::vector<std::uint8_t>& data, std::size_t at) {
    std::int32_t value = 0;
    if (at + 4 <= data.size()) std::memcpy(&value, data.data() + at, 4);
    return value;
}

}  // namespace

// The live indexes are tied to the storage order list. The saved ones get no list, since they are
// used here only for their names, fields and options.
TMemDataSet::TMemDataSet() : liveIndexes_(*this, &natural_), savedIndexes_(*this, nullptr) {}

TMemDataSet::~TMemDataSet() {
    try {
        Close();
    } catch (...) {
        // A destructor must not throw; what Close could not finish goes with the object.
    }
    // Indexes refer to records; let them go first.
    liveIndexes_.Clear();
    // natural_ holds plain pointers into storage_, so it is emptied before the records are
    // destroyed.
    natural_.clear();
    storage_.clear();
}

// ---- Definitions ------------------------------------------------------------------------

std::vector<std::string> TMemDataSet::FieldsDefinitionItems() const {
    std::vector<std::string> items;
    for (const TFieldDef& def : fieldsDefinition_) items.push_back(FormatMemFieldLine(def));
    return items;
}

void TMemDataSet::SetFieldsDefinitionItems(const std::vector<std::string>& items) {
    fieldsDefinition_.Clear();
    for (const std::string& item : items) ParseMemFieldLine(item, fieldsDefinition_);
}

// Brings the two definition lists into step. A filled fieldsDefinition_ wins and overwrites
// FieldDefs; an empty one is filled from FieldDefs. After the first opening that had fields, later
// changes made to FieldDefs alone are therefore replaced at the next opening.
void TMemDataSet::InternalInitFieldDefs() {
    if (fieldsDefinition_.Count() > 0) {
        FieldDefs().Clear();
        for (const TFieldDef& def : fieldsDefinition_) FieldDefs().Add(def);
    } else {
        for (const TFieldDef& def : FieldDefs()) fieldsDefinition_.Add(def);
    }
    FieldDefs().Updated = true;
}

// Recreates indexes from the saved definitions only when there are no live ones. Closing keeps the
// live indexes, so a reopened dataset goes on with those.
void TMemDataSet::UpdateIndexDefs() {
    if (liveIndexes_.Count() > 0) return;
    for (int i = 0; i < savedIndexes_.Count(); ++i) {
        const TMemIndexDef& def = savedIndexes_[i];
        liveIndexes_.Add(def.Name(), def.Fields(), def.Options());
    }
}

// ---- Opening and closing ----------------------------------------------------------------

void TMemDataSet::InternalOpen() {
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    // The key buffers and the BLOB change flags below take their sizes from layout_, so it has to
    // be computed before them.
    layout_ = TMemRecordLayout::Compute(FieldDefs(), CalcFieldsSize());
    ++layoutGeneration_;
    UpdateIndexDefs();
    for (KeyBuffer& key : keyBuffers_) {
        key.Modified = false;
        key.Count = 0;
        key.Key.Data.assign(layout_.RecordSize, 0);
        key.Key.Blobs.assign(layout_.BlobCount, {});
    }
    blobChanged_.assign(layout_.BlobCount, false);
    // This may set indexName_, which RefreshIndex then selects, so the two calls cannot change
    // places.
    ApplyOrderBy();
    RefreshIndex();
    cursorOpen_ = true;
    // Closing does not drop the range or the filter order, so they are selected again here. The
    // filter comes last and wins, because it is the order the user sees on top of a range.
    if (liveIndexes_.RangeIndex() != nullptr) SwitchToIndex(kRangeIndexName);
    if (liveIndexes_.FilterIndex() != nullptr) {
        SwitchToIndex(kFilterIndexName);
    } else if (Filtered() && OnFilterRecord()) {
        // A filter switched on while closed takes effect on opening.
        BuildFilterOrder();
    }
}

void TMemDataSet::InternalClose() {
    position_ = 0;
    selected_ = nullptr;
    selectedFields_.clear();
    // The live indexes stay in place, and only the choice among them is forgotten. RefreshIndex
    // makes it again from indexName_ on the next opening.
    cursorOpen_ = false;
    // Records outlive closing unless this option is set. cursorOpen_ is already false, so
    // ClearRecords does not touch the row buffers.
    if (options_.Contains(TMemDatasetOption::EmptyTableOnClose)) ClearRecords();
    for (KeyBuffer& key : keyBuffers_) key = KeyBuffer{};
}

std::unique_ptr<RecordBuffer> TMemDataSet::AllocRecordBuffer() {
    auto buffer = std::make_unique<RecordBuffer>();
    buffer->Data.assign(layout_.RecordSize, 0);
    buffer->Blobs.assign(layout_.BlobCount, {});
    return buffer;
}

// ---- Records ----------------------------------------------------------------------------

MemRecord* TMemDataSet::NewRecord() {
    // The returned pointer stays good while storage_ grows, because the vector moves only the
    // owning pointers and not the records. The caller still has to enter the record in natural_
    // and in the indexes.
    auto record = std::make_unique<MemRecord>();
    record->Id = nextRecordId_++;
    // Id 0 stands for "no record" in ResolveBookmark, so a counter that wraps round goes on from
    // 1.
    if (nextRecordId_ == 0) nextRecordId_ = 1;
    record->Slot = storage_.size();
    storage_.push_back(std::move(record));
    return storage_.back().get();
}

// Frees a record without shifting the rest: the last record takes over the vacated slot. With five
// records, freeing slot 1 moves the record from slot 4 to slot 1, sets its Slot to 1 and pops the
// end. The order of storage_ carries no meaning, as natural_ keeps that. The record must already
// be out of natural_ and the indexes.
void TMemDataSet::FreeRecord(MemRecord* record) {
    const std::size_t slot = record->Slot;
    if (slot + 1 != storage_.size()) {
        std::swap(storage_[slot], storage_.back());
        storage_[slot]->Slot = slot;
    }
    storage_.pop_back();
}

// The lists of pointers are emptied before storage_ destroys what they point at. The index
// definitions and selected_ stay, so an open dataset keeps its order, now without records.
void TMemDataSet::ClearRecords() {
    natural_.clear();
    liveIndexes_.ClearRecords();
    storage_.clear();
    position_ = 0;
    if (cursorOpen_) ClearBuffers();
}

void TMemDataSet::EmptyTable() {
    // A closed dataset has no rows on show, so neither the browse check nor the change event is
    // needed.
    if (!Active()) {
        ClearRecords();
        return;
    }
    CheckBrowseMode();
    ClearRecords();
    DataEvent(DataEventKind::DataSetChange);
}

// ---- The table file ----------------------------------------------------------------------

void TMemDataSet::SaveToFile(const std::filesystem::path& fileName) {
    CheckBrowseMode();
    std::string bytes;
    // The whole table is put into memory before the file is touched, so a failure while building
    // the bytes leaves an existing file as it was.
    MemTableFile::Write(*this, bytes);
    try {
        WriteFileAtomicallyOwnerOnly(ResolveFileCase(fileName), bytes);
    } catch (const FileWriteError&) {
        throw EMemFileError("Cannot create file " + fileName.string());
    }
}

void TMemDataSet::SaveToStream(std::ostream& stream) {
    std::string bytes;
    MemTableFile::Write(*this, bytes);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TMemDataSet::LoadFromFile(const std::filesystem::path& fileName) {
    const UniqueFd fd = OpenFile(ResolveFileCase(fileName), O_RDONLY | O_CLOEXEC);
    // Stays without a value both when the file cannot be opened and when reading it fails, so both
    // cases end in the same error below.
    std::optional<std::string> bytes;
    if (fd.IsOpen()) bytes = ReadToEnd(fd.Get());
    if (!bytes) throw EMemFileError("Cannot open file " + fileName.string());
    LoadFromBytes(*bytes);
}

void TMemDataSet::LoadFromStream(std::istream& stream) {
    CheckInactive();
    const std::string bytes{std::istreambuf_iterator<char>(stream),
                            std::istreambuf_iterator<char>()};
    LoadFromBytes(bytes);
}

void TMemDataSet::LoadFromBytes(std::string_view bytes) {
    MemTableFile::Read(*this, bytes, loadProgress_);
}

// Copies name, fields and options only. The new definitions take effect when UpdateIndexDefs next
// runs with no live index present.
void TMemDataSet::ReplaceSavedIndexes(const TMemIndexDefs& indexes) {
    savedIndexes_.Clear();
    for (int i = 0; i < indexes.Count(); ++i)
        savedIndexes_.Add(indexes[i].Name(), indexes[i].Fields(), indexes[i].Options());
}

// Raises an error if a live index names a field that has no slot in layout_, so layout_ must be
// current when this is called.
void TMemDataSet::CheckIndexFields() const {
    for (int i = 0; i < liveIndexes_.Count(); ++i) {
        for (const std::string& name : liveIndexes_[i].FieldNames())
            if (layout_.SlotIndexOf(name) < 0)
                throw EMemDatasetError(EMemDatasetError::kFieldToIndexNotFound);
    }
}

// The index counts from 0 in storage order, whatever index, range or filter is selected;
// StoredBlob and SetStoredBlob count the same way. An index out of range throws std::out_of_range.
// The span looks straight into the record and is good only while that record and its buffer last.
std::span<const std::uint8_t> TMemDataSet::StoredImage(int index) const {
    return natural_.at(static_cast<std::size_t>(index))->Buffer.Data;
}

const std::string& TMemDataSet::StoredBlob(int index, int blobIndex) const {
    return natural_.at(static_cast<std::size_t>(index))
        ->Buffer.Blobs.at(static_cast<std::size_t>(blobIndex));
}

void TMemDataSet::AppendStoredRecord(std::span<const std::uint8_t> image) {
    MemRecord* record = NewRecord();
    // The image may differ in length from the current record. A shorter one leaves zeros behind it
    // and a longer one is cut off.
    record->Buffer.Data.assign(layout_.RecordSize, 0);
    std::memcpy(record->Buffer.Data.data(), image.data(),
                std::min(image.size(), layout_.RecordSize));
    // Reference values in the image mean nothing here, since BLOB contents live in Blobs. They
    // start out empty and are filled through SetStoredBlob.
    std::memset(record->Buffer.Data.data() + layout_.BlobRefOffset, 0, 4 * layout_.BlobCount);
    record->Buffer.Blobs.assign(layout_.BlobCount, {});
    natural_.push_back(record);
    liveIndexes_.AddRecord(record);
}

void TMemDataSet::SetStoredBlob(int index, int blobIndex, std::string value) {
    MemRecord* record = natural_.at(static_cast<std::size_t>(index));
    record->Buffer.Blobs.at(static_cast<std::size_t>(blobIndex)) = std::move(value);
    // Brings the presence flag of the owning field into line with the content: an empty BLOB reads
    // as null, any other as present.
    for (const TMemFieldSlot& slot : layout_.Slots) {
        if (slot.BlobIndex == blobIndex)
            record->Buffer.Data[slot.FlagOffset()] =
                record->Buffer.Blobs[static_cast<std::size_t>(blobIndex)].empty() ? 0 : 1;
    }
}

// Copies the buffer into a stored record, BLOB contents included, so later changes to the buffer
// do not reach the record.
void TMemDataSet::StoreImage(MemRecord& record, const RecordBuffer& buffer) const {
    record.Buffer.Data = buffer.Data;
    record.Buffer.Blobs = buffer.Blobs;
    // BLOB references and bookmark bytes mean nothing once stored; keep them zero so that
    // stored images (and the files made of them) depend on the values only.
    std::fill(record.Buffer.Data.begin() + static_cast<std::ptrdiff_t>(layout_.BlobRefOffset),
              record.Buffer.Data.end(), 0);
}

// The counterpart of StoreImage: after copying the values it writes the row's own bookmark bytes.
// A record with Id 7 shown at position 3 gets the int32 3 at BookmarkInfoOffset, the flag in the
// byte after it, and 7 at BookmarkOffset. The position is only a hint for finding the record
// again; the id decides.
void TMemDataSet::CopyIntoBuffer(const MemRecord& record, int position,
                                 RecordBuffer& buffer) const {
    buffer.Data = record.Buffer.Data;
    buffer.Blobs = record.Buffer.Blobs;
    StoreInt32(buffer.Data, layout_.BookmarkInfoOffset, position);
    buffer.Data[layout_.BookmarkInfoOffset + 4] = static_cast<std::uint8_t>(BookmarkFlag::Current);
    std::memcpy(buffer.Data.data() + layout_.BookmarkOffset, &record.Id, 4);
}

MemRecord* TMemDataSet::CurrentRecordPtr() const {
    const TMemRecordList& order = CurrentOrder();
    // position_ may also stand at 0, before the first record, or at size + 1, behind the last one.
    // Neither is a record, so both give null.
    if (position_ < 1 || position_ > static_cast<int>(order.size())) return nullptr;
    return order[static_cast<std::size_t>(position_ - 1)];
}

// Returns a position counted from 1, or 0 for a null record or one that the current order does not
// contain. Callers use it to keep the cursor on the same record when the order changes.
int TMemDataSet::PositionInCurrentOrder(const MemRecord* record) const {
    if (record == nullptr) return 0;
    if (selected_ != nullptr) return selected_->PositionOf(record) + 1;
    // Storage order: new records are mostly at the end, so look there first.
    for (std::size_t i = natural_.size(); i-- > 0;) {
        if (natural_[i] == record) return static_cast<int>(i) + 1;
    }
    return 0;
}

// ---- Fetching ---------------------------------------------------------------------------

GetResult TMemDataSet::GetRecord(RecordBuffer& buffer, GetMode mode, bool /*doCheck*/) {
    // Moves position_ only when a record is delivered. With three records and position_ at 3, Next
    // wants 4 and returns Eof, leaving both position_ and the buffer as they were.
    int wanted = position_;
    switch (mode) {
        case GetMode::Current:
            break;
        case GetMode::Next:
            ++wanted;
            break;
        case GetMode::Prior:
            --wanted;
            break;
        default:
            return GetResult::Error;
    }
    const TMemRecordList& order = CurrentOrder();
    if (wanted < 1) return GetResult::Bof;
    if (wanted > static_cast<int>(order.size())) return GetResult::Eof;
    CopyIntoBuffer(*order[static_cast<std::size_t>(wanted - 1)], wanted, buffer);
    position_ = wanted;
    // Runs after the copy, because calculated fields are worked out from the values now in the
    // buffer.
    GetCalcFields(buffer);
    return GetResult::Ok;
}

// Reads a row by position without moving the cursor. Unlike GetRecord it does not run
// GetCalcFields.
bool TMemDataSet::FetchRecordAt(int recNo, RecordBuffer& buffer) {
    const TMemRecordList& order = CurrentOrder();
    if (recNo < 1 || recNo > static_cast<int>(order.size())) return false;
    CopyIntoBuffer(*order[static_cast<std::size_t>(recNo - 1)], recNo, buffer);
    return true;
}

void TMemDataSet::InternalFirst() {
    // 0 lies before the first record, so that the next fetch with GetMode::Next delivers position
    // 1.
    if (!CurrentOrder().empty()) position_ = 0;
}

void TMemDataSet::InternalLast() {
    // One past the end, so that a fetch with GetMode::Prior delivers the last record. With four
    // records position_ becomes 5 and Prior returns the fourth.
    if (!CurrentOrder().empty()) position_ = static_cast<int>(CurrentOrder().size()) + 1;
}

int TMemDataSet::GetRecordCount() {
    return static_cast<int>(CurrentOrder().size());
}

int TMemDataSet::GetRecNo() {
    CheckActive();
    // Read from the active row and not from position_, which moves with every successful
    // GetRecord. A record just being inserted has zeroed bookmark bytes and so reports 0.
    return LoadInt32(ActiveBuffer().Data, layout_.BookmarkInfoOffset);
}

void TMemDataSet::DoSetRecNo(int value) {
    CheckBrowseMode();
    const int count = static_cast<int>(CurrentOrder().size());
    if (count == 0) return;
    // Numbers out of range go to the nearest end: with five records 9 becomes 5 and -2 becomes 1.
    // The empty case has to return earlier, since clamp needs its lower bound not to exceed the
    // upper one.
    value = std::clamp(value, 1, count);
    if (value == RecNo()) return;
    position_ = value;
    Resync({ResyncMode::Center});
}

// ---- Bookmarks --------------------------------------------------------------------------

std::uint32_t TMemDataSet::BookmarkId(const TBookmark& bookmark) {
    std::uint32_t id = 0;
    if (bookmark.size() >= 4) std::memcpy(&id, bookmark.data(), 4);
    return id;
}

// Turns a record id into a position in the current order. The hint is accepted only if the record
// there still has this id; otherwise the order is searched from the start. A result of 0 means
// that the record is gone or that the current range or filter leaves it out.
int TMemDataSet::ResolveBookmark(std::uint32_t id, int hint) const {
    if (id == 0) return 0;
    const TMemRecordList& order = CurrentOrder();
    if (hint >= 1 && hint <= static_cast<int>(order.size()) &&
        order[static_cast<std::size_t>(hint - 1)]->Id == id)
        return hint;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i]->Id == id) return static_cast<int>(i) + 1;
    }
    return 0;
}

// A bookmark holds the record id alone and no position, so it still finds its record after the
// order has changed.
TBookmark TMemDataSet::GetBookmarkData(const RecordBuffer& buffer) const {
    const auto* p = buffer.Data.data() + layout_.BookmarkOffset;
    return TBookmark(p, p + 4);
}

void TMemDataSet::SetBookmarkData(RecordBuffer& buffer, const TBookmark& bookmark) {
    std::uint32_t id = BookmarkId(bookmark);
    std::memcpy(buffer.Data.data() + layout_.BookmarkOffset, &id, 4);
}

// The flag is the single byte that follows the four bytes of the position, as written by
// CopyIntoBuffer.
BookmarkFlag TMemDataSet::GetBookmarkFlag(const RecordBuffer& buffer) const {
    return static_cast<BookmarkFlag>(buffer.Data[layout_.BookmarkInfoOffset + 4]);
}

void TMemDataSet::SetBookmarkFlag(RecordBuffer& buffer, BookmarkFlag flag) {
    buffer.Data[layout_.BookmarkInfoOffset + 4] = static_cast<std::uint8_t>(flag);
}

// A bookmark brings no position hint, so this searches the order. If the record is not found, the
// cursor ends up at 0.
void TMemDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
    position_ = ResolveBookmark(BookmarkId(bookmark), 0);
}

// Here the row buffer also carries the position it was fetched from, which spares the search as
// long as the record has not moved.
void TMemDataSet::InternalSetToRecord(RecordBuffer& buffer) {
    std::uint32_t id = 0;
    std::memcpy(&id, buffer.Data.data() + layout_.BookmarkOffset, 4);
    position_ = ResolveBookmark(id, LoadInt32(buffer.Data, layout_.BookmarkInfoOffset));
}

bool TMemDataSet::BookmarkValid(const TBookmark& bookmark) {
    return cursorOpen_ && ResolveBookmark(BookmarkId(bookmark), 0) > 0;
}

// Compares by position in the current order, not by id. A bookmark that cannot be resolved sorts
// behind one that can, and two such bookmarks count as equal. With a at 5 and b at 2 the result is
// 1.
int TMemDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    const int pa = a.empty() ? 0 : ResolveBookmark(BookmarkId(a), 0);
    const int pb = b.empty() ? 0 : ResolveBookmark(BookmarkId(b), 0);
    if (pa == 0 && pb == 0) return 0;
    if (pa == 0) return 1;
    if (pb == 0) return -1;
    if (pa == pb) return 0;
    return pb < pa ? 1 : -1;
}

bool TMemDataSet::GetCurrentRecord(RecordBuffer& buffer) {
    if (!Active() || IsEmpty() || State() != DataSetState::Browse) return false;
    buffer = ActiveBuffer();
    return true;
}

// ---- Editing ----------------------------------------------------------------------------

void TMemDataSet::InternalInitRecord(RecordBuffer& buffer) {
    buffer.Data.assign(layout_.RecordSize, 0);
    buffer.Blobs.assign(layout_.BlobCount, {});
    for (const TMemFieldSlot& slot : layout_.Slots) {
        if (slot.Type != FieldType::AutoInc) continue;
        // The number is drawn when the record is begun, not when it is posted: a counter at 7
        // gives this record 8. The presence flag is set with it so that the field does not read as
        // null.
        ++autoIncCounter_;
        StoreInt32(buffer.Data, slot.Offset, autoIncCounter_);
        buffer.Data[slot.FlagOffset()] = 1;
        drewAutoInc_ = true;
    }
}

// The flags describe the current edit only, so they are cleared when an edit or insert starts as
// well as when it is posted or cancelled.
void TMemDataSet::InternalEdit() {
    std::fill(blobChanged_.begin(), blobChanged_.end(), false);
}

void TMemDataSet::InternalInsert() {
    std::fill(blobChanged_.begin(), blobChanged_.end(), false);
}

void TMemDataSet::InternalCancel() {
    std::fill(blobChanged_.begin(), blobChanged_.end(), false);
}

void TMemDataSet::Cancel() {
    // Has to come before the inherited Cancel, which ends the insert state tested here. Posting
    // clears drewAutoInc_, so a number that was stored is not handed out again.
    if (State() == DataSetState::Insert && drewAutoInc_) {
        // The number the new record drew goes back for the next one.
        --autoIncCounter_;
        drewAutoInc_ = false;
    }
    TDataSet::Cancel();
}

void TMemDataSet::InternalPost() {
    RecordBuffer& active = ActiveBuffer();
    MemRecord* record = nullptr;
    if (State() == DataSetState::Edit) {
        record = CurrentRecordPtr();
        if (record == nullptr) DatabaseError(msg::kRecordNotFound);
        std::vector<std::string> changed;
        // The stored image still holds the old values here, and StoreImage overwrites them below,
        // so this is the only point where the changed fields can be found. Slots without data in
        // the image are passed over.
        for (const TMemFieldSlot& slot : layout_.Slots) {
            if (slot.DataSize == 0) continue;
            if (std::memcmp(record->Buffer.Data.data() + slot.Offset,
                            active.Data.data() + slot.Offset, slot.DataSize) != 0)
                changed.push_back(slot.Name);
        }
        StoreImage(*record, active);
        liveIndexes_.ReplaceRecord(record, changed);
    } else {
        record = NewRecord();
        StoreImage(*record, active);
        // The new record goes in front of the cursor position, or at the end when there is none.
        // With position_ at 3 it takes index 2 in natural_; the cap covers a position beyond the
        // end of the list.
        const std::size_t at =
            position_ > 0 ? static_cast<std::size_t>(position_ - 1) : natural_.size();
        natural_.insert(
            natural_.begin() + static_cast<std::ptrdiff_t>(std::min(at, natural_.size())), record);
        liveIndexes_.AddRecord(record);
        drewAutoInc_ = false;
    }
    std::fill(blobChanged_.begin(), blobChanged_.end(), false);
    // An index may have put the record somewhere else, so its position is looked up again. It is 0
    // if the current order does not contain it.
    position_ = PositionInCurrentOrder(record);
}

void TMemDataSet::InternalAddRecord(RecordBuffer& buffer, bool append) {
    MemRecord* record = NewRecord();
    StoreImage(*record, buffer);
    if (append) {
        natural_.push_back(record);
    } else {
        // Without a position the record goes to the front, whereas InternalPost puts it at the
        // end.
        const std::size_t at = position_ < 1 ? 0 : static_cast<std::size_t>(position_ - 1);
        natural_.insert(
            natural_.begin() + static_cast<std::ptrdiff_t>(std::min(at, natural_.size())), record);
    }
    liveIndexes_.AddRecord(record);
    drewAutoInc_ = false;
    // The new record becomes the current one.
    position_ = PositionInCurrentOrder(record);
}

void TMemDataSet::InternalDelete() {
    MemRecord* record = CurrentRecordPtr();
    if (record == nullptr) DatabaseError(msg::kRecordNotFound);
    // In storage order position_ points straight into natural_. Under an index it counts in that
    // index instead, so the record has to be searched for.
    if (selected_ == nullptr) {
        natural_.erase(natural_.begin() + (position_ - 1));
    } else {
        natural_.erase(std::find(natural_.begin(), natural_.end(), record));
    }
    liveIndexes_.RemoveRecord(record);
    // Comes last, because natural_ and the indexes must have let go of the pointer first.
    // position_ is left alone: after deleting the second of four records it stands on the former
    // third.
    FreeRecord(record);
}

// ---- Field values -----------------------------------------------------------------------

RecordBuffer* TMemDataSet::StateBuffer() {
    // Chooses the image that field reads and writes work on. Because of this the same field
    // objects serve the active row, a range key, a record under filter test or a search key, with
    // only the state and a buffer switched. Null means that there is no record to work on.
    switch (State()) {
        case DataSetState::Browse:
            return IsEmpty() ? nullptr : &ActiveBuffer();
        case DataSetState::Edit:
        case DataSetState::Insert:
            return &ActiveBuffer();
        case DataSetState::SetKey:
            return &keyBuffers_[static_cast<std::size_t>(currentKey_)].Key;
        case DataSetState::CalcFields:
            return CalcBuffer();
        case DataSetState::Filter:
            return FilterBuffer();
        case DataSetState::NewValue:
        case DataSetState::OldValue:
            DatabaseError(msg::kUnsupportedFunction);
        default:
            return nullptr;
    }
}

// Returns whether the field has a value. For a null field out is left untouched, and an empty out
// asks only about presence.
bool TMemDataSet::GetFieldData(const TField& field, std::span<std::uint8_t> out) {
    RecordBuffer* buffer = StateBuffer();
    if (buffer == nullptr || buffer->Data.size() < layout_.RecordSize) return false;
    if (field.IsCalculated()) {
        // In other states, such as SetKey and Filter, the buffer is not a row for which GetRecord
        // had the calculated fields worked out, so those fields read as null.
        const DataSetState state = State();
        if (state != DataSetState::Browse && state != DataSetState::Edit &&
            state != DataSetState::Insert && state != DataSetState::CalcFields)
            return false;
        return ReadCalcField(std::span(buffer->Data).subspan(layout_.CalcOffset, layout_.CalcSize),
                             field, out);
    }
    const int index = field.FieldNo() - 1;
    if (index < 0 || index >= static_cast<int>(layout_.Slots.size())) return false;
    const TMemFieldSlot& slot = layout_.Slots[static_cast<std::size_t>(index)];
    if (!slot.HasFlag()) return false;
    const bool present = buffer->Data[slot.FlagOffset()] != 0;
    // Copies no more than the smaller of the two sizes, so a short out receives the beginning of
    // the value.
    if (present && !out.empty() && slot.DataSize > 0)
        std::memcpy(out.data(), buffer->Data.data() + slot.Offset,
                    std::min(out.size(), slot.DataSize));
    return present;
}

void TMemDataSet::SetFieldData(TField& field, std::span<const std::uint8_t> value) {
    const DataSetState state = State();
    if (state != DataSetState::Edit && state != DataSetState::Insert &&
        state != DataSetState::SetKey && state != DataSetState::CalcFields &&
        state != DataSetState::Filter && state != DataSetState::NewValue)
        DatabaseError(msg::kNotEditing);
    // StateBuffer raises an error for NewValue, so that state is sent to the active row here.
    RecordBuffer* buffer = state == DataSetState::NewValue ? &ActiveBuffer() : StateBuffer();
    if (buffer == nullptr || buffer->Data.size() < layout_.RecordSize) return;
    if (field.IsCalculated()) {
        WriteCalcField(std::span(buffer->Data).subspan(layout_.CalcOffset, layout_.CalcSize), field,
                       value);
    } else {
        // Validation comes before the first write, so a value it rejects by throwing leaves the
        // buffer unchanged.
        field.Validate(value);
        if (field.FieldKind() != FieldOrigin::InternalCalc) {
            const int index = field.FieldNo() - 1;
            if (index < 0 || index >= static_cast<int>(layout_.Slots.size())) return;
            const TMemFieldSlot& slot = layout_.Slots[static_cast<std::size_t>(index)];
            if (!slot.HasFlag()) return;
            // Clears the whole slot first, so that a shorter value leaves no old bytes behind.
            // Three bytes written to a slot of eight are followed by five zeros. InternalPost
            // compares whole slots, and leftovers would make equal values look changed.
            std::memset(buffer->Data.data() + slot.Offset, 0, slot.DataSize);
            if (!value.empty() && slot.DataSize > 0)
                std::memcpy(buffer->Data.data() + slot.Offset, value.data(),
                            std::min(value.size(), slot.DataSize));
            // An empty value means null, so the BLOB content kept outside the image has to go too.
            if (slot.BlobIndex >= 0 && value.empty())
                buffer->Blobs[static_cast<std::size_t>(slot.BlobIndex)].clear();
            buffer->Data[slot.FlagOffset()] = value.empty() ? 0 : 1;
        }
    }
    // Writes made while calculating, filtering or setting a new value are internal and raise no
    // change event. Edits, inserts and key entry do.
    if (state != DataSetState::CalcFields && state != DataSetState::Filter &&
        state != DataSetState::NewValue)
        DataEvent(DataEventKind::FieldChange, TDataEventInfo{&field, 0});
}

void TMemDataSet::ClearCalcFields(RecordBuffer& buffer) {
    if (layout_.CalcSize == 0 || buffer.Data.size() < layout_.CalcOffset + layout_.CalcSize) return;
    std::memset(buffer.Data.data() + layout_.CalcOffset, 0, layout_.CalcSize);
}

// The stream keeps references to this dataset and to the field, so both must outlive it.
std::unique_ptr<TBlobStream> TMemDataSet::CreateBlobStream(TField& field, BlobStreamMode mode) {
    return std::make_unique<TMemBlobStream>(*this, field, mode);
}

void TMemDataSet::DataEvent(DataEventKind event, const TDataEventInfo& info) {
    // While savingTable_ is set no event reaches the base class, so nothing that listens to the
    // dataset reacts to it.
    if (savingTable_) return;
    TDataSet::DataEvent(event, info);
}

// ---- Orders -----------------------------------------------------------------------------

TMemIndexDef& TMemDataSet::AddIndex(std::string_view name, std::string_view fields,
                                    IndexOptions options) {
    return liveIndexes_.Add(name, fields, options);
}

// Changes the order but keeps the cursor on the same record: the pointer is taken under the old
// order and its position looked up in the new one. A record that was third in storage order may so
// become first by name, or 0 if the new order lacks it. An empty name selects storage order. The
// rows on show are not refreshed; callers do that.
void TMemDataSet::SwitchToIndex(std::string_view value) {
    MemRecord* remembered = CurrentRecordPtr();
    if (value.empty()) {
        selected_ = nullptr;
    } else {
        TMemIndexDef* def =
            IsSystemName(value) ? liveIndexes_.FindExact(value) : liveIndexes_.Find(value);
        if (def == nullptr) {
            // Falls back to storage order before throwing, so selected_, the field list and the
            // position agree with each other even after the error.
            selected_ = nullptr;
            selectedFields_.clear();
            position_ = PositionInCurrentOrder(remembered);
            throw EMemDatasetError(EMemDatasetError::kIndexDoesNotExist);
        }
        selected_ = def;
    }
    selectedFields_ = selected_ != nullptr ? selected_->FieldNames() : std::vector<std::string>{};
    // At most 16 fields of the index take part in range keys and in the check that Search makes.
    if (selectedFields_.size() > 16) selectedFields_.resize(16);
    position_ = PositionInCurrentOrder(remembered);
}

// Selects the order that a filter is laid over: the range if there is one, otherwise the index
// named by indexName_, which means storage order when that is empty.
void TMemDataSet::SelectBaseOrder() {
    SwitchToIndex(liveIndexes_.RangeIndex() != nullptr ? std::string(kRangeIndexName) : indexName_);
}

void TMemDataSet::SetIndexName(std::string_view value) {
    if (IsSystemName(value)) throw EMemDatasetError(EMemDatasetError::kSystemIndex);
    if (const TMemIndexDef* def = liveIndexes_.Find(value)) orderBy_ = def->Fields();
    if (Active()) CheckBrowseMode();
    if (value == indexName_) return;
    if (Active()) {
        // If the range or the filter was made from this very index, both are kept and only the
        // selection changes.
        const bool builtOn =
            (liveIndexes_.RangeIndex() != nullptr && value == liveIndexes_.RangeBuiltOn) ||
            (liveIndexes_.FilterIndex() != nullptr && value == liveIndexes_.FilterBuiltOn);
        if (builtOn) {
            SwitchToIndex(value);
        } else {
            // Range and filter hold their records in the old order, so they are dropped before the
            // switch. The filter is then built anew over the new index, but the range is not.
            const bool hadFilter = liveIndexes_.FilterIndex() != nullptr;
            DropFilter();
            DropRange();
            SwitchToIndex(value);
            if (hadFilter) BuildFilterOrder();
        }
    }
    // Set only after the switch, so an unknown index name on an open dataset throws and leaves the
    // old name in place. On a closed dataset the name is merely kept until opening.
    indexName_ = std::string(value);
    if (Active()) Resync({});
}

void TMemDataSet::RefreshIndex() {
    if (cursorOpen_ || State() == DataSetState::Opening) SwitchToIndex(indexName_);
}

// Makes sure that the index for orderBy_ exists and names it as the one to select. Semicolons
// become underscores, so "City;Name" yields the prefix followed by "City_Name", and an index
// already bearing that name is reused.
void TMemDataSet::ApplyOrderBy() {
    if (orderBy_.empty()) return;
    std::string name(kOrderByPrefix);
    for (char c : orderBy_) name.push_back(c == ';' ? '_' : c);
    if (liveIndexes_.Find(name) == nullptr)
        liveIndexes_.Add(name, orderBy_,
                         options_.Contains(TMemDatasetOption::SetOrderByDescending)
                             ? IndexOptions{IndexOption::Descending}
                             : IndexOptions{});
    indexName_ = name;
}

void TMemDataSet::SetOrderBy(std::string_view value) {
    if (value == orderBy_) return;
    const std::string previous = orderBy_;
    orderBy_ = std::string(value);
    try {
        if (value.empty()) {
            SetIndexName("");
        } else {
            // Field names are checked before an index is created, so a misspelt one leaves no
            // index behind. The catch block then puts the former orderBy_ back.
            for (const std::string& name : SplitNames(value)) {
                if (fieldsDefinition_.IndexOf(name) >= 0) continue;
                if (Name().empty()) DatabaseErrorFmt(msg::kFieldNotFound, {name});
                DatabaseErrorFmt(msg::kDataSetFieldNotFound, {Name(), name});
            }
            std::string indexName(kOrderByPrefix);
            for (char c : value) indexName.push_back(c == ';' ? '_' : c);
            if (liveIndexes_.Find(indexName) == nullptr)
                liveIndexes_.Add(indexName, value,
                                 options_.Contains(TMemDatasetOption::SetOrderByDescending)
                                     ? IndexOptions{IndexOption::Descending}
                                     : IndexOptions{});
            SetIndexName(indexName);
        }
        if (options_.Contains(TMemDatasetOption::ReleaseAutoIndexes)) {
            // Runs backwards because a deletion moves up the entries behind it. The index in use
            // and the range and filter orders are kept.
            for (int i = liveIndexes_.Count() - 1; i >= 0; --i) {
                const std::string& name = liveIndexes_[i].Name();
                if (name != indexName_ && !IsSystemName(name)) liveIndexes_.Delete(i);
            }
        }
    } catch (...) {
        orderBy_ = previous;
        throw;
    }
}

void TMemDataSet::DeleteIndex(std::string_view name) {
    if (IsSystemName(name)) return;  // the range and filter orders go with CancelRange/Filtered
    // The index in use is given up first. This may also drop the range and filter orders and shift
    // the rest, so the number of the index is looked up only afterwards.
    if (SameText(name, indexName_)) SetIndexName("");
    const int i = liveIndexes_.IndexOf(name);
    if (i < 0) return;
    // selected_ may point to the index without indexName_ naming it, and must let go of it before
    // it is deleted.
    if (selected_ == &liveIndexes_[i]) SwitchToIndex("");
    liveIndexes_.Delete(i);
}

void TMemDataSet::DropSystemIndex(std::string_view name) {
    TMemIndexDef* def = liveIndexes_.FindExact(name);
    if (def == nullptr) return;
    // selected_ must not outlive the definition it points to. The cursor therefore moves to the
    // same record in storage order first, and the callers choose the order that follows.
    if (selected_ == def) {
        MemRecord* remembered = CurrentRecordPtr();
        selected_ = nullptr;
        selectedFields_.clear();
        position_ = PositionInCurrentOrder(remembered);
    }
    for (int i = 0; i < liveIndexes_.Count(); ++i) {
        if (&liveIndexes_[i] == def) {
            liveIndexes_.Delete(i);
            break;
        }
    }
}

void TMemDataSet::DropRange() {
    DropSystemIndex(kRangeIndexName);
    liveIndexes_.RangeBuiltOn.clear();
}

void TMemDataSet::DropFilter() {
    DropSystemIndex(kFilterIndexName);
    liveIndexes_.FilterBuiltOn.clear();
}

void TMemDataSet::DropRangeAndFilter() {
    DropFilter();
    DropRange();
}

// ---- Ranges -----------------------------------------------------------------------------

void TMemDataSet::WriteKey(int key, const Variant::Array& values) {
    if (selected_ == nullptr) DatabaseError(msg::kNoActiveIndex);
    KeyBuffer& buffer = keyBuffers_[static_cast<std::size_t>(key)];
    // In the SetKey state StateBuffer returns the key chosen by currentKey_, so the ordinary field
    // assignments below fill that key instead of the active row. Both settings are put back even
    // if an assignment throws.
    const DataSetState saved = SetTempState(DataSetState::SetKey);
    const int previousKey = currentKey_;
    currentKey_ = key;
    Finally restore([&] {
        currentKey_ = previousKey;
        RestoreState(saved);
    });
    // Index fields for which no value is given stay null, and nothing of an earlier key remains.
    std::fill(buffer.Key.Data.begin(), buffer.Key.Data.end(), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i >= selectedFields_.size()) DatabaseError(msg::kFieldIndexError);
        TField* field = FindField(selectedFields_[i]);
        if (field == nullptr) DatabaseErrorFmt(msg::kIndexFieldMissing, {selectedFields_[i]});
        field->SetAsVariant(values[i]);
    }
    // Count and Modified are set only once every value has been accepted.
    buffer.Count = static_cast<std::int32_t>(values.size());
    buffer.Modified = true;
}

void TMemDataSet::ApplyRange() {
    // A filter lies on top of a range and not beneath it, so no range can be put in place while a
    // filter order exists.
    if (liveIndexes_.FilterIndex() != nullptr)
        throw EMemDatasetError(EMemDatasetError::kActiveFilter);
    // selected_ cannot be null here, because SetRange calls WriteKey first and that raises an
    // error without an index.
    TMemIndexDef* over = selected_;
    TMemIndexDef& range =
        liveIndexes_.AddBorrowed(kRangeIndexName, over->Fields(), over->Options());
    range.RangeMark = true;
    liveIndexes_.RangeBuiltOn = over->Name();
    const std::uint8_t* start = keyBuffers_[kRangeStartKey].Key.Data.data();
    const std::uint8_t* end = keyBuffers_[kRangeEndKey].Key.Data.data();
    // Each end takes an equal key if there is one and otherwise the nearest key inside the range.
    // With keys 10, 20, 20, 30, 40 and a range from 15 to 30, first is 1 and last is 3, giving 20,
    // 20, 30. From 21 to 29 first is 3 and last is 2, so the loop does not run and the range is
    // empty.
    int first = over->Find(start, TMemIndexDef::FindMode::FirstEqual);
    if (first < 0) first = over->Find(start, TMemIndexDef::FindMode::FirstGreater);
    int last = over->Find(end, TMemIndexDef::FindMode::LastEqual);
    if (last < 0) last = over->Find(end, TMemIndexDef::FindMode::LastSmaller);
    if (first >= 0) {
        for (int i = first; i <= last; ++i)
            range.Records().push_back(over->Records()[static_cast<std::size_t>(i)]);
    }
    SwitchToIndex(kRangeIndexName);
}

void TMemDataSet::SetRange(const Variant::Array& startValues, const Variant::Array& endValues) {
    CheckBrowseMode();
    // The old range has to go first, or the new one would be cut out of it and not out of the
    // whole index.
    if (liveIndexes_.RangeIndex() != nullptr) CancelRange();
    WriteKey(kRangeStartKey, startValues);
    WriteKey(kRangeEndKey, endValues);
    ApplyRange();
    First();
}

void TMemDataSet::CancelRange() {
    CheckBrowseMode();
    if (liveIndexes_.RangeIndex() == nullptr) return;
    // Brings position_ back to the active row, so that SwitchToIndex remembers the record the user
    // is on.
    UpdateCursorPos();
    // The filter was built from the records of the range alone, so it is built again over the
    // whole index.
    if (liveIndexes_.FilterIndex() != nullptr) {
        DropFilter();
        DropRange();
        SwitchToIndex(indexName_);
        BuildFilterOrder();
    } else {
        DropRange();
        SwitchToIndex(indexName_);
    }
    Resync({});
}

// ---- Filter order -----------------------------------------------------------------------

bool TMemDataSet::FilterAccepts(MemRecord* record) {
    const TFilterRecordEvent& handler = OnFilterRecord();
    if (!handler) return true;
    // In the Filter state the handler's field reads go to the filter buffer, here the stored
    // record itself and not a copy. The cursor stays where it is. The former buffer and state are
    // restored afterwards because a search uses the same pair.
    const DataSetState saved = SetTempState(DataSetState::Filter);
    RecordBuffer* const previous = FilterBuffer();
    SetFilterBuffer(&record->Buffer);
    Finally restore([&] {
        SetFilterBuffer(previous);
        RestoreState(saved);
    });
    // A handler that does not touch accept lets the record pass.
    bool accept = true;
    try {
        handler(*this, accept);
    } catch (...) {
        // A filter handler's failure goes to the application's handler; the record stays in.
        InternalHandleException();
    }
    return accept;
}

// Lays a filter over the order in force by testing its records one by one, so those that pass keep
// their sequence. Without a handler no order is made and the dataset shows everything.
void TMemDataSet::BuildFilterOrder() {
    if (!OnFilterRecord()) return;
    const std::string fields = selected_ != nullptr ? selected_->Fields() : std::string();
    const IndexOptions options = selected_ != nullptr ? selected_->Options() : IndexOptions{};
    const TMemRecordList& over = CurrentOrder();
    TMemRecordList passed;
    for (MemRecord* record : over) {
        if (FilterAccepts(record)) passed.push_back(record);
    }
    TMemIndexDef& filter = liveIndexes_.AddBorrowed(kFilterIndexName, fields, options);
    filter.FilterMark = true;
    filter.Records() = std::move(passed);
    // Has to be noted before the switch below, after which selected_ is the filter order itself.
    liveIndexes_.FilterBuiltOn = selected_ != nullptr ? selected_->Name() : std::string();
    SwitchToIndex(kFilterIndexName);
}

void TMemDataSet::SetFiltered(bool value) {
    if (!Active()) {
        // While closed only the flag is kept; InternalOpen builds the filter order from it.
        TDataSet::SetFiltered(value);
        return;
    }
    CheckBrowseMode();
    if (value == Filtered()) return;
    if (value) {
        // Built before the flag is set, so an error on the way leaves Filtered as it was.
        BuildFilterOrder();
    } else {
        DropFilter();
        SelectBaseOrder();
    }
    TDataSet::SetFiltered(value);
    First();
}

void TMemDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
    // Must be read before the handler is moved away on the next line.
    const bool assigned = static_cast<bool>(handler);
    TDataSet::SetOnFilterRecord(std::move(handler));
    if (!Active()) return;
    CheckBrowseMode();
    if (assigned && Filtered()) {
        // The old filter order is dropped and the base order selected before the new test runs.
        // Otherwise the new handler would see only records that the old one had let through, or
        // lose the range and index beneath.
        DropFilter();
        SelectBaseOrder();
        BuildFilterOrder();
    } else if (!assigned) {
        DropFilter();
        SelectBaseOrder();
    }
    First();
}

// ---- Searching --------------------------------------------------------------------------

MemRecord* TMemDataSet::Search(std::string_view keyFields, const Variant& keyValues, bool partial,
                               int& position) {
    // Looks for a record by key values without moving the cursor, and returns its position in the
    // current order through the parameter, 0 if there is none. The key is built as a record image.
    // The selected index is tried first, then another index on the same fields, and finally a scan
    // of the current order.
    position = 0;
    CheckBrowseMode();
    CursorPosChanged();
    const std::vector<TField*> fields = GetFieldList(keyFields);
    std::vector<std::string> names;
    names.reserve(fields.size());
    for (const TField* field : fields) names.push_back(field->FieldName());

    RecordBuffer& key = TempBuffer();
    std::fill(key.Data.begin(), key.Data.end(), 0);
    for (std::string& blob : key.Blobs) blob.clear();
    const DataSetState saved = SetTempState(DataSetState::Filter);
    RecordBuffer* const previous = FilterBuffer();
    // Makes AssignKeyValues write into the key image, since field writes in the Filter state go to
    // the filter buffer.
    SetFilterBuffer(&key);
    Finally restore([&] {
        partialKey_ = false;
        SetFilterBuffer(previous);
        RestoreState(saved);
    });
    AssignKeyValues(fields, keyValues);
    // Set only after the key has been built and cleared again by the restore step, so it holds for
    // the comparisons of this search alone.
    partialKey_ = partial;

    // With leadingOnly an index on City, Name and Zip serves a search for City and Name, because
    // such records lie together in it. Without it the number of fields must match as well. The
    // fields must come in the same sequence in both cases.
    auto sameFields = [&](const std::vector<std::string>& indexFields, bool leadingOnly) {
        if (indexFields.size() < names.size()) return false;
        if (!leadingOnly && indexFields.size() != names.size()) return false;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!SameText(indexFields[i], names[i])) return false;
        }
        return true;
    };

    MemRecord* found = nullptr;
    if (selected_ != nullptr && sameFields(selectedFields_, true)) {
        const int i = selected_->Find(key.Data.data(), TMemIndexDef::FindMode::FirstEqual);
        if (i >= 0) {
            found = selected_->Records()[static_cast<std::size_t>(i)];
            position = i + 1;
        }
    } else {
        TMemIndexDef* serving = nullptr;
        for (int i = 0; i < liveIndexes_.Count() && serving == nullptr; ++i) {
            if (sameFields(liveIndexes_[i].FieldNames(), false)) serving = &liveIndexes_[i];
        }
        if (serving != nullptr) {
            const int i = serving->Find(key.Data.data(), TMemIndexDef::FindMode::FirstEqual);
            if (i >= 0) {
                found = serving->Records()[static_cast<std::size_t>(i)];
                // i counts in the serving index, while the caller needs the place in the current
                // order.
                position = PositionInCurrentOrder(found);
                if (position == 0) found = nullptr;
            }
        } else {
            // A temporary definition without records of its own, used only to compare the key with
            // the records of the current order one after another.
            const TMemIndexDef scan(nullptr, *this, "", keyFields, {});
            const int i = scan.FindSequential(CurrentOrder(), key.Data.data());
            if (i >= 0) {
                found = CurrentOrder()[static_cast<std::size_t>(i)];
                position = i + 1;
            }
        }
    }
    if (found != nullptr) {
        key.Data = found->Buffer.Data;
        key.Blobs = found->Buffer.Blobs;
    }
    return found;
}

bool TMemDataSet::Locate(std::string_view keyFields, const Variant& keyValues,
                         LocateOptions options) {
    // Raised before the search, so it occurs even when nothing is found. DoAfterScroll follows
    // only a hit.
    DoBeforeScroll();
    if (options_.Contains(TMemDatasetOption::AddIndexOnLocate)) {
        for (const std::string& name : SplitNames(keyFields)) {
            if (fieldsDefinition_.IndexOf(name) >= 0) continue;
            if (Name().empty()) DatabaseErrorFmt(msg::kFieldNotFound, {name});
            DatabaseErrorFmt(msg::kDataSetFieldNotFound, {Name(), name});
        }
        // The semicolons stay in the name here, while SetOrderBy turns them into underscores. The
        // two share an index for a single field, but "City;Name" gets one from each.
        const std::string indexName = std::string(kOrderByPrefix) + std::string(keyFields);
        if (liveIndexes_.Find(indexName) == nullptr)
            liveIndexes_.Add(indexName, keyFields,
                             options_.Contains(TMemDatasetOption::SetOrderByDescending)
                                 ? IndexOptions{IndexOption::Descending}
                                 : IndexOptions{});
    }
    int position = 0;
    if (Search(keyFields, keyValues, options.Contains(LocateOption::PartialKey), position) ==
        nullptr)
        return false;
    // Set only on a hit, so a miss leaves the cursor on its record.
    position_ = position;
    Resync({ResyncMode::Exact, ResyncMode::Center});
    DoAfterScroll();
    return true;
}

// Reads fields of the found record without going to it: the record becomes the filter buffer for
// the moment, and FieldValues reads from there. position_ and the active row stay as they are. A
// miss returns an empty variant, and partial keys are not accepted.
Variant TMemDataSet::Lookup(std::string_view keyFields, const Variant& keyValues,
                            std::string_view resultFields) {
    int position = 0;
    MemRecord* found = Search(keyFields, keyValues, false, position);
    if (found == nullptr) return {};
    const DataSetState saved = SetTempState(DataSetState::Filter);
    RecordBuffer* const previous = FilterBuffer();
    SetFilterBuffer(&found->Buffer);
    Finally restore([&] {
        SetFilterBuffer(previous);
        RestoreState(saved);
    });
    return FieldValues(resultFields);
}

}  // namespace lks::addresses
