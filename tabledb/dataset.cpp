/*
 * Presents a table engine cursor as a dataset: records are read from cursor_ into record buffers,
 * fields are read and written there, and posting hands the record image back to the cursor.
 * cursor_ must exist before InternalOpen runs and must outlive the filters built on it. A second
 * cursor, cloned from the first on demand, counts and fetches records by position so that cursor_
 * stays where it is. Each change that could shift positions drops that clone. Which memory a field
 * access reaches depends on the dataset state, and FieldRecord makes that choice.
 */
#include "tabledb/dataset.h"

#include "dataset/data_link.h"
#include "dataset/field_bcd.h"
#include "platform/scope_guard.h"
#include "tabledb/blob_stream.h"
#include "tabledb/field_types.h"
#include "tablestore/bcd_value.h"
#include "tablestore/data_table.h"
#include "tablestore/engine_error.h"
#include "tablestore/language_list.h"
#include "tablestore/table_language.h"
#include "tablestore/value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lks::tabledb {
namespace {

using dataset::BookmarkFlag;
using dataset::DataSetState;
using dataset::FieldType;
using dataset::GetMode;
using dataset::GetResult;
using dataset::RecordBuffer;
namespace err = tablestore::err;

// InternalOpen allocates this many key buffers at once, each with room for a whole record, so that
// BeginKeyEdit only has to point currentKey_ at one of them.
constexpr int kKeyBufferCount = 6;
constexpr std::size_t kEngineBcdSize = 8;

// Copies at most out.size() bytes, so a span shorter than T receives just the leading bytes of the
// value and is not overrun.
template <typename T>
void Put(std::span<std::uint8_t> out, T value) {
    std::memcpy(out.data(), &value, std::min(sizeof(T), out.size()));
}

// The engine's 8-byte BCD of a field and the class library's packed decimal, both ways
// through the currency value.
bool EngineBcdToPacked(std::span<const std::uint8_t> engine, std::span<std::uint8_t> out) {
    // The engine span must hold at least 8 bytes, which GetFieldData ensures by the size of its
    // value buffer. On a false return out is untouched, and the caller then reports the field as
    // having no value.
    tablestore::BcdValue value;
    std::memcpy(&value.raw, engine.data(), kEngineBcdSize);
    const std::optional<tablestore::Currency> currency = tablestore::BcdValueToCurrency(value);
    dataset::TBcd packed;
    // The currency value is a whole number of units, so it is divided by kUnit, in floating point,
    // to get the number itself with its fraction.
    if (!currency || !dataset::TryDoubleToBcd(static_cast<double>(currency->value) /
                                                  static_cast<double>(tablestore::Currency::kUnit),
                                              packed))
        return false;
    std::memcpy(out.data(), &packed, std::min(sizeof packed, out.size()));
    return true;
}

std::vector<std::uint8_t> PackedToEngineBcd(std::span<const std::uint8_t> value, int scale) {
    dataset::TBcd packed;
    std::memcpy(&packed, value.data(), std::min(sizeof packed, value.size()));
    const double x = dataset::BcdToDouble(packed);
    // Rounding matters because the product may fall just short of a whole number:
    // 28.999999999999996 becomes 29 here, while a plain cast would give 28.
    const tablestore::Currency currency{static_cast<std::int64_t>(
        std::llround(x * static_cast<double>(tablestore::Currency::kUnit)))};
    const std::optional<tablestore::BcdValue> bcd = tablestore::CurrencyToBcdValue(scale, currency);
    // A value the engine format cannot hold at this scale raises here, before SetFieldData has
    // touched the record image.
    if (!bcd) dataset::DatabaseErrorFmt(dataset::msg::kInvalidBcd, {dataset::BcdToStr(packed)});
    std::vector<std::uint8_t> out(kEngineBcdSize);
    std::memcpy(out.data(), &bcd->raw, kEngineBcdSize);
    return out;
}

// Copies a BLOB of one record buffer into a new BLOB buffer of another, left open
// until the record is posted or cancelled.
void CopyBlob(tablestore::TDataCursor& cursor, int n, std::span<std::uint8_t> from,
              std::span<std::uint8_t> to) {
    using Access = tablestore::TDataCursor::BlobAccess;
    // The target starts as null, so the early returns below, for a source that does not open or is
    // empty, leave a null BLOB in the new record.
    cursor.SetFieldValue(n, to, std::nullopt);
    if (cursor.OpenBlob(n, from, false, false, Access::Read) != 0) return;
    // Closes the source on each way out, including an exception from CheckEngineResult. Only the
    // target stays open.
    platform::Finally close([&] { cursor.CloseBlob(n, from, false, false); });
    std::size_t size = 0;
    if (cursor.GetBlobSize(n, from, false, size) != 0 || size == 0) return;
    std::vector<std::byte> bytes(size);
    std::size_t read = 0;
    cursor.ReadBlob(n, from, false, read, bytes, 0);
    tablestore::CheckEngineResult(static_cast<tablestore::EngineErrorCode>(
        cursor.OpenBlob(n, to, true, false, Access::Write)));
    tablestore::CheckEngineResult(static_cast<tablestore::EngineErrorCode>(
        cursor.WriteBlob(n, to, false, std::span(bytes).first(read), 0)));
}

bool IsEditState(DataSetState state) {
    return state == DataSetState::Edit || state == DataSetState::Insert;
}

}  // namespace

