// Filters and searches of TLksDataSet.

#include "dataset/dataset_text.h"
#include "platform/scope_guard.h"
#include "tabledb/dataset.h"
#include "tablestore/engine_error.h"

#include <algorithm>
#include <cstring>

namespace lks::tabledb {
namespace {

using dataset::DataSetState;
using dataset::FieldType;
using dataset::LocateOption;
using dataset::RecordBuffer;
using dataset::Variant;

// Under a partial key a trailing "*" of the last text value stands for "any rest" and is
// dropped, the same on every search path; the rest is the prefix.
Variant WithoutTrailingStar(const std::vector<dataset::TField*>& fields, const Variant& values,
                            const dataset::TFormatSettings& settings) {
    // A lone value for one field is taken as it is; otherwise the value must be an array, and its
    // element at the last field's place is tested. "Smi*" gives "Smi" and "a**" gives "a*", since
    // one star is dropped. A null, an empty text or a text without the star comes back unchanged.
    const bool single = fields.size() == 1 && !values.IsArray();
    const Variant& last = single ? values : values.Element(fields.size() - 1);
    if (last.IsNull()) return values;
    std::string text = last.ToText(settings);
    if (text.empty() || text.back() != '*') return values;
    text.pop_back();
    if (single) return Variant(std::move(text));
    // The star is cut in a copy, because the caller's array is const and the other key values must
    // stay as they were.
    Variant::Array copy = values.GetArray();
    copy[fields.size() - 1] = Variant(std::move(text));
    return Variant(std::move(copy));
}

// Counts the bytes before the first zero; a value without a zero counts in full.
std::size_t TextLength(std::span<const std::uint8_t> value) {
    return static_cast<std::size_t>(std::find(value.begin(), value.end(), 0) - value.begin());
}

}  // namespace

// Field access inside the work goes to the given buffer instead of the active record. The guard
// puts back the previous filter buffer and state even if the work throws, so calls can be nested.
void TLksDataSet::InFilterState(RecordBuffer& buffer, const std::function<void()>& work) {
    RecordBuffer* const previous = FilterBuffer();
    const DataSetState saved = SetTempState(DataSetState::Filter);
    SetFilterBuffer(&buffer);
    platform::Finally restore([&] {
        SetFilterBuffer(previous);
        RestoreState(saved);
    });
    work();
}

// ---- Filters ----------------------------------------------------------------------------

FilterId TLksDataSet::MakeTextFilter(std::string_view text, dataset::FilterOptions options) {
    return filters_->AddExpression(text, options.Contains(dataset::FilterOption::NoPartialCompare),
                                   options.Contains(dataset::FilterOption::CaseInsensitive));
}

FilterId TLksDataSet::MakeRecordFilter() {
    return filters_->AddCallback(
        [this](std::span<const std::uint8_t> record) { return RecordFilterCallback(record); });
}

// Builds the filters from the stored text and handler; id 0 means there is none. They are made
// even while Filtered() is off, because SetFiltered and FindRecord later activate them by id.
void TLksDataSet::MakeFilters() {
    if (!Filter().empty()) textFilter_ = MakeTextFilter(Filter(), FilterOptions());
    if (OnFilterRecord()) recordFilter_ = MakeRecordFilter();
    if (Filtered()) {
        if (textFilter_ != 0) filters_->Activate(textFilter_);
        if (recordFilter_ != 0) filters_->Activate(recordFilter_);
    }
}

// Callers make the replacement first, so a failure there leaves the slot alone. The old filter is
// dropped while the slot still holds its id. The new one, or 0 for none, becomes active at once if
// the dataset is filtered.
void TLksDataSet::ReplaceFilter(FilterId& slot, FilterId replacement) {
    if (Filtered()) {
        CursorPosChanged();
        DestroyLookupCursor();
    }
    if (slot != 0) filters_->Drop(slot);
    slot = replacement;
    if (slot != 0 && Filtered()) filters_->Activate(slot);
    ForgetDisplayCursor();
}

bool TLksDataSet::RecordFilterCallback(std::span<const std::uint8_t> record) {
    // The buffer is made at the first call and reused, so a scan does not allocate one for each
    // record.
    if (!filterRecord_) filterRecord_ = AllocRecordBuffer();
    std::copy(record.begin(), record.end(), filterRecord_->Data.begin());
    // A handler that leaves the flag alone accepts the record. If it throws a std::exception, the
    // error goes to InternalHandleException and, once that returns, the flag as it stood decides.
    bool accept = true;
    InFilterState(*filterRecord_, [&] {
        try {
            if (OnFilterRecord()) OnFilterRecord()(*this, accept);
        } catch (const std::exception&) {
            InternalHandleException();
        }
    });
    return accept;
}

void TLksDataSet::SetFilter(std::string_view text) {
    if (Active()) {
        CheckBrowseMode();
        if (text != Filter()) {
            // Made before anything changes, so a faulty expression leaves the old filter.
            const FilterId made = text.empty() ? 0 : MakeTextFilter(text, FilterOptions());
            ReplaceFilter(textFilter_, made);
        }
    }
    // While closed, storing the text is all that happens; MakeFilters reads it later. While open,
    // it is stored after the new filter exists, so an error in the expression keeps the old text
    // too.
    TDataSet::SetFilter(text);
    if (Active() && Filtered()) First();
}

void TLksDataSet::SetFilterOptions(dataset::FilterOptions options) {
    if (Active()) {
        CheckBrowseMode();
        // The filter is built as an argument, before ReplaceFilter runs, so an error leaves the
        // old one in place. The new options are passed on because FilterOptions() still returns
        // the old ones here.
        if (options != FilterOptions() && !Filter().empty())
            ReplaceFilter(textFilter_, MakeTextFilter(Filter(), options));
    }
    TDataSet::SetFilterOptions(options);
    if (Active() && Filtered()) First();
}

void TLksDataSet::SetFiltered(bool value) {
    if (!Active()) {
        TDataSet::SetFiltered(value);
        return;
    }
    CheckBrowseMode();
    if (value != Filtered()) {
        DestroyLookupCursor();
        // Both filters stay registered and just change between active and inactive, so switching
        // back does not parse the expression again.
        for (const FilterId filter : {textFilter_, recordFilter_}) {
            if (filter == 0) continue;
            if (value)
                filters_->Activate(filter);
            else
                filters_->Deactivate(filter);
        }
        ForgetDisplayCursor();
        TDataSet::SetFiltered(value);
    }
    First();
}

void TLksDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
    if (!Active()) {
        TDataSet::SetOnFilterRecord(std::move(handler));
        return;
    }
    CheckBrowseMode();
    // Tested here because the next line moves the handler away.
    const bool assigned = static_cast<bool>(handler);
    TDataSet::SetOnFilterRecord(std::move(handler));
    ReplaceFilter(recordFilter_, assigned ? MakeRecordFilter() : 0);
    if (Filtered()) First();
}

