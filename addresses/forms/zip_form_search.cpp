/*
 * Checks a ZIP text, looks up its place and hands the result back, turning failures into message
 * boxes so that the calling form only has to test the result.
 */
#include "addresses/forms/zip_form_search.h"

#include "platform/dialogs.h"

#include <exception>

namespace lks::addresses {

void ShowZipFormMessage(TZipShell& shell, const QString& text) {
    shell.Dialogs().ShowMessage(
        {platform::MessageKind::Plain, platform::Buttons::Ok, text.toStdString()});
}

TZipSearch SearchZipText(TZipModule& zips, TZipShell& shell, const QString& text,
                         TZipNotice& notice) {
    const std::string zip = text.toStdString();
    if (TZipModule::NormalizeZip(zip).empty()) {
        ShowZipFormMessage(shell, text + QStringLiteral(" invalid zip"));
        return {};
    }
    // Valid is set before the lookup, so a lookup that throws or finds no place still comes back
    // as valid, with Place empty.
    TZipSearch search{true, std::nullopt};
    try {
        search.Place = zips.LookupZip(zip, notice);
    } catch (const std::exception& e) {
        shell.Dialogs().ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::Ok, e.what()});
    }
    if (search.Place)
        search.Place->City =
            shell.CapitalizeWords(QString::fromStdString(search.Place->City)).toStdString();
    return search;
}

}  // namespace lks::addresses