// An empty name asks for the default order. A table with no primary index has none to select, so
// it is read in natural order; in the other cases the name, even an empty one, goes to the engine.
void SelectCursorIndex(tablestore::TDataCursor& cursor, std::string_view name) {
    if (name.empty() && cursor.GetNoPrimaryIndex())
        cursor.SetIndexNumber(tablestore::TDataCursor::kNaturalOrder);
    else
        cursor.SetIndexName(name);
}

TLksDataSet::TLksDataSet() = default;

TLksDataSet::~TLksDataSet() {
    try {
        // Closing has to happen in this destructor: once its body ends, the members are destroyed
        // and a call from the base class no longer reaches the overrides of this class.
        Close();
    } catch (...) {
        // A destructor cannot throw: a dataset going away closes as far as it can.
    }
}

// Turning the option on relabels the fields of an open dataset at once. Turning it off leaves the
// labels already set, since ApplyDisplayLabels then returns without changing them.
void TLksDataSet::SetAutoDisplayLabels(bool value) {
    if (value == autoDisplayLabels_) return;
    autoDisplayLabels_ = value;
    if (Active()) ApplyDisplayLabels();
}

// ---- Opening and closing ----------------------------------------------------------------

void TLksDataSet::OpenCursor() {
    // The handle comes before the base class call because InternalOpen and InternalInitFieldDefs
    // use cursor_ without testing it.
    cursor_ = CreateHandle();
    if (!cursor_) dataset::DatabaseError(kErrorCreatingHandle);
    TDataSet::OpenCursor();
}

void TLksDataSet::CloseCursor() {
    // The base class closes first, while cursor_ and filters_ still exist, so that InternalClose
    // can drop the filters from a live cursor.
    TDataSet::CloseCursor();
    DestroyHandle();
}

// The clone and the filters go before the cursor they were made from. The handle is moved to a
// local first, so cursor_ is already null if Close throws. A cursor this dataset does not own is
// not closed here.
void TLksDataSet::DestroyHandle() {
    displayCursor_.reset();
    filters_.reset();
    if (cursor_) {
        CursorHandle cursor = std::move(cursor_);
        if (cursor.get_deleter().Owned() && cursor->IsOpen()) cursor->Close();
    }
}

void TLksDataSet::InternalInitFieldDefs() {
    BuildFieldDefs(*cursor_, FieldDefs());
    FieldDefs().Updated = true;
}

// Clears the old description first, so natural order ends with no index fields and a key size of
// 0. SetFieldData reads an empty indexFields_ as leave to set any table field in a search key.
void TLksDataSet::ReadIndexDescription() {
    indexFields_.clear();
    indexCaseInsensitive_ = false;
    indexKeySize_ = 0;
    const int slot = cursor_->GetIndexNumber();
    if (slot == tablestore::TDataCursor::kNaturalOrder) return;
    const tablestore::IndexDescriptor& index =
        cursor_->Table().IndexFile().GetIndexDescriptor(slot);
    for (int i = 0; i < index.ListedFieldCount(); ++i)
        indexFields_.push_back(index.fieldNumbers[static_cast<std::size_t>(i)]);
    indexCaseInsensitive_ = index.caseInsensitive;
    indexKeySize_ = index.keySize;
}

// Bookmarks are index keys stored in the record buffers, so a new index can change keySize_ and
// with it the buffer size. If the buffers cannot be rebuilt they no longer fit the cursor, so the
// dataset is closed and the error passed on. The display cursor is dropped because it was cloned
// under the old index.
void TLksDataSet::SwitchCursorIndex(std::string_view name) {
    SelectCursorIndex(*cursor_, name);
    ForgetDisplayCursor();
    indexFields_.clear();
    try {
        keySize_ = static_cast<std::size_t>(cursor_->GetKeySize());
        RecreateBuffers();
    } catch (...) {
        SetState(DataSetState::Inactive);
        CloseCursor();
        throw;
    }
    ReadIndexDescription();
}

void TLksDataSet::InternalOpen() {
    // The two sizes are read first because the record buffers, oldRecord_ and the key buffers are
    // all measured by them.
    recordSize_ = cursor_->GetRecordSize();
    keySize_ = static_cast<std::size_t>(cursor_->GetKeySize());
    canModify_ = !cursor_->ReadOnly();
    InternalInitFieldDefs();
    ReadIndexDescription();
    SetCodePage(tablestore::CodePageOfLanguage(cursor_->GetLanguageId()));
    if (DefaultFields()) CreateFields();
    BindFields(true);
    ApplyDisplayLabels();
    oldRecord_.assign(recordSize_, 0);
    keyBuffers_.assign(kKeyBufferCount, KeyBuffer{});
    // The zero bytes only give each buffer its length; ClearRecordBuffer then puts the engine's
    // own form of an empty record into it.
    for (KeyBuffer& key : keyBuffers_) {
        key.record.assign(recordSize_, 0);
        cursor_->ClearRecordBuffer(key.record);
    }
    cursor_->First();
    PrepareCursor();
    // The filters refer to this very cursor, so they are built anew at each open and DestroyHandle
    // releases them before it.
    filters_ = std::make_unique<CursorFilters>(*cursor_);
    MakeFilters();
}

