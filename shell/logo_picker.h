#pragma once

// "Select Logo": thumbnails of the picture files of a folder, the chosen one previewed, and the
// commands to use, delete or edit it (in the outside picture editor).

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class QFileSystemModel;
class QLabel;
class QListWidget;
class QTreeView;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

struct Globals;

// The picture files of the folder the picker lists, in its order: ".ICO", ".BMP", ".GIF",
// ".JPG", ".JPEG", ".WMF", each group sorted by name; at most `most` of them.
QStringList LogoFiles(const QString& folder, int most, bool* cut = nullptr);

class TGetLogoForm final : public QDialog {
  public:
    static constexpr const char* kNoneSelected = "Logo File:  NONE SELECTED";

    TGetLogoForm(Globals& globals, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    // Rebuilds the thumbnails of LogosDir; pictures that cannot be read stay empty.
    void BuildThumbnails();
    int ThumbnailCount() const;
    // Whether the thumbnail shows a picture.
    bool ThumbnailLoaded(int index) const;
    void PanelClick(int index);
    const QString& Selected() const { return selected_; }
    // " &Use Selected Logo ".
    void CloseCMDClick();
    // "&Cancel": LogoFileName as it was when the picker opened.
    void AbortCMDClick();
    // " &Edit Selected Logo ": starts the editor with the file as its one argument, no shell.
    bool EditCMDClick();
    void DeleteCMDClick();
    // The folder list: the user picks another folder; LogosDir follows for the rest of the run
    // and the thumbnails are rebuilt.
    void DirectoryListBox1Change(const QString& folder);
    QTreeView& FolderList() { return *folders_; }
    // "&Select an Edit Program": asks before replacing a chosen editor, then the open dialog.
    void EditProgram1Click();
    // "&Maximum Images to Show": `ask` stands for the dialog in tests (the new maximum, or
    // nothing when cancelled).
    void MaximumImagestoShow1Click(const std::function<std::optional<int>(int)>& ask = {});
    // The thumbnail's file, its size, date and picture size (a right click on it).
    std::string FileInformation(int index) const;

    // Starts a program with its arguments; replaceable for tests.
    std::function<bool(const QString&, const QStringList&)> StartProgram;
    // Writes the editor and the maximum of thumbnails to the settings file.
    std::function<void()> SaveSettings;

  protected:
  private:
    void Say(const std::string& text);

    Globals& globals_;
    platform::Dialogs& dialogs_;
    std::string openingLogo_;
    QString selected_;
    QStringList files_;
    QListWidget* thumbnails_;
    QFileSystemModel* folderModel_;
    QTreeView* folders_;
    bool settingFolder_ = false;
    QLabel* lblFName_;
    QLabel* preview_;
};

}  // namespace lks::shell
