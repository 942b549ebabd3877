#pragma once

#include "addresses/forms/address_form_shell.h"

#include <QDialog>
#include <QString>

class QListWidget;

namespace lks::addresses {

class TGridObj;

// "Configure Grid Columns": picks one field of the column table by its grid caption. The
// result is the chosen caption, empty before a choice; the caller turns it into a field with
// TGridObj::GetFieldNameOfCaption.
class TConfGridForm : public QDialog {
  public:
    TConfGridForm(const TGridObj& grid, TAddressFormShell& shell, QWidget* parent = nullptr);

    void AcceptCMDClick();
    void CancelCMDClick() { reject(); }
    void Help1Click() { shell_.ShowFormHelp(*this); }
    const QString& Caption() const { return caption_; }

    // How the list shows a caption ("T" as "T  (Tag)"), and the caption an item stands for.
    static QString ListItemOf(const QString& caption);
    static QString CaptionOf(const QString& item);

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    TAddressFormShell& shell_;
    QListWidget* list_;
    QString caption_;
};

}  // namespace lks::addresses
