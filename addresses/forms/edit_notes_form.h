#pragma once

#include "addresses/forms/form_shell.h"
#include "addresses/pick_lists.h"

#include <QDialog>
#include <QString>

#include <filesystem>

class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace lks::addresses {

// The files of the three pick lists (normally in the configuration folder).
struct TPickListFiles {
    std::filesystem::path NoteList;    // "NOTELIST.CFG"
    std::filesystem::path Prefixes;    // "PREFIXES.CFG"
    std::filesystem::path Categories;  // "CATEG.CFG"
};

// "Edit Note List", "Edit Prefix List", "Edit Category List": the editor of one pick list,
// chosen by the caption the caller sets before showing it. The memo holds the list, one item
// per line; "Save List" writes it and closes (accepted), "Exit Without Saving" closes without
// writing (rejected). The caller reloads its boxes from the file afterwards.
class TEditNotesForm : public QDialog {
  public:
    static constexpr const char* kNoteListCaption = "Edit Note List";
    static constexpr const char* kPrefixListCaption = "Edit Prefix List";
    static constexpr const char* kCategoryListCaption = "Edit Category List";
    static constexpr const char* kDateField = "<<DATE>>";
    static constexpr const char* kDateTimeField = "<<DATE+TIME>>";

    TEditNotesForm(TFormShell& shell, TPickListFiles files, QWidget* parent = nullptr);

    void FormActivate();
    void SaveListCMDClick();
    void CloseCMDClick() { reject(); }
    void AddTodaysDatetoNoteList1Click();
    void AddDateTimetoNoteList1Click();
    void SortListAlphabetically1Click();
    void Help1Click();

    // The memo's items: one per line, the end of the last line optional.
    PickList Lines() const;
    void SetLines(const PickList& items);

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    enum class ListKind { None, NoteList, Prefixes, Categories };

    ListKind Kind() const;
    const std::filesystem::path* ListFile() const;
    void AddField(const char* field, const char* exists);

    TFormShell& shell_;
    TPickListFiles files_;
    int helpContext_ = 0;
    QPlainTextEdit* memo_;
    QPushButton* closeButton_;
    QPushButton* saveButton_;
    QMenu* autoFieldsMenu_;
    QMenu* sortMenu_;
};

}  // namespace lks::addresses
