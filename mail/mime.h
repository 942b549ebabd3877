#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lks::mail {

// Building blocks of Internet messages: base64, quoted-printable, encoded words and dates.

// Standard base64 of data, padded with "=", without line breaks.
std::string Base64(std::span<const std::uint8_t> data);
inline std::string Base64(std::string_view data) {
    return Base64({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
}

// The bytes of standard base64 text; characters outside the alphabet are skipped and the
// decoding stops at the first "=".
std::string DecodeBase64(std::string_view text);

// One line of text as quoted-printable lines of at most 76 characters; all but the last end
// with a soft break "=".
std::vector<std::string> QuotedPrintableLines(std::string_view line);

bool IsAscii(std::string_view text);

// Length of the UTF-8 sequence that begins with lead (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char lead);

// text without the blanks and tabs at its ends.
std::string_view TrimBlanks(std::string_view text);

// A header text with every run of CR and LF replaced by one blank, so that merged data
// can neither add header lines nor end the header.
std::string StripLineBreaks(std::string_view text);

// Unstructured header text (Subject): kept as it is when it is ASCII, else written as
// UTF-8 encoded words separated by blanks.
std::string EncodeUnstructured(std::string_view utf8);

// An address header value: "Display Name <addr>" or "addr". A display name that is not
// ASCII becomes encoded words; one with special characters is quoted.
std::string EncodeAddress(std::string_view utf8);

// Breaks "Name: value" into lines of at most 78 characters where it has blanks; the
// continuation lines begin with the blank they were broken at.
std::vector<std::string> FoldHeader(std::string_view line);

// "Sat, 12 Dec 2026 17:08:07 +0530": RFC 5322 date, English names, zone as +hhmm.
std::string FormatMailDate(std::chrono::system_clock::time_point when, int utc_offset_minutes);

// The local zone's offset from UTC in minutes at the given moment.
int LocalUtcOffsetMinutes(std::chrono::system_clock::time_point when);

// Text of a MIME parameter: name="value" when it is plain ASCII, else name*=utf-8''%XX.
std::string MimeParameter(std::string_view name, std::string_view utf8_value);

// UTF-8 text as ISO-8859-1 when every character fits; false otherwise (or when not UTF-8).
bool ToLatin1(std::string_view utf8, std::string& latin1);

}  // namespace lks::mail
