/*
 * Keeps one table's data file: a header, the field descriptors and then records of one fixed size,
 * numbered from 1. Opening or creating a table fills the header and descriptors and sizes the
 * record cache from them; reads look in the cache first and, on a miss, choose how many records to
 * bring in by the way the cursor walks. Changes to header and descriptors stay in memory, marked,
 * until WriteHeader and WriteDescriptors run. The header's change counter shows other users of the
 * file that it changed. Deleted records form a chain from the header, reused before the file grows
 * unless the owner has no primary index. VerifyHeader raises at the first fault while RepairHeader
 * logs faults and can mend them, both through CheckField.
 */
#include "tablestore/data_file.h"

#include "platform/text_case.h"
#include "tablestore/date_time.h"
#include "tablestore/engine_text.h"
#include "tablestore/field_value_text.h"
#include "tablestore/scrambler.h"
#include "tablestore/table_language.h"
#include "tablestore/table_locks.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <utility>

namespace lks::tablestore {
namespace {

const platform::SystemClock kSystemClock;

constexpr std::int32_t kMaxId = 2147483647;

// From a last id of 0 the first id is 1. At 2147483647 the sequence starts again at 1, so the
// addition cannot overflow a signed integer.
std::int32_t IdAfter(std::int32_t id) {
    return id >= kMaxId ? 1 : id + 1;
}

// The local date and time as a day number with the time of day as its fraction.
double LocalDays(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    // Rounding down rather than toward zero keeps the milliseconds left over from being negative
    // for moments before the clock's epoch.
    const auto whole = floor<seconds>(moment);
    const std::time_t seconds = system_clock::to_time_t(whole);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The C calendar counts years from 1900 and months from 0, hence the additions. A date that
    // cannot be converted falls back to 30 December 1899.
    const std::int32_t day = DateFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)
                                 .value_or(kDay30Dec1899);
    // At 06:00:00.000 this is 21,600,000 ms, a quarter of a day, so 0.25 is added to the day
    // number.
    const double ms = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000.0 +
                      static_cast<double>(duration_cast<milliseconds>(moment - whole).count());
    return day + ms / kMsPerDay;
}

// Makes names comparable: outer spaces and ASCII case do not count, so " Total" and "TOTAL" are
// the same field name.
std::string UpperTrimmed(std::string_view name) {
    std::string text(name);
    TrimCharBoth(text, ' ');
    return platform::AsciiUpperCase(text);
}

// What can be wrong with one field descriptor, in the order it is checked.
enum class FieldFault {
    BlankName,
    BadFirstCharacter,
    NameTooLong,
    DuplicateName,
    DuplicateNumber,
    UnknownType,
    BadSize,
    BadDefault,
    BadMinimum,
    BadMaximum,
    BadDecimals,
    BadOffset,
    BadNumber,
};

// Told of each fault with the field's name before any fix; answers whether
// to mend it.
using FaultSink = std::function<bool(FieldFault, const std::string& name)>;

// Checks the descriptor at index (position index + 1) against the rules of
// a stored table, the record offset running from offset; mends what the sink
// asks to mend.
void CheckField(std::vector<StoredFieldDescriptor>& fields, std::size_t index, int& offset,
                const LanguageSettings& settings, bool checkNumbers, const FaultSink& sink) {
    // A reference into the list, so a mend is seen at once by the checks that follow and when
    // later fields are compared with this one.
    StoredFieldDescriptor& field = fields[index];
    // Taken before the number itself can be mended at the end: replacement names are built from
    // the number as it was stored.
    const std::string number = std::to_string(field.Number());
    const std::string name = field.Name();
    const std::string upper = UpperTrimmed(name);
    // With no name to report, the sink is given the field's number instead. A mended field with
    // number 4 becomes "Repaired_Fld4".
    if (upper.empty()) {
        if (sink(FieldFault::BlankName, number)) field.SetName("Repaired_Fld" + number);
    } else {
        // The test looks at the first character after trimming, while the mend puts "_" before the
        // name as stored: "1st" becomes "_1st". The result is cut so that the added character
        // cannot push it past the length limit.
        if (!IsIdentStartChar(static_cast<std::uint8_t>(upper[0])) &&
            sink(FieldFault::BadFirstCharacter, name))
            field.SetName(("_" + name).substr(0, StoredFieldDescriptor::kNameLength));
        if (field.NameLength() > StoredFieldDescriptor::kNameLength &&
            sink(FieldFault::NameTooLong, field.Name()))
            field.SetName(field.Name());
    }
    // Compares with the fields on both sides, so the first of a pair is the one renamed. If fields
    // 1 and 2 are both called "Total", field 1 becomes "1Total" and field 2, checked afterwards,
    // finds no duplicate left. Blank names are not compared, and one duplicate is enough to stop.
    for (std::size_t other = 0; other < fields.size(); ++other) {
        if (other == index) continue;
        if (!UpperTrimmed(field.Name()).empty() &&
            UpperTrimmed(fields[other].Name()) == UpperTrimmed(field.Name())) {
            const std::string current = field.Name();
            if (sink(FieldFault::DuplicateName, current))
                field.SetName((number + current).substr(0, StoredFieldDescriptor::kNameLength));
            break;
        }
    }
    // The sink's answer is not used here: a wrong number is mended only by the position check at
    // the end of this function.
    if (checkNumbers) {
        for (std::size_t other = 0; other < fields.size(); ++other)
            if (other != index && fields[other].Number() == field.Number())
                sink(FieldFault::DuplicateNumber, field.Name());
    }
    const FieldType type = field.Type();
    // Reported only, since nothing in the descriptor tells which type was meant.
    if (type == FieldType::None) sink(FieldFault::UnknownType, field.Name());
    // Types with a declared length may use up to kMaxFieldSize; the others must declare 0.
    const bool sizeOk =
        HasDeclaredLength(type) ? field.DeclaredSize() <= kMaxFieldSize : field.DeclaredSize() == 0;
    if (!sizeOk && sink(FieldFault::BadSize, field.Name())) {
        // The physical size has to follow the new declared size before the record offset is
        // advanced further down.
        field.SetDeclaredSize(HasDeclaredLength(type) ? kMaxFieldSize : 0);
        field.DerivePhysicalSize();
    }
    // Default, minimum and maximum are kept as text and must read as a value of the field's type
    // under the table's language settings. A text that does not is mended to an empty one.
    if (!IsValidFieldValueText(field.DefaultText(), type, settings) &&
        sink(FieldFault::BadDefault, field.Name()))
        field.SetDefaultText({});
    if (!IsValidFieldValueText(field.MinimumText(), type, settings) &&
        sink(FieldFault::BadMinimum, field.Name()))
        field.SetMinimumText({});
    if (!IsValidFieldValueText(field.MaximumText(), type, settings) &&
        sink(FieldFault::BadMaximum, field.Name()))
        field.SetMaximumText({});
    // Only Bcd fields may declare decimals. Both the declared and the physical scale are cleared
    // so that they agree.
    if (type != FieldType::Bcd && field.DeclaredScale() != 0 &&
        sink(FieldFault::BadDecimals, field.Name())) {
        field.SetDeclaredScale(0);
        field.SetPhysicalScale(0);
    }
    // Fields that are not stored neither have their offset checked nor move the running offset. An
    // auto-increment field is expected at the record's own id. For the others, a field at offset
    // 40 with a width of 10 makes the next one expected at 50.
    if (!field.NotStored()) {
        const int expected = field.IsAutoIncrement() ? record_layout::kRecordId : offset;
        if (field.RecordOffset() != expected && sink(FieldFault::BadOffset, field.Name()))
            field.SetRecordOffset(static_cast<std::uint16_t>(expected));
        offset += field.RecordWidth();
    }
    // Numbers follow position and start at 1, so the field at index 0 must have number 1.
    if (field.Number() != index + 1 && sink(FieldFault::BadNumber, field.Name()))
        field.SetNumber(static_cast<std::uint16_t>(index + 1));
}

// Each text ends in a space because the caller appends the field's name, or its number for a blank
// name. Both number faults share one text.
std::string FaultText(FieldFault fault) {
    switch (fault) {
        case FieldFault::BlankName:
            return "Invalid field name (blank) for field # ";
        case FieldFault::BadFirstCharacter:
            return "Invalid field name (first character) for field ";
        case FieldFault::NameTooLong:
            return "Invalid field name (too long) for field ";
        case FieldFault::DuplicateName:
            return "Invalid field name (duplicate) for field ";
        case FieldFault::UnknownType:
            return "Invalid field data type (unknown) for field ";
        case FieldFault::BadSize:
            return "Invalid field length for field ";
        case FieldFault::BadDefault:
            return "Invalid default value for field ";
        case FieldFault::BadMinimum:
            return "Invalid minimum value for field ";
        case FieldFault::BadMaximum:
            return "Invalid maximum value for field ";
        case FieldFault::BadDecimals:
            return "Invalid field decimals for field ";
        case FieldFault::BadOffset:
            return "Invalid field offset for field ";
        case FieldFault::BadNumber:
        case FieldFault::DuplicateNumber:
            return "Invalid field number for field ";
    }
    return {};
}

}  // namespace

