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
struct TClassInfo {
    std::string Name;
    ClassFactory Create;
};

template <typename T>
TClassInfo ClassInfoOf(std::string name) {
    return {std::move(name), [] { return std::unique_ptr<TPersistent>(std::make_unique<T>()); }};
}

// Classes registered for creation by name. Names compare without regard to ASCII case.
class TClassRegistry {
  public:
    // Registers info unless a class of that name is registered; answers whether it did.
    bool RegisterClassOnce(TClassInfo info);
    void RegisterClassList(std::span<const TClassInfo> classes);
    const TClassInfo* FindClass(std::string_view name) const;
    // A new instance of the named class; null when no such class is registered.
    std::unique_ptr<TPersistent> CreateByName(std::string_view name) const;

  private:
    std::vector<TClassInfo> classes_;
};

// The same, on the engine's registry.
bool RegisterClassOnce(TClassInfo info);
void RegisterClassList(std::span<const TClassInfo> classes);

}  // namespace lks::richtext
