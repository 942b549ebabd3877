#pragma once

#include "addresses/forms/address_form_shell.h"

#include <QDialog>
#include <QString>

#include <optional>

class QListWidget;
class QPushButton;

namespace lks::addresses {

class TFldObj;

// What the field names dialog needs of the application shell beyond the other forms.
class TFieldsFormShell : public TAddressFormShell {
  public:
    // The main window's one-line input dialog (any characters); nothing when cancelled.
    virtual std::optional<QString> InputText(const QString& label, const QString& start) = 0;
    // A grid caption changed: the grid columns take their captions from the field names
    // again, the main window's address grid shows them and the grid layout is saved.
    virtual void GridCaptionsChanged() = 0;
};

// "Field Names": renames the fields users see, and their grid captions.
class TFieldsForm : public QDialog {
  public:
    TFieldsForm(TFldObj& fieldNames, TFieldsFormShell& shell, QWidget* parent = nullptr);

    void EditCMDClick();
    void DefaultCMDClick();
    void Help1Click() { shell_.ShowFormHelp(*this); }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void FillList();
    void Show(const std::string& text);

    TFldObj& fieldNames_;
    TFieldsFormShell& shell_;
    QListWidget* list_;
};

}  // namespace lks::addresses
