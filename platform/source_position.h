#pragma once

#include <exception>
#include <optional>
#include <source_location>

namespace lks::platform {

// Where in the program's source an exception was raised; the exception log names it.
class SourcePositioned {
  public:
    explicit SourcePositioned(std::source_location where) : where_(where) {}
    virtual ~SourcePositioned() = default;
    const std::source_location& Where() const { return where_; }

  private:
    std::source_location where_;
};

// The position the exception carries; none for one raised without it.
inline std::optional<std::source_location> SourcePositionOf(const std::exception& error) {
    if (const auto* positioned = dynamic_cast<const SourcePositioned*>(&error))
        return positioned->Where();
    return std::nullopt;
}

}  // namespace lks::platform
