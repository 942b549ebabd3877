// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_book.h"
#include "addresses/address_data_module.h"

#include "shell/database/report_commands.h"

#include <QAction>
#include <QObject>

#include "letters/dialogs/page_layout_dialog.h"
#include "reports/forms/book_report_form.h"
#include "reports/forms/report_form.h"
#include "shell/address_book/address_book_commands.h"
#include "shell/address_book/address_book_tab.h"
#include "shell/address_table_data_module.h"
#include "shell/core/font_setting.h"
#include "shell/core/globals.h"
#include "shell/core/modal_result.h"
#include "shell/core/settings_records.h"
#include "shell/documents/charset_command.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/printer_setup_dialog.h"
#include "shell/shell_dialogs.h"

namespace lks::shell {

namespace {

// Both report windows keep their fonts in this one section and differ by key, so two windows given
// the same key would overwrite each other's font.
constexpr const char* kFontSection = "REPORT FONTS";

// Together with ToFontSetting this has to carry each attribute both ways. One left out in either
// direction would be lost when a font is saved and loaded again.
reports::NamedReportFont ToReportFont(const FontSetting& setting) {
    reports::NamedReportFont font;
    font.Name = setting.Name;
    font.Font.Size = setting.Size;
    font.Font.Color = setting.Color;
    font.Font.Bold = setting.Bold;
    font.Font.Italic = setting.Italic;
    font.Font.Underline = setting.Underline;
    font.Font.StrikeOut = setting.StrikeOut;
    return font;
}

FontSetting ToFontSetting(const reports::NamedReportFont& font) {
    // The braces fill FontSetting by position, with the colour before the size. The order here
    // follows the structure and not the order of the assignments in ToReportFont.
    return {font.Name,        font.Font.Color,     font.Font.Size,     font.Font.Bold,
            font.Font.Italic, font.Font.Underline, font.Font.StrikeOut};
}

// The report windows' state, kept by the main window for the program's life.
class ReportCommands final : public QObject {
  public:
    explicit ReportCommands(const ReportCommandServices& services)
        : QObject(&services.form), s_(services) {
        // The main window is the parent, so it deletes this object. The services are copied into
        // s_, which lets the caller's structure be a temporary; the objects its references name
        // must still live as long as the commands.
        setObjectName("ReportCommands");
    }

    void Reports1Click();
    void AddressBookReports1Click();

  private:
    // Builds the callbacks both windows share. The key is captured as a bare pointer, so it has to
    // outlive the window; the callers pass string literals, which do. defaultSize is the font size
    // offered before the settings are read.
    reports::ReportWindowServices WindowServices(const char* key, int defaultSize);