// The owner may be null; code that asks it for settings tests for that first. Time is read through
// the clock pointer, which starts out at the system clock.
TDataFile::TDataFile(TableFileOwner* owner, FileKind kind)
    : TFileHandler(kind), store_(*this, err::RecordBuffersCorrupt, 4), clock_(&kSystemClock) {
    store_.SetOwner(owner);
}

// An exception that left a destructor would end the program, so engine errors from closing stop
// here. Callers that need to hear of a failed close must call Close themselves.
TDataFile::~TDataFile() {
    try {
        Close();
    } catch (const ELksEngineError&) {
        // The handle goes with the base object.
    }
}

// Callers rely on this not returning: they go on with no return of their own, using values that
// were just found out of range.
void TDataFile::Fail(EngineErrorCode code) const {
    SignalEngineError(code, store_.ErrorName());
}

// Holds only after SetUpCache has set the geometry for the current header.
std::int64_t TDataFile::RecordPosition(std::uint32_t n) const {
    return store_.Geometry().PositionOf(n);
}

// Must run again whenever the field count or the record size in the header may have changed, since
// record positions, cache capacity and read-ahead are all derived from them. Records start right
// after the last descriptor: with 10 fields, 10 descriptor sizes past kDescriptorStart.
void TDataFile::SetUpCache() {
    const int size = header_.RecordSize();
    UnitGeometry geometry;
    geometry.origin = kDescriptorStart + static_cast<std::int64_t>(header_.FieldCount()) *
                                             StoredFieldDescriptor::kSize;
    geometry.first = 1;
    geometry.step = 1;
    geometry.bytes = static_cast<std::uint32_t>(size);
    store_.SetGeometry(geometry);
    // Capacity is counted in records: 1,000,000 bytes and records of 300 bytes give 3,333, unless
    // maxCachedRecords_ is lower. A size of 0 can come from a damaged header opened for repair and
    // must not reach the division.
    store_.Cache().SetCapacity(size == 0 ? maxCachedRecords_
                                         : std::min(cacheBytes_ / size, maxCachedRecords_));
    // Changes held back reach the files as often as with the classic cache,
    // so that a larger cache does not widen what a crash can lose.
    store_.SetChangeLimit(size == 0 ? kMaxCachedRecords
                                    : std::min(kCacheBytes / size, kMaxCachedRecords));
    // Counted in records and rounded down, so it is 0 when one record is larger than the
    // read-ahead bytes. Users of the limit therefore raise it to at least 1.
    readAheadLimit_ = size == 0 ? 1 : kReadAheadBytes / size;
}

// Resizes the cache of an open table at once and keeps at least one record in it. For a closed
// table the value is only remembered and SetUpCache applies it later.
void TDataFile::SetCacheBytes(int bytes) {
    cacheBytes_ = std::max(bytes, 1);
    const int size = header_.RecordSize();
    if (Opened() && size > 0)
        store_.Cache().SetCapacity(std::clamp(cacheBytes_ / size, 1, maxCachedRecords_));
}

// Only remembers the limits. They take effect the next time SetUpCache runs, such as on opening or
// creating the table.
void TDataFile::SetCacheLimits(int bytes, int records) {
    cacheBytes_ = std::max(bytes, 1);
    maxCachedRecords_ = std::max(records, 1);
}

// Does nothing when the table is open already. A normal open raises on a header out of bounds; an
// open for repair accepts odd values as long as the file is long enough to hold what is read here.
void TDataFile::Open() {
    if (Opened()) return;
    readAheadLimit_ = 0;
    descriptors_.clear();
    TFileHandler::Open();
    try {
        if (Repairing()) {
            // The header and the descriptors must be there; their values are the repair's.
            if (GetSize() < static_cast<std::int64_t>(DataFileHeader::kSize))
                Fail(err::HeaderCorrupt);
            ReadHeader();
            const std::int64_t descriptorsEnd =
                kDescriptorStart +
                static_cast<std::int64_t>(header_.FieldCount() * StoredFieldDescriptor::kSize);
            // The field count decides how much ReadDescriptors reads, so even a repair needs it
            // within the limit and its descriptors present in the file.
            if (header_.FieldCount() > kMaxFieldCount || GetSize() < descriptorsEnd)
                Fail(err::HeaderCorrupt);
        } else {
            ReadHeader();
            CheckHeaderBounds(header_);
        }
        SetUpCache();
        ReadDescriptors();
    } catch (...) {
        // Undoes the half-finished open before passing the error on. Otherwise Opened() would stay
        // true and a later Open would return at once without descriptors.
        descriptors_.clear();
        TFileHandler::Close();
        throw;
    }
}

