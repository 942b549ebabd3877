// The cursor's field definitions, field values and BLOBs of record buffers.

#include "tablestore/data_cursor.h"

#include "platform/text_case.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_names.h"

#include <algorithm>

namespace lks::tablestore {
namespace {

// Resolves field numbers to places in a record buffer and moves values, NULL flags and BLOB
// references between buffers and callers. A number resolves through the cursor's own list or the
// table layout, and both ways share ReadValue and WriteFieldValue. A stored field is a flag byte
// followed by physicalSize data bytes. A BLOB's first four data bytes are a reference: zero for
// none, positive for a stored first block, negative for an open buffer in blobs_. OpenBlob puts
// the negative handle into the record, later calls find the buffer by it, and CloseBlob or
// RestoreBlobReferences puts the stored reference back.
constexpr int Code(EngineErrorCode code) {
    return static_cast<int>(code);
}

}  // namespace

// ---- Definitions ----

const CursorField& TDataCursor::GetFieldDef(int n) const {
    return GetCursorFieldDef(n);
}

const CursorField& TDataCursor::GetCursorFieldDef(int n) const {
    // Field numbers count from 1, so 1 is fields_[0] and fields_.size() is the last valid number.
    // The index below is not checked again.
    if (n < 1 || n > static_cast<int>(fields_.size()))
        SignalEngineError(err::InvalidField, tableName_);
    return fields_[static_cast<std::size_t>(n - 1)];
}

// Numbers here count the table layout, not the cursor's list, and the two can differ once
// DefineFields has run.
const FieldDescriptor& TDataCursor::GetTableFieldDef(int n) const {
    const RecordLayout& layout = Table().Layout();
    if (n < 1 || n > layout.FieldCount()) SignalEngineError(err::InvalidField, tableName_);
    return layout.Field(n);
}

// The match ignores case and the first hit wins. An unknown name gives nullptr instead of an
// error, and the pointer refers into the table's layout.
const FieldDescriptor* TDataCursor::FindFieldDef(std::string_view name) const {
    for (const FieldDescriptor& field : Table().Layout().Fields())
        if (platform::SameText(field.name, name)) return &field;
    return nullptr;
}

const CursorField& TDataCursor::FieldOf(int n, bool byTable) const {
    if (!byTable) return GetCursorFieldDef(n);
    // Table lookups share one view object: after FieldOf(1, true) and then FieldOf(2, true), both
    // references show field 2. Finish with one result before asking for the next.
    const_cast<TDataCursor*>(this)->tableFieldView_.field = GetTableFieldDef(n);
    return tableFieldView_;
}

// Lays appended fields out behind the table's own record. With a record size of 100, a first
// appended field of physicalSize 4 gets offset 100 and takes 5 bytes, so the next starts at 105.
void TDataCursor::DefineFields(std::vector<CursorField> fields) {
    RequireOpen();
    const int tableFields = GetFieldCount();
    int recordSize = table_->DataFile().GetRecordSize();
    hasComputedFields_ = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        CursorField& view = fields[i];
        // Only a result table may have computed fields; for other tables the mark is dropped, so
        // the field is judged by its position alone.
        if (!resultTable_) view.computed = false;
        // Fields that are not appended keep the offset they came with, which must already fit the
        // table's record.
        const bool appended = view.computed || static_cast<int>(i) >= tableFields;
        if (appended) {
            if (view.computed) hasComputedFields_ = true;
            SetPhysicalSize(view.field);
            view.field.offset = recordSize;
            // The extra byte is the NULL flag in front of the data.
            recordSize += view.field.physicalSize + 1;
        }
    }
    // Open buffers belong to the old field list and go with it. Handles still held in record
    // buffers find nothing from here on.
    FreeBlobBuffers(true);
    fields_ = std::move(fields);
    recordSize_ = recordSize;
    // Bytes gained by the resize are zero, flag bytes included, so the fields lying in them start
    // as NULL.
    record_.resize(static_cast<std::size_t>(recordSize_), 0);
}

// ---- Values ----

std::int32_t TDataCursor::ReferenceOf(const FieldDescriptor& field,
                                      std::span<const std::uint8_t> record) const {
    // The reference follows the flag byte, hence offset + 1.
    return ReadInt32(record.subspan(static_cast<std::size_t>(field.offset) + 1, 4).data());
}

void TDataCursor::PutReference(const FieldDescriptor& field, std::span<std::uint8_t> record,
                               std::int32_t reference) const {
    WriteInt32(record.subspan(static_cast<std::size_t>(field.offset) + 1, 4).data(), reference);
}

