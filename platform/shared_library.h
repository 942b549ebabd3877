#pragma once

// A shared library opened when a feature first needs it rather than by the program's link, so
// that the program starts without loading what only some commands use. The library's own
// header still gives the types: `LKS_LIBRARY_FUNCTION(library, zip_open)` resolves zip_open
// with the type zip.h declares for it.

#include <stdexcept>
#include <string>
#include <type_traits>

namespace lks::platform {

// A library or one of its functions that cannot be loaded; the message names the library, the
// feature it serves and the loader's reason.
class LibraryLoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One open shared library (dlopen), closed when dropped.
class SharedLibrary {
  public:
    // Opens the library by its versioned file name (libzip.so.4); `description` names it for
    // the user ("The zip library libzip"). Throws LibraryLoadError when it cannot be loaded.
    SharedLibrary(const char* soname, std::string description);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The library's function of that name, taken to have the type F. Throws LibraryLoadError
    // when the library has no such function.
    template <class F>
    F* Function(const char* name) const {
        static_assert(std::is_function_v<F>);
        return reinterpret_cast<F*>(Symbol(name));
    }

  private:
    void* Symbol(const char* name) const;

    void* handle_;
    std::string description_;
};

}  // namespace lks::platform

// The library's function `name`, with the type the library's header declares for it.
#define LKS_LIBRARY_FUNCTION(library, name) (library).Function<decltype(::name)>(#name)

// A member holding the library's function `name`, resolved as the object is made (after the
// SharedLibrary member `library` declared before it).
// `name` is the member's name too: it takes no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define LKS_LIBRARY_MEMBER(library, name) \
    decltype(&::name) name = LKS_LIBRARY_FUNCTION(library, name)
// NOLINTEND(bugprone-macro-parentheses)
