/*
 * Puts a shell script in the place of nmcli, so that code which finds nmcli through PATH can run
 * without NetworkManager. The class and the script share nothing but a folder: the setters write
 * files there, the script reads and rewrites them in its own process, and Calls and Connections
 * read the outcome back. Child processes learn the folder from FAKE_NMCLI_DIR, which they inherit.
 */
#include "tests/mail_forms/fake_nmcli_support.h"

#include <QtGlobal>

#include <fstream>
#include <sstream>

namespace lks::testing {

namespace fs = std::filesystem;

namespace {

// Calls are logged before they are matched, so refused ones are listed too. The patterns compare
// the joined arguments, so order and spelling must be exact. "up" turns "A:u1:vpn:" into
// "A:u1:vpn:activated" through a second file, because redirecting awk onto its own input would
// empty it first.
constexpr const char* kScript = R"(#!/bin/sh
D="$FAKE_NMCLI_DIR"
printf '%s\n' "$*" >> "$D/calls"
case "$*" in
  "-t -f RUNNING general")
    if [ -e "$D/stopped" ]; then echo "Error: NetworkManager is not running." >&2; exit 8; fi
    echo running ;;
  "-t -e yes -f NAME,UUID,TYPE,STATE connection show")
    cat "$D/connections" ;;
  "-t -e yes connection show uuid "*)
    cat "$D/show-$7" 2>/dev/null ;;
  "--wait "*" connection up uuid "*)
    if [ -e "$D/fail-$6" ]; then cat "$D/fail-$6" >&2; exit 4; fi
    awk -F: -v u="$6" 'BEGIN { OFS = ":" } $2 == u { $4 = "activated" } { print }' \
      "$D/connections" > "$D/connections.new" && mv "$D/connections.new" "$D/connections"
    echo "Connection successfully activated" ;;
  "connection down uuid "*)
    awk -F: -v u="$4" 'BEGIN { OFS = ":" } $2 == u { $4 = "" } { print }' \
      "$D/connections" > "$D/connections.new" && mv "$D/connections.new" "$D/connections"
    echo "Connection successfully deactivated" ;;
  *)
    echo "Error: unexpected arguments: $*" >&2; exit 2 ;;
esac
)";

// A missing file reads as an empty string, so Calls() is empty before the first call.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

FakeNmcli::FakeNmcli(const fs::path& folder)
    : folder_(folder), oldPath_(qgetenv("PATH")), oldFolder_(qgetenv("FAKE_NMCLI_DIR")) {
    fs::create_directories(folder_ / "bin");
    const fs::path script = folder_ / "bin" / "nmcli";
    // The temporary stream closes at the end of the statement, so the script is complete before
    // anything can start it.
    std::ofstream(script) << kScript;
    fs::permissions(script, fs::perms::owner_all);
    // Lets the script list connections, as none, before SetConnections is called.
    std::ofstream connections(folder_ / "connections");
    qputenv("FAKE_NMCLI_DIR", QByteArray::fromStdString(folder_.string()));
    // The old PATH stays behind the new entry because the script itself needs cat, awk and mv.
    qputenv("PATH", QByteArray::fromStdString((folder_ / "bin").string()) + ":" + oldPath_);
}

FakeNmcli::~FakeNmcli() {
    qputenv("PATH", oldPath_);
    qputenv("FAKE_NMCLI_DIR", oldFolder_);
}

void FakeNmcli::SetConnections(const std::string& lines) {
    std::ofstream(folder_ / "connections") << lines;
}

void FakeNmcli::SetShow(const std::string& uuid, const std::string& text) {
    std::ofstream(folder_ / ("show-" + uuid)) << text;
}

void FakeNmcli::FailUp(const std::string& uuid, const std::string& error) {
    std::ofstream(folder_ / ("fail-" + uuid)) << error;
}

void FakeNmcli::Stop() {
    // The script tests only that the file exists; its "general" query then exits with 8.
    std::ofstream(folder_ / "stopped");
}

std::vector<std::string> FakeNmcli::Calls() const {
    std::vector<std::string> calls;
    std::istringstream in(ReadAll(folder_ / "calls"));
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}

std::string FakeNmcli::Connections() const {
    return ReadAll(folder_ / "connections");
}

NoNmcli::NoNmcli(const fs::path& emptyFolder) : oldPath_(qgetenv("PATH")) {
    fs::create_directories(emptyFolder);
    qputenv("PATH", QByteArray::fromStdString(emptyFolder.string()));
}

NoNmcli::~NoNmcli() {
    qputenv("PATH", oldPath_);
}

}  // namespace lks::testing
