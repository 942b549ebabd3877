#include "transfer/paradox_table.h"

// pxlib declares its functions without C linkage of their own.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/utf16.h"
#include "platform/windows1252.h"

namespace lks::transfer {

namespace {

// Paradox counts days from 1 January of the year 1; pxlib's calendar from its own day zero.
constexpr long kParadoxDayZero = 1721425;
constexpr int kMaxAlpha = 255;
constexpr int kMaxFieldName = 25;

// One pxlib document: its errors kept as text rather than printed.
class ParadoxDocument {
  public:
    ParadoxDocument()
        : doc_(PX_new3(&ParadoxDocument::OnError, nullptr, nullptr, nullptr, this)) {
        if (doc_ == nullptr) throw std::runtime_error("Paradox tables cannot be handled");
    }
    ~ParadoxDocument() {
        if (open_) PX_close(doc_);
        PX_delete(doc_);
    }
    ParadoxDocument(const ParadoxDocument&) = delete;
    ParadoxDocument& operator=(const ParadoxDocument&) = delete;

    pxdoc_t* Get() const { return doc_; }
    void SetOpen() { open_ = true; }
    const std::string& Error() const { return error_; }
    // Frees memory pxlib handed out.
    void Free(void* memory) const { doc_->free(doc_, memory); }

  private:
    static void OnError(pxdoc_t* /*doc*/, int type, const char* message, void* data) {
        auto* self = static_cast<ParadoxDocument*>(data);
        if (type != PX_Warning && self->error_.empty() && message != nullptr) self->error_ = message;
    }

    pxdoc_t* doc_;
    bool open_ = false;
    std::string error_;
};

std::string NumberText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string AsUtf8(std::string text) {
    if (platform::IsValidUtf8(text)) return text;
    return platform::Windows1252ToUtf8(text);
}

class ParadoxSource final : public RecordSource {
  public:
    explicit ParadoxSource(const std::filesystem::path& file) {
        const std::string name = file.string();
        if (PX_open_file(doc_.Get(), name.c_str()) < 0)
            throw std::runtime_error("Can't open " + name + " as a Paradox table" +
                                     (doc_.Error().empty() ? "" : ": " + doc_.Error()));
        doc_.SetOpen();
        if (PX_has_recode_support() > 0) PX_set_targetencoding(doc_.Get(), "UTF-8");
        for (const char* extension : {".mb", ".MB", ".Mb"}) {
            std::filesystem::path blob = file;
            blob.replace_extension(extension);
            std::error_code error;
            if (std::filesystem::exists(blob, error)) {
                PX_set_blob_file(doc_.Get(), blob.string().c_str());
                break;
            }
        }
        const int count = PX_get_num_fields(doc_.Get());
        for (int i = 0; i < count; ++i) {
            const pxfield_t* field = PX_get_field(doc_.Get(), i);
            fields_.push_back(*field);
            columns_.push_back(AsUtf8(field->px_fname != nullptr ? field->px_fname : ""));
        }
        records_ = PX_get_num_records(doc_.Get());
        buffer_.resize(static_cast<std::size_t>(std::max(PX_get_recordsize(doc_.Get()), 1)));
    }
    const std::vector<std::string>& Columns() const override { return columns_; }
    bool Next(std::vector<SourceValue>& row) override {
        while (record_ < records_) {
            int deleted = 0;
            pxdatablockinfo_t info{};
            const int at = record_++;
            if (PX_get_record2(doc_.Get(), at, buffer_.data(), &deleted, &info) == nullptr) {
                ++skipped_;
                continue;
            }
            if (deleted != 0) {
                ++skipped_;
                continue;
            }
            row.assign(fields_.size(), SourceValue{});
            int offset = 0;
            for (std::size_t f = 0; f < fields_.size(); ++f) {
                row[f] = Value(fields_[f], buffer_.data() + offset);
                offset += fields_[f].px_flen;
            }
            return true;
        }
        return false;
    }
    int Skipped() const override { return skipped_; }

  private:
    SourceValue Value(const pxfield_t& field, char* data) const {
        SourceValue value;
        // A field of zero bytes is blank, whatever its type.
        if (std::all_of(data, data + field.px_flen, [](char byte) { return byte == 0; }))
            return value;
        pxdoc_t* doc = doc_.Get();
        switch (field.px_ftype) {
            case pxfAlpha: {
                char* text = nullptr;
                if (PX_get_data_alpha(doc, data, field.px_flen, &text) > 0 && text != nullptr) {
                    value.text = AsUtf8(text);
                    doc_.Free(text);
                }
                break;
            }
            case pxfDate: {
                long days = 0;
                if (PX_get_data_long(doc, data, field.px_flen, &days) > 0) {
                    value.isDate = true;
                    PX_SdnToGregorian(days + kParadoxDayZero, &value.year, &value.month,
                                      &value.day);
                    value.text = std::to_string(value.day) + "/" + std::to_string(value.month) +
                                 "/" + std::to_string(value.year);
                }
                break;
            }
            case pxfShort: {
                short number = 0;
                if (PX_get_data_short(doc, data, field.px_flen, &number) > 0)
                    value.text = std::to_string(number);
                break;
            }
            case pxfLong:
            case pxfAutoInc: {
                long number = 0;
                if (PX_get_data_long(doc, data, field.px_flen, &number) > 0)
                    value.text = std::to_string(number);
                break;
            }
            case pxfNumber:
            case pxfCurrency: {
                double number = 0;
                if (PX_get_data_double(doc, data, field.px_flen, &number) > 0)
                    value.text = NumberText(number);
                break;
            }
            case pxfLogical: {
                char flag = 0;
                if (PX_get_data_byte(doc, data, field.px_flen, &flag) > 0)
                    value.text = flag != 0 ? "True" : "False";
                break;
            }
            case pxfMemoBLOb:
            case pxfFmtMemoBLOb: {
                if (PX_has_blob_file(doc) <= 0) break;
                char* blob = nullptr;
                int mod = 0;
                int size = 0;
                if (PX_get_data_blob(doc, data, field.px_flen, &mod, &size, &blob) > 0 &&
                    blob != nullptr) {
                    value.text = AsUtf8(std::string(blob, static_cast<std::size_t>(size)));
                    doc_.Free(blob);
                }
                break;
            }
            default:
                break;
        }
        return value;
    }

