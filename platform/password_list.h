#pragma once

#include <string_view>

namespace lks::platform {

// The candidate passwords that something opening encrypted files tries, as a
// password dialog edits them.
class PasswordList {
  public:
    virtual ~PasswordList() = default;
    virtual void AddPassword(std::string_view password) = 0;
    virtual void RemovePassword(std::string_view password) = 0;
    virtual void RemoveAllPasswords() = 0;
};

}  // namespace lks::platform
