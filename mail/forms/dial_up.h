#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "mail/network_connections.h"

namespace lks::mail {

// The machine's network connections as NetworkManager keeps them, through its command-line
// client "nmcli" found on the search path: lists them, brings the chosen one up, tells whether
// one is up and takes the chosen one down. Every command runs as an argument list, never
// through a shell, and never asks for stored secrets. Without NetworkManager there are no
// entries and the network counts as connected.
class TDialUp {
  public:
    // The client on the search path is looked for now.
    TDialUp();

    // Whether NetworkManager runs here (found at the last ListEntries).
    bool Available() const { return available_; }
    // Asks NetworkManager for its connections; false when it is not there.
    bool ListEntries();
    // The connections' names, in NetworkManager's order.
    std::vector<std::string> Entries() const;
    const std::vector<NetworkConnection>& Connections() const { return connections_; }

    const std::string& Entry() const { return entry_; }
    void SetEntry(const std::string& name) { entry_ = name; }

    // Whether any connection is up (always true without NetworkManager).
    bool Connected();
    // The state of Entry as NetworkManager gives it ("activated"...); empty when it is down or
    // unknown.
    std::string EntryState();
    // The user name stored with Entry; empty when none can be read.
    std::string GetEntryUserName();

    // Brings Entry up and waits for it (the window keeps painting); 0 on success, else the
    // client's exit code with the reason in LastError.
    int Dial();
    // Takes Entry down when it is up; 0 on success.
    int HangUp();
    const std::string& LastError() const { return last_error_; }
    // Whether Entry was brought up here and is not yet taken down.
    bool DialedHere() const { return dialed_here_; }

    // Seconds NetworkManager is given to bring a connection up.
    int dialTimeOut = 90;

  private:
    struct Result {
        int exitCode = -1;
        std::string output;
        std::string error;
    };
    Result Run(const QStringList& arguments, int timeOutMs);
    // Re-reads the connections; false when NetworkManager did not answer.
    bool Refresh();
    const NetworkConnection* FindEntry() const;

    QString program_;
    bool available_ = false;
    std::vector<NetworkConnection> connections_;
    std::string entry_;
    std::string last_error_;
    bool dialed_here_ = false;
};

}  // namespace lks::mail
