#pragma once

// What the engine uses of the dataset components: their default session
// component, and the callbacks their table and session components install on
// the engine's cursors. A callback is a plain function plus an owner value
// that is passed back as its first argument.

#include <string_view>

namespace lks::tablestore {

// The engine's view of the dataset components' session component.
class DatasetSession {
  public:
    virtual ~DatasetSession() = default;
    virtual std::string_view SessionName() const = 0;
};

// The dataset components' default session ("Default"), a different object
// from the global engine session; nullptr until their start-up sets it.
DatasetSession* GetDefaultSession();
void SetDefaultSession(DatasetSession* session);

// Asked for a table's password: answers whether the owner added one to the
// session's password list and the cursor should try again.
struct PasswordCallback {
    bool (*function)(void* owner) = nullptr;
    void* owner = nullptr;
    bool operator()() const { return function != nullptr && function(owner); }
};

// Repair, index, copy, optimize and restructure progress: (position, percent).
struct ProgressCallback {
    void (*function)(void* owner, int position, int percent) = nullptr;
    void* owner = nullptr;
    void operator()(int position, int percent) const {
        if (function != nullptr) function(owner, position, percent);
    }
};

// One line of the repair log.
struct LogCallback {
    void (*function)(void* owner, std::string_view text) = nullptr;
    void* owner = nullptr;
    void operator()(std::string_view text) const {
        if (function != nullptr) function(owner, text);
    }
};

// Data about to be lost in a restructure: the owner clears continueWork to
// stop it, and sets dontAskAgain to stop further calls.
struct DataLostCallback {
    void (*function)(void* owner, int reason, std::string_view name, bool& dontAskAgain,
                     bool& continueWork) = nullptr;
    void* owner = nullptr;
    void operator()(int reason, std::string_view name, bool& dontAskAgain,
                    bool& continueWork) const {
        if (function != nullptr) function(owner, reason, name, dontAskAgain, continueWork);
    }
};

}  // namespace lks::tablestore