// The next record number may be one past kMaxRecordNumber: that is a full table, which can be
// opened though AppendRecord refuses to add to it. A record cannot be shorter than the fixed part
// before its first field.
void TDataFile::CheckHeaderBounds(const DataFileHeader& header) const {
    // Everything later sized from the header must fit what it describes.
    if (header.FieldCount() > kMaxFieldCount || header.RecordSize() < record_layout::kFirstField ||
        header.NextRecordNumber() < 1 || header.NextRecordNumber() > kMaxRecordNumber + 1)
        Fail(err::HeaderCorrupt);
}

// Writes neither header nor descriptors: changes to them that WriteHeader and WriteDescriptors
// have not stored are lost. The records end used by a repair goes too, so it cannot limit a later
// opening.
void TDataFile::Close() {
    recordsEnd_.reset();
    descriptors_.clear();
    descriptorsChanged_ = false;
    store_.Drop();
    TFileHandler::Close();
}

// Builds the header and descriptors in memory, marks both as changed and creates the file last.
// Every limit is tested before that, so a definition that is refused leaves no file behind. The
// descriptors are taken as given, without the checks of CheckField.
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
    // Texts are cut to their stored length before they are scrambled, so that what is stored is a
    // complete scrambled text. A table that is not encrypted stores no password even if one was
    // given.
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
        // The count goes up inside the condition, only for BLOB fields, and raises on the first
        // one over the limit.
        if (field.IsBlob() && ++blobFields > kMaxBlobFields) Fail(err::BlobFieldsOrBlockSize);
        recordSize += field.RecordWidth();
    }
    // The header keeps the record size in 16 bits. The sum is held in an int so that a size such
    // as 65,540 is caught here instead of wrapping to 4.
    if (recordSize > 65535) Fail(err::RecordSizeExceeded);
    descriptors_ = values.fields;
    header_.SetBlobFieldCount(static_cast<std::int16_t>(blobFields));
    descriptorsChanged_ = true;
    header_.SetVersion(DataFileHeader::kFormatVersion);
    // The state of an empty table: a free list head of 0 means no deleted records, and the first
    // record will get number 1.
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

// Takes the bytes as they are, without checking them; the caller has to call CheckHeaderBounds or
// be a repair. The mark is cleared because the header now equals the file.
void TDataFile::ReadHeader() {
    store_.ReadBytes(0, header_.Bytes());
    header_.SetChanged(false);
}

// Finds out whether another user wrote the table by comparing change counters. The fresh header is
// checked before it replaces the held one, so a damaged one raises and leaves the held one as it
// was. On a change, header values not yet written are replaced. The descriptors are not read
// again.
bool TDataFile::ReloadHeaderIfChanged() {
    DataFileHeader fresh;
    store_.ReadBytes(0, fresh.Bytes());
    if (fresh.ChangeCounter() == header_.ChangeCounter()) return false;
    CheckHeaderBounds(fresh);
    header_ = fresh;
    header_.SetChanged(false);
    SetUpCache();
    return true;
}

// Compares the whole header, not just the change counter. The changed mark is cleared in both
// copies so that it cannot count as a difference.
bool TDataFile::HeaderUnchangedInFile() {
    DataFileHeader stored;
    store_.ReadBytes(0, stored.Bytes());
    stored.SetChanged(false);
    DataFileHeader held = header_;
    held.SetChanged(false);
    const std::span<const std::byte> a = stored.Bytes();
    const std::span<const std::byte> b = held.Bytes();
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Without force, an unchanged header is not written and its counter stays put, so other users see
// no change. Each write raises the counter by one, which is what ReloadHeaderIfChanged looks for.
void TDataFile::WriteHeader(bool force, bool flush) {
    if (!force && !header_.Changed()) return;
    header_.SetChangeCounter(header_.ChangeCounter() + 1);
    header_.SetEngineVersion(DataFileHeader::kEngineVersion);
    // Days since 30 December 1899, less the day number of that day.
    header_.SetWriteTime(LocalDays(clock_->Now()) - kDay30Dec1899 - kTimeBase);
    store_.WriteBytes(0, header_.Bytes());
    if (flush || ForceFlush()) Flush();
    store_.MarkWritten();
    header_.SetChanged(false);
}

// Raises the counter without writing, and WriteHeader raises it again later. The step of two does
// no harm because readers only compare for equality.
void TDataFile::MarkChanged() {
    header_.SetChangeCounter(header_.ChangeCounter() + 1);
    MarkHeaderChanged();
    store_.MarkWritten();
}

// Cuts the file where the records begin; header and descriptors stay. Record ids start again from
// 1, unlike in SetRecordCount, which keeps the last id.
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

// Keeps the first count records. With 5, the file is cut where record 6 would begin and 6 becomes
// the next record number. The cache is dropped first so that no record beyond the cut stays in it.
void TDataFile::SetRecordCount(std::int32_t count) {
    store_.Drop();
    {
        FileLockGuard lock(*this);
        Seek(store_.Geometry().PositionOf(static_cast<std::uint32_t>(count) + 1),
             SeekOrigin::Begin);
        Truncate();
    }
    if (ForceFlush()) Flush();
    // The chain of deleted records may run through records that were just cut off, so it is given
    // up as a whole.
    header_.SetFreeListHead(0);
    header_.SetNextRecordNumber(count + 1);
    MarkHeaderChanged();
}

// Relies on the field count in the header, which Open has bounded before. The place of a
// descriptor in the list is the field's position less one.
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
        // For such an older file, a block of 70,000 bytes was scrambled over 70,000 - 65,536 =
        // 4,464 bytes only, and the rest is taken as it stands.
        UnscrambleBytes(block.first(run), kDataSeeds);
    }
    descriptors_.clear();
    descriptors_.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        descriptors_.emplace_back(
            block.subspan(i * StoredFieldDescriptor::kSize).first<StoredFieldDescriptor::kSize>());
    descriptorsChanged_ = false;
}

// Does nothing unless a descriptor changed. The number of descriptors must match the header's
// field count, because the records begin straight after them.
void TDataFile::WriteDescriptors() {
    if (!descriptorsChanged_) return;
    const std::size_t length = descriptors_.size() * StoredFieldDescriptor::kSize;
    EngineBuffer& buffer = store_.WriteBuffer();
    buffer.Reserve(static_cast<std::int64_t>(length), kFileBufferStep);
    const std::span<std::byte> block(buffer.data(), length);
    for (std::size_t i = 0; i < descriptors_.size(); ++i)
        std::ranges::copy(descriptors_[i].Bytes(),
                          block.subspan(i * StoredFieldDescriptor::kSize).begin());
    // Scrambling works on the copy in the write buffer, so the descriptors held in memory stay
    // readable.
    if (header_.Encrypted()) ScrambleBytes(block, kDataSeeds);
    store_.WriteBytes(kDescriptorStart, block);
    if (ForceFlush()) Flush();
    descriptorsChanged_ = false;
}

