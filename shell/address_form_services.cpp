// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"

#include "shell/address_form_services.h"
#include "shell/help_commands.h"

#include "dataset/dataset.h"
#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "shell/core/settings_writers.h"
#include "shell/grad_panel.h"
#include "shell/gradient.h"
#include "shell/help_contexts.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/question_routines.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>

namespace lks::shell {

namespace {

// Reading and writing share this section name; a change would leave positions already stored
// unread.
constexpr const char* kQuickSearch = "QUICK SEARCH";

}  // namespace

// A window without the label counts as one whose panel is hidden. isVisible is also false while a
// parent of the label is hidden.
bool WarningPanelProgress::PanelVisible() const {
    return panel_ != nullptr && panel_->isVisible();
}

void WarningPanelProgress::ShowText(std::string_view text) {
    if (panel_ == nullptr) return;
    // A string_view need not end in a zero byte, so its length goes along with the pointer.
    panel_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// Only user input is held back: timers and posted events still run here, so other code of the
// program can be entered in the middle of a walk.
void WarningPanelProgress::ProcessMessages() {
    // The window paints; what the user does waits until the walk is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The warning panel is looked up once, here, so the form must already have its "pnlWarning" label;
// if not, progress_ keeps a null pointer and shows nothing from then on. The label must also live
// as long as this object is used for progress.
AddressFormServices::AddressFormServices(TMainForm& form)
    : form_(form),
      nameDialog_(std::make_unique<TInputDlg>()),
      progress_(form.findChild<QLabel*>("pnlWarning")) {
    // Set once, at construction; this class does not pass on a later change of
    // InternationalCharSet.
    nameDialog_->CharSet = form_.Environment().globals.InternationalCharSet;
}

// Defined here and not in the header, because deleting nameDialog_ needs the complete TInputDlg,
// which the header only declares.
AddressFormServices::~AddressFormServices() = default;

platform::Dialogs& AddressFormServices::Dialogs() {
    return form_.Environment().dialogs;
}

// Unicode fonts show every character set.
void AddressFormServices::ApplyCharSetToForm(QWidget&) {}

void AddressFormServices::ShowHelpTopic(int context) {
    // The lookup by object name runs at each call, so the help commands may be created after this
    // object. While there are none, the request is dropped silently.
    if (auto* help = form_.findChild<HelpCommands*>("HelpCommands")) help->ShowTopic(context);
}

// Each form carries its own help context.
void AddressFormServices::ShowFormHelp(const QWidget& form) {
    ShowHelpTopic(FormHelpContext(&form));
}

void AddressFormServices::PaintFormGradient(QPainter& painter, const QSize& client) {
    PaintBlueFormGradient(painter, client);
}

QWidget* AddressFormServices::CreateGradientPanel(QWidget& parent) {
    auto* panel = new TGradPanel(&parent);
    const Globals& g = form_.Environment().globals;
    panel->SetBeginColor(g.GradientBeginColor);
    panel->SetEndColor(g.GradientEndColor);
    return panel;
}

std::optional<QString> AddressFormServices::AskName(const QString& caption, const QString& preset) {
    QString name = preset;
    // `name` goes in as the preset and comes back as the answer, hence the copy of the const
    // argument. The qualified call reaches the free function, as the plain name would find this
    // member. The dialog is this object's own, not the main window's shared one.
    if (!shell::AskName(form_.Environment().shellDialogs, *nameDialog_, name, caption))
        return std::nullopt;
    return name;
}

std::string AddressFormServices::FiltersDir() {
    return form_.Environment().globals.FiltersDir;
}

dataset::TFormatSettings AddressFormServices::DateFormat() {
    // The cast gives null both when there is no address table module and when it is of another
    // class; default format settings then stand in.
    auto* table =
        dynamic_cast<AddressTableDataModule*>(form_.Environment().modules.addressTable.get());
    return table != nullptr ? table->Module().tblAddress().FormatSettings()
                            : dataset::TFormatSettings{};
}

// The categories are copied from the main window's combo box at each call, so they follow its
// present items; without the box the list is empty.
QStringList AddressFormServices::CategoryItems() {
    QStringList items;
    if (const auto* box = form_.findChild<QComboBox*>("dbcmboCategory"))
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

addresses::QuickFilterPositions AddressFormServices::ReadQuickSearchPositions() {
    // The last argument of each read is the position used when the key is absent: 0, 0 and 1. The
    // values fill the struct by place, so their order here must follow its members.
    const platform::IniFile ini = form_.Environment().settings.Open();
    return {ini.ReadInteger(kQuickSearch, "Selected Field", 0),
            ini.ReadInteger(kQuickSearch, "Include or Exclude", 0),
            ini.ReadInteger(kQuickSearch, "Match Criteria", 1)};
}

void AddressFormServices::WriteQuickSearchPositions(
    const addresses::QuickFilterPositions& positions) {
    // The keys must match those in ReadQuickSearchPositions letter for letter. The lambda borrows
    // `positions` by reference, so it may only run during this call.
    form_.Environment().settings.Update("quick search", [&](platform::IniFile& ini) {
        ini.WriteInteger(kQuickSearch, "Selected Field", positions.SelectedField);
        ini.WriteInteger(kQuickSearch, "Include or Exclude", positions.IncludeOrExclude);
        ini.WriteInteger(kQuickSearch, "Match Criteria", positions.MatchCriteria);
    });
}

QStringList AddressFormServices::CurrentAddress() {
    QStringList lines;
    for (const std::string& line : form_.Environment().globals.CurrentAddress)
        lines << QString::fromStdString(line);
    return lines;
}

bool AddressFormServices::DatabaseMode() {
    return form_.Environment().globals.DatabaseMode;
}

int AddressFormServices::ColorScheme() {
    return form_.Environment().globals.ColorScheme;
}

// The reference is to a member, so it must not be kept longer than this object.
addresses::TMemLoadProgress& AddressFormServices::WalkProgress() {
    return progress_;
}

// The string alternates names and patterns. "Text|*.txt;*.csv|All|*.*" splits into four parts and
// gives "Text (*.txt *.csv);;All (*.*)": Qt wants spaces between patterns and ";;" between
// filters.
QString FileDialogFilter(const QString& pairs) {
    const QStringList parts = pairs.split('|');
    QStringList filters;
    // Steps by pairs and stops before a part without a partner. A closing '|' leaves an empty
    // fifth part in the example above, and i = 4 then fails 5 < 5. An empty string is one part and
    // gives no filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return filters.join(";;");
}

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filter) {
    QFileDialog dialog(parent, title, folder, FileDialogFilter(filter));
    dialog.setObjectName("OpenDialog1");
    // Limits the choice to one file that already exists, so the first selected entry is the whole
    // answer.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString AddressFormServices::ChooseOpenFile(const QString& title, const QString& folder,
                                            const QString& filter) {
    return AskOpenFileName(&form_, title, folder, filter);
}

QString AddressFormServices::ChooseSaveFile(const QString& title, const QString& folder,
                                            const QString& filter, const QString& defaultSuffix) {
    QFileDialog dialog(&form_, title, folder, FileDialogFilter(filter));
    dialog.setObjectName("SaveDialog1");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds the suffix only when the typed name has none, so "list" with "txt" becomes
    // "list.txt" while "list.csv" stays. In save mode Qt also asks before an existing file is
    // taken, so callers get a confirmed name.
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// The result is never null, and the caller does not own it.
platform::PrinterDevice* AddressFormServices::SetUpPrinter() {
    return &form_.Environment().printer;
}

std::optional<QFont> AddressFormServices::ChooseFont(const QFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, &form_);
    // On cancel getFont returns the font it was given, so only `ok` tells a cancel from choosing
    // the same font again.
    if (!ok) return std::nullopt;
    return chosen;
}

std::string AddressFormServices::DataDir() const {
    return form_.Environment().globals.DataDir;
}

std::string AddressFormServices::BackupTableDir() const {
    return form_.Environment().globals.BackupTableDir;
}

void AddressFormServices::SetBackupTableDir(const std::string& folder) {
    MainFormEnvironment& env = form_.Environment();
    // The global must change first: WriteSetting is told which member to store, not its value, so
    // the other order would write the old folder.
    env.globals.BackupTableDir = folder;
    WriteSetting(env.settings, env.globals, &Globals::BackupTableDir);
}

int AddressFormServices::GridPrintRows() const {
    return form_.Environment().globals.GridPrintRows;
}

void AddressFormServices::SetGridPrintRows(int rows) {
    MainFormEnvironment& env = form_.Environment();
    // The same order as in SetBackupTableDir. GridPrintRows reads the global, so it returns the
    // new count without going through the settings file.
    env.globals.GridPrintRows = rows;
    WriteSetting(env.settings, env.globals, &Globals::GridPrintRows);
}

}  // namespace lks::shell