// Returns true for NULL. The target is zeroed first, so a short stored value leaves zeros behind
// it, and a target smaller than the field receives only the leading bytes.
bool TDataCursor::ReadValue(const FieldDescriptor& field, std::span<const std::uint8_t> record,
                            std::span<std::uint8_t> value) const {
    std::fill(value.begin(), value.end(), 0);
    // An auto-increment value is the record ID in the record's header, not the bytes at the
    // field's offset, and it is never NULL.
    if (field.IsAutoIncrement()) {
        const auto id = record.subspan(kRecordIdOffset, 4);
        std::copy_n(id.begin(), std::min<std::size_t>(4, value.size()), value.begin());
        return false;
    }
    const auto width = static_cast<std::size_t>(field.physicalSize);
    const auto stored = record.subspan(static_cast<std::size_t>(field.offset), width + 1);
    bool isNull = stored[0] == 0;
    if (field.type == FieldType::Blob) {
        // A field that refers to an open buffer of this cursor is NULL while
        // the buffer is empty.
        const std::int32_t reference = ReadInt32(stored.data() + 1);
        // The flag byte goes stale while a buffer is open, because WriteBlob does not touch the
        // record. A NULL field that was opened and given 10 bytes still has flag 0, yet must read
        // as not NULL.
        if (reference < 0) {
            const OpenBlobBuffer* blob = FindBlob(reference);
            isNull = blob != nullptr && blob->buffer->Length() == 0;
        }
        // The caller gets the four-byte reference, not the BLOB's contents; those come through
        // ReadBlob.
        std::copy_n(stored.begin() + 1, std::min<std::size_t>(4, value.size()), value.begin());
        return isNull;
    }
    std::copy_n(stored.begin() + 1, std::min(width, value.size()), value.begin());
    return isNull;
}

bool TDataCursor::GetFieldValue(int n, std::span<const std::uint8_t> record,
                                std::span<std::uint8_t> value) const {
    return ReadValue(GetCursorFieldDef(n).field, record, value);
}

bool TDataCursor::GetTableFieldValue(int n, std::span<const std::uint8_t> record,
                                     std::span<std::uint8_t> value) const {
    return ReadValue(GetTableFieldDef(n), record, value);
}

// Decides the NULL flag for a reference about to be stored, looking at the new value and not at
// the record. Zero, no value or fewer than four bytes count as absent, a positive reference as
// present, and a handle as present unless its buffer is empty.
bool TDataCursor::BlobPresent(const FieldDescriptor& field,
                              std::optional<std::span<const std::uint8_t>> value) const {
    if (field.type != FieldType::Blob || !value || value->size() < 4) return false;
    const std::int32_t reference = ReadInt32(value->data());
    const OpenBlobBuffer* blob = reference < 0 ? FindBlob(reference) : nullptr;
    return reference != 0 && (blob == nullptr || blob->buffer->Length() > 0);
}

