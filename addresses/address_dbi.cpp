/*
 * Carries out the record operations on the module's address table and its spare table: reading and
 * setting fields, moving, posting, tagging, locating and copying. The setters put the table into
 * edit state and leave the posting to the caller, through PostPending or PostSpare. Operations
 * that walk or reorder the table remember the position first, keep controls and the after-scroll
 * handler quiet, and return to the record afterwards. A configuration record shares the table with
 * the addresses, so the address walks and the tag count pass over it.
 */
#include "addresses/address_dbi.h"

#include "addresses/address_data_module.h"
#include "addresses/address_formats.h"
#include "addresses/address_lines.h"
#include "addresses/record_case.h"
#include "platform/clock.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tabledb/table.h"
#include "tablestore/date_time.h"

#include <algorithm>
#include <chrono>

namespace lks::addresses {

using dataset::DataSetState;
using dataset::LocateOption;
using dataset::LocateOptions;
using dataset::TField;

namespace {

// Insert counts as editing too: a new record takes values without a call to Edit.
bool Editing(const dataset::TDataSet& table) {
    return table.State() == DataSetState::Edit || table.State() == DataSetState::Insert;
}

void EditUnlessEditing(dataset::TDataSet& table) {
    if (!Editing(table)) table.Edit();
}

// Lets the windows paint about every 100 ms of a long walk.
class PaintPacer {
  public:
    explicit PaintPacer(TAddressModuleHost& host) : host_(host), last_(Clock::now()) {}
    // Reads the clock only at every 64th record to keep the walk cheap. If 64 records take 30 ms,
    // the readings at 30, 60 and 90 ms do nothing and the windows paint at 120 ms, at record 256.
    void Step() {
        if (++count_ % 64 != 0) return;
        const auto now = Clock::now();
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        host_.ProcessPendingMessages();
    }

  private:
    using Clock = std::chrono::steady_clock;
    TAddressModuleHost& host_;
    Clock::time_point last_;
    unsigned count_ = 0;
};

}  // namespace

tAddDbi::tAddDbi(TDBIDM& module) : module_(module), clock_(&platform::TheSystemClock()) {}

tabledb::TLksTable& tAddDbi::Address() {
    return module_.tblAddress();
}
tabledb::TLksTable& tAddDbi::Spare() {
    return module_.tblSpare();
}

bool tAddDbi::IsTextField(const TField& field) const {
    return field.DataType() == dataset::FieldType::String;
}

// ---- Fields of the current record -------------------------------------------------------

std::string tAddDbi::GetFieldText(std::string_view fieldName) {
    try {
        return Address().FieldByName(fieldName).AsString();
    } catch (...) {
        // Merge and label text: a field the table lacks, or cannot give as text, prints empty.
        return {};
    }
}

// Unlike GetFieldText, this lets the error through when the spare table lacks the field.
std::string tAddDbi::GetSpareFieldText(std::string_view fieldName) {
    return Spare().FieldByName(fieldName).AsString();
}

std::int32_t tAddDbi::GetSpareFieldInteger(std::string_view fieldName) {
    return Spare().FieldByName(fieldName).AsInteger();
}

std::string tAddDbi::GetLastName(std::string lastName) {
    // With the table closed, the caller's own value comes back unchanged.
    if (!Address().Active()) return lastName;
    return Address().FieldByName("LAST").AsString();
}

// The value stays pending in the edited record until it is posted, so several fields can be set
// and saved with one post.
void tAddDbi::SetFieldText(std::string_view fieldName, std::string_view text) {
    EditUnlessEditing(Address());
    Address().FieldByName(fieldName).SetAsString(text);
}

void tAddDbi::SetSpareFieldText(std::string_view fieldName, std::string_view text) {
    EditUnlessEditing(Spare());
    Spare().FieldByName(fieldName).SetAsString(text);
}

void tAddDbi::SetFieldInteger(std::string_view fieldName, std::int32_t value) {
    EditUnlessEditing(Address());
    Address().FieldByName(fieldName).SetAsInteger(value);
}

void tAddDbi::SetFieldDate(std::string_view fieldName, dataset::TDateTime value) {
    EditUnlessEditing(Address());
    Address().FieldByName(fieldName).SetAsDateTime(value);
}

std::vector<std::string> tAddDbi::GetAddressLines() {
    const TAddrFrmtObj* formats = module_.AddressFormats();
    // Without formats, an open table or a record there is nothing to build from, and the result is
    // an empty list.
    if (formats == nullptr || !Address().Active() || Address().IsEmpty()) return {};
    const TAddressGlobals& globals = module_.Globals();
    const TAddressLineOptions options{globals.CommaAfterCity, globals.PeriodAfterInitial,
                                      globals.PrintBlankAddressLines};
    // The namespace selects the free function; the bare name would find this method.
    return addresses::GetAddressLines(*formats, TDataSetAddressRecord(Address()), options);
}

// ---- Moving, editing and controls -------------------------------------------------------

void tAddDbi::First() {
    if (Address().Active()) Address().First();
}
// The state tests come before the field is read, so a closed or empty table is simply not at the
// configuration record. The Eof test also ends the loops in FirstAddress and NextAddress: when the
// marker is on the last record, Next sets Eof and the answer turns false.
bool IsConfigRecord(const tabledb::TLksTable& table) {
    return table.Active() && !table.Eof() && !table.IsEmpty() &&
           table.FieldByName("LAST").AsString() == kConfigRecordMarker;
}

bool tAddDbi::AtConfigRecord() {
    return IsConfigRecord(Address());
}
// Skips in a loop, so several configuration records in a row are passed over as well.
void tAddDbi::FirstAddress() {
    First();
    while (AtConfigRecord()) Address().Next();
}
void tAddDbi::NextAddress() {
    NextRecord();
    while (AtConfigRecord()) Address().Next();
}
void tAddDbi::FirstSpare() {
    if (Spare().Active()) Spare().First();
}
void tAddDbi::NextRecord() {
    if (Address().Active()) Address().Next();
}
void tAddDbi::NextSpare() {
    if (Spare().Active()) Spare().Next();
}
bool tAddDbi::SpareAtEnd() {
    return Spare().Eof();
}
void tAddDbi::OpenTable() {
    if (!Address().Active()) Address().Open();
}
void tAddDbi::CloseSpare() {
    if (Spare().Active()) Spare().Close();
}
std::string tAddDbi::GetIndexName() {
    return Address().IndexName();
}

void tAddDbi::SelectIndex(std::string_view indexName) {
    Address().SetIndexName(indexName);
    // An open table is refreshed so that it shows the new order; a closed one just remembers the
    // index for its next opening.
    if (Address().Active()) Address().Refresh();
}

// Leaves the current index alone when the table has none of that name. Letter case is ignored, so
// last finds LAST.
void tAddDbi::SelectIndexIfPresent(std::string_view indexName) {
    const std::vector<std::string> names = Address().GetIndexNames();
    const bool present = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return platform::EqualsIgnoringAsciiCase(name, indexName);
    });
    if (present) SelectIndex(indexName);
}

