/*
 * Loads and stores the sign-on profile in an INI file and prepares the DNS settings that go with
 * it. The service name leads the way: it is read from or written to a fixed section first, and its
 * capitals then name the section that holds the other keys. An empty service is replaced by
 * "Non-Dialup" in the caller's profile as well, so later calls agree on the section. The DNS
 * functions work on their arguments alone and touch no file.
 */
#include "mail/sender_profile.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/ini_file.h"

namespace lks::mail {

namespace {

constexpr const char* kSignOn = "SIGN ON";

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The modem flag is the exception to keeping current values: without its key it ends up false, so
// it does not carry over from another service.
void ReadSignOn(const std::string& path, TSignOnRec& profile) {
    const platform::IniFile file(path);
    profile.ModemAlwaysOn = false;
    profile.Service = file.ReadString(kSignOn, "Service", profile.Service);
    if (profile.Service.empty()) profile.Service = "Non-Dialup";
    // Has to follow the default above, as an empty service would name no section. The service
    // "Office" leads to the section "OFFICE".
    const std::string section = Upper(profile.Service);
    profile.UserName = file.ReadString(section, "User Name", profile.UserName);
    profile.FullName = file.ReadString(section, "Full Name", profile.FullName);
    profile.ReturnEmail = file.ReadString(section, "Return Email", profile.ReturnEmail);
    profile.DnsNumber = file.ReadString(section, "DNS Number", profile.DnsNumber);
    profile.ModemAlwaysOn = file.ReadBool(section, "Modem Always On", false);
}

void WriteSignOn(const std::string& path, TSignOnRec& profile) {
    if (profile.Service.empty()) profile.Service = "Non-Dialup";
    platform::IniFile file(path, platform::IniFile::Access::OwnerOnly);
    file.WriteString(kSignOn, "Service", profile.Service);
    const std::string section = Upper(profile.Service);
    file.WriteString(section, "User Name", profile.UserName);
    file.WriteString(section, "Full Name", profile.FullName);
    file.WriteString(section, "Return Email", profile.ReturnEmail);
    file.WriteString(section, "DNS Number", profile.DnsNumber);
    file.WriteBool(section, "Modem Always On", profile.ModemAlwaysOn);
    file.Save();
}

void WriteSignOnService(const std::string& path, TSignOnRec& profile) {
    if (profile.Service.empty()) profile.Service = "Non-Dialup";
    platform::IniFile file(path, platform::IniFile::Access::OwnerOnly);
    file.WriteString(kSignOn, "Service", profile.Service);
    file.Save();
}

std::string DnsServerList(const std::string& dnsNumber, const std::vector<std::string>& system) {
    std::vector<std::string> servers;
    const std::string own = Trimmed(dnsNumber);
    // "None Entered" is the text stored when there is no number, so it must not get into the list
    // as a server.
    if (!own.empty() && own != "None Entered") servers.push_back(own);
    // A system server equal to the profile's own is left out, and the own one keeps its first
    // place: own A with system servers B, A, B gives "A B".
    for (const std::string& s : system)
        if (std::find(servers.begin(), servers.end(), s) == servers.end()) servers.push_back(s);
    std::string out;
    for (const std::string& s : servers) out += (out.empty() ? "" : " ") + s;
    return out;
}

bool IsValidIPv4(const std::string& text) {
    // Four parts: the fourth is all after the third dot, so a fifth part spoils it.
    int parts = 0;
    std::size_t at = 0;
    // The comparison includes the end of the text, so the empty part after a final dot is still
    // looked at: "1.2.3." is refused there, and so is an empty text.
    while (at <= text.size()) {
        const std::size_t dot =
            parts == 3 ? text.size() : std::min(text.find('.', at), text.size());
        const std::string_view part(text.data() + at, dot - at);
        int value = -1;
        // The digit test comes first because from_chars would accept a minus sign and would stop
        // quietly at a letter. A number too large for an int makes from_chars report an error,
        // which refuses it too.
        if (part.empty() || part.find_first_not_of("0123456789") != part.npos ||
            std::from_chars(part.data(), part.data() + part.size(), value).ec != std::errc())
            return false;
        // The first part from 1 to 254 (255 is the broadcast address), the others from 0 to
        // 255: a server in a larger network may well have 255 in them.
        if (value > 255 || (parts == 0 && (value < 1 || value > 254))) return false;
        ++parts;
        // After the last part dot is the length of the text, so this steps past the end and ends
        // the loop. "1.2.3" leaves it with three parts and fails the final test.
        at = dot + 1;
    }
    return parts == 4;
}

}  // namespace lks::mail