namespace {

// Stores one value in its slot, and no value means NULL. The caller works out blobPresent
// beforehand, because this free function cannot see the cursor's open buffers.
void WriteFieldValue(const FieldDescriptor& field, std::span<std::uint8_t> record,
                     std::optional<std::span<const std::uint8_t>> value,
                     const TableLanguage& language, bool blobPresent) {
    const auto offset = static_cast<std::size_t>(field.offset);
    if (field.IsAutoIncrement()) {
        // NULL leaves the record ID as it is. A value shorter than four bytes is filled up with
        // zeros.
        if (!value) return;
        std::uint8_t id[4] = {};
        std::copy_n(value->begin(), std::min<std::size_t>(4, value->size()), id);
        std::copy_n(id, 4, record.begin() + kRecordIdOffset);
        return;
    }
    const auto width = static_cast<std::size_t>(field.physicalSize);
    auto stored = record.subspan(offset, width + 1);
    // Clearing the whole slot sets the NULL flag and removes the tail of a longer old value.
    std::fill(stored.begin(), stored.end(), 0);
    if (!value) return;
    switch (field.type) {
        case FieldType::String: {
            std::size_t length = std::min(value->size(), width);
            // The text ends at the first zero byte, even when the span goes on.
            length = static_cast<std::size_t>(
                std::find(value->begin(), value->begin() + static_cast<std::ptrdiff_t>(length), 0) -
                value->begin());
            while (length > 0 && (*value)[length - 1] == ' ') --length;
            // One byte stays free for the terminating zero. With a width of 5, "abcdef" is first
            // cut to 5 characters and then stored as "abcd".
            length = std::min(length, width - 1);
            for (std::size_t i = 0; i < length; ++i) {
                std::uint8_t c = (*value)[i];
                if (field.charCase == CharCase::Lower) c = language.Lower(c);
                if (field.charCase == CharCase::Upper) c = language.Upper(c);
                stored[1 + i] = c;
            }
            // An empty string and NULL are stored alike, so a value of nothing but spaces reads
            // back as NULL.
            stored[0] = length > 0 ? 1 : 0;
            return;
        }
        case FieldType::Blob: {
            std::copy_n(value->begin(), std::min<std::size_t>(4, value->size()),
                        stored.begin() + 1);
            stored[0] = blobPresent ? 1 : 0;
            return;
        }
        case FieldType::Boolean: {
            // Two bytes are the normal form, a single byte is accepted too, and an empty span
            // means false. Nonzero values are stored as 1, so 255 becomes 1.
            const std::uint16_t flag = value->size() >= 2 ? ReadUInt16(value->data())
                                       : value->empty()   ? 0
                                                          : (*value)[0];
            WriteUInt16(stored.data() + 1, flag == 0 ? 0 : 1);
            stored[0] = 1;
            return;
        }
        default:
            // Other types are copied byte for byte and cut at the field's width. Even an empty
            // span marks the field as not NULL; only a missing value gives NULL.
            std::copy_n(value->begin(), std::min(width, value->size()), stored.begin() + 1);
            stored[0] = 1;
            return;
    }
}

}  // namespace

void TDataCursor::SetFieldValue(int n, std::span<std::uint8_t> record,
                                std::optional<std::span<const std::uint8_t>> value, bool force) {
    const CursorField& view = GetCursorFieldDef(n);
    // Writes to a computed field are silently ignored unless forced.
    if (view.computed && !force) return;
    WriteFieldValue(view.field, record, value, *language_, BlobPresent(view.field, value));
    // Computed fields may depend on the value just stored. Storing a computed field does not start
    // this step, so a forced write cannot set off another round.
    if (!view.computed && hasComputedFields_) RecomputeFields(record);
}

// Writes by table number and, unlike SetFieldValue, does not refresh computed fields.
void TDataCursor::SetTableFieldValue(int n, std::span<std::uint8_t> record,
                                     std::optional<std::span<const std::uint8_t>> value) {
    const FieldDescriptor& field = GetTableFieldDef(n);
    WriteFieldValue(field, record, value, *language_, BlobPresent(field, value));
}

std::int32_t TDataCursor::GetBlobId(int n, std::span<const std::uint8_t> record,
                                    bool byTable) const {
    const FieldDescriptor& field = FieldOf(n, byTable).field;
    // The BLOB ID follows the flag byte and the four-byte reference. For a field at offset 20, the
    // reference is in bytes 21 to 24 and the ID in 25 to 28.
    return ReadInt32(record.subspan(static_cast<std::size_t>(field.offset) + 5, 4).data());
}

void TDataCursor::SetBlobId(int n, std::span<std::uint8_t> record, bool byTable, std::int32_t id) {
    const FieldDescriptor& field = FieldOf(n, byTable).field;
    WriteInt32(record.subspan(static_cast<std::size_t>(field.offset) + 5, 4).data(), id);
}

// ---- BLOBs ----

TDataCursor::OpenBlobBuffer* TDataCursor::FindBlob(std::int32_t reference) {
    // Zero and positive references never name a buffer. The result points into blobs_, so opening
    // or erasing a buffer can invalidate it.
    if (reference >= 0) return nullptr;
    for (OpenBlobBuffer& blob : blobs_)
        if (blob.handle == -reference) return &blob;
    return nullptr;
}

const TDataCursor::OpenBlobBuffer* TDataCursor::FindBlob(std::int32_t reference) const {
    return const_cast<TDataCursor*>(this)->FindBlob(reference);
}

std::string TDataCursor::BlobOverflowFolder() const {
    return inMemory_ ? std::string() : directory_.Session().GetPrivateDirectory();
}

int TDataCursor::BlobFieldCheck(int n, bool byTable, const FieldDescriptor*& field) const {
    // The field is set even when the check fails, and with byTable it points into the view shared
    // by table lookups. A number out of range is signalled by the lookup, not returned as a code.
    field = &FieldOf(n, byTable).field;
    return field->type == FieldType::Blob ? 0 : Code(err::InvalidBlobField);
}

