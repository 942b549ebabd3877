#include "tablestore/data_file.h"

#include "tablestore/expression_values.h"
#include "tablestore/scrambler.h"
#include "tablestore/table_locks.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore {
namespace {

const platform::SystemClock kSystemClock;

constexpr std::int32_t kMaxId = 2147483647;

std::int32_t IdAfter(std::int32_t id) {
    return id >= kMaxId ? 1 : id + 1;
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto fold = [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        };
        return fold(x) == fold(y);
    });
}

}  // namespace

TDataFile::TDataFile(TableFileOwner* owner, FileKind kind)
    : TFileHandler(kind), store_(*this, err::RecordBuffersCorrupt, 4), clock_(&kSystemClock) {
    store_.SetOwner(owner);
}

TDataFile::~TDataFile() {
    try {
        Close();
    } catch (const ELksEngineError&) {
        // The handle goes with the base object.
    }
}

void TDataFile::Fail(EngineErrorCode code) const {
    SignalEngineError(code, FileName());
}

std::int64_t TDataFile::RecordPosition(std::uint32_t n) const {
    return store_.Geometry().PositionOf(n);
}

void TDataFile::SetUpCache() {
    const int size = header_.RecordSize();
    UnitGeometry geometry;
    geometry.origin = kDescriptorStart + static_cast<std::int64_t>(header_.FieldCount()) *
                                             StoredFieldDescriptor::kSize;
    geometry.first = 1;
    geometry.step = 1;
    geometry.bytes = static_cast<std::uint32_t>(size);
    store_.SetGeometry(geometry);
    store_.Cache().SetSize(size == 0 ? kMaxCachedRecords
                                     : std::min(kCacheBytes / size, kMaxCachedRecords));
    readAheadLimit_ = size == 0 ? 1 : kReadAheadBytes / size;
}

void TDataFile::Open() {
    if (Opened()) return;
    readAheadLimit_ = 0;
    descriptors_.clear();
    TFileHandler::Open();
    try {
        ReadHeader();
        if (header_.FieldCount() > kMaxFieldCount) Fail(err::HeaderCorrupt);
        SetUpCache();
        ReadDescriptors();
    } catch (...) {
        descriptors_.clear();
        TFileHandler::Close();
        throw;
    }
}

void TDataFile::Close() {
    descriptors_.clear();
    descriptorsChanged_ = false;
    store_.Drop();
    TFileHandler::Close();
}

void TDataFile::CreateTable(const TableCreateValues& values) {
    if (values.fields.size() > static_cast<std::size_t>(kMaxFieldCount)) Fail(err::FieldLimits);
    header_.Zero();
    header_.SetLanguageId(static_cast<std::int16_t>(values.languageId));
    header_.SetSortId(static_cast<std::int16_t>(values.sortId));
    header_.SetUserMajorVersion(values.userMajorVersion);
    header_.SetUserMinorVersion(values.userMinorVersion);
    header_.SetEncrypted(values.encrypted);
    const std::string_view description =
        std::string_view(values.description).substr(0, DataFileHeader::kDescriptionLength);
    if (values.encrypted) {
        const std::string_view password =
            std::string_view(values.password).substr(0, DataFileHeader::kPasswordLength);
        header_.SetStoredPassword(Scrambled(password));
        header_.SetStoredDescription(Scrambled(description));
    } else {
        header_.SetStoredPassword({});
        header_.SetStoredDescription(description);
    }
    header_.SetFieldCount(static_cast<std::uint16_t>(values.fields.size()));
    header_.SetBlobFieldCount(0);
    header_.SetBlobBlockSize(values.blobBlockSize);

    int blobFields = 0;
    int recordSize = record_layout::kFirstField;
    for (const StoredFieldDescriptor& field : values.fields) {
        if (field.IsBlob() && ++blobFields > kMaxBlobFields) Fail(err::BlobFieldsOrBlockSize);
        recordSize += field.RecordWidth();
    }
    if (recordSize > 65535) Fail(err::RecordSizeExceeded);
    descriptors_ = values.fields;
    header_.SetBlobFieldCount(static_cast<std::int16_t>(blobFields));
    descriptorsChanged_ = true;
    header_.SetVersion(DataFileHeader::kFormatVersion);
    header_.SetFreeListHead(0);
    header_.SetNextRecordNumber(1);
    header_.SetLastRecordId(0);
    header_.SetRecordSize(static_cast<std::uint16_t>(recordSize));
    header_.SetChangeCounter(0);
    MarkHeaderChanged();
    store_.Drop();
    SetUpCache();
    CreateFile();
}