// filters_ can be null here when opening failed before it was made. currentKey_ points into
// keyBuffers_, so it is reset together with them and must not be used after this.
void TLksDataSet::InternalClose() {
    if (filters_) filters_->DropAll();
    textFilter_ = recordFilter_ = 0;
    displayCursor_.reset();
    keyBuffers_.clear();
    currentKey_ = nullptr;
    oldRecord_.clear();
    indexFields_.clear();
    indexCaseInsensitive_ = false;
    indexKeySize_ = 0;
    canModify_ = false;
    modifiedBlobs_.clear();
    filterRecord_.reset();
}

// Fields with no column in the table have a FieldNo of 0 or less and are passed over. A column
// without a description keeps the label it has.
void TLksDataSet::ApplyDisplayLabels() {
    if (!autoDisplayLabels_ || !cursor_) return;
    for (int i = 0; i < FieldCount(); ++i) {
        dataset::TField& field = Fields(i);
        if (field.FieldNo() <= 0) continue;
        const std::string& description = cursor_->GetFieldDef(field.FieldNo()).field.description;
        if (!description.empty()) field.SetDisplayLabel(description);
    }
}

void TLksDataSet::FlushBuffers() {
    CheckActive();
    // The explicit write is made only for a table opened exclusively and outside a transaction;
    // FlushToDisk follows in either case.
    if (cursor_->Exclusive() && !cursor_->GetInTransaction())
        cursor_->WriteChanges(false, false, true, true, true);
    cursor_->FlushToDisk();
}

// ---- Buffers ----------------------------------------------------------------------------

std::unique_ptr<RecordBuffer> TLksDataSet::AllocRecordBuffer() {
    auto buffer = std::make_unique<RecordBuffer>();
    // The buffer holds the record image from byte 0, the calculated fields from recordSize_, a
    // 4-byte sequence number and a 1-byte bookmark flag from InfoAt(), and keySize_ bytes of
    // bookmark at the end. Buffers allocated under other sizes must not be used with these
    // accessors.
    buffer->Data.assign(BookmarkAt() + keySize_, 0);
    return buffer;
}

std::span<std::uint8_t> TLksDataSet::Image(RecordBuffer& buffer) const {
    return std::span(buffer.Data).first(recordSize_);
}

std::span<const std::uint8_t> TLksDataSet::Image(const RecordBuffer& buffer) const {
    return std::span(buffer.Data).first(recordSize_);
}

// The number is a place counted from 1, 0 when the place has not been counted yet, or -1 for a
// record being added. It is copied bytewise because its offset need not be aligned.
void TLksDataSet::SetSequence(RecordBuffer& buffer, std::int32_t n) const {
    std::memcpy(buffer.Data.data() + InfoAt(), &n, 4);
}

std::int32_t TLksDataSet::Sequence(const RecordBuffer& buffer) const {
    std::int32_t n = 0;
    std::memcpy(&n, buffer.Data.data() + InfoAt(), 4);
    return n;
}

dataset::TBookmark TLksDataSet::GetBookmarkData(const RecordBuffer& buffer) const {
    const auto at = buffer.Data.begin() + static_cast<std::ptrdiff_t>(BookmarkAt());
    return dataset::TBookmark(at, at + static_cast<std::ptrdiff_t>(keySize_));
}

void TLksDataSet::SetBookmarkData(RecordBuffer& buffer, const dataset::TBookmark& bookmark) {
    // Zeroing first means that a short or empty bookmark leaves no bytes of the previous one
    // behind. A longer bookmark is cut to keySize_.
    std::fill_n(buffer.Data.begin() + static_cast<std::ptrdiff_t>(BookmarkAt()), keySize_, 0);
    std::copy_n(bookmark.begin(), std::min(bookmark.size(), keySize_),
                buffer.Data.begin() + static_cast<std::ptrdiff_t>(BookmarkAt()));
}

BookmarkFlag TLksDataSet::GetBookmarkFlag(const RecordBuffer& buffer) const {
    return static_cast<BookmarkFlag>(buffer.Data[InfoAt() + 4]);
}

void TLksDataSet::SetBookmarkFlag(RecordBuffer& buffer, BookmarkFlag flag) {
    buffer.Data[InfoAt() + 4] = static_cast<std::uint8_t>(flag);
}

void TLksDataSet::ClearCalcFields(RecordBuffer& buffer) {
    std::fill_n(buffer.Data.begin() + static_cast<std::ptrdiff_t>(recordSize_), CalcFieldsSize(),
                0);
}

// ---- Reading records --------------------------------------------------------------------

