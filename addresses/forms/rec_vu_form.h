#pragma once

#include "addresses/forms/panel_notice.h"
#include "addresses/forms/rec_vu_shell.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QGridLayout;
class QKeyEvent;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace lks::dataset {
class DataWidgetBinder;
class TDataSource;
}  // namespace lks::dataset

namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

class TDBIDM;
class TNoteFindDialog;
class tAddDbi;

// The record view and edit form: one record of the address table on three pages (name and
// address; phone, fax, e-mail, dates and user data; the note), with the category box and the
// navigator above and the save buttons below. It edits the table's current record; the
// caller prepares the record (appended or edited) and, when the form ends accepted, saves it
// (also from the form's Save, through SaveRecord) and rebuilds the current address, otherwise
// cancels the edit. Records are read, written,
// added and deleted through the module's operation object.
class TRecVuForm : public QDialog {
  public:
    static constexpr int kHelpContext = 55;

    TRecVuForm(TDBIDM& module, TRecVuShell& shell, QWidget* parent = nullptr);
    ~TRecVuForm() override;

    // The caller's saving of the record, run when the user saves and leaves: when it fails
    // (a full disk), the error is shown and the form stays open with the record as typed.
    std::function<void()> SaveRecord;

    void SaveCMDClick();
    void SaveExitCMDClick();
    void CancelCMDClick();
    void NewCMDClick();
    void DeleteCMDClick();
    void DBNavigator1Click() { UpdateCaption(); }
    void AutoZipCMDClick();
    void AllUppercase1Click() { SetCharCase(TEntryCharCase::Upper); }
    void AllLowercase1Click() { SetCharCase(TEntryCharCase::Lower); }
    void AnyCase1Click() { SetCharCase(TEntryCharCase::Any); }
    void UsepreviousCityStateandZip1Click();
    void UsePreviousCategory1Click();
    void EditCategoryList1Click();
    void EditPrefixList1Click();
    void AddressFormats1Click();
    void CustomizeFieldnames1Click();
    void WebZip4Verification1Click();
    void FindInNoteClick();
    void FindDialog1Find();
    void PrintCMDClick();
    void Help1Click();

    // Looks the typed ZIP up and fills ZIP, CITY and STATE from it.
    void AutoFillZip(const QString& zip);
    // The caption: the table's file name shortened to 50 characters, its record count.
    void UpdateCaption();
    // The find dialog of the note (made on first use).
    TNoteFindDialog& FindDialog();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Remembered {
        QString city, state, zip, category;
    };

    void BuildTopPanel(QWidget* panel);
    QWidget* BuildAddressPage();
    QWidget* BuildPhonePage();
    QWidget* BuildNotePage();
    void BuildMenus();
    QLineEdit* AddEdit(QWidget* page, QGridLayout* grid, int row, int column, const char* fieldName,
                       const char* objectName);
    QDateEdit* AddDateEdit(QWidget* page, QGridLayout* grid, int row, int column,
                           const char* fieldName, const char* objectName);
    void AddLabel(QWidget* page, QGridLayout* grid, int row, int column, const char* fieldName);
    void ApplyColors();
    void SetDataSource();
    void LoadFieldLabels();
    void SetCharCase(TEntryCharCase value);
    void ApplyCharCase();
    QString ConvertKeyCase(const QString& typed) const;
    void ApplyCaseToRecord();
    void AddCategoryToList();
    void RememberCityStateZip();
    void RestoreCityStateZip();
    void RememberCategory();
    void RestoreCategory();
    void CopyItems(QComboBox* box, const QStringList& items);
    // Writes what the controls hold into the record being edited.
    void CommitControls();
    void FocusNext();
    void TurnPage();
    bool HandleEnter(QObject* watched);
    bool HandleTypedKey(QObject* watched, QKeyEvent& key);
    // Runs a command, showing what it raises as the application shows errors.
    template <typename Work>
    void Guarded(Work work);

    tabledb::TLksTable& table_;
    tAddDbi& dbi_;
    TRecVuShell& shell_;
    std::unique_ptr<dataset::TDataSource> source_;
    dataset::DataWidgetBinder* binder_ = nullptr;
    Remembered previous_;
    int noteFindPos_ = 0;  // 1-based position of the last match in the note; 0 before one

    QComboBox* categoryBox_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* autoZipButton_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget* addressPage_ = nullptr;
    QWidget* phonePage_ = nullptr;
    QWidget* notePage_ = nullptr;
    QWidget* notePanel_ = nullptr;
    QComboBox* prefixBox_ = nullptr;
    QLineEdit* zipEdit_ = nullptr;
    QLineEdit* firstEdit_ = nullptr;
    QLineEdit* countryEdit_ = nullptr;
    QDateEdit* lastDateEdit_ = nullptr;
    QPlainTextEdit* noteMemo_ = nullptr;
    QLabel* warningPanel_ = nullptr;
    std::map<std::string, QLineEdit*> edits_;     // the field's name -> its edit
    std::map<std::string, QLabel*> fieldLabels_;  // the field's name -> its label
    QAction* upperCaseItem_ = nullptr;
    QAction* lowerCaseItem_ = nullptr;
    QAction* anyCaseItem_ = nullptr;
    QAction* previousCityItem_ = nullptr;
    QAction* previousCategoryItem_ = nullptr;
    TNoteFindDialog* findDialog_ = nullptr;
    std::unique_ptr<TPanelNotice> notice_;
};

}  // namespace lks::addresses
