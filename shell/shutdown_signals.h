#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "platform/unique_fd.h"

class QSocketNotifier;

namespace lks::shell {

// Turns SIGTERM, SIGHUP and SIGINT into a call of `shutDown` on the Qt event loop, so that a
// desktop logout, `kill` or Ctrl+C in a terminal ends the program through its normal close
// path. The signal handler only writes the signal's number to a pipe that the event loop
// watches. After the first signal the three signals take their default action again: a second
// one ends a shut-down that hangs. Only one object may exist at a time.
class ShutdownSignals final : public QObject {
  public:
    explicit ShutdownSignals(std::function<void(int signal)> shutDown);
    ~ShutdownSignals() override;

    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

  private:
    void ReadSignal();

    std::function<void(int)> shutDown_;
    platform::UniqueFd readEnd_;
    platform::UniqueFd writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace lks::shell
