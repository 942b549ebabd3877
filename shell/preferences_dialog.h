#pragma once

// The preferences dialog (TPrefForm), shown modally on one of its pages. Until it is part of
// the program, the commands that open it say it is not available.

#include <QString>

namespace lks::shell {

class PreferencesDialog {
  public:
    static constexpr const char* kAddressFormatPage = "Address Format";

    virtual ~PreferencesDialog() = default;
    virtual void ShowPage(const QString& page) = 0;
};

}  // namespace lks::shell