// Positions start at 1. On false the caller's descriptor is left untouched, as in the two searches
// below.
bool TDataFile::GetFieldDescriptor(int position, StoredFieldDescriptor& descriptor) const {
    if (position < 1 || position > static_cast<int>(descriptors_.size())) return false;
    descriptor = descriptors_[position - 1];
    return true;
}

// Searches by the number stored in the field, which can differ from its position in a damaged
// table. The first match wins.
bool TDataFile::FindFieldDescriptor(int number, StoredFieldDescriptor& descriptor) const {
    for (const StoredFieldDescriptor& field : descriptors_) {
        if (field.Number() == number) {
            descriptor = field;
            return true;
        }
    }
    return false;
}

// Ignores ASCII case but, unlike the duplicate check, does not trim spaces.
bool TDataFile::FindFieldDescriptorByName(std::string_view name,
                                          StoredFieldDescriptor& descriptor) const {
    for (const StoredFieldDescriptor& field : descriptors_) {
        if (platform::EqualsIgnoringAsciiCase(field.Name(), name)) {
            descriptor = field;
            return true;
        }
    }
    return false;
}

// Copies only attributes that leave the record layout alone; type, sizes, scale and record offset
// keep their values, so the stored records still fit. A position out of range is ignored without a
// sign to the caller. WriteDescriptors has to store the result.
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

// n must be the next record number, which callers check. The record exists in the cache and the
// header's count only, not yet in the file, and comes back pinned: the caller must release it.
TRecord* TDataFile::AppendRecord(std::uint32_t n) {
    // Widened to 64 bits first, so that neither the addition nor the product can wrap. Both limits
    // are tested before anything changes, and a full table stays as it was.
    if (static_cast<std::int64_t>(n) + 1 > kMaxRecordNumber + 1 ||
        static_cast<std::int64_t>(header_.RecordSize()) * n > kMaxRecordBytes)
        Fail(err::TableFull);
    TRecord* record = store_.TakeSlot(n);
    record->Pin();
    header_.SetNextRecordNumber(static_cast<std::int32_t>(n) + 1);
    MarkHeaderChanged();
    return record;
}

void TDataFile::AppendImage(std::span<const std::byte> image) {
    assert(image.size() == header_.RecordSize());
    AppendImages(image);
}

// Writes whole records straight into the memory of an in-memory table, going round the cache. The
// images must be an exact multiple of the record size.
void TDataFile::AppendImages(std::span<const std::byte> images) {
    assert(RecordsInFileMemory() && header_.RecordSize() > 0 &&
           images.size() % header_.RecordSize() == 0);
    if (images.empty()) return;
    const std::int64_t n = header_.NextRecordNumber();
    const auto count = static_cast<std::int64_t>(images.size() / header_.RecordSize());
    // With 11 as the next record number and 3 images, the last is 13 and the next becomes 14.
    // Testing the last against the limits covers those before it, so nothing is written when they
    // do not all fit.
    const std::int64_t last = n + count - 1;
    if (last > kMaxRecordNumber ||
        static_cast<std::int64_t>(header_.RecordSize()) * last > kMaxRecordBytes)
        Fail(err::TableFull);
    // A cached copy under one of these numbers would hide the bytes written below, since reads
    // look in the cache first.
    assert(store_.Cache().Peek(static_cast<std::uint32_t>(n)) == nullptr);
    WriteAt(RecordPosition(static_cast<std::uint32_t>(n)), images);
    header_.SetNextRecordNumber(static_cast<std::int32_t>(last + 1));
    MarkHeaderChanged();
}

// Goes round the cache, so the caller must have made sure that n is not in it: a cached copy could
// hold newer changes. False means the file memory does not hold the whole record.
bool TDataFile::CopyFromFileMemory(std::uint32_t n, std::span<std::byte> out) {
    assert(RecordsInFileMemory() && out.size() >= GetRecordSize() && n != 0 &&
           store_.Cache().Peek(n) == nullptr);
    return ReadAt(RecordPosition(n), out.first(GetRecordSize())) == GetRecordSize();
}

// Answers how many records one read should cover, counting n itself and going in the given
// direction.
int TDataFile::RunLength(TableFileCursor* cursor, std::uint32_t n, bool readAhead, bool cursorRule,
                         int direction) const {
    if (!readAhead) return 1;
    // With a next record number of 101 and n at 95 this is 6, the records 95 to 100.
    const std::int64_t ahead = static_cast<std::int64_t>(header_.NextRecordNumber()) - n;
    int count = 0;
    // The cursor tells how many neighbours its order visits in a row. Going up, the run must stop
    // at the last record; going down, at record 1, which leaves n records at most.
    if (cursorRule && cursor != nullptr) {
        count = cursor->CountContiguous(n, direction, readAheadLimit_);
        if (direction == 1)
            count = static_cast<int>(std::min<std::int64_t>(count, ahead));
        else
            count = static_cast<int>(std::min<std::int64_t>(count, n));
    } else {
        count = static_cast<int>(std::min<std::int64_t>(readAheadLimit_, ahead));
    }
    // The record asked for is included even when the counts above come out at 0 or less.
    return std::clamp(count, 1, std::max(readAheadLimit_, 1));
}

// Returns the record pinned, to be given back through ReleaseRecord. Null means the cursor found
// that it must not go on with this fetch, and nothing is pinned. Asking for the next record number
// appends a record, which is how AllocateRecord makes the table grow.
TRecord* TDataFile::FetchRecord(TableFileCursor* cursor, std::uint32_t n, bool readAhead,
                                bool cursorRule, int direction) {
    if (n != 0 && static_cast<std::int64_t>(n) == header_.NextRecordNumber())
        return AppendRecord(n);
    TRecord* record = LocateRecord(cursor, n, readAhead, cursorRule, direction);
    if (record != nullptr) record->Pin();
    return record;
}