int TDataCursor::OpenBlob(int n, std::span<std::uint8_t> record, bool temporary, bool byTable,
                          BlobAccess access) {
    return Operate([&] {
        const FieldDescriptor* field = nullptr;
        if (const int code = BlobFieldCheck(n, byTable, field)) return code;
        const std::int32_t reference = ReferenceOf(*field, record);
        // The record already holds a handle, so the open buffer is reused and keeps the access of
        // its first opening.
        if (reference < 0) {
            OpenBlobBuffer* open = FindBlob(reference);
            if (open == nullptr) return Code(err::InvalidBlobOffset);
            // A lasting buffer can become temporary this way, but a temporary one never becomes
            // lasting.
            if (!open->temporary) open->temporary = temporary;
            return 0;
        }
        if (static_cast<int>(blobs_.size()) >= kMaxOpenBlobs) return Code(err::TooManyBlobsOpen);
        OpenBlobBuffer blob;
        blob.buffer = std::make_unique<TBlobBuffer>(table_->BlobFile(), this);
        blob.buffer->SetOverflowFolder(BlobOverflowFolder());
        blob.field = field->number;
        blob.openedReference = reference;
        blob.access = access;
        blob.temporary = temporary;
        // The identity comes from the record: the ID behind the reference, then the record number,
        // which WriteChangedBlobs compares across buffers.
        blob.buffer->SetBlobId(ReadInt32(record.data() + field->offset + 5));
        blob.buffer->SetRecordNumber(
            static_cast<std::uint32_t>(ReadInt32(record.data() + kRecordNumberOffset)));
        blob.buffer->SetFirstBlock(reference);
        // Reference 0 means nothing is stored, so the buffer starts empty without a read.
        if (reference != 0) {
            try {
                blob.buffer->Load();
            } catch (const ELksEngineError& e) {
                // On a failed load the record still has its old reference and blobs_ has no new
                // entry, so there is nothing to undo.
                return static_cast<int>(e.Code());
            }
        }
        blob.handle = nextBlobHandle_++;
        // Handles have to stay above zero, because the record holds them negated: handle 7 is
        // stored as -7, and 0 would mean no BLOB.
        if (nextBlobHandle_ <= 0) nextBlobHandle_ = 1;
        PutReference(*field, record, -blob.handle);
        blobs_.push_back(std::move(blob));
        return 0;
    });
}

// Closing drops edits that were not saved, since the record goes back to the reference noted in
// the buffer.
int TDataCursor::CloseBlob(int n, std::span<std::uint8_t> record, bool temporary, bool byTable) {
    const FieldDescriptor* field = nullptr;
    if (const int code = BlobFieldCheck(n, byTable, field)) return code;
    const std::int32_t reference = ReferenceOf(*field, record);
    OpenBlobBuffer* blob = FindBlob(reference);
    if (blob == nullptr) return Code(err::InvalidBlobHandle);
    // A buffer of the other kind stays open and the call still returns 0, so a temporary close
    // does not end a lasting opening.
    if (blob->temporary == temporary) {
        PutReference(*field, record, blob->openedReference);
        // Erasing ends the life of what blob points to, so the reference had to be restored first.
        blobs_.erase(blobs_.begin() + (blob - blobs_.data()));
    }
    return 0;
}

int TDataCursor::ReadBlob(int n, std::span<const std::uint8_t> record, bool byTable,
                          std::size_t& read, std::span<std::byte> destination, std::size_t offset) {
    read = 0;
    const FieldDescriptor* field = nullptr;
    if (const int code = BlobFieldCheck(n, byTable, field)) return code;
    const OpenBlobBuffer* blob = FindBlob(ReferenceOf(*field, record));
    if (blob == nullptr) return Code(err::InvalidBlobHandle);
    const std::size_t length = blob->buffer->Length();
    int code = 0;
    std::size_t count = destination.size();
    // A read past the end is shortened and reported, not refused. With 10 bytes stored, asking for
    // 5 at offset 8 gives 2 bytes and EndOfBlob, while 5 at offset 5 ends exactly at the end and
    // returns 0.
    if (offset + count > length) {
        count = offset < length ? length - offset : 0;
        code = Code(err::EndOfBlob);
    }
    read = blob->buffer->Read(offset, destination.first(count));
    return code;
}

