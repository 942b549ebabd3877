#pragma once

// Cover pages: rich-text documents (".cvr" files in the fax books folder, RTF) holding
// bracketed placeholders that a send fills with the sender's and the recipient's data.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lks::richtext {
class TRtRTFText;
}

namespace lks::fax {

inline constexpr char kDefaultCoverPageName[] = "Default.cvr";
inline constexpr char kCoverPageExtension[] = ".cvr";

// The placeholders in the order the editor's "Insert Field" menu offers them.
inline constexpr std::array<const char*, 9> kCoverPageFields = {"[Date]",
                                                                "[Time]",
                                                                "[Total Pages]",
                                                                "[Recipient]",
                                                                "[Recipient Phone]",
                                                                "[Recipient Company]",
                                                                "[Sender]",
                                                                "[Sender Phone]",
                                                                "[Title]"};

// What a send fills in.
struct CoverPageData {
    std::string date;  // long date format
    std::string time;  // long time format
    std::string sender;
    std::string title;
    std::string recipient;
    std::string recipientPhone;  // as typed
    std::string recipientCompany;
    std::string senderPhone;
    int totalPages = 0;  // the cover page and every other page of the send
};

// Placeholder and value pairs, UTF-8.
using CoverPageValues = std::vector<std::pair<std::string, std::string>>;
CoverPageValues CoverPagePlaceholders(const CoverPageData& data);

// The text with every placeholder replaced in one pass from the start: text that a value
// brings in is never looked at again, so a recipient typed as "[Sender]" stays as typed.
std::u16string FillPlaceholders(std::u16string_view text, const CoverPageValues& values);

// Fills the document's paragraphs as FillPlaceholders does, each value taking the attribute
// of its placeholder's first character. Answers the number of placeholders replaced.
int FillCoverPage(richtext::TRtRTFText& text, const CoverPageValues& values);

// Adds the empty paragraph a note is typed into at the end: left-aligned, indented 720 twips
// on both sides.
void AddNoteParagraph(richtext::TRtRTFText& text);

// Loads the cover page, adds the note paragraph, fills it and answers it as RTF; throws
// when it cannot be read.
std::string FilledCoverPageRtf(const std::filesystem::path& file, const CoverPageValues& values);

// The built-in default cover page as RTF.
std::string DefaultCoverPageRtf();

// Writes "Default.cvr" into the folder when it is missing there; answers its path.
std::filesystem::path EnsureDefaultCoverPage(const std::filesystem::path& folder);

// The cover pages of the folder (file names), sorted.
std::vector<std::string> ListCoverPages(const std::filesystem::path& folder);

}  // namespace lks::fax