int TLksDataSet::ReadRecord(std::span<std::uint8_t> image, GetMode mode) {
    switch (mode) {
        case GetMode::Current:
            return cursor_->GetCurrentRecord(image);
        case GetMode::Next:
            return cursor_->GetNextRecord(image);
        case GetMode::Prior:
            return cursor_->GetPriorRecord(image);
    }
    return err::NoCurrentRecord;
}

GetResult TLksDataSet::GetRecord(RecordBuffer& buffer, GetMode mode, bool doCheck) {
    const std::span<std::uint8_t> image = Image(buffer);
    int code = 0;
    // Without doCheck, an engine exception and an error code both come back as GetResult::Error.
    // The two ends of the file are ordinary results and are sorted out before the error test, so
    // they do not raise even with doCheck.
    try {
        code = ReadRecord(image, mode);
    } catch (const tablestore::ELksEngineError&) {
        if (doCheck) throw;
        return GetResult::Error;
    }
    if (code == err::BeginningOfFile) return GetResult::Bof;
    if (code == err::EndOfFile) return GetResult::Eof;
    if (code != 0) {
        if (doCheck) tablestore::RaiseEngineError(static_cast<tablestore::EngineErrorCode>(code));
        return GetResult::Error;
    }
    SetBookmarkFlag(buffer, BookmarkFlag::Current);
    // Under filters in index order the place among the shown records is counted on demand.
    SetSequence(buffer, PositionsByWalking() ? 0 : cursor_->GetRecordNumber());
    SetBookmarkData(buffer, cursor_->GetCurrentKey());
    // Calculated fields come last because code run for them may ask for RecNo, which reads the
    // sequence, flag and bookmark set just above.
    GetCalcFields(buffer);
    return GetResult::Ok;
}

void TLksDataSet::InternalFirst() {
    cursor_->First();
}

void TLksDataSet::InternalLast() {
    cursor_->Last();
}

void TLksDataSet::InternalGotoBookmark(const dataset::TBookmark& bookmark) {
    cursor_->GotoKey(bookmark);
}

void TLksDataSet::InternalSetToRecord(RecordBuffer& buffer) {
    InternalGotoBookmark(GetBookmarkData(buffer));
}

// The test is to go there, which moves the cursor. CursorPosChanged is called first so that the
// dataset does not go on assuming that the cursor stands on the active record.
bool TLksDataSet::BookmarkValid(const dataset::TBookmark& bookmark) {
    if (!cursor_ || bookmark.empty()) return false;
    CursorPosChanged();
    return cursor_->GotoKey(bookmark);
}

// An empty bookmark sorts after one that is filled. CompareKeys gets bare pointers without
// lengths, so bookmarks shorter than a key are reported as equal and not handed to it. Its result
// 2 also counts as equal, and the rest is reduced to -1, 0 or 1.
int TLksDataSet::CompareBookmarks(const dataset::TBookmark& a, const dataset::TBookmark& b) {
    if (a.empty() && b.empty()) return 0;
    if (a.empty()) return 1;
    if (b.empty()) return -1;
    if (!cursor_ || a.size() < keySize_ || b.size() < keySize_) return 0;
    const int result = cursor_->CompareKeys(a.data(), b.data());
    if (result == 2) return 0;
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// Returns false for an empty dataset or a row not flagged as a current record. UpdateCursorPos is
// needed because fetching other rows may have left the cursor away from the active one. A shorter
// buffer gets only the start of the record.
bool TLksDataSet::GetCurrentRecord(std::span<std::uint8_t> buffer) {
    if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != BookmarkFlag::Current) return false;
    UpdateCursorPos();
    return cursor_->GetCurrentRecord(buffer.first(std::min(buffer.size(), recordSize_))) == 0;
}

// ---- Counts and positions ---------------------------------------------------------------

bool TLksDataSet::PositionsByWalking() const {
    // Without an active filter, or in natural order, the engine's own record numbers serve as
    // positions. filters_ is null until the end of InternalOpen, hence the first test.
    return filters_ && filters_->AnyActive() &&
           cursor_->GetIndexNumber() != tablestore::TDataCursor::kNaturalOrder;
}

tablestore::TDataCursor& TLksDataSet::PositionCursor() {
    // The copy carries the filters as they were when it was made.
    if (displayCursor_ && displayGeneration_ != filters_->Generation()) ForgetDisplayCursor();
    if (!displayCursor_) {
        // The clone is made only when a position is asked for, and the dataset must be open.
        // Posting, deleting, refreshing and switching the index all drop it, so the returned
        // reference must not be kept across them.
        displayCursor_ = cursor_->Clone();
        displayGeneration_ = filters_->Generation();
    }
    return *displayCursor_;
}

