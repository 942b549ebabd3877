/*
 * Implements an in-memory dataset for the tests, keeping each row as a fixed byte image in rows_.
 * The base class drives it through the overrides: GetRecord moves position_ and copies a row into
 * a buffer, fields read and write that buffer, and InternalPost copies it back to rows_. position_
 * counts from 1, with 0 before the first row. Bookmarks hold a row's internal id, not its
 * position, so they still find the row after others are inserted or deleted.
 */
#include "list_dataset_support.h"

#include <algorithm>
#include <cstring>

namespace lks::dataset::testing {
namespace {

// Image: ID (4 + flag) at 0, NAME (21 + flag) at 5, position at 27, flag at 31, row id at 32.
constexpr std::size_t kIdAt = 0;
constexpr std::size_t kNameAt = 5;
constexpr std::size_t kNameSize = 21;
// Bytes before this offset are record data and get copied into rows_ on a post; the rest describes
// the buffer's place in the dataset.
constexpr std::size_t kPosAt = 27;
constexpr std::size_t kFlagAt = 31;
constexpr std::size_t kRowIdAt = 32;
constexpr std::size_t kSize = 36;

// Relies on the order of the Add calls in the constructor, which makes ID field 1; each other
// field number is taken as NAME. The size leaves out the presence flag, found at offset + size.
std::size_t SlotOf(const TField& field, std::size_t& size) {
    if (field.FieldNo() == 1) {
        size = 4;
        return kIdAt;
    }
    size = kNameSize;
    return kNameAt;
}

}  // namespace

ListDataSet::ListDataSet() {
    FieldDefs().Add("ID", FieldType::Integer);
    FieldDefs().Add("NAME", FieldType::String, 20);
}

ListDataSet::~ListDataSet() {
    // Closing must happen here, while overrides such as InternalClose can still be reached; in the
    // base destructor virtual calls no longer get to this class.
    Close();
}

void ListDataSet::AddRow(std::int32_t id, std::string_view name) {
    Row row{nextId_++, std::vector<std::uint8_t>(kSize, 0)};
    std::memcpy(row.image.data() + kIdAt, &id, 4);
    row.image[kIdAt + 4] = 1;
    // Cuts the name to 20 bytes, so the last byte of the slot stays 0 as terminator.
    std::memcpy(row.image.data() + kNameAt, name.data(), std::min(name.size(), kNameSize - 1));
    row.image[kNameAt + kNameSize] = 1;
    rows_.push_back(std::move(row));
}

std::int32_t ListDataSet::RowId(int index) const {
    std::int32_t id = 0;
    std::memcpy(&id, rows_.at(static_cast<std::size_t>(index)).image.data() + kIdAt, 4);
    return id;
}

void ListDataSet::InternalOpen() {
    if (DefaultFields()) CreateFields();
    BindFields(true);
    position_ = 0;
    open_ = true;
}

void ListDataSet::InternalClose() {
    open_ = false;
}

std::unique_ptr<RecordBuffer> ListDataSet::AllocRecordBuffer() {
    auto buffer = std::make_unique<RecordBuffer>();
    buffer->Data.assign(kSize, 0);
    return buffer;
}

void ListDataSet::Fill(RecordBuffer& buffer, int position) const {
    const Row& row = rows_[static_cast<std::size_t>(position - 1)];
    buffer.Data = row.image;
    std::memcpy(buffer.Data.data() + kPosAt, &position, 4);
    buffer.Data[kFlagAt] = static_cast<std::uint8_t>(BookmarkFlag::Current);
    std::memcpy(buffer.Data.data() + kRowIdAt, &row.id, 4);
}

// position_ changes only on success. With 3 rows and position_ 3, Next wants 4 and returns Eof
// while position_ stays 3.
GetResult ListDataSet::GetRecord(RecordBuffer& buffer, GetMode mode, bool) {
    const int wanted = mode == GetMode::Current ? position_
                       : mode == GetMode::Next  ? position_ + 1
                                                : position_ - 1;
    if (wanted < 1) return GetResult::Bof;
    if (wanted > RowCount()) return GetResult::Eof;
    position_ = wanted;
    Fill(buffer, wanted);
    return GetResult::Ok;
}

bool ListDataSet::FetchRecordAt(int recNo, RecordBuffer& buffer) {
    if (recNo < 1 || recNo > RowCount()) return false;
    Fill(buffer, recNo);
    return true;
}

void ListDataSet::InternalInitRecord(RecordBuffer& buffer) {
    buffer.Data.assign(kSize, 0);
}

void ListDataSet::InternalPost() {
    if (failNextPost) {
        // Cleared before the error is raised, so just one post fails.
        failNextPost = false;
        DatabaseError("Post refused");
    }
    RecordBuffer& active = ActiveBuffer();
    std::vector<std::uint8_t> image(active.Data.begin(), active.Data.begin() + kPosAt);
    image.resize(kSize, 0);
    if (State() == DataSetState::Edit) {
        rows_.at(static_cast<std::size_t>(position_ - 1)).image = image;
        return;
    }
    // A new row goes before the current one, or at the end if there is none: with position_ 2 of 3
    // rows it is inserted at index 1 and becomes row 2.
    const std::size_t at =
        position_ > 0 ? std::min<std::size_t>(position_ - 1, rows_.size()) : rows_.size();
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), Row{nextId_++, image});
    position_ = static_cast<int>(at) + 1;
}