void tAddDbi::SelectSpareIndex(std::string_view indexName) {
    OpenTable();
    Spare().SetIndexName(indexName);
    if (Spare().Active()) Spare().Refresh();
}

void tAddDbi::PostPending() {
    // Does nothing unless an edit or insert is under way, so callers may use it without checking
    // the state.
    if (Address().Active() && Editing(Address())) Address().Post();
}
void tAddDbi::PostSpare() {
    if (Spare().Active() && Editing(Spare())) Spare().Post();
}
void tAddDbi::EditRecord() {
    if (Address().Active() && !Editing(Address())) Address().Edit();
}
void tAddDbi::EditSpare() {
    if (Spare().Active() && !Editing(Spare())) Spare().Edit();
}

void tAddDbi::AppendRecord() {
    // Saves the record being edited before the new one is begun; the new one stays in insert state
    // for the caller to fill and post.
    PostPending();
    Address().Append();
}

void tAddDbi::DeleteRecord() {
    if (!Address().Active()) return;
    FlushBuffers();
    Address().Delete();
}

dataset::TDateTime tAddDbi::Now() const {
    return dataset::TimeStampToDateTime(
        dataset::MSecsToTimeStamp(tablestore::LocalTimestamp(clock_->Now())));
}

void tAddDbi::DuplicateRecord() {
    tabledb::TLksTable& table = Address();
    // Makes the next insert copy the current record. The guard resets it right after the insert,
    // even if that throws, so that later new records do not start as copies.
    table.CopyOnAppend = true;
    {
        const platform::Finally plain([&table] { table.CopyOnAppend = false; });
        table.Insert();
    }
    // Read once, so both dates of the duplicate are exactly equal.
    const dataset::TDateTime now = Now();
    table.FieldByName("ENTDATE").SetAsDateTime(now);
    table.FieldByName("LASTUSED").SetAsDateTime(now);
    table.Post();
}

void tAddDbi::DisableControls() {
    Address().DisableControls();
}
void tAddDbi::EnableControls() {
    Address().EnableControls();
}
void tAddDbi::DisableSpareControls() {
    Spare().DisableControls();
}
void tAddDbi::EnableSpareControls() {
    Spare().EnableControls();
}

void tAddDbi::SaveBookmark() {
    // There is one saved position, so a second save replaces the first.
    savedPosition_ = Address().GetBookmark();
}

void tAddDbi::RestoreBookmark() {
    if (!savedPosition_.empty()) Address().GotoBookmark(savedPosition_);
}

// ---- Tags and identifiers ---------------------------------------------------------------