    ReportCommandServices s_;
    // Both states are handed to their windows by reference. Each window is gone after its command,
    // and what it leaves here is what the next one starts from.
    reports::DatabaseReportState database_;
    reports::BookReportState book_;
};

reports::ReportWindowServices ReportCommands::WindowServices(const char* key, int defaultSize) {
    return {
        .dialogs = s_.dialogs,
        .printer = &s_.printer,
        .loadFont =
            [this, key, defaultSize] {
                // The defaults go in first and GetIniFont then works on the same object, so the
                // font it is given is already a usable one.
                FontSetting font{"Arial", platform::colors::kBlack, defaultSize};
                GetIniFont(s_.settings, kFontSection, key, font);
                return ToReportFont(font);
            },
        .saveFont =
            [this, key](const reports::NamedReportFont& font) {
                SetIniFont(s_.settings, kFontSection, key, ToFontSetting(font));
            },
        .askThreeButtons =
            [this](const std::string& message, const std::string& first,
                   const std::string& second) {
                const int answer = s_.shellDialogs.ShowThreeButtonDialog(
                    QString::fromStdString(message), QString::fromStdString(first),
                    QString::fromStdString(second), {});
                // The window expects the number of the chosen button: Yes becomes 1 and No becomes
                // 2. Whatever else the dialog returns, such as being closed, becomes 0.
                return answer == mrYes ? 1 : answer == mrNo ? 2 : 0;
            },
        .selectCharacterSet = [this](QWidget* parent) { RunCharsetChooser(s_.form, parent); },
        .characterSet = [this] { return s_.globals.InternationalCharSet; },
        .pageSetup =
            [this](richtext::TRtCustomRtfEdit& editor, QWidget* parent) {
                letters::TRtPagePropDlg dialog;
                dialog.SetEditBox(&editor);
                dialog.Printer = &s_.printer;
                // The page layout dialog gets the printer setup as a callback, with the widget to
                // open over, so it need not know the shell's own dialog.
                dialog.PrinterSetup = [](platform::PrinterDevice& printer, QWidget* over) {
                    return RunPrinterSetup(printer, over);
                };
                dialog.FormParent = parent;
                return dialog.Execute();
            },
    };
}

void ReportCommands::Reports1Click() {
    // Without an address table there is nothing to report on, and the window's services below
    // dereference this pointer. The check therefore has to come first.
    if (s_.addressTable == nullptr) {
        s_.dialogs.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                                TMainForm::NotAvailableText("&Reports...").toStdString()});
        return;
    }
    Globals& g = s_.globals;
    reports::DatabaseReportServices data{
        .module = s_.addressTable->Module(),
        .configDir = g.ConfigDir,
        .reportsDir = g.ReportsDir,
        .loadOptions =
            [this] {
                // The settings are read into the globals first and the options are then taken from
                // there, so the window starts from what was last saved.
                GetIniReportFormatting(s_.settings, s_.globals);
                const Globals& g = s_.globals;
                // The stored note option is limited before the cast: 0 to 3 stay as they are, and
                // a stored 7 becomes 3 instead of a value outside the four the cast allows for.
                return reports::RecordReportOptions{
                    static_cast<reports::NoteOption>(std::min<int>(g.ReportNoteOption, 3)),
                    g.ReportPrintBlankLines, g.ReportTwoPerPage, g.ReportTaggedOnly};
            },
        .saveOptions =
            [this](const reports::RecordReportOptions& options) {
                // The reverse path of loadOptions: the globals take the options first, because
                // SetIniReportFormatting writes what it finds in them.
                Globals& g = s_.globals;
                g.ReportNoteOption = static_cast<std::uint8_t>(options.Note);
                g.ReportPrintBlankLines = options.PrintBlankLines;
                g.ReportTwoPerPage = options.TwoPerPage;
                g.ReportTaggedOnly = options.TaggedOnly;
                SetIniReportFormatting(s_.settings, g);
            },
        .askText = [this](const std::string& label,
                          const std::string& text) -> std::optional<std::string> {
            TInputDlg input;
            input.LabelCaption = QString::fromStdString(label);
            input.InputString = QString::fromStdString(text);
            // Limits what can be typed, and has to be set before the dialog is run.
            input.SetValidInput(TValidInput::inAlphaNumber);
            // A cancelled dialog gives nullopt, so the window can tell it from an accepted empty
            // text.
            if (!s_.shellDialogs.ExecuteInput(input)) return std::nullopt;
            return input.InputString.toStdString();
        },
        .currentAddress = g.CurrentAddress,
    };
    // The window lives on the stack and exec returns only when it is closed, so the callbacks that
    // capture this cannot outlast the command. The services are moved in and must not be used
    // afterwards; database_ stays here.
    reports::TReportForm window(WindowServices("Database Reports", 8), std::move(data), database_,
                                &s_.form);
    window.exec();
}

void ReportCommands::AddressBookReports1Click() {
    // The book is asked for at each click, so the report covers the one loaded now. None loaded
    // gives null and only a notice.
    const addresses::TBookList* book = s_.form.Booklist();
    if (book == nullptr) {
        s_.dialogs.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok,
             TMainForm::NotAvailableText("&Address Book &Reports...").toStdString()});
        return;
    }
    TMainForm& form = s_.form;
    reports::BookReportServices data{
        .book = *book,
        .selectedEntry = [&form] { return form.BookCommands().Tab().SelectedEntry(); },
    };
    reports::TBookReportForm window(WindowServices("Address Book Reports", 10), std::move(data),
                                    book_, &s_.form);
    window.exec();
}

}  // namespace

void RegisterReportCommands(const ReportCommandServices& services) {
    // There is no delete to match: the constructor makes the main window the parent. The raw
    // pointer in the handlers stays good because the window that holds them also owns the object.
    auto* commands = new ReportCommands(services);
    services.form.SetCommand("Reports1Click", [commands](QAction*) { commands->Reports1Click(); });
    services.form.SetCommand("AddressBookReports1Click",
                             [commands](QAction*) { commands->AddressBookReports1Click(); });
}

}  // namespace lks::shell
