/*
 * Turns one address record into the lines printed for it. GetAddressLines walks the lines of the
 * current format, BuildAddressFormatLine joins the slots' field texts into one string, and
 * KeepAddressLine decides whether an empty result stays in the list. Nothing is kept between
 * calls: the format, the record and the options are passed in each time.
 */
#include "addresses/address_lines.h"

#include "addresses/short_string_slot.h"
#include "dataset/dataset.h"
#include "dataset/field.h"

#include <array>

namespace lks::addresses {

std::string TDataSetAddressRecord::FieldText(std::string_view fieldName) const {
    return dataSet_.FieldByName(fieldName).AsString();
}

std::string BuildAddressFormatLine(const TAddrFrmtObj& formats, const TAddressFormatLine& line,
                                   const TAddressRecord& record,
                                   const TAddressLineOptions& options) {
    std::array<std::string, 5> texts;
    for (std::size_t slot = 0; slot < line.size(); ++slot)
        if (!line[slot].empty()) texts[slot] = record.FieldText(line[slot]);

    // Punctuation goes on before the blanks, so "Salem" becomes "Salem," and then "Salem, ". An
    // empty text is skipped so that no lone comma or period is printed.
    if (options.CommaAfterCity && line[0] == "CITY" && !texts[0].empty()) texts[0] += ",";
    if (options.PeriodAfterInitial)
        for (std::size_t slot = 0; slot < 3; ++slot)
            if (line[slot] == "INIT" && !texts[slot].empty()) texts[slot] += ".";
    for (std::size_t slot = 0; slot < 4; ++slot)
        if (!texts[slot].empty()) texts[slot] += " ";

    std::string result;
    for (const std::string& text : texts) result += text;

    const auto tooLong = [&] {
        // The count includes added punctuation and blanks; a line of exactly MaxLineLength is left
        // alone.
        return static_cast<int>(CharCount(result)) > formats.Current().MaxLineLength;
    };
    if (line[0] == "PREFIX" && tooLong())
        result = formats.ShortenNameLine(texts[0], texts[1], texts[2], texts[3]);
    else if (line[0] == "CITY" && tooLong())
        result = formats.ShortenCityLine(texts[0], texts[1], texts[2]);
    return result;
}

bool KeepAddressLine(std::string_view line, const TAddressLineOptions& options) {
    return !line.empty() || options.PrintBlankAddressLines;
}

std::vector<std::string> GetAddressLines(const TAddrFrmtObj& formats, const TAddressRecord& record,
                                         const TAddressLineOptions& options) {
    std::vector<std::string> lines;
    for (const TAddressFormatLine& formatLine : formats.Current().Lines) {
        std::string line = BuildAddressFormatLine(formats, formatLine, record, options);
        if (KeepAddressLine(line, options)) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace lks::addresses
