// The engine's headers come before Qt's, whose keywords they would meet otherwise.
#include "transfer/import_languages.h"
#include "transfer/import_sources.h"

#include "transfer/forms/import_language_check.h"

#include <QApplication>

#include "platform/dialogs.h"
#include "platform/scope_guard.h"

namespace lks::transfer {

bool AgreeOnImportLanguage(platform::Dialogs& dialogs, RecordSource& source,
                           const std::vector<std::string>& fields, const std::string& file,
                           ImportTableLanguage& table) {
    ImportTextScan scan;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor when the block ends, also when the scan throws, so the questions
        // below appear with the normal cursor.
        const platform::Finally restore([] { QApplication::restoreOverrideCursor(); });
        scan = ScanImportTexts(source, fields);
    }
    std::uint16_t language = table.language;
    // Only a table that can be made anew gets the offer; for one that was there before, only the
    // fit is checked.
    if (table.remake) {
        if (const auto offered = LanguageToOffer(scan, language)) {
            const std::string question = LanguageOfferText(file, scan, language, *offered);
            if (dialogs.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                     question}) == platform::DialogResult::Yes) {
                // Remaking comes first: when it throws, table.language keeps its former value.
                table.remake(*offered);
                table.language = language = *offered;
            }
        }
    }
    // Measured against the language just settled, so an accepted offer can make the warning
    // unnecessary, while a refused one still leads to it.
    const CodePageFit fit = scan.LanguageFit(language);
    if (fit.unkept == 0) return true;
    return dialogs.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                UnkeptValuesText(file, fit, language)}) ==
           platform::DialogResult::Yes;
}

}  // namespace lks::transfer
