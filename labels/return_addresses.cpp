/*
 * Keeps a table of return addresses, each a description with up to six lines, in memory and in a
 * file that other sessions may change. TDMReturn owns both: it loads at construction, and its Save
 * merges in rows changed on disk before it writes. tRT works on single entries, opening the table
 * for the length of each operation, finding the entry by its description and saving after an add,
 * replace, delete or rename. known_ holds the rows as last read or written, the baseline of the
 * merge, and stays unset after a failed load until a Save succeeds.
 */
#include "labels/return_addresses.h"

#include <algorithm>
#include <system_error>

#include "dataset/field.h"
#include "platform/file_case.h"
#include "platform/file_move.h"
#include "platform/list_merge.h"

namespace lks::labels {

namespace {

constexpr int kFieldSize = 50;

std::string LineField(int number) {
    return "LINE" + std::to_string(number);
}

// DESCRIPT and LINE1 to LINE6 of the current record.
std::array<std::string, 7> CurrentRow(addresses::TMemDataSet& table) {
    std::array<std::string, 7> row;
    row[0] = table.FieldByName("DESCRIPT").AsString();
    for (int line = 1; line <= kReturnAddressLines; ++line)
        row[static_cast<std::size_t>(line)] = table.FieldByName(LineField(line)).AsString();
    return row;
}

// Opens the table for one operation and closes it after; the records stay in memory.
class OpenFor {
  public:
    explicit OpenFor(addresses::TMemDataSet& table) : table_(table) {
        if (!table_.Active()) table_.Open();
    }
    // Closes the table even if it was open before, so a method that holds an OpenFor must not call
    // one that makes its own, such as Exists, and then go on using the table.
    ~OpenFor() { table_.Close(); }
    OpenFor(const OpenFor&) = delete;
    OpenFor& operator=(const OpenFor&) = delete;

