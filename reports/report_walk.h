#pragma once

// What every report walk over the address table shares: the progress text and the pending
// window messages per record. The walk itself holds an addresses::TableWalkScope.

#include <functional>
#include <string>

namespace lks::reports {

// The window's side of a long build: the progress panel's text and the pending messages.
struct ReportProgress {
    std::function<void(const std::string& text)> Show;
    std::function<void()> ProcessMessages;

    void Say(const std::string& text) const {
        if (Show) Show(text);
    }
    void Pump() const {
        if (ProcessMessages) ProcessMessages();
    }
    // "<done> of <total> Records...".
    void Count(int done, int total) const;
};

}  // namespace lks::reports