// Copies the record out so that the caller holds no pin. If out is shorter than the record, only
// what fits is copied, and copied tells how much. On false, copied is not set.
bool TDataFile::CopyRecord(TableFileCursor* cursor, std::uint32_t n, bool readAhead,
                           bool cursorRule, int direction, std::span<std::byte> out,
                           std::size_t& copied) {
    const auto copy = [&](const TRecord& record) {
        const std::span<const std::byte> image = record.GetImage();
        copied = std::min(image.size(), out.size());
        std::copy_n(image.begin(), copied, out.begin());
    };
    if (n != 0 && static_cast<std::int64_t>(n) == header_.NextRecordNumber()) {
        TRecord* appended = AppendRecord(n);
        copy(*appended);
        ReleaseRecord(appended);
        return true;
    }
    // An in-memory table needs no cached copy to be read: a record the cache lacks is copied from
    // the file memory without taking up a slot. The cache is still asked first, as its copy may be
    // newer.
    if (RecordsInFileMemory() && out.size() >= GetRecordSize() && n != 0) {
        if (const TRecord* cached = store_.Cache().Find(n); cached != nullptr) {
            lastLocated_ = n;
            copy(*cached);
            return true;
        }
        if (static_cast<std::int64_t>(n) < header_.NextRecordNumber()) {
            // Noted here too, since this way does not pass through LocateRecord, which normally
            // keeps it.
            lastLocated_ = n;
            if (ChangedBeforeRead(cursor)) return false;
            // A record appended but not yet written may be absent from the file memory; the
            // general way below then deals with it.
            if (CopyFromFileMemory(n, out)) {
                copied = GetRecordSize();
                return true;
            }
        }
    }
    const TRecord* record = LocateRecord(cursor, n, readAhead, cursorRule, direction);
    if (record == nullptr) return false;
    copy(*record);
    return true;
}

// The record comes back without a pin, so the pointer is good only until the cache needs its slot
// for something else. Record number 0 goes on to LocateRecord, which raises.
const TRecord* TDataFile::PeekRecord(TableFileCursor* cursor, std::uint32_t n, bool readAhead) {
    if (n != 0 && static_cast<std::int64_t>(n) == header_.NextRecordNumber()) {
        TRecord* appended = AppendRecord(n);
        appended->Unpin();
        return appended;
    }
    const TRecord* cached = n != 0 ? store_.Cache().FindInWalk(n) : nullptr;
    if (cached != nullptr) return cached;
    return LocateRecord(cursor, n, readAhead, false, 1);
}

// Asked only once the cache has missed, before the file is read. The order of the tests matters:
// with no cursor, or an owner with strict change detection, the cursor's LockOperationForFetch is
// not called at all.
bool TDataFile::ChangedBeforeRead(TableFileCursor* cursor) const {
    const TableFileOwner* owner = Owner();
    return cursor != nullptr && !(owner != nullptr && owner->StrictChangeDetection()) &&
           cursor->LockOperationForFetch();
}

// Gives the bytes of record n, reading runs into the scan's own buffer so that a full pass does
// not push other records out of the cache. The bytes hold until the next call. No value means that
// the fetch must stop, as with a null from LocateRecord.
std::optional<std::span<const std::byte>> TDataFile::Scan::Image(std::uint32_t n) {
    // Stays 0 unless the image comes from the scan's buffer, so that Keep does not add a record
    // that the cache supplied.
    given_ = 0;
    const auto peek = [&]() -> std::optional<std::span<const std::byte>> {
        const TRecord* record = file_.PeekRecord(cursor_, n, true);
        if (record == nullptr) return std::nullopt;
        return record->GetImage();
    };
    // The record of the next record number is appended; an encrypted
    // table's records are unscrambled as they join the cache.
    if (n == 0 || static_cast<std::int64_t>(n) >= file_.header_.NextRecordNumber() ||
        file_.GetEncrypted())
        return peek();
    // A scan goes up the record numbers, as a cursor's walk does.
    file_.PrefetchAhead(n, 1);
    // The cached copy goes first because it may hold changes that are not in the file yet.
    if (const TRecord* cached = file_.store_.Cache().FindInWalk(n); cached != nullptr)
        return cached->GetImage();
    const std::size_t bytes = file_.GetRecordSize();
    // The buffer covers count_ records from first_: with 41 and 20 it serves 41 to 60, and 61
    // starts a new read. The first test keeps the unsigned subtraction from wrapping.
    if (n < first_ || n - first_ >= count_) {
        file_.lastLocated_ = n;
        if (file_.ChangedBeforeRead(cursor_)) return std::nullopt;
        const int count = file_.RunLength(nullptr, n, true, false, 1);
        // Allocated once, for the longest run that RunLength can answer.
        if (buffer_ == nullptr)
            buffer_ = std::make_unique_for_overwrite<std::byte[]>(
                static_cast<std::size_t>(std::max(file_.readAheadLimit_, 1)) * bytes);
        first_ = n;
        // Set to 0 before the read, so that if it raises the buffer is not taken for a valid run
        // on the next call.
        count_ = 0;
        count_ = static_cast<std::uint32_t>(file_.store_.ReadRunAside(
            n, count, std::span(buffer_.get(), static_cast<std::size_t>(count) * bytes)));
        // Records appended in memory may lie past the end of the file.
        if (count_ == 0) return peek();
    }
    given_ = n;
    return std::span<const std::byte>(buffer_.get() + (n - first_) * bytes, bytes);
}

// Puts the record just given into the cache if there is room. It must be the same n as in the last
// Image call; for another record, or one that did not come from the buffer, it does nothing.
void TDataFile::Scan::Keep(std::uint32_t n) {
    if (n == 0 || n != given_) return;
    const std::size_t bytes = file_.GetRecordSize();
    file_.store_.AddIfRoom(n, std::span(buffer_.get() + (n - first_) * bytes, bytes));
}

// The common way to a record: from the cache or, on a miss, by one of several kinds of read
// followed by a second look in the cache. The result is not pinned. Null means only that
// ChangedBeforeRead stopped the read; a record that cannot be had raises.
TRecord* TDataFile::LocateRecord(TableFileCursor* cursor, std::uint32_t n, bool readAhead,
                                 bool cursorRule, int direction) {
    if (n == 0) Fail(err::RecordBuffersCorrupt);
    // Noted on cache hits as well, so that ReadScattered measures the distance from the record the
    // walk really came from.
    const std::uint32_t previous = std::exchange(lastLocated_, n);
    TRecord* record = store_.Cache().Find(n);
    if (record == nullptr) {
        if (ChangedBeforeRead(cursor)) return nullptr;
        // Reading ahead, a cursor takes the records its order visits next;
        // walking the records of a key, each alone or its block (ReadScattered).
        const bool byCursor = cursorRule && cursor != nullptr;
        const bool read =
            byCursor && (readAhead ? ReadNamedRecords(*cursor, n, direction)
                                   : cursor->ReadsScatteredRecords() && ReadScattered(n, previous));
        if (!read) {
            const int count = RunLength(cursor, n, readAhead, cursorRule, direction);
            const bool backward = readAhead && cursorRule && direction != 1;
            // Going backward, the run ends at n: for n = 50 and a count of 8 it covers 43 to 50.
            const std::uint32_t first = backward ? n - static_cast<std::uint32_t>(count) + 1 : n;
            const std::int64_t end = std::max<std::int64_t>(header_.NextRecordNumber(), 0);
            store_.ReadRun(first, count, n, static_cast<std::uint32_t>(end));
        }
        record = store_.Cache().Find(n);
    }
    // Catches a read that did not bring the record, such as for a number beyond the table.
    if (record == nullptr || record->Number() != n) Fail(err::RecordBuffersCorrupt);
    return record;
}

