#pragma once

#include <cstdint>
#include <exception>
#include <functional>

namespace lks::platform {

// The application's exception handler: where exceptions go that a library catches but must not
// let pass (a filter handler's failure, for example). The shell installs one that shows a
// message box; until then the exception's text goes to standard error.
using ApplicationExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs a handler and returns the previous one.
ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler);
// A handler laid over the ones before it for as long as it lives: it gets each exception with
// the handler beneath it, to pass the exception on. Layers end in any order; each takes away
// only itself, so a window that ends while a later one lives leaves nothing of it behind.
class ApplicationExceptionLayer {
  public:
    using Handler = std::function<void(const std::exception_ptr& error,
                                       const ApplicationExceptionHandler& below)>;
    explicit ApplicationExceptionLayer(Handler handler);
    ~ApplicationExceptionLayer();
    ApplicationExceptionLayer(const ApplicationExceptionLayer&) = delete;
    ApplicationExceptionLayer& operator=(const ApplicationExceptionLayer&) = delete;

  private:
    std::uint64_t id_;
};

// Whether a handler is installed.
bool HasApplicationExceptionHandler();
// Hands the exception that is being handled (or `error`) to the handler. It never throws: a
// handler that fails writes both errors to standard error.
void HandleApplicationException(
    const std::exception_ptr& error = std::current_exception()) noexcept;

}  // namespace lks::platform
