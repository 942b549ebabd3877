// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/field_names.h"
#include "addresses/zip_module.h"

#include "shell/database/record_form_host.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QListWidget>
#include <QToolButton>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/qt/help_request.h"
#include "platform/qt/qt_color.h"
#include "shell/address_grid_columns.h"
#include "shell/bitmap_resources.h"
#include "shell/control_routines.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"
#include "shell/database/database_tab.h"
#include "shell/grad_panel.h"
#include "shell/gradient.h"
#include "shell/help_contexts.h"
#include "shell/input_dlg.h"
#include "shell/main_form.h"
#include "shell/printer_routines.h"
#include "shell/shell_dialogs.h"
#include "shell/text_routines.h"
#include "shell/toolbar_buttons.h"

namespace lks::shell {

namespace {

// Both button setters below use this one height, so buttons with and without a caption match.
constexpr int kButtonHeight = 24;

QStringList ItemsOf(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

QStringList ItemsOf(const QListWidget& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) items << list.item(i)->text();
    return items;
}

}  // namespace

// The default runner is the dialog's own exec. It is a public member, so the owner can put another
// one in its place before a form is shown.
RecordFormHost::RecordFormHost(DatabaseTab& tab) : tab_(tab) {
    RunModal = [](QDialog& dialog) { return dialog.exec(); };
}

RecordFormHost::~RecordFormHost() = default;

platform::Dialogs& RecordFormHost::Dialogs() {
    return tab_.Dialogs();
}

// The shell:: prefix is needed: inside the class the member's own name hides the free function,
// and the call would not compile without it. CapitalizeWords, PrintTextLines and
// SetButtonGlyphAndCaption below are qualified for the same reason.
void RecordFormHost::ApplyCharSetToForm(QWidget& form) {
    shell::ApplyCharSetToForm(form, tab_.G());
}

void RecordFormHost::ShowHelpTopic(int context) {
    platform::RequestHelp(context);
}

void RecordFormHost::PaintFormGradient(QPainter& painter, const QSize& client) {
    PaintBlueFormGradient(painter, client);
}

QString RecordFormHost::CapitalizeWords(const QString& text) const {
    return shell::CapitalizeWords(text);
}

bool RecordFormHost::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool RecordFormHost::AutomaticZipLookup() const {
    return tab_.G().AutomaticZipLookup;
}

// The global is changed first because WriteSetting is given the globals and a pointer to the
// member, not the value. In the other order the old value would be written. The other Store
// methods keep the same order.
void RecordFormHost::StoreAutomaticZipLookup(bool value) {
    tab_.G().AutomaticZipLookup = value;
    WriteSetting(tab_.Settings(), tab_.G(), &Globals::AutomaticZipLookup);
}

QColor RecordFormHost::SchemeFormColor() const {
    return platform::ToQColor(tab_.G().RecordViewColor);
}

// The stored number comes from the settings and may lie outside the enumeration. 0, 1 and 2 are
// cast as they are; a stored 3 or 200 gives Any, so the form never gets a value it has no case
// for.
addresses::TEntryCharCase RecordFormHost::EntryEditsCharCase() const {
    const int stored = tab_.G().EntryEditsCharCase;
    return stored <= 2 ? static_cast<addresses::TEntryCharCase>(stored)
                       : addresses::TEntryCharCase::Any;
}

// The enumerator's number is what is kept, so the order of TEntryCharCase is part of the settings
// format: EntryEditsCharCase casts the same number back.
void RecordFormHost::StoreEntryEditsCharCase(addresses::TEntryCharCase value) {
    tab_.G().EntryEditsCharCase = static_cast<std::uint8_t>(value);
    WriteSetting(tab_.Settings(), tab_.G(), &Globals::EntryEditsCharCase);
}

bool RecordFormHost::UsePreviousCityStateZip() const {
    return tab_.G().UsePreviousCityStateZip;
}

void RecordFormHost::StoreUsePreviousCityStateZip(bool value) {
    tab_.G().UsePreviousCityStateZip = value;
    WriteSetting(tab_.Settings(), tab_.G(), &Globals::UsePreviousCityStateZip);
}

bool RecordFormHost::UsePreviousCategory() const {
    return tab_.G().UsePreviousCategory;
}

void RecordFormHost::StoreUsePreviousCategory(bool value) {
    tab_.G().UsePreviousCategory = value;
    WriteSetting(tab_.Settings(), tab_.G(), &Globals::UsePreviousCategory);
}

bool RecordFormHost::ZipDataPresent() const {
    return tab_.G().ZipDataPresent;
}

// The module is made on the first request and kept for the host's life, so a user who never looks
// up a zip code does not pay for it. The reference stays valid as long as this host does.
addresses::TZipModule& RecordFormHost::ZipModule() {
    // LocDataDir is read here once. A folder changed in the globals after the first lookup does
    // not reach the module already made.
    if (zips_ == nullptr)
        zips_ = std::make_unique<addresses::TZipModule>(tab_.G().LocDataDir, Dialogs());
    return *zips_;
}

// The items are copied out of the tab's category box at each call, so a list taken before
// ReloadCategoryList does not follow the reload and has to be asked for again.
QStringList RecordFormHost::CategoryItems() const {
    return ItemsOf(tab_.CategoryBox());
}

void RecordFormHost::ReloadCategoryList() {
    tab_.Form().LoadCategories();
}

// The titles are found by the widget's object name, so renaming "lbTitles" in the main window
// would compile and quietly leave the form without prefixes.
QStringList RecordFormHost::PrefixItems() const {
    const auto* titles = tab_.Form().findChild<QListWidget*>("lbTitles");
    // A missing list box counts as an empty list rather than an error.
    return titles != nullptr ? ItemsOf(*titles) : QStringList();
}

void RecordFormHost::ReloadPrefixLists() {
    tab_.Form().LoadTitleList();
}

// The braces fill the structure by position: notes, prefixes, categories. Reordering its members
// would swap the files without a compile error if their types are alike.
addresses::TPickListFiles RecordFormHost::PickListFiles() const {
    const Globals& g = tab_.G();
    return {g.NoteListFile, g.PrefixesFile, g.CategoriesFile};
}

const addresses::TFldObj& RecordFormHost::FieldNames() const {
    const addresses::TFldObj* names = tab_.FieldNames();
    // The interface returns a reference, so there is no way to answer "none". A caller that asks
    // before the tab has its field names gets this exception instead of a null dereference.
    if (names == nullptr) throw std::logic_error("no field names");
    return *names;
}

void RecordFormHost::CustomizeFieldNames() {
    // An unset command is skipped, since calling an empty std::function would throw.
    // ShowAddressFormatPreferences guards its own in the same way.
    if (OnCustomizeFieldNames) OnCustomizeFieldNames();
}

void RecordFormHost::ShowAddressFormatPreferences() {
    if (OnAddressFormats) OnAddressFormats();
}

// The record the form passes is the table's current one.
void RecordFormHost::RebuildCurrentAddress(const addresses::TAddressRecord& /*record*/) {
    tab_.RebuildCurrentAddress();
}

void RecordFormHost::PrintTextLines(const QStringList& lines) {
    shell::PrintTextLines(Dialogs(), tab_.Form().Environment().printer, lines);
}

// Only the exception's own text is shown, so whoever throws towards the form has to word it for
// the user.
void RecordFormHost::ShowException(const std::exception& error) {
    Dialogs().ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok, error.what()});
}