bool TDataFile::ReadScattered(std::uint32_t n, std::uint32_t previous) {
    // Forward within two pages of the record before, twice running, the walk
    // is dense enough here for the block to pay for itself; otherwise the
    // record alone. One close pair in a walk scattered otherwise would bring
    // a block for a record or two of it.
    const bool dense = previous != 0 && n > previous &&
                       static_cast<std::int64_t>(n - previous) * GetRecordSize() <= 2 * kPageBytes;
    // The verdict is stored on every call, also when it is false, so that one distant step makes
    // the walk prove itself dense again.
    const bool denseBefore = std::exchange(lastReadDense_, dense);
    return dense && denseBefore && ReadBlockAround(n);
}

// Reads the whole aligned block that contains n. It declines, having read nothing, when the cache
// lacks free room for a full block, so that it evicts no record.
bool TDataFile::ReadBlockAround(std::uint32_t n) {
    const auto block = static_cast<std::uint32_t>(std::max(readAheadLimit_, 1));
    if (block <= 1 || store_.Room() < block) return false;
    const auto end =
        static_cast<std::uint32_t>(std::max<std::int32_t>(header_.NextRecordNumber(), 0));
    // Records added and not written yet lie beyond the end of the file.
    const std::int64_t held =
        (GetSize() - RecordsOrigin()) / std::max<std::int64_t>(GetRecordSize(), 1);
    // With blocks of 50, record 120 gives 119 / 50 * 50 + 1 = 101, so the block is 101 to 150.
    const std::uint32_t first = (n - 1) / block * block + 1;
    const std::int64_t last = std::min<std::int64_t>(
        {static_cast<std::int64_t>(first) + block - 1, static_cast<std::int64_t>(end) - 1, held});
    // n itself is not in the file yet, so a block read could not bring it.
    if (last < n) return false;
    store_.ReadRun(first, static_cast<int>(last - first + 1), n, end);
    return true;
}

// Reads n together with the records the cursor will visit next. False means that nothing was read
// and LocateRecord must read by itself.
bool TDataFile::ReadNamedRecords(TableFileCursor& cursor, std::uint32_t n, int direction) {
    named_.clear();
    if (readAheadLimit_ <= 1 || !cursor.RecordsAhead(n, direction, readAheadLimit_ - 1, named_))
        return false;
    // n and the named records the cache lacks, in file order.
    const auto end =
        static_cast<std::uint32_t>(std::max<std::int32_t>(header_.NextRecordNumber(), 0));
    std::erase_if(named_, [&](std::uint32_t r) {
        return r == 0 || r >= end || r == n || store_.Cache().Peek(r) != nullptr;
    });
    // Tried before n joins the list and before sorting, as it decides by the number of other
    // records that are missing.
    if (ReadTableInCursorOrder(cursor, n, direction)) return true;
    named_.push_back(n);
    std::sort(named_.begin(), named_.end());
    named_.erase(std::unique(named_.begin(), named_.end()), named_.end());

    // One read per run of neighbours up to the read-ahead size. While the
    // cache has free room for them, a run is the whole aligned block of that
    // size around a named record, so that a table the cache holds whole is
    // read in as few reads as in file order however its index scatters it.
    // Short of room, a run holds the named records within that size and the
    // records between them only while they fit, so they never evict a record
    // in use.
    // In file order the walk visits the named records alone: a run holds
    // those within the read-ahead size, and only they join the cache.
    const bool fileOrder = cursor.WalksInFileOrder();
    // Free slots left once each named record has its own; only these may go to the records in
    // between.
    std::int64_t room = store_.Room() - static_cast<std::int64_t>(named_.size());
    const auto recordBytes = static_cast<std::int64_t>(std::max<std::uint16_t>(GetRecordSize(), 1));
    const auto block = static_cast<std::uint32_t>(std::max(readAheadLimit_, 1));
    std::uint32_t targetFirst = n;
    int targetCount = 1;
    std::span<const std::uint32_t> targetOnly;
    for (std::size_t i = 0; i < named_.size();) {
        std::uint32_t first = named_[i];
        std::uint32_t last = first;
        std::size_t j = i + 1;
        if (fileOrder) {
            for (; j < named_.size() &&
                   (static_cast<std::int64_t>(named_[j]) - first + 1) * recordBytes <=
                       kReadAheadBytes;
                 ++j)
                last = named_[j];
        } else if (room >= block) {
            // The first record of the aligned block, as in ReadBlockAround. The end is held to the
            // table's last record.
            first = (named_[i] - 1) / block * block + 1;
            last = std::min(first + block - 1, end - 1);
            while (j < named_.size() && named_[j] <= last) ++j;
            // The named records in the block were already deducted above, so this counts them
            // twice and the estimate errs on the low side.
            room -= block;
        } else {
            for (; j < named_.size(); ++j) {
                const std::uint32_t next = named_[j];
                // If the run ends at 10 and the next named record is 14, the 3 records 11 to 13
                // would be read along and need room of their own.
                const std::int64_t between = static_cast<std::int64_t>(next) - last - 1;
                if ((static_cast<std::int64_t>(next) - first + 1) * recordBytes > kReadAheadBytes ||
                    between > room)
                    break;
                room -= between;
                last = next;
            }
        }
        const int count = static_cast<int>(last - first + 1);
        const std::span<const std::uint32_t> only =
            fileOrder ? std::span<const std::uint32_t>(named_).subspan(i, j - i)
                      : std::span<const std::uint32_t>();
        // n is in the sorted list, so one of the runs contains it; that run is put off until the
        // others are done.
        if (first <= n && n <= last) {
            // Read last, so that eviction spares it.
            targetFirst = first;
            targetCount = count;
            targetOnly = only;
        } else {
            store_.ReadRun(first, count, first, end, only);
        }
        // j is at least i + 1 here, so the loop moves on with each run.
        i = j;
    }
    store_.ReadRun(targetFirst, targetCount, n, end, targetOnly);
    return true;
}

