/*
 * Reads the text output of NetworkManager's client into connections, a user name or an error line.
 * The two parsers take the output line by line and split each line with SplitTerseLine, which
 * undoes the escapes. Lines that do not fit are skipped, so unexpected output gives a shorter or
 * empty result instead of a failure.
 */
#include "mail/network_connections.h"

#include <array>

#include "mail/email_merge.h"

namespace lks::mail {

namespace {

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

}  // namespace

// Begins with one empty field, so even an empty line yields one. The text a\:b:c gives "a:b" and
// "c"; a backslash at the very end has nothing to escape and is kept.
std::vector<std::string> SplitTerseLine(std::string_view line) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            fields.back() += line[++i];
        } else if (c == ':') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<NetworkConnection> ParseConnections(std::string_view output) {
    std::vector<NetworkConnection> connections;
    for (const std::string& line : SplitLines(output)) {
        if (line.empty()) continue;
        std::vector<std::string> fields = SplitTerseLine(line);
        if (fields.size() < 3 || fields[0].empty()) continue;
        // Three fields are enough; a missing state becomes empty, which counts as not active.
        fields.resize(4);
        if (fields[2] == "loopback") continue;
        connections.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return connections;
}

std::string ConnectionUserName(std::string_view output) {
    static constexpr std::array<std::string_view, 5> kUserNames = {
        "gsm.username", "cdma.username", "pppoe.username", "ppp.username", "vpn.user-name"};
    for (const std::string& line : SplitLines(output)) {
        const std::vector<std::string> fields = SplitTerseLine(line);
        if (fields.size() < 2) continue;
        for (std::string_view key : kUserNames) {
            if (fields[0] != key) continue;
            std::string value = Trimmed(fields[1]);
            // The client writes "--" for a value that is not set.
            if (!value.empty() && value != "--") return value;
        }
    }
    return {};
}

std::string NetworkErrorText(std::string_view output) {
    for (const std::string& line : SplitLines(output)) {
        std::string text = Trimmed(line);
        if (text.empty()) continue;
        // Position 0 makes rfind a test for the prefix, whose length is 7.
        if (text.rfind("Error: ", 0) == 0) text.erase(0, 7);
        return text;
    }
    return {};
}

}  // namespace lks::mail