void TDataFile::ReadHeader() {
    store_.ReadBytes(0, header_.Bytes());
    header_.SetChanged(false);
}

bool TDataFile::ReloadHeaderIfChanged() {
    DataFileHeader fresh;
    store_.ReadBytes(0, fresh.Bytes());
    if (fresh.ChangeCounter() == header_.ChangeCounter()) return false;
    header_ = fresh;
    header_.SetChanged(false);
    SetUpCache();
    return true;
}

void TDataFile::WriteHeader(bool force, bool flush) {
    if (!force && !header_.Changed()) return;
    header_.SetChangeCounter(header_.ChangeCounter() + 1);
    header_.SetEngineVersion(DataFileHeader::kEngineVersion);
    const double now = expression_values::LocalTimestamp(clock_->Now()) /
                       static_cast<double>(expression_values::kMillisecondsPerDay);
    // Days since 30 December 1899, less the day number of that day once more.
    header_.SetWriteTime(now - kTimeBase - kTimeBase);
    store_.WriteBytes(0, header_.Bytes());
    if (flush || ForceFlush()) Flush();
    store_.MarkWritten();
    header_.SetChanged(false);
}

void TDataFile::MarkChanged() {
    header_.SetChangeCounter(header_.ChangeCounter() + 1);
    MarkHeaderChanged();
    store_.MarkWritten();
}

void TDataFile::Empty() {
    {
        FileLockGuard lock(*this);
        Seek(store_.Geometry().origin, SeekOrigin::Begin);
        Truncate();
    }
    if (ForceFlush()) Flush();
    header_.SetChangeCounter(0);
    header_.SetFreeListHead(0);
    header_.SetNextRecordNumber(1);
    header_.SetLastRecordId(0);
    MarkHeaderChanged();
}

void TDataFile::ReadDescriptors() {
    const std::size_t count = header_.FieldCount();
    const std::size_t length = count * StoredFieldDescriptor::kSize;
    EngineBuffer& buffer = store_.ReadBuffer();
    buffer.Reserve(static_cast<std::int64_t>(length), kFileBufferStep);
    const std::span<std::byte> block(buffer.data(), length);
    store_.ReadBytes(kDescriptorStart, block);
    if (header_.Encrypted()) {
        // Files written without the engine-version field scrambled the block
        // with a 16-bit length.
        const std::size_t run = header_.EngineVersion() == 0 ? length % 65536 : length;
        UnscrambleBytes(block.first(run), kDataSeeds);
    }
    descriptors_.clear();
    descriptors_.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        descriptors_.emplace_back(
            block.subspan(i * StoredFieldDescriptor::kSize).first<StoredFieldDescriptor::kSize>());
    descriptorsChanged_ = false;
}

void TDataFile::WriteDescriptors() {
    if (!descriptorsChanged_) return;
    const std::size_t length = descriptors_.size() * StoredFieldDescriptor::kSize;
    EngineBuffer& buffer = store_.WriteBuffer();
    buffer.Reserve(static_cast<std::int64_t>(length), kFileBufferStep);
    const std::span<std::byte> block(buffer.data(), length);
    for (std::size_t i = 0; i < descriptors_.size(); ++i)
        std::ranges::copy(descriptors_[i].Bytes(),
                          block.subspan(i * StoredFieldDescriptor::kSize).begin());
    if (header_.Encrypted()) ScrambleBytes(block, kDataSeeds);
    store_.WriteBytes(kDescriptorStart, block);
    if (ForceFlush()) Flush();
    descriptorsChanged_ = false;
}

bool TDataFile::GetFieldDescriptor(int position, StoredFieldDescriptor& descriptor) const {
    if (position < 1 || position > static_cast<int>(descriptors_.size())) return false;
    descriptor = descriptors_[position - 1];
    return true;
}