// Tries to fill the cache with the whole table in one go, ordered as the cursor walks. False
// leaves the choice to the run-wise reading in ReadNamedRecords.
bool TDataFile::ReadTableInCursorOrder(TableFileCursor& cursor, std::uint32_t n, int direction) {
    // Only where the blocks around the records named would bring most of
    // the table anyway, the cache has room for every record and no
    // transaction keeps changes aside.
    const auto end =
        static_cast<std::uint32_t>(std::max<std::int32_t>(header_.NextRecordNumber(), 0));
    const std::int64_t total = static_cast<std::int64_t>(end) - 1;
    const auto block = static_cast<std::uint32_t>(std::max(readAheadLimit_, 1));
    // Rounded up: 1,001 records in blocks of 100 make 11 blocks, the last holding one record.
    const std::int64_t blocks = (total + block - 1) / block;
    // Fewer named records than blocks could not touch each block, so the cheap comparison spares
    // the count below.
    if (total < 2 || store_.Room() < total || store_.InTransaction() ||
        static_cast<std::int64_t>(named_.size()) < blocks)
        return false;
    std::vector<bool> touched(static_cast<std::size_t>(blocks));
    std::int64_t covered = 0;
    // Counts each block once, however many named records fall into it.
    for (const std::uint32_t r : named_) {
        const std::size_t b = (r - 1) / block;
        if (!touched[b]) {
            touched[b] = true;
            ++covered;
        }
    }
    // At least half of the blocks must be touched: 6 of 11 will do, 5 will not.
    if (covered * 2 < blocks) return false;
    // Records added and not written yet lie beyond the end of the file.
    if (GetSize() < RecordsOrigin() + total * GetRecordSize()) return false;
    // Every record the order visits from n on, n first.
    return store_.ReadInOrder(1, end, [&] {
        // Built only when ReadInOrder calls for it. The list is a member, so the span returned
        // from here outlives the call.
        order_.assign(1, n);
        cursor.RecordsAhead(n, direction, static_cast<int>(total), order_);
        return std::span<const std::uint32_t>(order_);
    });
}

// Only a hint to the processor. The slot stage must come some steps before the record stage,
// because finding the record reads the slot.
void TDataFile::PrefetchRecord(std::uint32_t n, PrefetchStage stage) const {
    const UnitCache<TRecord>& cache = store_.Cache();
    if (stage == PrefetchStage::Slot) {
        cache.PrefetchSlot(n);
        return;
    }
    if (const TRecord* record = cache.Peek(n); record != nullptr)
        record->Prefetch(header_.RecordSize());
}

// Works at two distances: the nearer record's bytes and the farther record's slot. By the time the
// walk has moved on one distance, the slot fetched now is ready for the lookup of its record.
// Going down, numbers of 0 or less are left out.
void TDataFile::PrefetchAhead(std::uint32_t n, int direction) const {
    const std::int64_t near = static_cast<std::int64_t>(n) + direction * kPrefetchDistance;
    const std::int64_t far = static_cast<std::int64_t>(n) + direction * 2 * kPrefetchDistance;
    if (near > 0) PrefetchRecord(static_cast<std::uint32_t>(near), PrefetchStage::Record);
    if (far > 0) PrefetchRecord(static_cast<std::uint32_t>(far), PrefetchStage::Slot);
}

// The same for a walk that follows a list: distances are counted in places after k, and those past
// the end of the list are skipped.
void TDataFile::PrefetchAhead(std::span<const std::uint32_t> records, std::size_t k) const {
    const std::size_t near = k + kPrefetchDistance;
    const std::size_t far = k + 2 * kPrefetchDistance;
    if (near < records.size()) PrefetchRecord(records[near], PrefetchStage::Record);
    if (far < records.size()) PrefetchRecord(records[far], PrefetchStage::Slot);
}

// Undoes the pin of FetchRecord or AllocateRecord; null is accepted so that callers can pass on a
// failed fetch.
void TDataFile::ReleaseRecord(TRecord* record) {
    if (record != nullptr) record->Unpin();
}

// The number the next new record will get, without taking it: the head of the free list or, if
// that is empty or the owner has no primary index, the next record number.
std::uint32_t TDataFile::GetNextSlot() const {
    const TableFileOwner* owner = Owner();
    const bool noPrimary = owner != nullptr && owner->NoPrimaryIndex();
    if (header_.FreeListHead() == 0 || noPrimary)
        return static_cast<std::uint32_t>(header_.NextRecordNumber());
    return static_cast<std::uint32_t>(header_.FreeListHead());
}

// Takes a deleted record from the free list or appends one, and returns it pinned. Null means that
// the fetch was stopped, with the free list left as it was.
TRecord* TDataFile::AllocateRecord(TableFileCursor* cursor) {
    const std::uint32_t slot = GetNextSlot();
    const bool reused = static_cast<std::int64_t>(slot) != header_.NextRecordNumber();
    // A head taken from the list must name an existing record, from 1 up to the one before the
    // next record number; anything else means a damaged chain.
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
    // Takes the record out of the chain: if 7 is the head and points to 3, then 3 is the new head.
    header_.SetFreeListHead(record->GetNextFree());
    MarkHeaderChanged();
    return record;
}