// ---- Searches ---------------------------------------------------------------------------

bool TLksDataSet::FindRecord(bool restart, bool goForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    UpdateCursorPos();
    CursorPosChanged();
    // An unfiltered dataset can still be searched by its filters: they are switched on for this
    // one step. The ids are noted so that exactly these are switched off again.
    const bool activate = !Filtered();
    std::vector<FilterId> activated;
    if (activate) {
        for (const FilterId filter : {textFilter_, recordFilter_}) {
            if (filter == 0) continue;
            filters_->Activate(filter);
            activated.push_back(filter);
        }
    }
    bool found = false;
    {
        platform::Finally deactivate([&] {
            for (const FilterId filter : activated) filters_->Deactivate(filter);
        });
        // A restart begins before the first record or after the last one, and the single step
        // below then finds the outermost match. Without it the step goes on from the cursor's
        // place.
        if (restart) {
            if (goForward)
                InternalFirst();
            else
                InternalLast();
        }
        found =
            GetRecord(TempBuffer(), goForward ? dataset::GetMode::Next : dataset::GetMode::Prior,
                      true) == dataset::GetResult::Ok;
    }
    // The temporary filters are off again by now, so the rows read around the match are not
    // limited to matches.
    if (found) {
        Resync({dataset::ResyncMode::Center});
        SetFound(true);
        DoAfterScroll();
    }
    return found;
}

bool TLksDataSet::IndexServes(const std::vector<dataset::TField*>& fields,
                              bool caseInsensitive) const {
    // The fields must be the leading index fields in the same order, with the same case rule. For
    // an index on fields 3, 1, 5 the list 3, 1 is served, but 1, 3 is not.
    if (caseInsensitive != indexCaseInsensitive_ || fields.size() > indexFields_.size())
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i]->FieldNo() != indexFields_[i]) return false;
    }
    return !fields.empty();
}

