#pragma once

#include "addresses/address_formats.h"
#include "addresses/forms/address_form_shell.h"

#include <QDialog>
#include <QListWidget>

#include <array>
#include <functional>

class QAction;
class QButtonGroup;
class QLabel;
class QPlainTextEdit;

namespace lks::addresses {

class TFldObj;

// What the user-defined format dialog needs of the shell beyond the other forms.
class TUserDefineFormShell : public TAddressFormShell {
  public:
    // The main window's "Customize Field Names" command.
    virtual void CustomizeFieldNames() = 0;
};

// A list box of the dialog that items are dragged from and dropped on.
class TFormatListBox : public QListWidget {
  public:
    using DropHandler = std::function<void(TFormatListBox& target, QWidget* source, int row)>;
    TFormatListBox(QWidget* parent, DropHandler onDrop);
    // The item under the mouse when the last left click began, -1 for none.
    int DragStartIndex() const { return dragStartIndex_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    DropHandler onDrop_;
    int dragStartIndex_ = -1;
};

// "User Defined Address Format": lays out one address format by dragging field names into up
// to eight line boxes.
class TUserDefineForm : public QDialog {
  public:
    static constexpr int kHelpContext = 229;
    static constexpr int kBoxArea = 384;

    TUserDefineForm(const TAddrFrmtObj& formats, const TFldObj& fieldNames,
                    TUserDefineFormShell& shell, QWidget* parent = nullptr);

    // 1 to 4: format FormatNo - 1. Set by the caller.
    int FormatNo = 0;
    // The result after Accept.
    AddressFormat FormatCopy;

    // The caller's choice of `lines` lines (3 to 8) before showing: no warning.
    void SetLineCount(int lines);
    int LineCount() const;

    void rgLinesClick();
    // A drop on line box `target` at item `row` (-1: below the last item) from `source`.
    void TargetDragDrop(TFormatListBox& target, QWidget* source, int row);
    // A drop on the field list from `source`.
    void lbFieldsDragDrop(QWidget* source);
    void Button1Click();
    void AcceptCMDClick();
    void CancelCMDClick() { reject(); }
    void CustomizeFieldnames1Click();
    void ShowAllAvailableFieldNames1Click();
    void Help1Click() { shell_.ShowFormHelp(*this); }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void ArrangeBoxes();
    void FillFieldList();
    void LoadFormat();
    void RefreshPreview();
    int BoxNumber(const QWidget* widget) const;

    const TAddrFrmtObj& formats_;
    const TFldObj& fieldNames_;
    TUserDefineFormShell& shell_;
    QButtonGroup* lineChoice_;
    std::array<TFormatListBox*, 8> boxes_{};
    std::array<QLabel*, 8> boxLabels_{};
    TFormatListBox* fieldList_;
    QPlainTextEdit* preview_;
    QAction* showAll_;
    bool linesWarned_ = false;
};

}  // namespace lks::addresses
