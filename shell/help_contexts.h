#pragma once

// The help context of each window of the program, known by the window's object name. A window
// that sets its own context (platform::SetHelpContext) needs no line here; the main window's
// context follows its tab.

#include <string_view>

class QWidget;

namespace lks::shell {

// The program's own numbers, for windows whose Help item names no context of its own.
enum OwnHelpContext : int {
    kEmailFormHelp = 900,
    kEmailListHelp = 901,
    kEmailLogHelp = 902,
    kConnectionWizardHelp = 903,
    kFaxPrinterDriversHelp = 904,
    kFaxViewerHelp = 905,
    kGridColumnsHelp = 906,
    kDuplicatesHelp = 907,
    kFieldNamesHelp = 908,
    kQuickSearchHelp = 909,
    kSendFaxHelp = 910,
    kFaxNumberHelp = 911,
    kImportWizardHelp = 912,
    kExportWizardHelp = 913,
    kContactImportHelp = 914,
    kPrintDialogHelp = 915,
};

// The page of the envelope printer settings, which two questions about them offer as Help.
inline constexpr int kEnvelopePrinterSettingsHelp = 247;

// The context of a window by its object name; 0 for a window without a page.
int WindowHelpContext(std::string_view objectName);

// The context of a widget: its own or its window's (platform::SetHelpContext), else the one the
// program knows its window by; 0 for none.
int FormHelpContext(const QWidget* widget);

}  // namespace lks::shell