std::vector<SearchTerm> TLksDataSet::SearchTerms(const std::vector<dataset::TField*>& fields,
                                                 const Variant& keyValues,
                                                 dataset::LocateOptions options) {
    // Each value goes through its field's assignment, so it is converted and checked as on
    // any write; the engine form is then read back from the scratch record.
    std::vector<SearchTerm> terms;
    // Must run inside InFilterState on the temporary buffer, with its image cleared: the
    // assignments below then land in this image and not in the active record.
    const std::span<std::uint8_t> image = Image(TempBuffer());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        dataset::TField& field = *fields[i];
        const Variant& value =
            (fields.size() == 1 && !keyValues.IsArray()) ? keyValues : keyValues.Element(i);
        SearchTerm term;
        term.fieldNumber = field.FieldNo();
        // A null, or an empty text for a text field, leaves the term without a value and the
        // cleared image untouched.
        if (!value.IsNull() &&
            !(IsTextType(field.DataType()) && value.ToText(FormatSettings()).empty())) {
            field.SetAsVariant(value);
            std::vector<std::uint8_t> bytes(tablestore::kValueBufferSize + 8);
            if (!cursor_->GetFieldValue(term.fieldNumber, image, bytes)) {
                term.value = std::move(bytes);
                // Just the last field can match by prefix. Its length is measured on the engine
                // form, so "Smi" stored as three bytes gives 3.
                if (field.DataType() == FieldType::String &&
                    options.Contains(LocateOption::PartialKey) && i + 1 == fields.size())
                    term.partialLength = static_cast<int>(TextLength(*term.value));
            }
        }
        terms.push_back(std::move(term));
    }
    return terms;
}

bool TLksDataSet::LocateRecord(std::string_view keyFields, const Variant& keyValues,
                               dataset::LocateOptions options, bool syncCursor) {
    CheckBrowseMode();
    CursorPosChanged();
    RecordBuffer& buffer = TempBuffer();
    const std::vector<dataset::TField*> fields = GetFieldList(keyFields);
    if (fields.empty()) return false;
    const bool caseInsensitive = options.Contains(LocateOption::CaseInsensitive);
    // A prefix makes sense for a string at the end of the key; with any other last field the
    // option is ignored and the match is exact.
    const bool partial = options.Contains(LocateOption::PartialKey) &&
                         fields.back()->DataType() == FieldType::String;
    const Variant values =
        partial ? WithoutTrailingStar(fields, keyValues, FormatSettings()) : keyValues;
    // Tries the dataset's own index first, then a lookup cursor. If neither serves the fields, the
    // pointer is null and the records are scanned below.
    tablestore::TDataCursor* cursor = IndexServes(fields, caseInsensitive)
                                          ? cursor_.get()
                                          : GetLookupCursor(keyFields, caseInsensitive);

    std::vector<SearchTerm> terms;
    InFilterState(buffer, [&] {
        cursor_->ClearRecordBuffer(Image(buffer));
        terms = SearchTerms(fields, values, options);
    });

    if (cursor != nullptr) {
        tablestore::KeySource key;
        // FindKey is given the temporary image as its record buffer, so the key is read from a
        // copy, which must live until the call returns.
        const std::vector<std::uint8_t> keyRecord(Image(buffer).begin(), Image(buffer).end());
        key.bytes = keyRecord;
        key.fieldCount = static_cast<int>(fields.size());
        // The last field leaves the count of whole fields and is matched by its length instead.
        // For "Smith" and "Jo*" that is one whole field and a partial length of 2.
        if (partial) {
            key.fieldCount -= 1;
            key.partialLength = terms.back().partialLength;
        }
        const bool found = cursor->FindKey(key, false, Image(buffer));
        // A hit on a lookup cursor leaves the dataset's cursor behind, so Locate has it moved to
        // the same record. Lookup needs just the buffer and passes false.
        if (found && syncCursor && cursor != cursor_.get()) {
            const int code = cursor_->SyncToCursor(*cursor);
            if (code != 0)
                tablestore::RaiseEngineError(static_cast<tablestore::EngineErrorCode>(code));
        }
        return found;
    }

    // The search joins the filters already active, so hidden records are not found. The guard
    // drops it on return or on an error; otherwise later reads would show matches alone.
    const FilterId search = filters_->AddSearch(std::move(terms), caseInsensitive);
    platform::Finally drop([&] { filters_->Drop(search); });
    filters_->Activate(search);
    cursor_->First();
    return GetRecord(buffer, dataset::GetMode::Next, true) == dataset::GetResult::Ok;
}

bool TLksDataSet::Locate(std::string_view keyFields, const Variant& keyValues,
                         dataset::LocateOptions options) {
    DoBeforeScroll();
    const bool found = LocateRecord(keyFields, keyValues, options, true);
    if (found) {
        Resync({dataset::ResyncMode::Exact, dataset::ResyncMode::Center});
        DoAfterScroll();
    }
    return found;
}

Variant TLksDataSet::Lookup(std::string_view keyFields, const Variant& keyValues,
                            std::string_view resultFields) {
    Variant result;
    // No options means a whole, case-sensitive match; a miss returns the empty Variant.
    if (!LocateRecord(keyFields, keyValues, {}, false)) return result;
    RecordBuffer& buffer = TempBuffer();
    // The search filled just the record image. Calculated fields are worked out before the read,
    // so that resultFields may name them, and filter state makes FieldValues read this buffer.
    GetCalcFields(buffer);
    InFilterState(buffer, [&] { result = FieldValues(resultFields); });
    return result;
}

}  // namespace lks::tabledb
