#pragma once

// The contact import windows. The contacts come from a vCard file: the list of their names
// with the data of the one selected, the import of all of them into the address table or the
// address book, and the preview windows in which the selected one is edited before its import.

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <functional>
#include <string>
#include <vector>

#include "transfer/contact_import.h"

class QLabel;
class QPushButton;
class QWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::addresses {
class TBookList;
class TDBIDM;
}  // namespace lks::addresses

namespace lks::transfer {

// Where the contacts go, and the file names the messages name.
struct ContactTarget {
    platform::Dialogs& dialogs;
    // The address table's module (toTable) or the open book.
    addresses::TDBIDM* module = nullptr;
    addresses::TBookList* book = nullptr;
    std::string addressFileName;
};

// A one-line edit that takes a dropped value in place of its text.
class DropLineEdit final : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void dropEvent(QDropEvent* event) override;
};

// A list whose items are dragged as their text.
class ValueList final : public QListWidget {
  public:
    using QListWidget::QListWidget;

  protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

// A memo that takes a dropped value as a new line at the line under the mouse.
class DropLinesEdit final : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;
    void InsertLine(int line, const QString& text);

  protected:
    void dropEvent(QDropEvent* event) override;
};

class TOutlookForm final : public QDialog {
    Q_OBJECT
  public:
    TOutlookForm(ContactTarget target, std::vector<ContactRecord> contacts,
                 QWidget* parent = nullptr);

    bool ToTable() const { return target_.module != nullptr; }
    // Selects the name in the list (0-based row) and shows its contact's data.
    void SelectName(int row);
    QStringList DataLines() const;
    // " Import &All ": asks, then imports every contact; the number processed (0 when the
    // question was answered No).
    int ImportAll();
    // " Import &Selected ": the preview window of the selected contact.
    void ImportSelected();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ContactTarget target_;
    std::vector<ContactRecord> contacts_;
    int selected_ = -1;
    QListWidget* names_ = nullptr;
    QListWidget* data_ = nullptr;
    QWidget* info_ = nullptr;
    QPushButton* importSelected_ = nullptr;
};

// The preview windows share the data list and the drop of its values.
class ContactPreviewForm : public QDialog {
    Q_OBJECT
  public:
    // Puts the value into the named edit (or, for the memo, as a new line at `line`), as a
    // drop from the data list does.
    void DropValue(const QString& value, const QString& editName, int line = 0);
    QStringList Values() const;
    virtual bool Import() = 0;

  protected:
    ContactPreviewForm(ContactTarget target, const QStringList& dataLines, const QString& caption,
                       QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    QListWidget& DataList() { return *values_; }
    ContactTarget target_;

  private:
    QListWidget* values_ = nullptr;
};

class TOut2TableForm final : public ContactPreviewForm {
    Q_OBJECT
  public:
    TOut2TableForm(ContactTarget target, const ContactRecord& contact, const QStringList& dataLines,
                   QWidget* parent = nullptr);
    QString Text(const char* editName) const;
    // " &Import ": appends the record the edits show.
    bool Import() override;

  private:
    QLineEdit* Edit(const char* name) const;
};

class TOut2BookForm final : public ContactPreviewForm {
    Q_OBJECT
  public:
    TOut2BookForm(ContactTarget target, const ContactRecord& contact, const QStringList& dataLines,
                  QWidget* parent = nullptr);
    QStringList Lines() const;
    QString Misc(int field) const;
    // " &Import ": adds the entry the memo and edits show and saves the book.
    bool Import() override;

  private:
    DropLinesEdit* memo_ = nullptr;
};

}  // namespace lks::transfer
