#include "transfer/address_table_transfer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/field_names.h"
#include "dataset/field.h"
#include "tabledb/table.h"

namespace lks::transfer {

namespace {

// The longest start of the text that fits the size without splitting a UTF-8 character.
std::string_view CutToSize(std::string_view text, std::size_t size) {
    if (text.size() <= size) return text;
    std::size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

void AddressTableImportTarget::Append() {
    module_.AddDbi().AppendRecord();
}

void AddressTableImportTarget::SetText(std::string_view field, std::string_view text) {
    const platform::TField& target = module_.tblAddress().FieldByName(field);
    if (target.DataType() == platform::FieldType::String && target.Size() > 0)
        text = CutToSize(text, static_cast<std::size_t>(target.Size()));
    module_.AddDbi().SetFieldText(field, text);
}

void AddressTableImportTarget::MarkImported() {
    addresses::tAddDbi& dbi = module_.AddDbi();
    const platform::TDateTime today = dbi.Now();
    dbi.SetFieldDate("ENTDATE", today);
    dbi.SetFieldDate("LASTUSED", today);
    dbi.SetFieldInteger("ID", -10000);
}

void AddressTableImportTarget::Post() {
    module_.AddDbi().PostRecord();
}

int ExportAddressTable(addresses::TDBIDM& module, const addresses::TFldObj* names,
                       std::span<const std::string> fields, ExportSeparator separator,
                       const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Can't make " + file.string());
    std::vector<std::string> header;
    for (const std::string& field : fields) {
        std::string shown = names != nullptr ? names->GetDisplayName(field) : std::string();
        header.push_back(shown.empty() ? field : std::move(shown));
    }
    addresses::tAddDbi& dbi = module.AddDbi();
    tabledb::TLksTable& table = module.tblAddress();
    const addresses::tAddDbi::BusyScope busy(dbi);
    dbi.DisableControls();
    struct Restore {
        addresses::tAddDbi& dbi;
        ~Restore() { dbi.EnableControls(); }
    } restore{dbi};
    dbi.SaveBookmark();
    dbi.First();
    const int count = WriteTextExport(out, header, separator, [&](std::vector<std::string>& row) {
        if (!table.Active() || table.Eof()) return false;
        row.clear();
        for (const std::string& field : fields) row.push_back(dbi.GetFieldText(field));
        dbi.NextRecord();
        return true;
    });
    dbi.RestoreBookmark();
    out.close();
    if (!out) throw std::runtime_error("Can't make " + file.string());
    return count;
}

void SaveExportFieldList(const std::filesystem::path& file, std::span<const std::string> fields) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& field : fields) out << field << "\r\n";
}

std::vector<std::string> LoadExportFieldList(const std::filesystem::path& file) {
    std::vector<std::string> fields;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (std::find(kExportFields.begin(), kExportFields.end(), line) != kExportFields.end())
            fields.push_back(line);
    }
    return fields;
}

}  // namespace lks::transfer
