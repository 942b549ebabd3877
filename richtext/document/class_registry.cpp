#include "richtext/document/class_registry.h"

#include "platform/text_case.h"

#include <algorithm>
#include <cctype>

#include "richtext/document/engine_state.h"

namespace lks::richtext {
namespace {}  // namespace

bool TClassRegistry::RegisterClassOnce(TClassInfo info) {
    if (FindClass(info.Name) != nullptr) return false;
    classes_.push_back(std::move(info));
    return true;
}

void TClassRegistry::RegisterClassList(std::span<const TClassInfo> classes) {
    for (const auto& info : classes) RegisterClassOnce(info);
}

const TClassInfo* TClassRegistry::FindClass(std::string_view name) const {
    const auto it = std::find_if(classes_.begin(), classes_.end(), [name](const TClassInfo& c) {
        return platform::EqualsIgnoringAsciiCase(c.Name, name);
    });
    return it == classes_.end() ? nullptr : &*it;
}

std::unique_ptr<TPersistent> TClassRegistry::CreateByName(std::string_view name) const {
    const TClassInfo* info = FindClass(name);
    return info != nullptr && info->Create ? info->Create() : nullptr;
}

bool RegisterClassOnce(TClassInfo info) {
    return Engine().ClassRegistry.RegisterClassOnce(std::move(info));
}

void RegisterClassList(std::span<const TClassInfo> classes) {
    Engine().ClassRegistry.RegisterClassList(classes);
}

}  // namespace lks::richtext
