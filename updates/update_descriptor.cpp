/*
 * Turns the text of a package descriptor into an UpdateDescriptor and compares two version texts.
 * ParseDescriptor splits the text into lines, checks the first four by position, then searches the
 * rest for the hash; it throws UpdateRefused at the first check that fails, so a caller never gets
 * a half-filled descriptor. CompareVersions cuts both texts into three numbers, and VerdictText
 * words its result for the user.
 */
#include "updates/update_descriptor.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace lks::updates {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// True for an empty text as well, so the caller has to check the length itself.
bool IsHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The leading decimal number of a text; 0 when it has none or is not wholly a number.
std::int64_t NumberOf(std::string_view text) {
    std::int64_t value = 0;
    // Parsing stops at the first character that does not fit: "12" gives 12, while "12b", an empty
    // text and a number too large for 64 bits all give 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

bool SplitVersion(std::string_view text, std::int64_t (&parts)[3]) {
    const auto first = text.find('.');
    if (first == std::string_view::npos) return false;
    const auto second = text.find('.', first + 1);
    if (second == std::string_view::npos) return false;
    parts[0] = NumberOf(text.substr(0, first));
    parts[1] = NumberOf(text.substr(first + 1, second - first - 1));
    parts[2] = NumberOf(text.substr(second + 1));
    return true;
}

}  // namespace

// No slash can pass, so a name joined to a folder stays directly inside it; refusing a leading dot
// also rules out "." and "..".
bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '-';
    });
}

UpdateDescriptor ParseDescriptor(std::string_view text) {
    UpdateDescriptor descriptor;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        descriptor.lines.push_back(line);
    }
    const std::string refused = "The update information cannot be read.";
    if (descriptor.lines.size() < 4) throw UpdateRefused(refused + std::string(kNothingInstalled));
    descriptor.baseAddress = Lower(Trimmed(descriptor.lines[0]));
    descriptor.fileName = Lower(Trimmed(descriptor.lines[1]));
    const std::string size = Trimmed(descriptor.lines[2]);
    const auto [end, error] =
        std::from_chars(size.data(), size.data() + size.size(), descriptor.size);
    // The number must use up the whole text: "1024" is taken, "1,024" stops at the comma and is
    // refused.
    if (size.empty() || error != std::errc() || end != size.data() + size.size() ||
        descriptor.size < 0)
        throw UpdateRefused(refused + std::string(kNothingInstalled));
    descriptor.version = Trimmed(descriptor.lines[3]);
    if (!descriptor.baseAddress.starts_with("https://") || !descriptor.baseAddress.ends_with("/") ||
        descriptor.baseAddress.find_first_of(" \"<>\\") != std::string::npos)
        throw UpdateRefused("The update names a download address that is not secure: " +
                            descriptor.baseAddress + "." + std::string(kNothingInstalled));
    if (!IsPlainFileName(descriptor.fileName))
        throw UpdateRefused("The update names a file that cannot be used: " + descriptor.fileName +
                            "." + std::string(kNothingInstalled));
    constexpr std::string_view kHashLine = "SHA-256:";
    for (std::size_t i = 4; i < descriptor.lines.size(); ++i) {
        const std::string line = Trimmed(descriptor.lines[i]);
        if (!line.starts_with(kHashLine)) continue;
        const std::string hash = Lower(Trimmed(std::string_view(line).substr(kHashLine.size())));
        // A malformed hash line is passed over rather than refused; of several good ones the last
        // counts, and with none the check after the loop refuses the descriptor.
        if (hash.size() == 64 && IsHex(hash)) descriptor.sha256 = hash;
    }
    if (descriptor.sha256.empty()) throw UpdateRefused(refused + std::string(kNothingInstalled));
    return descriptor;
}

VersionVerdict CompareVersions(std::string_view update, std::string_view current) {
    // Tested before equality, so two equal texts without a dot are not comparable, whereas "1.2"
    // against "1.2" is the same.
    if (update.find('.') == std::string_view::npos) return VersionVerdict::NotComparable;
    if (update == current) return VersionVerdict::Same;
    std::int64_t u[3];
    std::int64_t c[3];
    if (!SplitVersion(update, u) || !SplitVersion(current, c)) return VersionVerdict::NotComparable;
    // The first differing part decides: 2.10.0 is newer than 2.9.5 because 10 is greater than 9,
    // and the last parts are not looked at.
    for (int i = 0; i < 3; ++i) {
        if (u[i] > c[i]) return VersionVerdict::UpdateNewer;
        if (u[i] < c[i]) return VersionVerdict::CurrentNewer;
    }
    // Reached when the texts differ but their numbers do not, as with "1.02.0" and "1.2.0".
    return VersionVerdict::CurrentNewer;
}

std::string VerdictText(VersionVerdict verdict, std::string_view update, std::string_view current) {
    const std::string u(update);
    const std::string c(current);
    switch (verdict) {
        case VersionVerdict::UpdateNewer:
            return "The Update version (" + u + ") Is newer than your current version (" + c +
                   ")." + "\r\n" + "An update is indicated.";
        case VersionVerdict::CurrentNewer:
            return "Your current version is newer than the update version???\r\nYou do not need "
                   "to update.";
        case VersionVerdict::Same:
            return "Your current version (" + c + ") is the same as the update " + "version (" + u +
                   ")." + "\r\n" + "You do not need to update.";
        case VersionVerdict::NotComparable:
            break;
    }
    return {};
}

}  // namespace lks::updates