bool TDataFile::FindFieldDescriptor(int number, StoredFieldDescriptor& descriptor) const {
    for (const StoredFieldDescriptor& field : descriptors_) {
        if (field.Number() == number) {
            descriptor = field;
            return true;
        }
    }
    return false;
}

bool TDataFile::FindFieldDescriptorByName(std::string_view name,
                                          StoredFieldDescriptor& descriptor) const {
    for (const StoredFieldDescriptor& field : descriptors_) {
        if (SameNameNoCase(field.Name(), name)) {
            descriptor = field;
            return true;
        }
    }
    return false;
}

void TDataFile::UpdateFieldDescriptor(int position, const StoredFieldDescriptor& descriptor) {
    if (position < 1 || position > static_cast<int>(descriptors_.size())) return;
    StoredFieldDescriptor& field = descriptors_[position - 1];
    field.SetNumber(descriptor.Number());
    field.SetName(descriptor.Name());
    field.SetSubtype(descriptor.Subtype());
    field.SetDescription(descriptor.Description());
    field.SetRequired(descriptor.Required());
    field.SetMinimumText(descriptor.MinimumText());
    field.SetMaximumText(descriptor.MaximumText());
    field.SetDefaultText(descriptor.DefaultText());
    descriptorsChanged_ = true;
}

TRecord* TDataFile::AppendRecord(std::uint32_t n) {
    if (static_cast<std::int64_t>(n) + 1 > kMaxRecordNumber + 1 ||
        static_cast<std::int64_t>(header_.RecordSize()) * n > kMaxRecordBytes)
        Fail(err::TableFull);
    TRecord* record = store_.TakeSlot(n);
    record->Pin();
    header_.SetNextRecordNumber(static_cast<std::int32_t>(n) + 1);
    MarkHeaderChanged();
    return record;
}

int TDataFile::RunLength(TableFileCursor* cursor, std::uint32_t n, bool readAhead, bool cursorRule,
                         int direction) const {
    if (!readAhead) return 1;
    const std::int64_t ahead = static_cast<std::int64_t>(header_.NextRecordNumber()) - n;
    int count = 0;
    if (cursorRule && cursor != nullptr) {
        count = cursor->CountContiguous(n, direction, readAheadLimit_);
        if (direction == 1)
            count = static_cast<int>(std::min<std::int64_t>(count, ahead));
        else
            count = static_cast<int>(std::min<std::int64_t>(count, n));
    } else {
        count = static_cast<int>(std::min<std::int64_t>(readAheadLimit_, ahead));
    }
    return std::clamp(count, 1, std::max(readAheadLimit_, 1));
}

TRecord* TDataFile::FetchRecord(TableFileCursor* cursor, std::uint32_t n, bool readAhead,
                                bool cursorRule, int direction) {
    if (n == 0) Fail(err::RecordBuffersCorrupt);
    if (static_cast<std::int64_t>(n) == header_.NextRecordNumber()) return AppendRecord(n);
    TRecord* record = store_.Cache().Find(n);
    if (record == nullptr) {
        const TableFileOwner* owner = Owner();
        if (cursor != nullptr && !(owner != nullptr && owner->StrictChangeDetection()) &&
            cursor->LockOperationForFetch())
            return nullptr;
        const int count = RunLength(cursor, n, readAhead, cursorRule, direction);
        const bool backward = readAhead && cursorRule && direction != 1;
        const std::uint32_t first = backward ? n - static_cast<std::uint32_t>(count) + 1 : n;
        const std::int64_t end = std::max<std::int64_t>(header_.NextRecordNumber(), 0);
        store_.ReadRun(first, count, n, static_cast<std::uint32_t>(end));
        record = store_.Cache().Find(n);
    }
    if (record == nullptr || record->Number() != n) Fail(err::RecordBuffersCorrupt);
    record->Pin();
    return record;
}

void TDataFile::ReleaseRecord(TRecord* record) {
    if (record != nullptr) record->Unpin();
}

std::uint32_t TDataFile::GetNextSlot() const {
    const TableFileOwner* owner = Owner();
    const bool noPrimary = owner != nullptr && owner->NoPrimaryIndex();
    if (header_.FreeListHead() == 0 || noPrimary)
        return static_cast<std::uint32_t>(header_.NextRecordNumber());
    return static_cast<std::uint32_t>(header_.FreeListHead());
}

