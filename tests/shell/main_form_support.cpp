/*
 * Supplies the scratch folder, settings and object factories a main window needs under test, and
 * controls its lifetime. The constructor prepares the factories, Create builds the form and
 * attaches the document window, and ShowAndActivate needs that form to exist. As the form asks for
 * objects, some factories leave raw pointers in the harness for tests to inspect.
 */
#include "tests/shell/main_form_support.h"

#include <QApplication>
#include <stdexcept>

#include "shell/envelopes/envelope_print_commands.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell::testing {

namespace fs = std::filesystem;

bool FakeDocumentWindow::SaveDocument() {
    // Throws before anything changes, so a failed save leaves the count and the modified flag as
    // they were.
    if (saveThrows) throw std::runtime_error("Cannot save the document");
    ++saves;
    modified = false;
    return true;
}

// Runs before the document member is constructed, because app_ is declared ahead of it and Qt
// needs an application before any widget.
MainFormHarness::QtApp::QtApp() {
    EnsureQtApp();
}

MainFormHarness::MainFormHarness() {
    fs::create_directories(Data());
    settings = std::make_unique<SettingsFile>(Ini(), [](std::string_view) {});
    makers = MakeInMemoryObjects(printer);
    // The factories set from here on replace defaults, so they must follow the MakeInMemoryObjects
    // assignment.
    makers.printerStore = [this] { return std::make_unique<EnvelopePrinterStore>(printer); };
    makers.addressFormats = [this] {
        auto made = std::make_unique<InMemoryAddressFormats>();
        formats = made.get();
        return made;
    };
    makers.addressTable = [this] {
        auto made = std::make_unique<InMemoryAddressTable>();
        // Read when the factory runs, so records added to tableRecords afterwards do not reach
        // this table.
        made->records = tableRecords;
        table = made.get();
        return made;
    };
    makers.officeLabels = [this] {
        auto made = std::make_unique<InMemoryOfficeLabels>();
        made->definitions = officeLabelDefinitions;
        officeLabels = made.get();
        return made;
    };
    makers.backupWarning = [this] {
        auto made = std::make_unique<NoBackupWarning>();
        made->result = backupWarningResult;
        made->untick = backupWarningUnticks;
        backupWarning = made.get();
        return made;
    };
}

MainFormHarness::~MainFormHarness() {
    // Ends the form while every harness member is still alive; does nothing if a test already
    // destroyed it.
    Destroy();
}

std::string MainFormHarness::IniText() const {
    return lks::testing::ReadText(Ini());
}

TMainForm& MainFormHarness::Create() {
    MainFormEnvironment environment{
        .globals = globals,
        .settings = *settings,
        .dialogs = dialogs,
        .shellDialogs = dialogs,
        .keys = keys,
        .printer = printer,
        .bitmaps = bitmaps,
        .envelopeLabels = labels,
        .modules = modules,
        .makers = makers,
        .programDir = Data().string() + "/",
        .windowsDir = Config().string() + "/",
        .searchPath = "",
        .arguments = arguments,
        .programFile = "/usr/bin/larkspur",
        .keyHooks = keyHooks,
    };
    form = std::make_unique<TMainForm>(std::move(environment));
    form->AttachDocumentWindow(document);
    return *form;
}

void MainFormHarness::ShowAndActivate() {
    form->show();
    // Called directly, so activation does not depend on the window system delivering it.
    form->FormActivate();
}

void MainFormHarness::Destroy() {
    if (form == nullptr) return;
    form.reset();
    document.setParent(nullptr);
}

std::vector<std::string> MessageTexts(const ScriptedShellDialogs& dialogs) {
    std::vector<std::string> texts;
    for (const auto& message : dialogs.Messages()) texts.push_back(message.text);
    return texts;
}

}  // namespace lks::shell::testing
