/*
 * Copies address tables of the 26-field version-1 layout into newly made address tables. A
 * V1RecordSource lets the same copying code read from an open data set or from a dBase file, and
 * Next has to succeed before a record's values are read. Both converters test the field list with
 * HasV1Shape first, and only then does CopyV1Records create a table and append the records one at
 * a time.
 */
#include "addresses/v1_conversion.h"

#include "addresses/address_table_files.h"
#include "dataset/field.h"
#include "platform/dialogs.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tabledb/table.h"

#include <array>
#include <cmath>

namespace lks::addresses {

namespace fs = std::filesystem;
using dataset::TDateTime;

namespace {

// Sets the length of kV1Fields and also the field count HasV1Shape asks for.
constexpr int kV1FieldCount = 26;
constexpr int kProgressEvery = 10;

enum class CopyAs { Text, Date, Integer };
struct V1Field {
    std::string_view name;
    CopyAs as;
};

// Source and target are both addressed by name, so the order of the entries does not decide where
// a value lands.
constexpr std::array<V1Field, kV1FieldCount> kV1Fields{{
    {"LAST", CopyAs::Text},     {"FIRST", CopyAs::Text},    {"INIT", CopyAs::Text},
    {"PREFIX", CopyAs::Text},   {"TITLE", CopyAs::Text},    {"ORG", CopyAs::Text},
    {"ADDRESS1", CopyAs::Text}, {"ADDRESS2", CopyAs::Text}, {"CITY", CopyAs::Text},
    {"STATE", CopyAs::Text},    {"ZIP", CopyAs::Text},      {"COUNTRY", CopyAs::Text},
    {"ENTDATE", CopyAs::Date},  {"LASTUSED", CopyAs::Date}, {"PHONE1", CopyAs::Text},
    {"PHONE2", CopyAs::Text},   {"FAX", CopyAs::Text},      {"EMAIL", CopyAs::Text},
    {"NOTE", CopyAs::Text},     {"CATEGORY", CopyAs::Text}, {"TAG", CopyAs::Text},
    {"ID", CopyAs::Integer},    {"DATA1", CopyAs::Text},    {"DATA2", CopyAs::Text},
    {"DATA3", CopyAs::Text},    {"SUFFIX", CopyAs::Text},
}};

std::string ToConvertText(int total) {
    return std::to_string(total) + " to convert";
}

// Needs the target in a newly appended record, which the caller posts. A value the source lacks is
// not written, so its field stays as Append left it.
void CopyRecord(const V1RecordSource& source, tabledb::TLksTable& target) {
    for (const V1Field& field : kV1Fields) {
        dataset::TField& to = target.FieldByName(field.name);
        switch (field.as) {
            case CopyAs::Text: {
                const std::string text = source.Text(field.name);
                if (!text.empty()) to.SetAsString(text);
                break;
            }
            case CopyAs::Date:
                if (const auto date = source.Date(field.name)) to.SetAsDateTime(*date);
                break;
            case CopyAs::Integer:
                if (const auto number = source.Integer(field.name)) to.SetAsInteger(*number);
                break;
        }
    }
}

void TellNotALarkspurFile(platform::Dialogs& dialogs, std::string text) {
    dialogs.ShowMessage(platform::MessageRequest(platform::MessageKind::Plain,
                                                 platform::Buttons::Ok, std::move(text)));
}

}  // namespace

// Only the count and the two outer names are compared, so 26 fields from LAST to SUFFIX pass
// whatever stands between them. The count is tested first because front and back must not be
// called on an empty list.
bool HasV1Shape(const std::vector<std::string>& fieldNames) {
    return fieldNames.size() == kV1FieldCount &&
           platform::EqualsIgnoringAsciiCase(fieldNames.front(), "LAST") &&
           platform::EqualsIgnoringAsciiCase(fieldNames.back(), "SUFFIX");
}

// ---- Sources ----------------------------------------------------------------------------

std::vector<std::string> DataSetV1Source::FieldNames() const {
    return dataSet_.GetFieldNames();
}

int DataSetV1Source::RecordCount() const {
    return dataSet_.RecordCount();
}

// The first call goes to the first record instead of past it, so a plain while loop sees every
// record and an empty data set ends it at once.
bool DataSetV1Source::Next() {
    if (!started_) {
        started_ = true;
        dataSet_.First();
    } else {
        dataSet_.Next();
    }
    return !dataSet_.Eof();
}

std::string DataSetV1Source::Text(std::string_view field) const {
    const dataset::TField* found = dataSet_.FindField(field);
    return found == nullptr ? std::string() : found->AsString();
}

std::optional<TDateTime> DataSetV1Source::Date(std::string_view field) const {
    const dataset::TField* found = dataSet_.FindField(field);
    if (found == nullptr || found->IsNull()) return std::nullopt;
    return found->AsDateTime();
}

std::optional<std::int32_t> DataSetV1Source::Integer(std::string_view field) const {
    const dataset::TField* found = dataSet_.FindField(field);
    if (found == nullptr || found->IsNull()) return std::nullopt;
    const double value = found->AsFloat();
    // Checked before the cast, since converting a double outside the range of the integer type is
    // undefined. A fraction is dropped by the cast: 12.7 becomes 12.
    if (!std::isfinite(value) || std::fabs(value) > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Collects the numbers of the records not marked deleted: with record 1 of 0 to 3 deleted, the
// list is 0, 2, 3. The readers look up the file's record number through this list.
DbfV1Source::DbfV1Source(const DbfFile& file) : file_(file) {
    for (int n = 0; n < file.RecordCount(); ++n)
        if (!file.Deleted(n)) records_.push_back(n);
}

std::vector<std::string> DbfV1Source::FieldNames() const {
    std::vector<std::string> names;
    for (const DbfField& field : file_.Fields()) names.push_back(field.name);
    return names;
}

// Once this has returned false, reading a field that exists throws std::out_of_range from at().
bool DbfV1Source::Next() {
    return ++current_ < static_cast<int>(records_.size());
}

int DbfV1Source::Field(std::string_view name) const {
    return file_.FieldIndex(name);
}

std::string DbfV1Source::Text(std::string_view name) const {
    const int field = Field(name);
    return field < 0 ? std::string()
                     : file_.Text(records_.at(static_cast<std::size_t>(current_)), field);
}

std::optional<TDateTime> DbfV1Source::Date(std::string_view name) const {
    const int field = Field(name);
    if (field < 0) return std::nullopt;
    const auto date = file_.Date(records_.at(static_cast<std::size_t>(current_)), field);
    TDateTime value{};
    // A missing date and one that cannot be encoded both count as no date, so the target field is
    // left alone.
    if (!date || !dataset::TryEncodeDate(date->year, date->month, date->day, value))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> DbfV1Source::Integer(std::string_view name) const {
    const int field = Field(name);
    if (field < 0) return std::nullopt;
    const auto value = file_.Integer(records_.at(static_cast<std::size_t>(current_)), field);
    // A number too large for 32 bits, such as 3000000000, is treated as missing rather than
    // wrapped to another value.
    if (!value || *value > INT32_MAX || *value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// ---- Copying ----------------------------------------------------------------------------

fs::path CopyV1Records(V1RecordSource& source, const fs::path& sourceFile,
                       tabledb::TLksTable& target, const V1ConversionContext& context) {
    // The new table is made before the target is touched, so a failure here leaves the target open
    // on what it had.
    fs::path name = FreeTableName(sourceFile);
    MakeAddressTable(name);
    // Declared before the guard below and so destroyed after it: the guard's reopening still
    // happens inside the bulk run.
    BulkRun run(context.state, context.progress, {&target});
    target.Close();
    target.SetTableName(name.string());
    target.SetIndexName("");
    OpenForAppending(target);
    // Runs on an exception too, so a failed copy does not leave the table in its appending mode.
    const platform::Finally shared([&] { ReopenShared(target); });
    const int total = source.RecordCount();
    context.progress.ShowText(ToConvertText(total));
    int done = 0;
    try {
        while (source.Next()) {
            target.Append();
            CopyRecord(source, target);
            target.Post();
            // Shown at every tenth record only: 25 records give texts at 10 and 20, and the last
            // five add none.
            if (++done % kProgressEvery == 0) {
                context.progress.ShowText(std::to_string(done) + " converted... " +
                                          ToConvertText(total));
                context.progress.ProcessMessages();
            }
        }
    } catch (...) {
        // Drops the half-filled record before the guard reopens the table. Records posted earlier
        // are not taken back here.
        if (target.State() != dataset::DataSetState::Browse) target.Cancel();
        throw;
    }
    ReopenShared(target);
    return name;
}

// ---- Version-1 in-memory tables ---------------------------------------------------------

bool V1TableConverter::LoadV1Table(const fs::path& fileName) {
    if (memDataSet_.Active()) memDataSet_.Close();
    memDataSet_.LoadFromFile(fileName);
    // Opened only if loading has not already done so.
    if (!memDataSet_.Active()) memDataSet_.Open();
    if (HasV1Shape(memDataSet_.GetFieldNames())) return true;
    context_.progress.Hide();
    TellNotALarkspurFile(context_.dialogs,
                         fileName.string() + std::string(kNotALarkspurFile) + "\r\n");
    return false;
}

// Returns an empty path when the file has the wrong shape; LoadV1Table has told the user by then,
// and the address table is untouched.
fs::path V1TableConverter::ConvertV1Table(const fs::path& fileName, tabledb::TLksTable& address) {
    if (!LoadV1Table(fileName)) return {};
    DataSetV1Source source(memDataSet_);
    return CopyV1Records(source, fileName, address, context_);
}

// ---- Version-1 dBase tables -------------------------------------------------------------

TDM_dbfConvert::TDM_dbfConvert(V1ConversionContext context)
    : context_(context), tblLks_(std::make_unique<tabledb::TLksTable>()) {
    tblLks_->SetAutoDisplayLabels(false);
    tblLks_->CopyOnAppend = false;
}

TDM_dbfConvert::~TDM_dbfConvert() = default;

fs::path TDM_dbfConvert::ConvertDbf(const fs::path& dbfFile) {
    const DbfFile file = DbfFile::Load(dbfFile);
    DbfV1Source source(file);
    // Tested before CopyV1Records, so a foreign dBase file leaves no new table behind.
    if (!HasV1Shape(source.FieldNames())) {
        context_.progress.Hide();
        TellNotALarkspurFile(context_.dialogs,
                             dbfFile.filename().string() + std::string(kNotALarkspurFile) +
                                 "\r\nIf you believe it has address data, you can use the "
                                 "\"Import File\"item on the File menu to import the address "
                                 "data.");
        return {};
    }
    return CopyV1Records(source, dbfFile, *tblLks_, context_);
}

}  // namespace lks::addresses