TRecord* TDataFile::AllocateRecord(TableFileCursor* cursor) {
    const std::uint32_t slot = GetNextSlot();
    const bool reused = static_cast<std::int64_t>(slot) != header_.NextRecordNumber();
    if (reused && (static_cast<std::int32_t>(slot) < 1 ||
                   static_cast<std::int64_t>(slot) >= header_.NextRecordNumber()))
        Fail(err::RecordBuffersCorrupt);
    TRecord* record = FetchRecord(cursor, slot);
    if (record == nullptr) return nullptr;
    if (reused && !record->GetDeleted()) {
        // The list names a record in use: handing it out would overwrite it.
        record->Unpin();
        Fail(err::RecordBuffersCorrupt);
    }
    header_.SetFreeListHead(record->GetNextFree());
    MarkHeaderChanged();
    return record;
}

void TDataFile::FreeRecord(TRecord& record) {
    const bool listUnused = static_cast<std::int64_t>(GetNextSlot()) == header_.NextRecordNumber();
    record.SetDeleted(true);
    record.SetNextFree(listUnused ? 0 : header_.FreeListHead());
    header_.SetFreeListHead(static_cast<std::int32_t>(record.Number()));
    MarkHeaderChanged();
}

bool TDataFile::WriteChangedRecords(bool flush) {
    return store_.WriteChanged(flush);
}

void TDataFile::DropCache() {
    store_.Drop();
}

void TDataFile::TrimCache() {
    store_.Trim();
}

std::int32_t TDataFile::NextRecordId() {
    const std::int32_t id = IdAfter(header_.LastRecordId());
    header_.SetLastRecordId(id);
    MarkHeaderChanged();
    return id;
}

void TDataFile::SetLastRecordId(std::int32_t id) {
    if (id == header_.LastRecordId()) return;
    header_.SetLastRecordId(id);
    MarkHeaderChanged();
}

std::int32_t TDataFile::NextBlobId() {
    const std::int32_t id = IdAfter(header_.LastBlobId());
    header_.SetLastBlobId(id);
    MarkHeaderChanged();
    return id;
}

std::string TDataFile::Scrambled(std::string_view text) const {
    std::string copy(text);
    ScrambleBytes(std::as_writable_bytes(std::span(copy.data(), copy.size())), kTextSeeds);
    return copy;
}

std::string TDataFile::Unscrambled(std::string text) const {
    if (header_.Encrypted())
        UnscrambleBytes(std::as_writable_bytes(std::span(text.data(), text.size())), kTextSeeds);
    return text;
}

void TDataFile::SetTableInfo(std::string_view password, std::string_view description,
                             std::uint16_t userMinor, std::uint16_t userMajor,
                             std::int32_t lastRecordId) {
    description = description.substr(0, DataFileHeader::kDescriptionLength);
    if (header_.Encrypted()) {
        header_.SetStoredPassword(Scrambled(password.substr(0, DataFileHeader::kPasswordLength)));
        header_.SetStoredDescription(Scrambled(description));
    } else {
        header_.SetStoredPassword({});
        header_.SetStoredDescription(description);
    }
    header_.SetUserMinorVersion(userMinor);
    header_.SetUserMajorVersion(userMajor);
    header_.SetLastRecordId(lastRecordId);
    MarkHeaderChanged();
}

std::string TDataFile::GetDescription() const {
    return Unscrambled(header_.StoredDescription());
}

std::string TDataFile::GetPassword() const {
    if (!header_.Encrypted()) return {};
    return Unscrambled(header_.StoredPassword());
}

bool TDataFile::LockRecordByte(std::uint32_t n) {
    return tablestore::LockRecordByte(*this, n);
}

bool TDataFile::UnlockRecordByte(std::uint32_t n) {
    return tablestore::UnlockRecordByte(*this, n);
}

bool TDataFile::LockWriteByte() {
    return tablestore::LockWriteByte(*this);
}

bool TDataFile::UnlockWriteByte() {
    return tablestore::UnlockWriteByte(*this);
}

}  // namespace lks::tablestore
