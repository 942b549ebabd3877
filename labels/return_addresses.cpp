#include "labels/return_addresses.h"

#include <system_error>

#include "dataset/field.h"
#include "platform/file_case.h"
#include "platform/file_move.h"

namespace lks::labels {

namespace {

constexpr int kFieldSize = 50;

std::string LineField(int number) {
    return "LINE" + std::to_string(number);
}

// Opens the table for one operation and closes it after; the records stay in memory.
class OpenFor {
  public:
    explicit OpenFor(addresses::TMemDataSet& table) : table_(table) {
        if (!table_.Active()) table_.Open();
    }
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
            for (const char* name :
                 {"DESCRIPT", "LINE1", "LINE2", "LINE3", "LINE4", "LINE5", "LINE6"})
                table_.FieldByName(name);
            table_.SetOrderBy("DESCRIPT");
            table_.Close();
            return;
        } catch (const std::exception& e) {
            loadError_ = e.what();
            if (table_.Active()) table_.Close();
            table_.EmptyTable();
        }
    }
    DefineFields();
}

void TDMReturn::DefineFields() {
    table_.FieldsDefinition().Clear();
    table_.FieldsDefinition().Add("DESCRIPT", dataset::FieldType::String, kFieldSize);
    for (int line = 1; line <= kReturnAddressLines; ++line)
        table_.FieldsDefinition().Add(LineField(line), dataset::FieldType::String, kFieldSize);
}

void TDMReturn::Save() {
    if (!loadError_.empty()) {
        // The unreadable file is kept beside the new one, never written over.
        if (!platform::SetDamagedFileAside(file_))
            throw addresses::EMemFileError("Cannot create file " + file_.string());
        loadError_.clear();
    }
    table_.SaveToFile(file_);
}

bool tRT::IsEmpty() {
    OpenFor open(store_.tblReturn());
    return store_.tblReturn().IsEmpty();
}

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
    if (!Find(description)) return;
    lines.clear();
    for (int line = 1; line <= kReturnAddressLines; ++line) {
        std::string text = table.FieldByName(LineField(line)).AsString();
        if (!text.empty()) lines.push_back(std::move(text));
    }
}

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
    for (int line = 1; line <= kReturnAddressLines; ++line) {
        table.Edit();
        table.FieldByName(LineField(line)).SetAsString("");
        table.Post();
    }
    table.Edit();
    StoreLines(lines);
    table.Post();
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
    store_.Save();
}

}  // namespace lks::labels