// Only the buffer changes; the record keeps its handle and flag until WriteChangedBlobs runs.
int TDataCursor::WriteBlob(int n, std::span<const std::uint8_t> record, bool byTable,
                           std::span<const std::byte> source, std::size_t offset) {
    const FieldDescriptor* field = nullptr;
    if (const int code = BlobFieldCheck(n, byTable, field)) return code;
    OpenBlobBuffer* blob = FindBlob(ReferenceOf(*field, record));
    if (blob == nullptr) return Code(err::InvalidBlobHandle);
    blob->buffer->Write(offset, source);
    return 0;
}

int TDataCursor::TruncateBlob(int n, std::span<const std::uint8_t> record, bool byTable,
                              std::size_t length) {
    const FieldDescriptor* field = nullptr;
    if (const int code = BlobFieldCheck(n, byTable, field)) return code;
    OpenBlobBuffer* blob = FindBlob(ReferenceOf(*field, record));
    if (blob == nullptr) return Code(err::InvalidBlobHandle);
    // A modified buffer left empty has its stored chain freed by WriteChangedBlobs.
    blob->buffer->SetSize(length);
    return 0;
}

// Measures open buffers only; a stored BLOB that is not open gives InvalidBlobHandle and length 0.
int TDataCursor::GetBlobSize(int n, std::span<const std::uint8_t> record, bool byTable,
                             std::size_t& length) {
    length = 0;
    const FieldDescriptor* field = nullptr;
    if (const int code = BlobFieldCheck(n, byTable, field)) return code;
    const OpenBlobBuffer* blob = FindBlob(ReferenceOf(*field, record));
    if (blob == nullptr) return Code(err::InvalidBlobHandle);
    length = blob->buffer->Length();
    return 0;
}

// Gives each modified BLOB a fresh ID, in the buffer and in the record alike so that the two
// agree. Unmodified ones keep theirs.
void TDataCursor::AssignNewBlobIds(std::span<std::uint8_t> record) {
    for (OpenBlobBuffer& blob : blobs_) {
        if (!blob.buffer->Modified()) continue;
        const std::int32_t id = table_->DataFile().NextBlobId();
        blob.buffer->SetBlobId(id);
        SetBlobId(blob.field, record, true, id);
    }
}

bool TDataCursor::WriteChangedBlobs(std::span<std::uint8_t> record) {
    bool written = false;
    // All modified buffers must belong to one record, say not 12 and 15. This is checked in a pass
    // of its own, so a mismatch is found before anything is written.
    std::uint32_t owner = 0;
    for (OpenBlobBuffer& blob : blobs_) {
        if (!blob.buffer->Modified()) continue;
        if (owner == 0) owner = blob.buffer->RecordNumber();
        if (blob.buffer->RecordNumber() != owner)
            SignalEngineError(err::BlobBuffersCorrupt, tableName_);
    }
    for (OpenBlobBuffer& blob : blobs_) {
        if (!blob.buffer->Modified()) continue;
        if (blob.buffer->Length() == 0)
            blob.buffer->Free();
        else
            blob.buffer->Save();
        const FieldDescriptor& field = GetTableFieldDef(blob.field);
        // The stored block replaces the handle, so the record no longer leads to the buffer,
        // although it stays in blobs_.
        PutReference(field, record, blob.buffer->FirstBlock());
        record[static_cast<std::size_t>(field.offset)] = blob.buffer->FirstBlock() != 0 ? 1 : 0;
        // The buffer now stands for the stored chain: restoring the
        // references must not take the record back to the old one.
        blob.openedReference = blob.buffer->FirstBlock();
        written = true;
    }
    return written;
}

// Changes the record only; the buffers stay open until they are freed or closed.
void TDataCursor::RestoreBlobReferences(std::span<std::uint8_t> record, bool byTable,
                                        bool temporaryOnly) {
    for (const OpenBlobBuffer& blob : blobs_) {
        if (temporaryOnly && !blob.temporary) continue;
        const FieldDescriptor& field =
            byTable ? GetTableFieldDef(blob.field) : FieldOf(blob.field, false).field;
        // Only where the record names this buffer: a buffer left open from
        // another record must not lend it its chain.
        if (ReferenceOf(field, record) == -blob.handle)
            PutReference(field, record, blob.openedReference);
    }
}

// Does not touch any record. References have to be restored before this, or a record keeps a
// handle that no longer finds a buffer.
void TDataCursor::FreeBlobBuffers(bool all) {
    if (all) {
        blobs_.clear();
        return;
    }
    std::erase_if(blobs_, [](const OpenBlobBuffer& blob) { return blob.temporary; });
}

}  // namespace lks::tablestore
