#pragma once

// The two windows of the text import: "Read Import Fields" chooses the file and its layout,
// "Import Address Data" maps its columns onto the address fields and runs the import. Before the
// run writes a record, the mapped values are checked against the table's language as the import
// wizard checks them (import_language_check.h).

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "transfer/forms/import_language_check.h"
#include "transfer/import_run.h"
#include "transfer/text_layout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::addresses {
class TFldObj;
}

namespace lks::transfer {

class TGetImportFieldsForm final : public QDialog {
    Q_OBJECT
  public:
    enum Page { IdxSelectTypePage = 0, IdxVarPage = 1, IdxFixPage = 2 };

    TGetImportFieldsForm(platform::Dialogs& dialogs, std::string startFolder,
                         QWidget* parent = nullptr);

    // The chosen file; setting it runs the detection as typing the name does.
    void SetSourceFile(const QString& path);
    std::string SourceFileName() const { return sourceFileName_; }
    bool FileOk() const { return fileOk_; }
    const TextLayout& Layout() const { return layout_; }
    TextLayout& Layout() { return layout_; }
    const std::vector<std::string>& FieldList() const { return fieldList_; }
    const std::vector<std::string>& PreviewLines() const { return previewLines_; }
    int Page() const;

    // Back, Next; Next on the last page reads the first record and closes with OK.
    void Back();
    void Next();
    void ChooseSeparator(SeparatorChoice choice, const QString& other = {});
    // The quote combo: 0 double quote, 1 single quote, 2 none.
    void ChooseQuote(int index);
    // A click on the fixed-width preview's column (1-based) adds a break there; a double
    // click removes it.
    void ClickFixedColumn(int column);
    void DoubleClickFixedColumn(int column);
    // Dragging a break: a press on a column holding one takes it, moves carry it to the column
    // under the mouse, the drop puts it there (a break already there goes).
    void StartBreakDrag(int column);
    void DragBreakTo(int column);
    void DropBreak();
    // The columns whose break markers are drawn now (a dragged break where it is carried).
    std::vector<int> MarkerColumns() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildSelectPage(QWidget* page);
    void BuildVarPage(QWidget* page);
    void BuildFixPage(QWidget* page);
    void FileNameChanged();
    void Browse();
    void ShowLayout();
    void FillPreviews();
    void ReadFirstRecordFields();

    platform::Dialogs& dialogs_;
    std::string startFolder_;
    std::string sourceFileName_;
    bool fileOk_ = false;
    TextLayout layout_;
    std::vector<std::string> previewLines_;
    std::vector<std::string> fieldList_;
    bool updating_ = false;

    QStackedWidget* pages_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QComboBox* typeFormat_ = nullptr;
    QTableWidget* wholePreview_ = nullptr;
    std::array<QRadioButton*, 5> separators_{};
    QLineEdit* otherSeparator_ = nullptr;
    QComboBox* quote_ = nullptr;
    QCheckBox* quotedLineBreaks_ = nullptr;
    QTableWidget* varPreview_ = nullptr;
    QTableWidget* fixPreview_ = nullptr;
    QWidget* markers_ = nullptr;
    // The break being dragged and where it is now; 0 when none.
    int dragFrom_ = 0;
    int dragAt_ = 0;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
};

class TImportMemForm final : public QDialog {
    Q_OBJECT
  public:
    struct Context {
        platform::Dialogs& dialogs;
        const addresses::TFldObj* names;
        std::string configDir;
        // The table the records go to.
        ImportTarget& target;
        // Called after the run, also when it failed.
        std::function<void()> afterRun;
        // The table's language, and for a table made for this import the way to give it
        // another one before its first record.
        ImportTableLanguage tableLanguage;
    };

    TImportMemForm(Context context, const TGetImportFieldsForm& layout, QWidget* parent = nullptr);

    // The mapping the target combos show, and showing one.
    ImportMapping CollectMapping() const;
    void ShowMapping(const ImportMapping& mapping);
    // Maps the target (its field name) to the source item of that position; -1 clears it.
    void MapTarget(std::string_view field, int sourceIndex);
    void SetSkipHeader(bool on);
    void SetSkipBlankLines(bool on);

    void SaveCurrentSetup();
    void LoadSetup();
    void UseLastSetup();
    // The import run; false when the source could not be read or the user stopped before the
    // table's language could not hold some of the file's values (nothing is written then).
    bool RunImport();
    const ImportReport& Report() const { return report_; }
    // The modeless viewer of the raw source file.
    void ViewSource();

  private:
    QComboBox* TargetBox(std::string_view field) const;
    // Before the run writes anything: the file's values against the table's language.
    bool AgreeOnLanguage(const ImportMapping& mapping, const ImportOptions& options);
    void LoadSetupFile(const std::string& file);

    Context context_;
    const TGetImportFieldsForm& layoutForm_;
    QListWidget* source_ = nullptr;
    std::array<QComboBox*, kImportTargets.size()> targets_{};
    QCheckBox* skipHeader_ = nullptr;
    QCheckBox* skipBlank_ = nullptr;
    QPushButton* useLast_ = nullptr;
    QLabel* warn_ = nullptr;
    ImportReport report_;
    QDialog* viewer_ = nullptr;
};

}  // namespace lks::transfer
