/*
 * Fills the bracketed placeholders of a cover page and keeps a folder supplied with a default
 * page. The plain-text filler and the document filler share one left-to-right scan, which reports
 * each match as an offset into UTF-16 text plus an index into the values. FilledCoverPageRtf runs
 * the whole chain in memory: load the file, add the note paragraph, fill, save to a string. The
 * template on disk is only read there.
 */
#include "fax/cover_page.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_case.h"
#include "platform/text_case.h"
#include "platform/utf16.h"
#include "richtext/document/paragraph.h"
#include "richtext/document/rtf_text_io.h"

namespace lks::fax {

namespace fs = std::filesystem;

namespace {

// Offset and length count UTF-16 units of the scanned text, not UTF-8 bytes.
struct Match {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::size_t value = 0;  // index into the values
};

// The placeholders of text, left to right, none overlapping.
std::vector<Match> FindPlaceholders(std::u16string_view text,
                                    const std::vector<std::u16string>& keys) {
    std::vector<Match> matches;
    // The loop has no step of its own: a match jumps past the whole key, anything else moves on by
    // one unit. In "[[Date]" the first bracket matches no key, so the scan goes to offset 1 and
    // finds "[Date]" there.
    for (std::size_t at = 0; at < text.size();) {
        bool found = false;
        if (text[at] == u'[') {
            for (std::size_t k = 0; k < keys.size(); ++k) {
                // Keys match exactly, case included. The closing bracket is part of the key, so
                // "[Sender]" cannot match the start of "[Sender Phone]" and the order of the keys
                // does not matter for them. Near the end of the text substr returns fewer units,
                // which simply compare unequal.
                if (text.substr(at, keys[k].size()) != keys[k]) continue;
                matches.push_back({at, keys[k].size(), k});
                at += keys[k].size();
                found = true;
                break;
            }
        }
        if (!found) ++at;
    }
    return matches;
}

// Keeps the order of the values, so an index found among the keys also selects the matching value.
std::vector<std::u16string> Keys(const CoverPageValues& values) {
    std::vector<std::u16string> keys;
    for (const auto& [key, value] : values) keys.push_back(platform::Utf8ToUtf16(key));
    return keys;
}

}  // namespace

CoverPageValues CoverPagePlaceholders(const CoverPageData& data) {
    return {{"[Date]", data.date},
            {"[Time]", data.time},
            {"[Sender]", data.sender},
            {"[Title]", data.title},
            {"[Recipient]", data.recipient},
            {"[Recipient Phone]", data.recipientPhone},
            {"[Recipient Company]", data.recipientCompany},
            {"[Sender Phone]", data.senderPhone},
            {"[Total Pages]", std::to_string(data.totalPages) + " pages including Cover Page"}};
}

std::u16string FillPlaceholders(std::u16string_view text, const CoverPageValues& values) {
    const std::vector<std::u16string> keys = Keys(values);
    std::u16string filled;
    // End of the part of the source already dealt with. For "To: [Title]!" and the title "Hi", the
    // match is at 4 with length 7: "To: " and "Hi" are appended, this becomes 11, and the tail "!"
    // follows after the loop.
    std::size_t copied = 0;
    for (const Match& match : FindPlaceholders(text, keys)) {
        filled += text.substr(copied, match.offset - copied);
        filled += platform::Utf8ToUtf16(values[match.value].second);
        copied = match.offset + match.length;
    }
    filled += text.substr(copied);
    return filled;
}

int FillCoverPage(richtext::TRtRTFText& text, const CoverPageValues& values) {
    const std::vector<std::u16string> keys = Keys(values);
    int replaced = 0;
    for (richtext::TParagraph* par = text.FirstPar(); par != nullptr; par = par->Next().get()) {
        // The paragraph's characters and the attribute of each.
        std::u16string chars;
        std::vector<richtext::TAttr> attrs;
        // The lines are joined first, so a placeholder that wraps from one line to the next is
        // still found, and offsets count from the start of the paragraph.
        for (const richtext::TLine* line = par->FirstLine().get(); line != nullptr;
             line = line->Next().get()) {
            chars += line->Text();
            // One attribute is stored per character, a default one where the line has none,
            // because attrs is indexed below with offsets into chars.
            for (int32_t i = 0; i < line->Length(); ++i)
                attrs.push_back(line->HasAttrs() ? line->Attrs()[static_cast<std::size_t>(i)]
                                                 : richtext::TAttr{});
        }
        const std::vector<Match> matches = FindPlaceholders(chars, keys);
        // From the last to the first, so the offsets before stay good.
        for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
            // Taken from the copy made before any edit, so deleting the placeholder does not lose
            // its formatting.
            const richtext::TAttr attr = attrs[it->offset];
            const auto offset = static_cast<int32_t>(it->offset);
            text.DeleteTextInParagraph(*par, offset, static_cast<int32_t>(it->length));
            const std::u16string value = platform::Utf8ToUtf16(values[it->value].second);
            // An empty value just removes the placeholder, which still counts as replaced.
            if (!value.empty()) text.InsertTextInParagraph(*par, offset, &attr, value);
            ++replaced;
        }
    }
    // Signalled once after all edits, and not at all when nothing matched.
    if (replaced > 0) text.TextChanged();
    return replaced;
}

