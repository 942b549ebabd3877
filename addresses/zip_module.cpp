/*
 * Finds the city and state of a ZIP in ten in-memory tables, one per first digit, each filled from
 * its file when first needed. LookupZip normalizes the text, picks the table by its first
 * character, has LoadZipData fill it if it is empty or closed, and then searches it. Bad input and
 * unknown ZIPs end in a message and no result, while load errors pass on to the caller.
 */
#include "addresses/zip_module.h"

#include "platform/dialogs.h"
#include "platform/file_case.h"

#include <filesystem>

namespace lks::addresses {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

TZipModule::TZipModule(std::filesystem::path locDataDir, platform::Dialogs& dialogs)
    : locDataDir_(std::move(locDataDir)), dialogs_(dialogs) {
    for (std::size_t d = 0; d < dataSets_.size(); ++d) {
        dataSets_[d] = std::make_unique<TMemDataSet>();
        dataSets_[d]->SetName("MemDataSet" + std::to_string(d));
    }
}

std::string TZipModule::NormalizeZip(std::string_view text) {
    if (text.size() < 5) return {};
    for (std::size_t i = 0; i < 5; ++i)
        if (!IsDigit(text[i])) return {};
    return std::string(text.substr(0, 10));
}

std::string TZipModule::ZipDataFileName(int digit) {
    return std::to_string(digit) + "-" + std::to_string(digit + 1) + ".mem";
}

std::string TZipModule::ZipRangeText(std::string_view fileName) {
    // The upper bound is the next digit followed by four zeros, so "9-10.mem" gives
    // "90000..100000".
    const int digit = fileName.empty() ? 0 : fileName.front() - '0';
    return std::string(fileName.substr(0, 1)) + "0000.." + std::to_string(digit + 1) + "0000";
}

bool TZipModule::ZipDataPresent(const std::filesystem::path& locDataDir) {
    std::error_code ec;
    // The error code overload makes a failed file check count as absent instead of throwing. The
    // file for digit 0 stands for the whole set.
    return std::filesystem::is_regular_file(
        platform::ResolveFileCase(locDataDir / ZipDataFileName(0)), ec);
}

void TZipModule::SetLoadProgress(TMemLoadProgress* progress) {
    for (auto& dataSet : dataSets_) dataSet->SetLoadProgress(progress);
}

std::optional<TZipPlace> TZipModule::LookupZip(std::string_view zip, TZipNotice& notice) {
    const std::string normal = NormalizeZip(zip);
    if (normal.empty()) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "invalid zip code"});
        return std::nullopt;
    }
    // NormalizeZip has checked that this character is a digit, so the index stays within the ten
    // tables.
    const int digit = normal.front() - '0';
    TMemDataSet& dataSet = MemDataSet(digit);
    // A table that is open but holds no records is loaded again.
    if (!dataSet.Active() || dataSet.StoredRecordCount() == 0)
        LoadZipData(dataSet, ZipDataFileName(digit), notice);
    if (!dataSet.Locate("ZIP", dataset::Variant(normal), {})) {
        dialogs_.ShowMessage(
            {platform::MessageKind::Plain, platform::Buttons::Ok, "Zip " + normal + " not found"});
        return std::nullopt;
    }
    return TZipPlace{dataSet.FieldByName("CITY").AsString(),
                     dataSet.FieldByName("STATE").AsString()};
}

void TZipModule::LoadZipData(TMemDataSet& dataSet, std::string_view fileName, TZipNotice& notice) {
    notice.ShowNotice("Loading Zips for: " + ZipRangeText(fileName));
    try {
        dataSet.Close();
        dataSet.LoadFromFile(locDataDir_ / std::string(fileName));
        dataSet.Open();
    } catch (...) {
        // What a failed load left behind is dropped, so the next lookup loads again.
        dataSet.Close();
        dataSet.EmptyTable();
        notice.HideNotice();
        throw;
    }
    notice.HideNotice();
}

}  // namespace lks::addresses