void ListDataSet::InternalAddRecord(RecordBuffer& buffer, bool append) {
    std::vector<std::uint8_t> image(buffer.Data.begin(), buffer.Data.begin() + kPosAt);
    image.resize(kSize, 0);
    const std::size_t at =
        append || position_ < 1 ? rows_.size() : static_cast<std::size_t>(position_ - 1);
    const std::size_t where = std::min(at, rows_.size());
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(where), Row{nextId_++, image});
    position_ = static_cast<int>(where) + 1;
}

void ListDataSet::InternalDelete() {
    // position_ is left alone and so names the row that followed, or lies past the end if the last
    // row went.
    rows_.erase(rows_.begin() + (position_ - 1));
}

TBookmark ListDataSet::GetBookmarkData(const RecordBuffer& buffer) const {
    return TBookmark(buffer.Data.begin() + kRowIdAt, buffer.Data.begin() + kRowIdAt + 4);
}

void ListDataSet::SetBookmarkData(RecordBuffer& buffer, const TBookmark& bookmark) {
    std::memcpy(buffer.Data.data() + kRowIdAt, bookmark.data(),
                std::min<std::size_t>(4, bookmark.size()));
}

BookmarkFlag ListDataSet::GetBookmarkFlag(const RecordBuffer& buffer) const {
    return static_cast<BookmarkFlag>(buffer.Data[kFlagAt]);
}

void ListDataSet::SetBookmarkFlag(RecordBuffer& buffer, BookmarkFlag flag) {
    buffer.Data[kFlagAt] = static_cast<std::uint8_t>(flag);
}

int ListDataSet::Find(std::uint32_t id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id) return static_cast<int>(i) + 1;
    }
    return 0;
}

void ListDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
    std::uint32_t id = 0;
    std::memcpy(&id, bookmark.data(), std::min<std::size_t>(4, bookmark.size()));
    position_ = Find(id);
}

void ListDataSet::InternalSetToRecord(RecordBuffer& buffer) {
    InternalGotoBookmark(GetBookmarkData(buffer));
}

bool ListDataSet::BookmarkValid(const TBookmark& bookmark) {
    std::uint32_t id = 0;
    std::memcpy(&id, bookmark.data(), std::min<std::size_t>(4, bookmark.size()));
    return Find(id) > 0;
}

int ListDataSet::GetRecNo() {
    std::int32_t pos = 0;
    // Reads the position saved in the buffer, since position_ can move whenever GetRecord fetches
    // a row.
    std::memcpy(&pos, ActiveBuffer().Data.data() + kPosAt, 4);
    return pos;
}

void ListDataSet::DoSetRecNo(int value) {
    // A post in Edit state writes to the row at position_, so pending changes must be settled
    // before it moves.
    CheckBrowseMode();
    position_ = value;
    Resync({ResyncMode::Center});
}

RecordBuffer* ListDataSet::StateBuffer() {
    switch (State()) {
        case DataSetState::Browse:
            return IsEmpty() ? nullptr : &ActiveBuffer();
        case DataSetState::Edit:
        case DataSetState::Insert:
            return &ActiveBuffer();
        case DataSetState::Filter:
            return FilterBuffer();
        default:
            return nullptr;
    }
}

bool ListDataSet::GetFieldData(const TField& field, std::span<std::uint8_t> out) {
    RecordBuffer* buffer = StateBuffer();
    if (buffer == nullptr) return false;
    std::size_t size = 0;
    const std::size_t at = SlotOf(field, size);
    const bool present = buffer->Data[at + size] != 0;
    if (present && !out.empty())
        std::memcpy(out.data(), buffer->Data.data() + at, std::min(size, out.size()));
    return present;
}

void ListDataSet::SetFieldData(TField& field, std::span<const std::uint8_t> value) {
    if (State() != DataSetState::Edit && State() != DataSetState::Insert &&
        State() != DataSetState::Filter)
        DatabaseError(msg::kNotEditing);
    RecordBuffer* buffer = StateBuffer();
    std::size_t size = 0;
    const std::size_t at = SlotOf(field, size);
    // Validation comes before the buffer is touched, so an exception leaves the old value whole.
    field.Validate(value);
    // Clearing the slot keeps the tail of a longer old value from showing behind a shorter one.
    std::memset(buffer->Data.data() + at, 0, size);
    if (!value.empty())
        std::memcpy(buffer->Data.data() + at, value.data(), std::min(size, value.size()));
    // An empty span stands for null; an empty text must arrive as a non-empty span to count as a
    // value.
    buffer->Data[at + size] = value.empty() ? 0 : 1;
    if (State() != DataSetState::Filter)
        DataEvent(DataEventKind::FieldChange, TDataEventInfo{&field, 0});
}

}  // namespace lks::dataset::testing