void AddNoteParagraph(richtext::TRtRTFText& text) {
    // After the last paragraph.
    const int count = text.CountParagraphs(text.FirstPar(), nullptr);
    // The position passed is at least 1, even when the count comes back as 0.
    richtext::TParagraph* note = text.InsertParagraphText(std::max(count, 1), u"", nullptr);
    if (note == nullptr) return;
    note->SetAlignment(richtext::TParAlign::paralLeft);
    note->SetIndentFirst(0);
    note->SetIndentLeft(720);
    note->SetIndentRight(720);
    text.TextChanged();
}

std::string FilledCoverPageRtf(const fs::path& file, const CoverPageValues& values) {
    richtext::TRtRTFTextIo text;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file " + file.string());
    // Either an empty result or a nonzero I/O result counts as a failed load, so an unreadable
    // page throws instead of yielding a blank cover.
    if (text.LoadFromStream(in).empty() || text.LastIOResult() != 0)
        throw std::runtime_error("Cannot read " + file.string());
    AddNoteParagraph(text);
    FillCoverPage(text, values);
    // Must be set before SaveToStream, since the caller expects RTF whatever the options held
    // after loading.
    text.Options().TextSaveFormat = "RTF";
    std::ostringstream out;
    text.SaveToStream(out);
    if (text.LastIOResult() != 0) throw std::runtime_error("Cannot write " + file.string());
    return out.str();
}

std::string DefaultCoverPageRtf() {
    // Sizes are in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches. The bracketed
    // names must stay spelled as in CoverPagePlaceholders, or they are sent as plain text.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720"
           "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
           "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green128\\blue0;"
           "\\red0\\green0\\blue255;\\red255\\green255\\blue0;\\red255\\green0\\blue255;"
           "\\red128\\green0\\blue128;\\red128\\green0\\blue0;\\red0\\green255\\blue0;"
           "\\red0\\green255\\blue255;\\red0\\green128\\blue128;\\red0\\green0\\blue128;"
           "\\red255\\green255\\blue255;\\red192\\green192\\blue192;\\red128\\green128\\blue128;"
           "\\red255\\green255\\blue255;}\r\n"
           "\\paperw12240\\paperh15840\\margl1880\\margr1880\\margt1440\\margb1440\r\n"
           "{\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}\r\n"
           "\\pard\\plain\\qc\\f0\\fs28\\b [Title]\\par\r\n"
           "\\pard\\plain\\qc\\f0\\fs36\\b Fax Cover Sheet\\par\r\n"
           "\\pard\\plain\\ql\\f0\\fs28\\b \\par\r\n"
           "\\par\r\n"
           "\\par\r\n"
           "From:\\tab\\tab [Sender]\\par\r\n"
           "Our Phone:\\tab [Sender Phone]\\par\r\n"
           "To:\\tab\\tab\\tab [Recipient]\\par\r\n"
           "Your Phone:\\tab [Recipient Phone]\\par\r\n"
           "Date:\\tab\\tab\\tab [Date]\\par\r\n"
           "Time:\\tab\\tab [Time]\\par\r\n"
           "\\par\r\n"
           "\\par\r\n"
           // The last paragraph has no mark of its own; its words keep it a paragraph.
           "\\ql\\f0\\fs28\\b\r\n"
           "}\r\n";
}

fs::path EnsureDefaultCoverPage(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path file = platform::ResolveFileCase(folder / kDefaultCoverPageName);
    // A page that already exists is left alone, so the user's edits to it survive.
    if (!fs::exists(file, ec)) platform::WriteFileAtomicallyOwnerOnly(file, DefaultCoverPageRtf());
    return file;
}

std::vector<std::string> ListCoverPages(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const fs::directory_entry& file : fs::directory_iterator(folder, ec)) {
        const std::string name = file.path().filename().string();
        if (file.is_regular_file(ec) &&
            platform::EndsWithIgnoringAsciiCase(name, kCoverPageExtension))
            names.push_back(name);
    }
    // Compares bytes, so "Zeta.cvr" comes before "alpha.cvr".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace lks::fax