void RecordFormHost::SetButtonGlyphAndCaption(QToolButton& button, const QString& resourceName,
                                              const QString& caption) {
    shell::SetButtonGlyphAndCaption(button, tab_.Form().Environment().bitmaps, resourceName,
                                    caption, kButtonHeight, tab_.G().ToolBarAppearance);
}

void RecordFormHost::SetButtonGlyph(QToolButton& button, const QString& resourceName) {
    SetButtonGlyphOnly(button, tab_.Form().Environment().bitmaps, resourceName, kButtonHeight,
                       tab_.G().ToolBarAppearance);
}

// The record form opens where Qt places a dialog over its parent.
void RecordFormHost::RestoreFormPlacement(QWidget& /*form*/) {}
// Nothing is stored, to match RestoreFormPlacement, which would not read it.
void RecordFormHost::SaveFormPlacement(const QWidget& /*form*/) {}

int RecordFormHost::ShowModal(QDialog& form) {
    // The call goes through the replaceable runner and not straight to exec, so a runner set by
    // the owner also covers the dialogs the form opens itself. The runner must not be empty.
    return RunModal(form);
}

// --- The field-names form ---

platform::Dialogs& FieldsFormHost::Dialogs() {
    return tab_.Dialogs();
}

void FieldsFormHost::ApplyCharSetToForm(QWidget& form) {
    shell::ApplyCharSetToForm(form, tab_.G());
}

void FieldsFormHost::ShowHelpTopic(int context) {
    platform::RequestHelp(context);
}

void FieldsFormHost::PaintFormGradient(QPainter& painter, const QSize& client) {
    PaintBlueFormGradient(painter, client);
}

// Here the topic is worked out from the form itself, while ShowHelpTopic is handed the number by
// its caller.
void FieldsFormHost::ShowFormHelp(const QWidget& form) {
    platform::RequestHelp(FormHelpContext(&form));
}

// The panel is created as a child of parent, which deletes it. The caller gets a plain pointer and
// must not free it. The colours are those in the globals at this moment; a later change does not
// reach the panel.
QWidget* FieldsFormHost::CreateGradientPanel(QWidget& parent) {
    auto* panel = new TGradPanel(&parent);
    panel->SetBeginColor(tab_.G().GradientBeginColor);
    panel->SetEndColor(tab_.G().GradientEndColor);
    return panel;
}

// The result keeps two cases apart: nullopt means the user left the dialog, while an empty string
// is a text the user accepted. The character set is passed along so that the input box shows the
// same script as the forms.
std::optional<QString> FieldsFormHost::InputText(const QString& label, const QString& start) {
    TInputDlg input;
    input.LabelCaption = label;
    input.InputString = start;
    input.CharSet = tab_.G().InternationalCharSet;
    if (!tab_.Form().Environment().shellDialogs.ExecuteInput(input)) return std::nullopt;
    return input.InputString;
}

void FieldsFormHost::GridCaptionsChanged() {
    // The grid's columns take their titles from the field names again, and its layout keeps
    // them.
    auto* columns = dynamic_cast<AddressGridColumns*>(tab_.Form().GridObj());
    // The grid may be absent or of another kind. The cast then gives null and there are no
    // captions to refresh.
    if (columns == nullptr) return;
    // The captions are reloaded before the layout is saved; the other way round the old titles
    // would be saved.
    columns->ReloadCaptions();
    columns->SaveLayout();
}

}  // namespace lks::shell
