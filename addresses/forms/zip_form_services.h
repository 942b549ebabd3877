#pragma once

#include "addresses/forms/form_shell.h"

#include <QString>
#include <QUrl>

namespace lks::addresses {

// The modal results the ZIP forms end with, numbered as their callers compare them.
inline constexpr int kZipFormCancel = 2;
inline constexpr int kZipFormYes = 6;

// The document window's editor, as the lookup form types its result into it.
class TZipDocumentInput {
  public:
    virtual ~TZipDocumentInput() = default;
    // Types the text at the caret.
    virtual void InputString(const QString& text) = 0;
};

// What the ZIP forms need of the application shell.
class TZipShell : public TFormShell {
  public:
    // Lower case with the first letter of every word capitalised ("NEW YORK" gives "New York").
    virtual QString CapitalizeWords(const QString& text) const = 0;
    // Opens a link in the default browser; false when nothing could open it.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // The setting "AutomaticZipLookup"; storing it also writes the INI file (OPTIONS
    // "Automatic Zip Code Lookup").
    virtual bool AutomaticZipLookup() const = 0;
    virtual void StoreAutomaticZipLookup(bool value) = 0;
};

}  // namespace lks::addresses
