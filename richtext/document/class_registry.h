#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/document/persistent.h"

namespace lks::richtext {

using ClassFactory = std::function<std::unique_ptr<TPersistent>()>;

// A class the engine can create by name (readers, writers, text objects).
struct ClassInfo {
    std::string Name;
    ClassFactory Create;
};

template <typename T>
ClassInfo ClassInfoOf(std::string name) {
    return {std::move(name), [] { return std::unique_ptr<TPersistent>(std::make_unique<T>()); }};
}

// Classes registered for creation by name. Names compare without regard to ASCII case.
class TClassRegistry {
  public:
    // Registers info unless a class of that name is registered; answers whether it did.
    bool RegisterClassOnce(ClassInfo info);
    void RegisterClassList(std::span<const ClassInfo> classes);
    const ClassInfo* FindClass(std::string_view name) const;
    // A new instance of the named class; null when no such class is registered.
    std::unique_ptr<TPersistent> CreateByName(std::string_view name) const;

  private:
    std::vector<ClassInfo> classes_;
};

// The same, on the engine's registry.
bool RegisterClassOnce(ClassInfo info);
void RegisterClassList(std::span<const ClassInfo> classes);

}  // namespace lks::richtext