  private:
    addresses::TMemDataSet& table_;
};

}  // namespace

TDMReturn::TDMReturn(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code error;
    const std::filesystem::path found = platform::ResolveFileCase(file_);
    if (std::filesystem::exists(found, error)) {
        try {
            table_.LoadFromFile(found);
            // The fields returned are not used; the calls stand inside the try so that an
            // exception over one of these columns counts as a failed load.
            for (const char* name :
                 {"DESCRIPT", "LINE1", "LINE2", "LINE3", "LINE4", "LINE5", "LINE6"})
                table_.FieldByName(name);
            table_.SetOrderBy("DESCRIPT");
            known_ = RowsOf(table_);
            table_.Close();
            return;
        } catch (const std::exception& e) {
            // The message doubles as a flag: while it is not empty, Save moves the old file aside
            // before writing a new one.
            loadError_ = e.what();
            if (table_.Active()) table_.Close();
            table_.EmptyTable();
        }
    }
    // Reached both without a file and after a failed load, so the definitions are cleared first
    // and the table starts with its standard columns either way.
    DefineFields();
    // Without a file there is nothing another session could lose; an unreadable one is set aside.
    if (loadError_.empty()) known_.emplace();
}

void TDMReturn::DefineFields() {
    table_.FieldsDefinition().Clear();
    table_.FieldsDefinition().Add("DESCRIPT", dataset::FieldType::String, kFieldSize);
    for (int line = 1; line <= kReturnAddressLines; ++line)
        table_.FieldsDefinition().Add(LineField(line), dataset::FieldType::String, kFieldSize);
}

// Leaves the table open or closed as it found it, but an open table's cursor ends up past the last
// record, so a caller has to find its entry again afterwards.
std::vector<TDMReturn::Row> TDMReturn::RowsOf(addresses::TMemDataSet& table) {
    const bool wasActive = table.Active();
    if (!wasActive) table.Open();
    std::vector<Row> rows;
    for (table.First(); !table.Eof(); table.Next()) rows.push_back(CurrentRow(table));
    if (!wasActive) table.Close();
    return rows;
}

void TDMReturn::TakeChangesOnDisk() {
    std::error_code error;
    const std::filesystem::path found = platform::ResolveFileCase(file_);
    // An unset baseline means that the file could not be read, and then there is nothing to
    // compare with.
    if (!known_ || !std::filesystem::exists(found, error)) return;
    std::vector<Row> onDisk;
    try {
        addresses::TMemDataSet other;
        other.LoadFromFile(found);
        onDisk = RowsOf(other);
    } catch (const std::exception&) {
        return;  // written over as before: there is nothing to keep
    }
    // A quick way out when nothing has changed on disk. The comparison also sees the order of
    // rows; the same rows in another order go on to the counting below.
    if (onDisk == *known_) return;
    platform::ListMerge<Row> merge;
    // Rows are counted whole, as description and lines together, so an address edited elsewhere
    // shows up as one row gone and another added, and identical rows are told apart by their
    // number.
    for (const Row& row : *known_) merge.CountKnown(row);
    for (const Row& row : onDisk) merge.CountOnDisk(row);
    for (const Row& row : RowsOf(table_)) merge.CountHere(row);

    const bool wasActive = table_.Active();
    if (!wasActive) table_.Open();
    // A positive number of copies is appended and a negative one deleted: 2 adds the row twice, -1
    // removes the first equal row found. Only one of the two loops runs for a row.
    merge.ForEachChange([&](const Row& row, int copies) {
        for (; copies > 0; --copies) {
            table_.Append();
            table_.FieldByName("DESCRIPT").SetAsString(row[0]);
            for (int line = 1; line <= kReturnAddressLines; ++line)
                table_.FieldByName(LineField(line))
                    .SetAsString(row[static_cast<std::size_t>(line)]);
            table_.Post();
        }
        // The cursor steps on only past a row that differs. After a deletion the current record is
        // tested again, and the loop ends when enough copies are gone or the table ends.
        for (table_.First(); copies < 0 && !table_.Eof();) {
            if (CurrentRow(table_) == row) {
                table_.Delete();
                ++copies;
            } else {
                table_.Next();
            }
        }
    });
    if (!wasActive) table_.Close();
}

// The order matters: merge, set the damaged file aside, write, then renew the baseline. If setting
// aside fails, the exception leaves loadError_ in place, so the next Save tries again before it
// writes anything.
void TDMReturn::Save() {
    TakeChangesOnDisk();
    if (!loadError_.empty()) {
        // The unreadable file is kept beside the new one, never written over.
        if (!platform::SetDamagedFileAside(file_))
            throw addresses::EMemFileError("Cannot create file " + file_.string());
        loadError_.clear();
    }
    table_.SaveToFile(file_);
    // Comes after the write, so that an exception from it leaves the old baseline, which still
    // describes what was last read or written.
    known_ = RowsOf(table_);
}

bool tRT::IsEmpty() {
    OpenFor open(store_.tblReturn());
    return store_.tblReturn().IsEmpty();
}

// Does not save: the entry lives in memory until an operation that calls Save writes it along with
// the rest.
void tRT::CreateSampleEntry() {
    auto& table = store_.tblReturn();
    OpenFor open(table);
    table.Append();
    table.FieldByName("DESCRIPT").SetAsString(kSampleReturnAddress);
    table.FieldByName("LINE1").SetAsString(kSampleReturnAddress);
    table.FieldByName("LINE2").SetAsString("500 Broadway");
    table.FieldByName("LINE3").SetAsString("Anytown, USA  99000");
    table.Post();
}

void tRT::ListDescriptions(std::vector<std::string>& list) {
    auto& table = store_.tblReturn();
    OpenFor open(table);
    list.clear();
    for (table.First(); !table.Eof(); table.Next())
        list.push_back(table.FieldByName("DESCRIPT").AsString());
}

// Needs an open table. On success the cursor rests on the first entry with exactly this
// description, case included, and the callers edit, delete or read that current record.
bool tRT::Find(const std::string& description) {
    auto& table = store_.tblReturn();
    for (table.First(); !table.Eof(); table.Next())
        if (table.FieldByName("DESCRIPT").AsString() == description) return true;
    return false;
}

bool tRT::Exists(const std::string& description) {
    OpenFor open(store_.tblReturn());
    return Find(description);
}

void tRT::GetLines(const std::string& description, std::vector<std::string>& lines) {
    auto& table = store_.tblReturn();
    OpenFor open(table);
    // For an unknown description the caller's list is left as it was, not emptied.
    if (!Find(description)) return;
    lines.clear();
    for (int line = 1; line <= kReturnAddressLines; ++line) {
        std::string text = table.FieldByName(LineField(line)).AsString();
        // Empty lines are skipped, so an address stored in LINE1 and LINE3 comes back as two lines
        // in a row.
        if (!text.empty()) lines.push_back(std::move(text));
    }
}

// The caller must have put the record into append or edit state. Each text keeps its own place:
// {"A", "", "C"} fills LINE1 and LINE3 and leaves LINE2 untouched. Lines beyond the sixth are
// dropped.
void tRT::StoreLines(std::span<const std::string> lines) {
    auto& table = store_.tblReturn();
    for (std::size_t i = 0; i < lines.size() && i < kReturnAddressLines; ++i)
        if (!lines[i].empty())
            table.FieldByName(LineField(static_cast<int>(i) + 1)).SetAsString(lines[i]);
}

void tRT::AddEntry(const std::string& description, std::span<const std::string> lines) {
    auto& table = store_.tblReturn();
    OpenFor open(table);
    table.Append();
    table.FieldByName("DESCRIPT").SetAsString(description);
    StoreLines(lines);
    table.Post();
    store_.Save();
}

void tRT::ReplaceLines(const std::string& description, std::span<const std::string> lines) {
    auto& table = store_.tblReturn();
    OpenFor open(table);
    if (!Find(description)) return;
    // StoreLines passes over empty texts, so without this blanking an old third line would survive
    // when the new address has only two.
    for (int line = 1; line <= kReturnAddressLines; ++line) {
        table.Edit();
        table.FieldByName(LineField(line)).SetAsString("");
        table.Post();
    }
    table.Edit();
    StoreLines(lines);
    table.Post();
    // Runs while the table is still open; Save respects that, and the table is closed when the
    // method returns.
    store_.Save();
}

void tRT::DeleteEntry(const std::string& description) {
    auto& table = store_.tblReturn();
    OpenFor open(table);
    if (!Find(description)) return;
    table.Delete();
    store_.Save();
}

void tRT::Rename(const std::string& oldDescription, const std::string& newDescription) {
    auto& table = store_.tblReturn();
    OpenFor open(table);
    if (Find(oldDescription)) {
        table.Edit();
        table.FieldByName("DESCRIPT").SetAsString(newDescription);
        table.Post();
    }
    // Saves whether or not an entry matched, unlike ReplaceLines and DeleteEntry, which return
    // early.
    store_.Save();
}

}  // namespace lks::labels
