#pragma once

// What NetworkManager's command-line client tells about the machine's connections, read from
// its terse output ("-t": fields separated by ":", with ":" and "\" inside a field escaped by
// "\" under "-e yes").

#include <string>
#include <string_view>
#include <vector>

namespace lks::mail {

// One connection NetworkManager knows (the dial-up entries of the e-mail road).
struct NetworkConnection {
    std::string name;
    std::string uuid;
    std::string type;
    // "activated", "activating", "deactivating"...; empty while the connection is not up.
    std::string state;

    bool Active() const { return state == "activated"; }
};

// The fields of one terse line, escapes undone.
std::vector<std::string> SplitTerseLine(std::string_view line);

// The connections of "-t -e yes -f NAME,UUID,TYPE,STATE connection show", in the listed
// order; the loopback connection is left out (it never reaches the Internet).
std::vector<NetworkConnection> ParseConnections(std::string_view output);

// The user name stored with a connection, from the "property:value" lines of "-t -e yes
// connection show <uuid>" (the first non-empty one of the user-name properties); empty when
// there is none. Secrets are never asked for, so none can be read here.
std::string ConnectionUserName(std::string_view output);

// The first line of a failure NetworkManager wrote, without its "Error: " prefix.
std::string NetworkErrorText(std::string_view output);

}  // namespace lks::mail