// Puts the record at the front of the chain: with 3 as the head, freeing 7 makes 7 point to 3 and
// become the head. The caller must still hold its pin.
void TDataFile::FreeRecord(TRecord& record) {
    assert(record.Pinned());
    // Asked before the head is changed. When the list is empty or bypassed, the link is 0 and this
    // record ends the chain.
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

// Only looks ahead; NextRecordId is what uses the id up.
std::int32_t TDataFile::RecordIdAfterLast() const {
    return IdAfter(header_.LastRecordId());
}

std::int32_t TDataFile::NextRecordId() {
    const std::int32_t id = RecordIdAfterLast();
    header_.SetLastRecordId(id);
    MarkHeaderChanged();
    return id;
}

// An id that stays the same leaves the header unmarked, which avoids a write that other users
// would take for a change.
void TDataFile::SetLastRecordId(std::int32_t id) {
    if (id == header_.LastRecordId()) return;
    header_.SetLastRecordId(id);
    MarkHeaderChanged();
}

// BLOB ids run in a sequence of their own, with the same wrap to 1.
std::int32_t TDataFile::NextBlobId() {
    const std::int32_t id = IdAfter(header_.LastBlobId());
    header_.SetLastBlobId(id);
    MarkHeaderChanged();
    return id;
}

// Scrambles whatever it is given; the callers test whether the table is encrypted. Unscrambled
// makes that test itself and must use the same seeds.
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

// Follows the storing rules of CreateTable: texts are cut before scrambling, and an unencrypted
// table keeps no password. It does not change whether the table is encrypted, and WriteHeader has
// to store the result.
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

// Changes nothing: the fields are checked on a copy whose physical sizes are derived anew, and the
// first fault raises.
void TDataFile::VerifyHeader() {
    if (header_.Version() != DataFileHeader::kFormatVersion) Fail(err::WrongVersion);
    // A repair's open reads the header without its bounds.
    CheckHeaderBounds(header_);
    const TableLanguage& language =
        TableLanguage::Require(static_cast<std::uint16_t>(header_.LanguageId()),
                               static_cast<std::uint16_t>(header_.SortId()), store_.ErrorName());
    std::vector<StoredFieldDescriptor> fields = descriptors_;
    for (StoredFieldDescriptor& field : fields) field.DerivePhysicalSize();
    int offset = record_layout::kFirstField;
    // Fail raises, so CheckField gets no answer from this sink and never reaches a mend.
    const FaultSink fail = [this](FieldFault, const std::string&) -> bool {
        Fail(err::HeaderCorrupt);
    };
    for (std::size_t i = 0; i < fields.size(); ++i)
        CheckField(fields, i, offset, language.Settings(), true, fail);
    // Bytes past the records the header counts are what a transaction
    // writes ahead of its commit (or left when it stopped early).
    const std::int64_t data = GetSize() - store_.Geometry().origin;
    // After the loop, offset is the record size that the fields add up to. With 100-byte records
    // and 1,050 bytes of data there are 10 whole records, so a next record number of 11 passes and
    // 12 raises.
    if (offset != header_.RecordSize() || data < 0 ||
        data / offset + 1 < header_.NextRecordNumber())
        Fail(err::HeaderCorrupt);
}

// Goes through the header from the fields to the counts, each step using values the one before has
// settled: the fields give the record size, and that gives the record count. With verifyOnly it
// logs the same faults as "not fixed".
void TDataFile::RepairHeader(TableFileCursor* cursor, bool verifyOnly) {
    const std::string inHeader = " in table header, error ";
    const std::string outcome = verifyOnly ? "not fixed" : "fixed";
    const auto log = [&](const std::string& line) {
        if (cursor != nullptr) cursor->LogRepair(line);
    };
    if (!verifyOnly) {
        header_.SetVersion(DataFileHeader::kFormatVersion);
        MarkHeaderChanged();
    }
    // Unlike VerifyHeader, an unknown language does not raise: the value texts are then checked
    // under the ANSI settings.
    const TableLanguage* language =
        TableLanguage::Find(static_cast<std::uint16_t>(header_.LanguageId()),
                            static_cast<std::uint16_t>(header_.SortId()));
    const LanguageSettings& settings =
        (language != nullptr ? *language : TableLanguage::Ansi()).Settings();

    // In verify-only mode the checks run on a copy and nothing changes.
    std::vector<StoredFieldDescriptor> copy;
    // Refers either to the copy, filled within the same expression, or to the held descriptors
    // themselves, so the code below serves both modes.
    std::vector<StoredFieldDescriptor>& fields = verifyOnly ? (copy = descriptors_) : descriptors_;
    for (StoredFieldDescriptor& field : fields) {
        const StoredFieldDescriptor before = field;
        field.DerivePhysicalSize();
        if (!verifyOnly && !(field == before)) descriptorsChanged_ = true;
    }
    int offset = record_layout::kFirstField;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const StoredFieldDescriptor before = fields[i];
        const FaultSink sink = [&](FieldFault fault, const std::string& name) {
            // Answers false in both modes, as CheckField has no mend for an unknown type.
            if (fault == FieldFault::UnknownType) {
                log(FaultText(fault) + name + " in table header, error cannot be fixed");
                return false;
            }
            std::string line = FaultText(fault);
            line.append(name).append(inHeader).append(outcome);
            log(line);
            return !verifyOnly;
        };
        // Duplicate numbers are not looked for here: each number is set to its position anyway,
        // which leaves no two alike.
        CheckField(fields, i, offset, settings, false, sink);
        if (!(fields[i] == before)) descriptorsChanged_ = true;
    }

    const int recordSize = offset;
    // The sum of the field widths is believed over the header. The cache must be set up again, as
    // record positions depend on the size.
    if (recordSize != header_.RecordSize()) {
        log("Invalid physical record length" + inHeader + outcome);
        if (!verifyOnly) {
            header_.SetRecordSize(static_cast<std::uint16_t>(recordSize));
            SetUpCache();
            MarkHeaderChanged();
        }
    }
    const std::int64_t origin = store_.Geometry().origin;
    // When a records end is known, anything beyond it is not counted as records, even if the file
    // is longer.
    const std::int64_t size = recordsEnd_ ? std::min(*recordsEnd_, GetSize()) : GetSize();
    std::int64_t data = std::max<std::int64_t>(size - origin, 0);
    if (data % recordSize != 0) {
        log("Physical records not aligned on even record size boundaries, error " + outcome);
        if (!verifyOnly) {
            // With 100-byte records and 1,050 bytes of data, the last 50 bytes are cut off and 10
            // records stay.
            data -= data % recordSize;
            {
                FileLockGuard lock(*this);
                Seek(origin + data, SeekOrigin::Begin);
                Truncate();
            }
            if (ForceFlush()) Flush();
        }
    }
    // In verify-only mode the odd bytes are still in data, and the division leaves them out.
    const std::int64_t count = data / recordSize;
    if (count + 1 != header_.NextRecordNumber()) {
        log("Physical record count not correct, error " + outcome);
        if (!verifyOnly) {
            header_.SetNextRecordNumber(static_cast<std::int32_t>(count + 1));
            MarkHeaderChanged();
        }
    }
    const auto blobFields = std::ranges::count_if(
        fields, [](const StoredFieldDescriptor& field) { return field.IsBlob(); });
    if (blobFields != header_.BlobFieldCount()) {
        log("Invalid BLOB field count" + inHeader + outcome);
        if (!verifyOnly) {
            header_.SetBlobFieldCount(static_cast<std::int16_t>(blobFields));
            MarkHeaderChanged();
        }
    }
    if (!verifyOnly) {
        // Every other user sees the table changed.
        const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                               clock_->MonotonicTicks().time_since_epoch())
                               .count();
        // Takes a new value from the clock instead of adding one, as the stored counter may itself
        // be damaged. The sum is made unsigned, where wrapping is well defined.
        header_.SetChangeCounter(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks) +
                                      static_cast<std::uint32_t>(header_.NextRecordNumber())));
        // The old chain may lead through records that are gone or misplaced, so none of it is
        // kept.
        header_.SetFreeListHead(0);
        MarkHeaderChanged();
    }
}

bool TDataFile::LockRecordByte(std::uint32_t n) {
    // The namespace must be named: inside the class the plain name would find this member instead
    // of the free function. The same goes for the lock methods below.
    return tablestore::LockRecordByte(*this, n);
}

bool TDataFile::UnlockRecordByte(std::uint32_t n) {
    return tablestore::UnlockRecordByte(*this, n);
}

bool TDataFile::LockRecordBytes(std::span<const std::uint32_t> records) {
    return tablestore::LockRecordBytes(*this, records);
}

bool TDataFile::UnlockRecordBytes(std::span<const std::uint32_t> records) {
    return tablestore::UnlockRecordBytes(*this, records);
}

bool TDataFile::LockWriteByte() {
    return tablestore::LockWriteByte(*this);
}

bool TDataFile::UnlockWriteByte() {
    return tablestore::UnlockWriteByte(*this);
}

}  // namespace lks::tablestore
