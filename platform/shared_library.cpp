/*
 * Wraps dlopen, dlsym and dlclose so that a failed load or lookup becomes a LibraryLoadError
 * carrying the caller's description and the loader's text.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cassert>

namespace lks::platform {

namespace {

std::string LoaderReason() {
    const char* reason = ::dlerror();
    return reason != nullptr ? reason : "unknown reason";
}

}  // namespace

SharedLibrary::SharedLibrary(const char* soname, std::string description)
    : handle_(nullptr), description_(std::move(description)) {
    assert(soname != nullptr && *soname != '\0');
    // Every function is bound now, so that a missing one shows here rather than mid-command.
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        throw LibraryLoadError(description_ + " could not be loaded: " + LoaderReason());
}

// The handle is never null here: a constructor that throws leaves no object to destroy.
SharedLibrary::~SharedLibrary() {
    ::dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const {
    assert(name != nullptr && *name != '\0');
    ::dlerror();
    // The dlerror call above drops an older message, so the reason thrown belongs to this lookup.
    void* symbol = ::dlsym(handle_, name);
    if (symbol == nullptr)
        throw LibraryLoadError(description_ + " could not be loaded: " + LoaderReason());
    return symbol;
}

}  // namespace lks::platform