// Positions run from 1 to the record count. On success the position cursor stands on record recNo
// and displayRow_ says so, which lets a request for the next row start from there.
bool TLksDataSet::StepToPosition(int recNo) {
    tablestore::TDataCursor& cursor = PositionCursor();
    const int count = cursor.GetRecordCount();
    if (recNo < 1 || recNo > count) return false;
    if (!PositionsByWalking()) {
        cursor.SetRecordNumber(recNo);
        displayRow_ = recNo;
        return true;
    }
    // Under filters in index order the engine numbers index entries, not the records the
    // filters show: step over shown records from the nearest known place.
    std::vector<std::uint8_t> image(recordSize_);
    int from = 0;  // the place before the first record
    // Picks the nearest of three starting places. With 100 records and recNo 70, the end (101) is
    // 31 steps away and the start 70, so the end wins; if displayRow_ is 60, only 10 steps remain
    // and the walk starts there. First and Last count as places 0 and count + 1, so the first step
    // from them reads record 1 or the last record.
    if (count + 1 - recNo < recNo) from = count + 1;
    if (displayRow_ > 0 && std::abs(recNo - displayRow_) < std::abs(recNo - from))
        from = displayRow_;
    if (from == 0)
        cursor.First();
    else if (from == count + 1)
        cursor.Last();
    for (int at = from; at != recNo;) {
        const int code = at < recNo ? cursor.GetNextRecord(image) : cursor.GetPriorRecord(image);
        if (code != 0) {
            // After a failed step the place of the cursor is unknown; 0 makes the next call start
            // from one of the ends.
            displayRow_ = 0;
            return false;
        }
        at += at < recNo ? 1 : -1;
    }
    displayRow_ = recNo;
    return true;
}

int TLksDataSet::GetRecordCount() {
    CheckActive();
    return cursor_->GetRecordCount();
}

int TLksDataSet::GetRecNo() {
    CheckActive();
    RecordBuffer* buffer = State() == DataSetState::CalcFields ? CalcBuffer() : &ActiveBuffer();
    if (buffer == nullptr) return -1;
    // A 0 means GetRecord left the place uncounted. It is counted here once and kept in the
    // buffer, so asking again costs nothing. The -1 of a new record is returned as it is.
    std::int32_t n = Sequence(*buffer);
    if (n == 0 && PositionsByWalking() && GetBookmarkFlag(*buffer) == BookmarkFlag::Current) {
        n = CountShownPlace(GetBookmarkData(*buffer));
        if (n < 0) return -1;
        SetSequence(*buffer, n);
    }
    return n;
}

int TLksDataSet::CountShownPlace(const dataset::TBookmark& key) {
    tablestore::TDataCursor& cursor = PositionCursor();
    // A walk over the records asks each one's place. The record before or after it is where
    // the position cursor was left, its place known: one step there counts it.
    const int knownRow = displayRow_;
    // The physical record number identifies the known record again after the cursor has moved; 0
    // stands for no known place.
    const std::uint32_t known = knownRow > 0 ? cursor.CurrentPhysicalRecord() : 0;
    const auto atKnown = [&] { return known != 0 && cursor.CurrentPhysicalRecord() == known; };
    // displayRow_ must match where the cursor stands, so it is cleared before the moves below and
    // set again only at the end.
    displayRow_ = 0;
    if (!cursor.GotoKey(key)) return -1;
    std::vector<std::uint8_t> image(recordSize_);
    int n = 0;
    // Tries the cheap cases first: the key is the known record, or the record just before it. With
    // the known place 5, a key whose next record is that one has place 4.
    if (atKnown()) {
        n = knownRow;
    } else if (known != 0 && knownRow > 1 && cursor.GetNextRecord(image) == 0 && atKnown()) {
        n = knownRow - 1;
    } else {
        // The attempt to step forward may have moved the cursor off the key, so it is placed again
        // before walking back.
        if (known != 0 && !cursor.GotoKey(key)) return -1;
        // Walks back until it meets the known record or the beginning. With the known place 5 and
        // a key at 8, three steps meet it and give 5 + 3 = 8. With no known place and a key at 3,
        // two steps succeed and the third fails with back at 2, giving 3.
        for (int back = 0;; ++back) {
            if (atKnown()) {
                n = knownRow + back;
                break;
            }
            if (cursor.GetPriorRecord(image) != 0) {
                n = back + 1;
                break;
            }
        }
    }
    // The walk ended on another record, so the cursor returns to the key before its place is
    // recorded as known.
    if (cursor.GotoKey(key)) displayRow_ = n;
    return n;
}

void TLksDataSet::DoSetRecNo(int value) {
    CheckBrowseMode();
    if (value == RecNo()) return;
    DoBeforeScroll();
    // When positions are walked, the place is found on the position cursor and carried to cursor_
    // by key. If the place is out of range cursor_ stays put, and the resync and scroll events
    // still follow.
    if (PositionsByWalking()) {
        if (StepToPosition(value)) cursor_->GotoKey(displayCursor_->GetCurrentKey());
    } else {
        cursor_->SetRecordNumber(value);
    }
    Resync({dataset::ResyncMode::Center});
    DoAfterScroll();
}

// Reads a row by its position without moving cursor_ or the active record. Unlike GetRecord it
// does not work out calculated fields. When the row is not found, the flag, sequence and bookmark
// in the buffer keep their old values.
bool TLksDataSet::FetchRecordAt(int recNo, RecordBuffer& buffer) {
    if (!cursor_) return false;
    const std::span<std::uint8_t> image = Image(buffer);
    bool found = false;
    dataset::TBookmark key;
    // Placing and reading the record make one engine operation: other users' changes are
    // looked for once a record, not at each step.
    PositionCursor().RunInOperation([&] {
        found = StepToPosition(recNo) && displayCursor_->GetCurrentRecord(image) == 0;
        if (found) key = displayCursor_->GetCurrentKey();
    });
    if (!found) return false;
    SetBookmarkFlag(buffer, BookmarkFlag::Current);
    SetSequence(buffer, recNo);
    SetBookmarkData(buffer, key);
    return true;
}

