/*
 * Puts imported records into the address table and writes the table's records out as text. An
 * import runs between BeginRun and EndRun: each record is appended, given its values, marked and
 * posted, while field lookups are remembered and posts are gathered into transactions. Without a
 * transaction of its own the run goes on and posts in the same way. The export walks the table
 * once from its first record, and its choice of fields can be saved to a file and loaded again.
 */
#include "transfer/address_table_transfer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/field_names.h"
#include "addresses/table_walk_scope.h"
#include "dataset/field.h"
#include "platform/atomic_file.h"
#include "tabledb/database.h"
#include "tabledb/table.h"
#include "tablestore/data_directory.h"

namespace lks::transfer {

namespace {

// The longest start of the text that fits the size without splitting a UTF-8 character.
std::string_view CutToSize(std::string_view text, std::size_t size) {
    if (text.size() <= size) return text;
    // The size counts bytes. "Zoë" takes four, the last two for "ë": cut to 3, the byte at 3
    // continues a character, so the end moves back to 2 and "Zo" is left.
    std::size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

dataset::TField& AddressTableImportTarget::Field(std::string_view name) {
    tabledb::TLksTable& table = module_.tblAddress();
    // Field addresses are kept during a run alone, as the table could be reopened outside one.
    // BeginRun and EndRun both empty the list.
    if (!running_) return table.FieldByName(name);
    for (const auto& [known, field] : fields_)
        if (known == name) return *field;
    dataset::TField& field = table.FieldByName(name);
    fields_.emplace_back(std::string(name), &field);
    return field;
}

void AddressTableImportTarget::Append() {
    module_.AddDbi().AppendRecord();
    marked_ = false;
}

void AddressTableImportTarget::SetText(std::string_view field, std::string_view text) {
    dataset::TField& target = Field(field);
    // Cut here to the field's size; other types and fields without a size get the whole text.
    if (target.DataType() == dataset::FieldType::String && target.Size() > 0)
        text = CutToSize(text, static_cast<std::size_t>(target.Size()));
    module_.AddDbi().EditRecord();
    target.SetAsString(text);
}

void AddressTableImportTarget::SetDate(std::string_view field, int year, int month, int day) {
    dataset::TField& target = Field(field);
    const dataset::FieldType type = target.DataType();
    // A date for a field of another type is left to the base class.
    if (type != dataset::FieldType::Date && type != dataset::FieldType::DateTime)
        return ImportTarget::SetDate(field, year, month, day);
    module_.AddDbi().EditRecord();
    target.SetAsDateTime(dataset::EncodeDate(year, month, day));
}

bool AddressTableImportTarget::IsDateField(std::string_view field) {
    const dataset::FieldType type = Field(field).DataType();
    return type == dataset::FieldType::Date || type == dataset::FieldType::DateTime;
}

// The marks are the same whichever field was set last: a record takes them once.
void AddressTableImportTarget::MarkImported() {
    if (marked_) return;
    addresses::tAddDbi& dbi = module_.AddDbi();
    dbi.EditRecord();
    // Read once, so both dates get exactly the same moment.
    const dataset::TDateTime today = dbi.Now();
    Field("ENTDATE").SetAsDateTime(today);
    Field("LASTUSED").SetAsDateTime(today);
    Field("ID").SetAsInteger(-10000);
    marked_ = true;
}

AddressTableImportTarget::~AddressTableImportTarget() {
    // Still set here when a run began and EndRun was never called: what was posted since the last
    // commit is undone. An exception leaving a destructor would end the program.
    if (batch_ != nullptr) {
        try {
            batch_->Rollback();
        } catch (const std::exception&) {
            // Nothing to report to during destruction.
        }
    }
}

void AddressTableImportTarget::Post() {
    module_.AddDbi().PostRecord();
    // A record counts once it is posted. With an interval of 100 the commits follow the 100th,
    // 200th and so on, and the batch stays open between them.
    if (batch_ != nullptr && ++posted_ % commitInterval_ == 0) batch_->Commit(false);
}

void AddressTableImportTarget::Cancel() {
    module_.tblAddress().Cancel();
    marked_ = false;
}

void AddressTableImportTarget::BeginRun() {
    running_ = true;
    fields_.clear();
    tabledb::TLksTable& table = module_.tblAddress();
    if (!table.Active() || table.Database() == nullptr) return;
    tablestore::TDataDirectory* directory = table.Database()->Handle();
    // A transaction that is already open belongs to someone else, so the run neither commits nor
    // undoes it.
    if (directory == nullptr || directory->InTransaction()) return;
    commitInterval_ = kImportCommitInterval;
    posted_ = 0;
    try {
        directory->StartTransaction(
            tablestore::TransactionMemory::Within(kImportTransactionMemory));
    } catch (const std::exception&) {
        // The tables cannot all join (another user holds a lock): the records are then
        // committed one by one, as outside a run.
        return;
    }
    // Set after the start has succeeded, so Post, EndRun and the destructor deal with no
    // transaction but this run's own.
    batch_ = directory;
}

void AddressTableImportTarget::EndRun(bool completed) {
    running_ = false;
    fields_.clear();
    // Cleared before the commit, so the destructor does not roll back after EndRun has dealt with
    // the batch.
    tablestore::TDataDirectory* directory = std::exchange(batch_, nullptr);
    if (directory == nullptr) return;
    // A failure of this commit reaches the caller, unlike those below.
    if (completed) return directory->Commit(true);
    // After a failure the records posted so far are kept; when even that cannot be written,
    // the files stay as the last commit left them.
    try {
        directory->Commit(true);
    } catch (const std::exception&) {
        try {
            directory->Rollback();
        } catch (const std::exception&) {
            // The run's own failure is the one reported.
        }
    }
}

int ExportAddressTable(addresses::TDBIDM& module, const addresses::TFldObj* names,
                       std::span<const std::string> fields, ExportSeparator separator,
                       const std::filesystem::path& file) {
    std::vector<std::string> header;
    for (const std::string& field : fields) {
        // A field without a display name, or a call without `names`, gets its own name as the
        // heading.
        std::string shown = names != nullptr ? names->GetDisplayName(field) : std::string();
        if (shown.empty())
            header.push_back(field);
        else
            header.push_back(std::move(shown));
    }
    addresses::tAddDbi& dbi = module.AddDbi();
    tabledb::TLksTable& table = module.tblAddress();
    // Lives until the function returns, so it covers the whole walk.
    const addresses::TableWalkScope walk(module);
    int count = 0;
    platform::WriteFileAtomicallyFromStream(file, [&](std::ostream& out) {
        dbi.First();
        count = WriteTextExport(out, header, separator, [&](std::vector<std::string>& row) {
            // Returning false ends the export, so an empty or closed table gives no rows.
            if (!table.Active() || table.Eof()) return false;
            row.clear();
            for (const std::string& field : fields) row.push_back(dbi.GetFieldText(field));
            // Moves on after the row is read; doing it earlier would skip the first record.
            dbi.NextRecord();
            return true;
        });
    });
    return count;
}

void SaveExportFieldList(const std::filesystem::path& file, std::span<const std::string> fields) {
    std::string text;
    for (const std::string& field : fields) text += field + "\r\n";
    platform::WriteFileAtomicallyOwnerOnly(file, text);
}

std::vector<std::string> LoadExportFieldList(const std::filesystem::path& file) {
    std::vector<std::string> fields;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // The file is read as binary, so the carriage return is taken off here; lines ending in a
        // bare newline load too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Names that are not export fields are dropped; the rest keep the file's order. A missing
        // file gives an empty list.
        if (std::find(kExportFields.begin(), kExportFields.end(), line) != kExportFields.end())
            fields.push_back(line);
    }
    return fields;
}

}  // namespace lks::transfer
