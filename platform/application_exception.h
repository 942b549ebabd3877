#pragma once

#include <exception>
#include <functional>

namespace lks::platform {

// The application's exception handler: where exceptions go that a library catches but must not
// let pass (a filter handler's failure, for example). The shell installs one that shows a
// message box; until then the exception's text goes to standard error.
using ApplicationExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs a handler and returns the previous one.
ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler);
// Whether a handler is installed.
bool HasApplicationExceptionHandler();
// Hands the exception that is being handled (or `error`) to the handler.
void HandleApplicationException(const std::exception_ptr& error = std::current_exception());

}  // namespace lks::platform
