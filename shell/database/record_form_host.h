/*
 * Adapts the database tab and the main window behind it to the two interfaces through which the
 * address forms reach the program. Calls from a form arrive at a host, which reads the globals,
 * lists or environment through its DatabaseTab and passes the work on to the shell's routines.
 * Settings travel both ways: a getter reads the global, and its Store counterpart changes the
 * global and then writes it to the settings. The hosts keep almost no state of their own, so the
 * forms see the main window's current values at each call.
 */
#pragma once

// What the record form and the field-names form get from the main window: its dialogs,
// settings, lists, colours and commands.

#include "addresses/forms/fields_form.h"
#include "addresses/forms/rec_vu_shell.h"

#include <functional>
#include <memory>

namespace lks::addresses {
class TZipModule;
}

namespace lks::shell {

class DatabaseTab;

class RecordFormHost final : public addresses::TRecVuShell {
  public:
    explicit RecordFormHost(DatabaseTab& tab);
    // Defined in the source file, where TZipModule is a complete type. A destructor generated here
    // would have to delete zips_ through a forward declaration and would not compile.
    ~RecordFormHost() override;

    // Shows a dialog modally (exec unless replaced).
    std::function<int(QDialog&)> RunModal;
    // The main window's commands the form offers again.
    std::function<void()> OnCustomizeFieldNames;
    // Both commands may stay empty; the form's request then does nothing.
    std::function<void()> OnAddressFormats;

    platform::Dialogs& Dialogs() override;
    void ApplyCharSetToForm(QWidget& form) override;
    void ShowHelpTopic(int context) override;
    void PaintFormGradient(QPainter& painter, const QSize& client) override;
    QString CapitalizeWords(const QString& text) const override;
    bool OpenUrl(const QUrl& url) override;
    bool AutomaticZipLookup() const override;
    void StoreAutomaticZipLookup(bool value) override;

    QColor SchemeFormColor() const override;
    addresses::TEntryCharCase EntryEditsCharCase() const override;
    void StoreEntryEditsCharCase(addresses::TEntryCharCase value) override;
    bool UsePreviousCityStateZip() const override;
    void StoreUsePreviousCityStateZip(bool value) override;
    bool UsePreviousCategory() const override;
    void StoreUsePreviousCategory(bool value) override;
    bool ZipDataPresent() const override;
    addresses::TZipModule& ZipModule() override;
    QStringList CategoryItems() const override;
    void ReloadCategoryList() override;
    QStringList PrefixItems() const override;
    void ReloadPrefixLists() override;
    addresses::TPickListFiles PickListFiles() const override;
    const addresses::TFldObj& FieldNames() const override;
    void CustomizeFieldNames() override;
    void ShowAddressFormatPreferences() override;
    void RebuildCurrentAddress(const addresses::TAddressRecord& record) override;
    void PrintTextLines(const QStringList& lines) override;
    void ShowException(const std::exception& error) override;
    void SetButtonGlyphAndCaption(QToolButton& button, const QString& resourceName,
                                  const QString& caption) override;
    void SetButtonGlyph(QToolButton& button, const QString& resourceName) override;
    void RestoreFormPlacement(QWidget& form) override;
    void SaveFormPlacement(const QWidget& form) override;
    int ShowModal(QDialog& form) override;

  private:
    // Borrowed, not owned: the tab has to outlive the host, since nearly every method goes through
    // it.
    DatabaseTab& tab_;
    // Null until ZipModule is first called, then kept until the host goes.
    std::unique_ptr<addresses::TZipModule> zips_;
};

// Holds nothing but the tab, so it can be made as cheaply as a reference. It answers the
// field-names form and, through GridCaptionsChanged, carries renamed fields back to the address
// grid.
class FieldsFormHost final : public addresses::TFieldsFormShell {
  public:
    explicit FieldsFormHost(DatabaseTab& tab) : tab_(tab) {}

    platform::Dialogs& Dialogs() override;
    void ApplyCharSetToForm(QWidget& form) override;
    void ShowHelpTopic(int context) override;
    void PaintFormGradient(QPainter& painter, const QSize& client) override;
    void ShowFormHelp(const QWidget& form) override;
    QWidget* CreateGradientPanel(QWidget& parent) override;
    // Returns nullopt when the user cancels, which is not the same as an accepted empty text.
    std::optional<QString> InputText(const QString& label, const QString& start) override;
    void GridCaptionsChanged() override;

  private:
    DatabaseTab& tab_;
};

}  // namespace lks::shell