    ParadoxDocument doc_;
    std::vector<pxfield_t> fields_;
    std::vector<std::string> columns_;
    std::vector<char> buffer_;
    int records_ = 0;
    int record_ = 0;
    int skipped_ = 0;
};

pxfield_t FieldOf(const ExportColumn& column, std::vector<std::string>& names) {
    std::string name = platform::Utf8ToWindows1252(column.name).substr(0, kMaxFieldName);
    names.push_back(std::move(name));
    pxfield_t field{};
    switch (column.kind) {
        case ColumnKind::Integer:
            field.px_ftype = pxfLong;
            field.px_flen = 4;
            break;
        case ColumnKind::Number:
            field.px_ftype = pxfNumber;
            field.px_flen = 8;
            break;
        case ColumnKind::Date:
            field.px_ftype = pxfDate;
            field.px_flen = 4;
            break;
        case ColumnKind::Boolean:
            field.px_ftype = pxfLogical;
            field.px_flen = 1;
            break;
        case ColumnKind::Memo:
            field.px_ftype = pxfAlpha;
            field.px_flen = kMaxAlpha;
            break;
        case ColumnKind::Text:
            field.px_ftype = pxfAlpha;
            field.px_flen = std::clamp(column.width, 1, kMaxAlpha);
            break;
    }
    return field;
}

}  // namespace

std::unique_ptr<RecordSource> OpenParadoxSource(const std::filesystem::path& file) {
    return std::make_unique<ParadoxSource>(file);
}

int WriteParadoxExport(const std::filesystem::path& file, const std::vector<ExportColumn>& columns,
                       const RowSource& rows) {
    ParadoxDocument doc;
    std::vector<std::string> names;
    names.reserve(columns.size());
    std::vector<pxfield_t> fields;
    for (const ExportColumn& column : columns) fields.push_back(FieldOf(column, names));
    // pxlib takes the names as its own and frees them with the document.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto* name = static_cast<char*>(doc.Get()->malloc(doc.Get(), names[i].size() + 1, "name"));
        std::memcpy(name, names[i].c_str(), names[i].size() + 1);
        fields[i].px_fname = name;
    }
    auto* owned = static_cast<pxfield_t*>(
        doc.Get()->malloc(doc.Get(), sizeof(pxfield_t) * std::max<std::size_t>(fields.size(), 1),
                          "fields"));
    std::copy(fields.begin(), fields.end(), owned);
    const std::string name = file.string();
    if (PX_create_file(doc.Get(), owned, static_cast<int>(fields.size()), name.c_str(),
                       pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("Can't write " + name +
                                 (doc.Error().empty() ? "" : ": " + doc.Error()));
    doc.SetOpen();
    PX_set_tablename(doc.Get(), file.stem().string().c_str());
    std::vector<char> record(static_cast<std::size_t>(std::max(PX_get_recordsize(doc.Get()), 1)));
    int written = 0;
    for (ExportRow row; rows(row);) {
        std::fill(record.begin(), record.end(), '\0');
        int offset = 0;
        for (std::size_t c = 0; c < fields.size() && c < row.size(); ++c) {
            const ExportValue& value = row[c];
            char* data = record.data() + offset;
            const int length = fields[c].px_flen;
            offset += length;
            if (value.null) continue;
            switch (fields[c].px_ftype) {
                case pxfAlpha: {
                    std::string text = platform::Utf8ToWindows1252(value.text);
                    text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
                    PX_put_data_alpha(doc.Get(), data, length, text.data());
                    break;
                }
                case pxfLong: {
                    long number = 0;
                    std::from_chars(value.text.data(), value.text.data() + value.text.size(),
                                    number);
                    PX_put_data_long(doc.Get(), data, length, static_cast<int>(number));
                    break;
                }
                case pxfNumber: {
                    double number = 0;
                    std::from_chars(value.text.data(), value.text.data() + value.text.size(),
                                    number);
                    PX_put_data_double(doc.Get(), data, length, number);
                    break;
                }
                case pxfDate:
                    PX_put_data_long(
                        doc.Get(), data, length,
                        static_cast<int>(PX_GregorianToSdn(value.year, value.month, value.day) -
                                         kParadoxDayZero));
                    break;
                case pxfLogical:
                    PX_put_data_byte(doc.Get(), data, length,
                                     value.text == "True" || value.text == "T" ? 1 : 0);
                    break;
                default:
                    break;
            }
        }
        if (PX_put_record(doc.Get(), record.data()) < 0)
            throw std::runtime_error("Can't write " + name +
                                     (doc.Error().empty() ? "" : ": " + doc.Error()));
        ++written;
    }
    return written;
}

}  // namespace lks::transfer
