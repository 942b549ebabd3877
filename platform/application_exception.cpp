#include "platform/application_exception.h"

#include <iostream>
#include <utility>

namespace lks::platform {
namespace {

ApplicationExceptionHandler& Handler() {
    static ApplicationExceptionHandler handler;
    return handler;
}

}  // namespace

ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

bool HasApplicationExceptionHandler() {
    return static_cast<bool>(Handler());
}

void HandleApplicationException(const std::exception_ptr& error) {
    if (!error) return;
    if (Handler()) {
        Handler()(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
    } catch (...) {
        // The last resort before a handler is installed: report and go on.
        std::cerr << "Unknown exception\n";
    }
}

}  // namespace lks::platform
