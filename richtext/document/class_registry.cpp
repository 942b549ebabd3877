/*
 * Keeps a list of named factories and builds objects from it, so a caller needs only a name and no
 * concrete type. Registering and creating share one lookup, and the free functions forward to the
 * engine's registry.
 */
#include "richtext/document/class_registry.h"

#include "platform/text_case.h"

#include <algorithm>
#include <cctype>

#include "richtext/document/engine_state.h"

namespace lks::richtext {
bool TClassRegistry::RegisterClassOnce(ClassInfo info) {
    // The first registration wins: once "TRtRTFReader" is present, "trtrtfreader" is refused.
    if (FindClass(info.Name) != nullptr) return false;
    classes_.push_back(std::move(info));
    return true;
}

void TClassRegistry::RegisterClassList(std::span<const ClassInfo> classes) {
    for (const auto& info : classes) RegisterClassOnce(info);
}

const ClassInfo* TClassRegistry::FindClass(std::string_view name) const {
    const auto it = std::find_if(classes_.begin(), classes_.end(), [name](const ClassInfo& c) {
        return platform::EqualsIgnoringAsciiCase(c.Name, name);
    });
    // Points into the vector, so a later registration can leave the pointer dangling.
    return it == classes_.end() ? nullptr : &*it;
}

std::unique_ptr<TPersistent> TClassRegistry::CreateByName(std::string_view name) const {
    const ClassInfo* info = FindClass(name);
    // An entry with an empty factory gives null, just like an unknown name.
    return info != nullptr && info->Create ? info->Create() : nullptr;
}

bool RegisterClassOnce(ClassInfo info) {
    return Engine().ClassRegistry().RegisterClassOnce(std::move(info));
}

void RegisterClassList(std::span<const ClassInfo> classes) {
    Engine().ClassRegistry().RegisterClassList(classes);
}

}  // namespace lks::richtext
