#pragma once

// Fetches update files over HTTPS with Qt Network: the system's trusted certificates (and
// those of an extra file when one is named), the host name checked, no redirect to a less
// safe address, and an optional HTTP proxy.

#include <QString>

#include <functional>

#include "updates/update_session.h"

namespace lks::updates {

class HttpsFetcher final : public Fetcher {
  public:
    // `extraCertificates`: a PEM file of further certificates to trust; empty: none.
    explicit HttpsFetcher(QString extraCertificates = {});

    void SetProxy(const QString& host, int port) {
        proxyHost_ = host;
        proxyPort_ = port;
    }
    // Stops the transfer under way; it then fails.
    void Cancel();

    // Told as a transfer goes: "Connected: " + host once the secure session is up,
    // "Header: " + name + ":" + value for each header of the answer, "Disconnected: " + host
    // at its end.
    std::function<void(const QString&)> OnStatus;

    void Fetch(const std::string& address, const std::filesystem::path& file,
               const FetchProgress& progress) override;

  private:
    QString extraCertificates_;
    QString proxyHost_;
    int proxyPort_ = 0;
    bool cancelled_ = false;
};

}  // namespace lks::updates