// ---- Editing ----------------------------------------------------------------------------

void TLksDataSet::InternalInitRecord(RecordBuffer& buffer) {
    const std::span<std::uint8_t> image = Image(buffer);
    cursor_->ClearRecordBuffer(image);
    ApplyDefaults(image);
}

void TLksDataSet::InitRecord(RecordBuffer& buffer) {
    TDataSet::InitRecord(buffer);
    // Marks the record as having no place in the table yet. Being different from 0, it also keeps
    // GetRecNo from trying to count one.
    SetSequence(buffer, -1);
}

void TLksDataSet::ApplyDefaults(std::span<std::uint8_t> image) {
    using EngineType = tablestore::FieldType;
    const tablestore::TableLanguage* language =
        tablestore::TableLanguage::Find(cursor_->GetLanguageId(), cursor_->GetSortId());
    // The default texts are parsed by the settings of the table's language, or by the ANSI ones if
    // that language is not found.
    const tablestore::LanguageSettings& settings =
        (language != nullptr ? *language : tablestore::TableLanguage::Ansi()).Settings();
    for (int n = 1; n <= cursor_->GetFieldCount(); ++n) {
        const tablestore::FieldDescriptor& field = cursor_->GetFieldDef(n).field;
        const std::string& text = field.defaultValue;
        if (text.empty() || field.IsAutoIncrement()) continue;
        // Eight zero bytes are room for the widest fixed-size value below, a double or a 64-bit
        // BCD. A string replaces the vector with its text and a closing zero byte.
        std::vector<std::uint8_t> value(8, 0);
        bool ok = true;
        switch (field.type) {
            case EngineType::String:
                value.assign(text.begin(), text.end());
                value.push_back(0);
                break;
            case EngineType::SmallInt:
            case EngineType::Word:
            case EngineType::Integer: {
                const auto v = tablestore::TextToInteger(text);
                ok = v.has_value();
                if (!ok) break;
                // The two 16-bit types share one store because only the bits count: a Word default
                // of 40000 becomes -25536 as a signed number, and both are 0x9C40.
                if (field.type == EngineType::Integer)
                    Put<std::int32_t>(value, *v);
                else
                    Put<std::int16_t>(value, static_cast<std::int16_t>(*v));
                break;
            }
            case EngineType::Boolean:
                Put<std::int16_t>(value, tablestore::TextToBool(text) ? 1 : 0);
                break;
            case EngineType::Float: {
                const auto v = tablestore::TextToFloat(text, settings);
                ok = v.has_value();
                if (ok) Put<double>(value, *v);
                break;
            }
            case EngineType::Bcd: {
                const auto v = tablestore::TextToFloat(text, settings);
                const auto bcd = v ? tablestore::FloatToBcdValue(field.scale, *v) : std::nullopt;
                ok = bcd.has_value();
                if (ok) Put<std::int64_t>(value, bcd->raw);
                break;
            }
            case EngineType::Date: {
                const auto v = tablestore::TextToDate(text, settings);
                ok = v.has_value();
                if (ok) Put<std::int32_t>(value, *v);
                break;
            }
            case EngineType::Time: {
                const auto v = tablestore::TextToTime(text, settings);
                ok = v.has_value();
                if (ok) Put<std::int32_t>(value, *v);
                break;
            }
            case EngineType::Timestamp: {
                const auto v = tablestore::TextToTimestamp(text, settings);
                ok = v.has_value();
                if (ok) Put<double>(value, *v);
                break;
            }
            default:
                ok = false;
                break;
        }
        // A default that cannot be parsed or converted is passed over without an error, and the
        // column stays as ClearRecordBuffer left it.
        if (ok) cursor_->SetFieldValue(n, image, std::span<const std::uint8_t>(value));
    }
}

// Copies field by field, not as one block, so that each BLOB gets a buffer of its own and
// auto-increment and unstored fields keep what the new record already has. If the current record
// cannot be read, the image is left unchanged.
void TLksDataSet::CopyCurrentRecordInto(std::span<std::uint8_t> image) {
    std::vector<std::uint8_t> current(recordSize_);
    if (cursor_->GetCurrentRecord(current) != 0) return;
    std::vector<std::uint8_t> value(tablestore::kValueBufferSize + 8);
    for (int n = 1; n <= cursor_->GetFieldCount(); ++n) {
        const tablestore::FieldDescriptor& field = cursor_->GetFieldDef(n).field;
        if (field.IsAutoIncrement() || field.notStored) continue;
        if (field.type == tablestore::FieldType::Blob) {
            CopyBlob(*cursor_, n, current, image);
            continue;
        }
        // The buffer is shared by all fields, so it is cleared each time to keep the tail of a
        // longer value out of a shorter one.
        std::fill(value.begin(), value.end(), 0);
        const bool isNull = cursor_->GetFieldValue(n, current, value);
        if (isNull)
            cursor_->SetFieldValue(n, image, std::nullopt);
        else
            cursor_->SetFieldValue(n, image, std::span<const std::uint8_t>(value));
    }
}

