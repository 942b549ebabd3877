#pragma once

// Tools "Search For Files" (TSearchDiaForm): a recursive search by mask from a chosen folder,
// a preview of the file clicked, and opening, deleting (to the trash, after asking) and
// renaming the file chosen. TGetRenameForm asks for a file's new name.

#include <QDialog>
#include <string>

class QImage;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QFileSystemModel;
class QTreeView;
class QWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::shell {

class FolderTreeSight;

class TGetRenameForm final : public QDialog {
  public:
    explicit TGetRenameForm(const QString& name, QWidget* parent = nullptr);
    QLineEdit& Edit1() { return *edit_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLineEdit* edit_;
};

class TSearchDiaForm final : public QDialog {
  public:
    // The previewable extensions, upper-case, in order.
    static const QStringList& PreviewExtensions();
    // A preview reads at most this many bytes of a file.
    static constexpr qint64 kPreviewBytes = 10000;
    // The list takes at most this many entries.
    static constexpr int kListCapacity = 32767;
    // The upper-cased extension (with its dot) of a file; empty without one.
    static QString UpperExtension(const QString& file);
    // Whether a file may be opened as a document (".RTF" or ".TXT"); else the message
    // that says why not.
    static bool IsDocumentFile(const QString& file, QString* message = nullptr);

    // Starts in `startFolder` when it exists, else in `editorFolder`, else in `programFolder`.
    TSearchDiaForm(platform::Dialogs& dialogs, const QString& startFolder,
                   const QString& editorFolder, const QString& programFolder,
                   QWidget* parent = nullptr);
    ~TSearchDiaForm() override;

    // The file chosen to open; empty when none.
    const QString& ChosenFile() const { return chosenFile_; }
    QString Folder() const { return folder_; }
    void SetFolder(const QString& folder);
    QLineEdit& edFileMask() { return *mask_; }
    QTreeView& dirboxSearch() { return *folderTree_; }
    QListWidget& lbFileresults() { return *results_; }
    richtext::TRtCustomRtfEdit& RtRTF() { return *preview_; }
    QLabel& Image1() { return *image_; }
    QWidget& pnlWarning() { return *warning_; }
    // Runs the rename form (tests answer it); by default exec().
    void SetRenameRunner(std::function<int(TGetRenameForm&)> runner) {
        renameRunner_ = std::move(runner);
    }

    // The buttons and menu items.
    void SearchClick();
    void StopClick() { aborted_ = true; }
    void PreviewClick();
    void OpenClick();
    void ResultDoubleClick();
    void CloseClick();
    void DeleteFile1Click();
    void RenameFile1Click();
    // Whether the last search was stopped.
    bool Stopped() const { return stopped_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString SelectedFile() const;
    // Selects the current folder in the folder list and scrolls it into sight.
    void ShowFolderInList();
    void ShowMessage(const std::string& text);
    // The chosen entry as the file to open, when its extension is a document's.
    void OpenEntry();
    void LoadPreview(const QString& file);

    platform::Dialogs& dialogs_;
    QString folder_;
    QString chosenFile_;
    QLineEdit* mask_;
    QFileSystemModel* folders_;
    QTreeView* folderTree_;
    FolderTreeSight* sight_;  // owned by the tree
    QLabel* folderLabel_;
    QListWidget* results_;
    QWidget* warning_;
    QWidget* previewArea_;
    QLabel* image_;
    richtext::TRtCustomRtfEdit* preview_;
    bool aborted_ = false;
    bool stopped_ = false;
    bool searching_ = false;
    std::function<int(TGetRenameForm&)> renameRunner_;
};

}  // namespace lks::shell
