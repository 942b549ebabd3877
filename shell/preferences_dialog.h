#pragma once

// The preferences dialog (TPrefForm), shown modally on one of its pages.

#include <QString>

namespace lks::shell {

class PreferencesDialog {
  public:
    static constexpr const char* kFirstPage = "&General";
    static constexpr const char* kAddressFormatPage = "Address Format";

    virtual ~PreferencesDialog() = default;
    virtual void ShowPage(const QString& page) = 0;
};

}  // namespace lks::shell
