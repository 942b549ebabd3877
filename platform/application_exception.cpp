#include "platform/application_exception.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

namespace lks::platform {
namespace {

ApplicationExceptionHandler& Handler() {
    static ApplicationExceptionHandler handler;
    return handler;
}

struct Layer {
    std::uint64_t id;
    ApplicationExceptionLayer::Handler handler;
};

std::vector<Layer>& Layers() {
    static std::vector<Layer> layers;
    return layers;
}

// The exception to the lowest `count` layers, the top one of them first; under them the
// installed handler.
void HandleInLayers(std::size_t count, const std::exception_ptr& error) {
    count = std::min(count, Layers().size());  // a handler may have ended layers meanwhile
    if (count == 0) {
        if (Handler()) Handler()(error);
        return;
    }
    // A copy: the handler may end its own layer while it runs.
    const ApplicationExceptionLayer::Handler handler = Layers()[count - 1].handler;
    handler(error,
            [count](const std::exception_ptr& passed) { HandleInLayers(count - 1, passed); });
}

}  // namespace

ApplicationExceptionLayer::ApplicationExceptionLayer(Handler handler) {
    static std::uint64_t next = 0;
    id_ = ++next;
    Layers().push_back({id_, std::move(handler)});
}

ApplicationExceptionLayer::~ApplicationExceptionLayer() {
    std::erase_if(Layers(), [this](const Layer& layer) { return layer.id == id_; });
}

ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

bool HasApplicationExceptionHandler() {
    return static_cast<bool>(Handler()) || !Layers().empty();
}

namespace {

// The last resort: the text on standard error, and work goes on.
void WriteToStandardError(const std::exception_ptr& error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
    } catch (...) {
        std::cerr << "Unknown exception\n";
    }
}

}  // namespace

void HandleApplicationException(const std::exception_ptr& error) noexcept {
    if (!error) return;
    if (!HasApplicationExceptionHandler()) {
        WriteToStandardError(error);
        return;
    }
    try {
        HandleInLayers(Layers().size(), error);
    } catch (...) {
        // A handler that fails itself: callers run where nothing may throw (destructors,
        // the event loop), so its failure ends here.
        WriteToStandardError(error);
        WriteToStandardError(std::current_exception());
    }
}

}  // namespace lks::platform
