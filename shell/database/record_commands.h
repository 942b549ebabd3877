#pragma once

// The Database tab's commands on one record: new, edit, copy and delete through the record
// form, moving, the current address into the envelope box or onto the clipboard, dialling,
// and the list and settings editors of the Database menus.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QDialog;

namespace lks::shell {

class DatabaseTab;
class FieldsFormHost;
class RecordFormHost;

class RecordCommands : public QObject {
  public:
    RecordCommands(DatabaseTab& tab, QObject* parent);
    ~RecordCommands() override;

    // Shows a dialog modally and returns its result (exec unless replaced); the record form
    // and every editor go through it.
    void SetModalRunner(std::function<int(QDialog&)> run);
    // The phone dialer window; without one the user is told it is not there yet.
    std::function<void(const QString& name, const QString& phone1, const QString& phone2)> Dialer;
    // The preferences dialog on its page "Address Format"; without one the user is told it is
    // not there yet.
    std::function<void()> AddressFormatPreferences;

    void NewCMDClick();
    void EditCMDClick() { EditCurrentRecord(false); }
    void editNoteCMDClick() { EditCurrentRecord(true); }
    void EditCurrentRecord(bool notesPage);
    void CopyCMDClick();
    void DeleteCMDClick();
    void First1Click();
    void Prior1Click();
    void Next1Click();
    void Last2Click();
    void UseDatabaseAddressCMDClick();
    void CurrentAddresstoClipboard1Click();
    void VoiceDialCMDClick();
    void ShowDialer(const QString& name, const QString& phone1, const QString& phone2);
    void EditCategoryList1Click();
    void TitleList1Click();
    void CustomizeFieldNames1Click();
    void AddressFormats1Click();

  private:
    int RunModal(QDialog& dialog);
    // Hides the main window while the work runs and shows it again (restored, grid focused)
    // however the work ends.
    void WithMainWindowHidden(const std::function<void()>& work);
    void Move(void (*step)(DatabaseTab&));

    DatabaseTab& tab_;
    std::function<int(QDialog&)> runModal_;
    std::unique_ptr<RecordFormHost> recordHost_;
    std::unique_ptr<FieldsFormHost> fieldsHost_;
};

}  // namespace lks::shell