int tAddDbi::CountTagged() {
    // Walks the table from the first record and counts the tagged ones, leaving out the
    // configuration record.
    tabledb::TLksTable& table = Address();
    const dataset::TBookmark start = table.GetBookmark();
    table.First();
    int count = 0;
    {
        table.DisableControls();
        BusyScope busy(*this);
        const platform::Finally enable([&table] { table.EnableControls(); });
        // The field object follows the cursor, so it is looked up once and read anew for each
        // record.
        const TField& tag = table.FieldByName("TAG");
        PaintPacer pacer(module_.Host());
        for (; !table.Eof(); table.Next()) {
            if (tag.AsString() == kTagged && !IsConfigRecord(table)) ++count;
            pacer.Step();
        }
    }
    // Done after the busy scope has ended, so the after-scroll handler can show the record
    // returned to.
    if (!start.empty()) table.GotoBookmark(start);
    return count;
}

bool tAddDbi::AnyRecordWithTag(std::string_view tag) {
    tabledb::TLksTable& table = Address();
    // An empty table has no record to mark, so the bookmark stays empty and the return below is
    // skipped.
    const dataset::TBookmark start = table.IsEmpty() ? dataset::TBookmark{} : table.GetBookmark();
    const std::string index = table.IndexName();
    bool found = false;
    {
        BusyScope busy(*this);
        table.DisableControls();
        // The index goes back before the bookmark, so the position is restored in the caller's
        // order. This guard runs before the busy scope ends, which keeps the after-scroll handler
        // quiet during the restore.
        const platform::Finally restore([&] {
            table.SetIndexName(index);
            if (!start.empty()) table.GotoBookmark(start);
            table.EnableControls();
        });
        table.SetIndexName("TAG");
        found = table.Locate("TAG", dataset::Variant(std::string(tag)), LocateOptions{});
        // An empty tag is also a missing one; the index keeps those first.
        if (!found && tag.empty()) {
            table.First();
            found = !table.Eof() && table.FieldByName("TAG").AsString().empty();
        }
    }
    return found;
}

bool tAddDbi::NoRecordsTagged() {
    return !AnyRecordWithTag(kTagged);
}

// True when no record has an empty tag. On an empty table both this and NoRecordsTagged are true,
// since neither search finds a record.
bool tAddDbi::AllRecordsTagged() {
    return !AnyRecordWithTag("");
}

// A hit leaves the table on the found record, and the delete and tag methods below then act on
// that current record.
bool tAddDbi::TableWithID(tabledb::TLksTable& table, std::int32_t id) {
    return table.Locate("ID", dataset::Variant(static_cast<int>(id)), LocateOptions{});
}

bool tAddDbi::DeleteByID(std::int32_t id) {
    if (!TableWithID(Address(), id)) return false;
    Address().Delete();
    return true;
}

bool tAddDbi::TagByID(std::int32_t id) {
    if (!TableWithID(Address(), id)) return false;
    // Leaves the record in edit state; the tag is saved when the caller posts.
    SetFieldText("TAG", kTagged);
    return true;
}

bool tAddDbi::DeleteSpareByID(std::int32_t id) {
    if (!TableWithID(Spare(), id)) return false;
    Spare().Delete();
    return true;
}

// ---- Locating ---------------------------------------------------------------------------

bool tAddDbi::FindOnIndex(std::string_view text) {
    try {
        LocateOptions options;
        options.Set(LocateOption::CaseInsensitive, true);
        options.Set(LocateOption::PartialKey, true);
        // The index name serves as the field name, so this works for indexes named after their
        // field. With the index LAST, the text mil finds Miller.
        return Address().Locate(Address().IndexName(), dataset::Variant(std::string(text)),
                                options);
    } catch (...) {
        // The quick search: a text the index cannot take is simply not found.
        return false;
    }
}

// Both flags are turned round into locate options. With both false, smi finds Smith; with
// wholeValue true it does not. Errors reach the caller, unlike in FindOnIndex.
bool tAddDbi::LocateByField(std::string_view fieldName, std::string_view text, bool caseSensitive,
                            bool wholeValue) {
    LocateOptions options;
    options.Set(LocateOption::CaseInsensitive, !caseSensitive);
    options.Set(LocateOption::PartialKey, !wholeValue);
    return Address().Locate(fieldName, dataset::Variant(std::string(text)), options);
}

// ---- Case changes and the clipboard -----------------------------------------------------

void tAddDbi::MixedCaseRecord() {
    addresses::MixedCaseRecord(Address());
}

void tAddDbi::SetRecordCase(int upperCase) {
    // Values other than 0 and 1, such as 2 or -1, give Kept.
    addresses::SetRecordCase(Address(), upperCase == 0   ? RecordCase::Lower
                                        : upperCase == 1 ? RecordCase::Upper
                                                         : RecordCase::Kept);
}

void tAddDbi::CopyRecordToClipboard() {
    tabledb::TLksTable& table = Address();
    std::string text;
    // Each field takes one line in table order, and an empty field still gives a blank line, so
    // the line positions stay the same from record to record.
    for (int i = 0; i < table.FieldCount(); ++i) text += table.Fields(i).AsString() + "\r\n";
    module_.Host().SetClipboardText(text);
}

}  // namespace lks::addresses
