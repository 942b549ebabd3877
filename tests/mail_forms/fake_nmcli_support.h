#pragma once

// A stand-in for NetworkManager's command-line client, put first on the search path: it
// answers from the files of a folder and writes each call's arguments to "calls".
//   connections       the "NAME:UUID:TYPE:STATE" lines it lists ("up" and "down" change them)
//   show-<uuid>       what "connection show uuid <uuid>" prints
//   fail-<uuid>       when present, "connection up" fails with this text on standard error
//   stopped           when present, NetworkManager does not run

#include <QByteArray>

#include <filesystem>
#include <string>
#include <vector>

namespace lks::testing {

class FakeNmcli {
  public:
    // Writes the script into folder/bin and puts that first on PATH (restored when destroyed).
    explicit FakeNmcli(const std::filesystem::path& folder);
    ~FakeNmcli();
    FakeNmcli(const FakeNmcli&) = delete;
    FakeNmcli& operator=(const FakeNmcli&) = delete;

    void SetConnections(const std::string& lines);
    void SetShow(const std::string& uuid, const std::string& text);
    void FailUp(const std::string& uuid, const std::string& error);
    void Stop();
    // The calls so far, one argument string each.
    std::vector<std::string> Calls() const;
    std::string Connections() const;

  private:
    std::filesystem::path folder_;
    QByteArray oldPath_;
    QByteArray oldFolder_;
};

// Puts an empty folder alone on PATH while it lives: no nmcli can be found.
class NoNmcli {
  public:
    explicit NoNmcli(const std::filesystem::path& emptyFolder);
    ~NoNmcli();
    NoNmcli(const NoNmcli&) = delete;
    NoNmcli& operator=(const NoNmcli&) = delete;

  private:
    QByteArray oldPath_;
};

}  // namespace lks::testing