void TLksDataSet::DoOnNewRecord() {
    // The copy is made before the base class call, so whatever that call sets comes on top of the
    // copied values. Null source fields are copied as well and replace defaults already in the new
    // record.
    if (CopyOnAppend) {
        UpdateCursorPos();
        CopyCurrentRecordInto(Image(ActiveBuffer()));
    }
    TDataSet::DoOnNewRecord();
}

void TLksDataSet::InternalEdit() {
    // Reads the record from the table again, so that editing starts from what is stored now and
    // not from the copy fetched earlier.
    const int code = cursor_->GetCurrentRecord(Image(ActiveBuffer()), true);
    if (code != 0) tablestore::RaiseEngineError(static_cast<tablestore::EngineErrorCode>(code));
}

void TLksDataSet::InternalInsert() {
    cursor_->Refresh();
}

// The state decides between changing the current record and adding one. Either can shift the
// places of records, so the position cursor is dropped. If the engine raises, the lines after it
// do not run and the BLOB list is kept.
void TLksDataSet::InternalPost() {
    const std::span<std::uint8_t> image = Image(ActiveBuffer());
    if (State() == DataSetState::Edit)
        cursor_->ModifyRecord(image, true);
    else
        cursor_->InsertRecord(image);
    modifiedBlobs_.clear();
    ForgetDisplayCursor();
}

void TLksDataSet::InternalAddRecord(RecordBuffer& buffer, bool /*append*/) {
    cursor_->InsertRecord(Image(buffer));
    modifiedBlobs_.clear();
    ForgetDisplayCursor();
}

void TLksDataSet::InternalDelete() {
    cursor_->DeleteRecord(Image(ActiveBuffer()));
    ForgetDisplayCursor();
}

// Only an edit has a record to unlock; an insert has none. Freeing the BLOB buffers also discards
// those that CopyBlob left open for the abandoned record.
void TLksDataSet::InternalCancel() {
    if (State() == DataSetState::Edit) cursor_->UnlockRecord(0);
    cursor_->FreeBlobBuffers(false);
    modifiedBlobs_.clear();
}

void TLksDataSet::InternalRefresh() {
    cursor_->Refresh();
    ForgetDisplayCursor();
}

void TLksDataSet::BeginKeyEdit(KeyIndex index) {
    CheckBrowseMode();
    // The key buffer is chosen before the state changes, because in SetKey state FieldRecord takes
    // field data from currentKey_. The event then tells listeners to read their values again.
    currentKey_ = &Key(index);
    SetState(DataSetState::SetKey);
    DataEvent(dataset::DataEventKind::DataSetChange);
}

void TLksDataSet::EndKeyEdit() {
    // Does nothing in other states, so it may be called freely. The values entered stay in the key
    // buffer; only the pointer to it is cleared.
    if (State() != DataSetState::SetKey) return;
    currentKey_ = nullptr;
    SetState(DataSetState::Browse);
    DataEvent(dataset::DataEventKind::DataSetChange);
}

// ---- Field data -------------------------------------------------------------------------

RecordBuffer* TLksDataSet::StateBuffer() {
    // SetKey and OldValue give null here, because their data are bare record images and not whole
    // record buffers; FieldRecord deals with those two itself.
    switch (State()) {
        case DataSetState::Browse:
            return IsEmpty() && !IsDisplaying() ? nullptr : &ActiveBuffer();
        case DataSetState::Edit:
        case DataSetState::Insert:
        case DataSetState::NewValue:
            return &ActiveBuffer();
        case DataSetState::CalcFields:
            return CalcBuffer();
        case DataSetState::Filter:
            return FilterBuffer();
        default:
            return nullptr;
    }
}

std::uint8_t* TLksDataSet::FieldRecord() {
    switch (State()) {
        case DataSetState::SetKey:
            return currentKey_ != nullptr ? currentKey_->record.data() : nullptr;
        case DataSetState::OldValue: {
            if (IsEmpty()) return nullptr;
            // Old values are read again from the table, since the active buffer may already hold
            // edits. They land in oldRecord_, which the next such call overwrites, so the pointer
            // is good only for immediate use.
            UpdateCursorPos();
            if (cursor_->GetCurrentRecord(oldRecord_) != 0) return nullptr;
            return oldRecord_.data();
        }
        case DataSetState::Filter:
            if (FilterBuffer() == nullptr) return nullptr;
            return FilterBuffer()->Data.data();
        default: {
            RecordBuffer* buffer = StateBuffer();
            return buffer != nullptr ? buffer->Data.data() : nullptr;
        }
    }
}

std::uint8_t* TLksDataSet::StateRecord() {
    return FieldRecord();
}

bool TLksDataSet::GetFieldData(const dataset::TField& field, std::span<std::uint8_t> out) {
    if (!cursor_) return false;
    if (field.FieldNo() > 0) {
        std::uint8_t* record = FieldRecord();
        if (record == nullptr) return false;
        const tablestore::FieldDescriptor& descriptor = cursor_->GetFieldDef(field.FieldNo()).field;
        // At least 8 bytes are reserved even for narrower fields, because EngineBcdToPacked reads
        // a full 8 bytes.
        std::vector<std::uint8_t> value(
            std::max<std::size_t>(static_cast<std::size_t>(descriptor.physicalSize), 8));
        const bool isNull =
            cursor_->GetFieldValue(field.FieldNo(), std::span(record, recordSize_), value);
        if (isNull) return false;
        // An empty output span asks only whether the field has a value.
        if (out.empty()) return true;
        if (field.DataType() == FieldType::Bcd) return EngineBcdToPacked(value, out);
        // Clears what the value does not cover: 8 bytes copied into a 12-byte span leave the last
        // 4 as zeros.
        std::fill(out.begin(), out.end(), 0);
        std::copy_n(value.begin(), std::min(value.size(), out.size()), out.begin());
        return true;
    }
    // Calculated values lie behind the record image in a whole record buffer. Key buffers and
    // oldRecord_ are only recordSize_ long and have no such part, so those states must stop here.
    const DataSetState state = State();
    if (state != DataSetState::Browse && state != DataSetState::Edit &&
        state != DataSetState::Insert && state != DataSetState::CalcFields)
        return false;
    RecordBuffer* buffer = StateBuffer();
    if (buffer == nullptr) return false;
    return ReadCalcField(std::span(buffer->Data).subspan(recordSize_, CalcFieldsSize()), field,
                         out);
}

void TLksDataSet::SetFieldData(dataset::TField& field, std::span<const std::uint8_t> value) {
    const DataSetState state = State();
    if (state == DataSetState::OldValue)
        dataset::DatabaseErrorFmt(dataset::msg::kFieldReadOnly, {field.DisplayName()});
    if (!IsEditState(state) && state != DataSetState::SetKey && state != DataSetState::CalcFields &&
        state != DataSetState::Filter && state != DataSetState::NewValue)
        dataset::DatabaseError(dataset::msg::kNotEditing);
    // A search key takes only table fields, and under an index only the fields of that index. In
    // natural order indexFields_ is empty and any table field passes.
    if (state == DataSetState::SetKey &&
        (field.FieldNo() <= 0 || (!indexFields_.empty() && !GetIsIndexField(field))))
        dataset::DatabaseErrorFmt(dataset::msg::kNotIndexField, {field.DisplayName()});
    if (field.IsCalculated()) {
        RecordBuffer* buffer = StateBuffer();
        if (buffer == nullptr) return;
        WriteCalcField(std::span(buffer->Data).subspan(recordSize_, CalcFieldsSize()), field,
                       value);
    } else {
        if (state == DataSetState::CalcFields) dataset::DatabaseError(dataset::msg::kNotEditing);
        if (field.ReadOnly() && state != DataSetState::SetKey && state != DataSetState::Filter)
            dataset::DatabaseErrorFmt(dataset::msg::kFieldReadOnly, {field.DisplayName()});
        // Validation comes before the write, so an exception from it leaves the record image as it
        // was.
        field.Validate(value);
        if (field.FieldKind() != dataset::FieldOrigin::InternalCalc) {
            std::uint8_t* record = FieldRecord();
            if (record == nullptr) dataset::DatabaseError(dataset::msg::kNotEditing);
            const std::span<std::uint8_t> image(record, recordSize_);
            // An empty span is how a caller sets the field to null.
            if (value.empty()) {
                cursor_->SetFieldValue(field.FieldNo(), image, std::nullopt);
            } else if (field.DataType() == FieldType::Bcd) {
                const std::vector<std::uint8_t> engine =
                    PackedToEngineBcd(value, cursor_->GetFieldDef(field.FieldNo()).field.scale);
                cursor_->SetFieldValue(field.FieldNo(), image,
                                       std::span<const std::uint8_t>(engine));
            } else {
                cursor_->SetFieldValue(field.FieldNo(), image, value);
            }
        }
    }
    // Values set while calculating fields, filtering or in NewValue state send no change event;
    // those set while editing or filling a search key do.
    if (state != DataSetState::CalcFields && state != DataSetState::Filter &&
        state != DataSetState::NewValue)
        NotifyFieldChanged(field);
}

void TLksDataSet::NotifyFieldChanged(dataset::TField& field) {
    DataEvent(dataset::DataEventKind::FieldChange, dataset::TDataEventInfo{&field, 0});
}

bool TLksDataSet::GetIsIndexField(const dataset::TField& field) const {
    return field.FieldNo() > 0 && std::find(indexFields_.begin(), indexFields_.end(),
                                            field.FieldNo()) != indexFields_.end();
}

std::unique_ptr<dataset::TBlobStream> TLksDataSet::CreateBlobStream(dataset::TField& field,
                                                                    dataset::BlobStreamMode mode) {
    return std::make_unique<TLksBlobStream>(field, mode);
}

}  // namespace lks::tabledb
