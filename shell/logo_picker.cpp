/*
 * Lets the user browse folders for a logo and hands the choice back through Globals::LogoFileName.
 * Picking a folder changes LogosDir and rebuilds the thumbnails; picking a thumbnail sets
 * selected_, which the use, edit and delete commands then work on. Row i of the list always stands
 * for files_[i], so the two are refilled together in BuildThumbnails. Files can vanish while the
 * window is open, so those commands check that the file still exists before acting. Changes to the
 * edit program and the maximum reach the settings file through the SaveSettings callback, when one
 * is set.
 */
#include "shell/logo_picker.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

#include "platform/dialogs.h"
#include "shell/bmp_img.h"
#include "shell/core/globals.h"
#include "shell/folder_tree_sight.h"

namespace lks::shell {

namespace {

// Side of a list thumbnail in pixels. The grid cells are 50 pixels wide and high, which leaves 10
// for spacing; a larger value needs a larger grid.
constexpr int kThumbnail = 40;

// The picture scaled into a square of `side` pixels, keeping its shape; empty when it cannot be
// read (a damaged or hostile file is refused by the reader, never trusted).
QPixmap Thumbnail(const QString& file, int side) {
    try {
        const QImage picture = LoadPictureFile(file);
        if (picture.isNull()) return {};
        // The longer side becomes `side`: a 400 by 200 picture with side 40 comes out 40 by 20.
        return QPixmap::fromImage(
            picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } catch (const std::exception&) {
        // An unreadable picture yields an empty pixmap, so one bad file does not stop the whole
        // list from being built.
        return {};
    }
}

}  // namespace

// The extension is the outer loop, so files are grouped by type first and sorted by name within
// the group: "b.ico" comes before "a.bmp". PNG files stand between JPEG and WMF. The paths
// returned include the folder. An empty or missing folder gives an empty list.
QStringList LogoFiles(const QString& folder, int most, bool* cut) {
    QStringList files;
    // Reset before the early return, so the caller gets a definite answer for a missing folder
    // too.
    if (cut != nullptr) *cut = false;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return files;
    const QStringList all = dir.entryList(QDir::Files, QDir::Name);
    for (const char* extension : {"ICO", "BMP", "GIF", "JPG", "JPEG", "PNG", "WMF"})
        for (const QString& name : all)
            if (QFileInfo(name).suffix().compare(extension, Qt::CaseInsensitive) == 0) {
                // The limit is tested when one more matching file turns up, not when the list
                // fills. With most at 160, exactly 160 pictures leave cut false; the 161st sets it
                // and ends the search.
                if (files.size() >= most) {
                    if (cut != nullptr) *cut = true;
                    return files;
                }
                files.push_back(dir.filePath(name));
            }
    return files;
}

// Remembers the current logo for AbortCMDClick, builds the window and loads the thumbnails last,
// once the widgets they need exist. If the folder holds too many pictures, the message about it
// therefore appears before the picker does.
TGetLogoForm::TGetLogoForm(Globals& globals, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), globals_(globals), dialogs_(dialogs), openingLogo_(globals.LogoFileName) {
    setObjectName("GetLogoForm");
    setWindowTitle("Select Logo");
    // Started detached, so the editor runs on independently of this program. The result tells
    // whether it could be started, not how it ended.
    StartProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    auto* column = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    column->setMenuBar(bar);
    QMenu* file = bar->addMenu("&File");
    file->addAction("&Use Selected Logo", this, [this] { CloseCMDClick(); });
    file->addAction("E&xit", this, [this] { AbortCMDClick(); });
    QMenu* configure = bar->addMenu("&Configure");
    configure->addAction("&Select an Edit Program", this, [this] { EditProgram1Click(); })
        ->setObjectName("EditProgram1");
    configure->addAction("&Maximum Images to Show", this, [this] { MaximumImagestoShow1Click(); })
        ->setObjectName("MaximumImagestoShow1");

    auto* lists = new QHBoxLayout;
    folderModel_ = new QFileSystemModel(this);
    folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folderModel_->setRootPath("/");
    folders_ = new QTreeView(this);
    folders_->setObjectName("DirectoryListBox1");
    folders_->setModel(folderModel_);
    // The file system model also has columns such as size and date; just the name column stays
    // visible.
    for (int column = 1; column < folderModel_->columnCount(); ++column)
        folders_->hideColumn(column);
    folders_->header()->hide();
    folders_->setMinimumWidth(160);
    const QString start = QString::fromStdString(globals_.LogosDir);
    if (!start.isEmpty() && QFileInfo(start).isDir()) {
        // The tree opens on the logo folder, its parents unfolded.
        const QString path = QDir(start).absolutePath();
        const QModelIndex at = folderModel_->index(path);
        // Walks from the folder up to the root, since a folder is visible in the tree only when
        // its ancestors are unfolded.
        for (QModelIndex parent = at.parent(); parent.isValid(); parent = parent.parent())
            folders_->expand(parent);
        folders_->setCurrentIndex(at);
    }
    new FolderTreeSight(*folders_, *folderModel_);  // owned by the tree
    // Connected after setModel, which gives the view a new selection model, and after the opening
    // folder was made current. Connected earlier, that first change would run
    // DirectoryListBox1Change before the thumbnail list and labels exist.
    connect(folders_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!settingFolder_) DirectoryListBox1Change(folderModel_->filePath(current));
            });
    lists->addWidget(folders_);
    thumbnails_ = new QListWidget(this);
    thumbnails_->setObjectName("ScrollBox1");
    thumbnails_->setViewMode(QListView::IconMode);
    thumbnails_->setIconSize(QSize(kThumbnail, kThumbnail));
    thumbnails_->setGridSize(QSize(50, 50));
    thumbnails_->setResizeMode(QListView::Adjust);
    connect(thumbnails_, &QListWidget::currentRowChanged, this,
            [this](int row) { PanelClick(row); });
    // Without this policy the list does not emit customContextMenuRequested.
    thumbnails_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(thumbnails_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A click between the thumbnails finds no item and gives row -1, so no message appears.
        const int row = thumbnails_->row(thumbnails_->itemAt(at));
        if (row >= 0)
            dialogs_.ShowMessage(
                {platform::MessageKind::Information, platform::Buttons::Ok, FileInformation(row)});
    });
    lists->addWidget(thumbnails_, 1);
    column->addLayout(lists, 1);
    auto* row = new QHBoxLayout;
    lblFName_ = new QLabel(kNoneSelected, this);
    lblFName_->setObjectName("lblFName");
    preview_ = new QLabel(this);
    preview_->setObjectName("imgLogo");
    preview_->setFixedSize(72, 72);
    row->addWidget(lblFName_, 1);
    row->addWidget(preview_);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    // One row for each button: object name, caption with its shortcut letter, and action. The
    // connect call below copies the action, so the table may go out of scope with the constructor.
    const struct {
        const char* name;
        const char* caption;
        std::function<void()> run;
    } commands[] = {
        {"CloseCMD", " &Use Selected Logo ", [this] { CloseCMDClick(); }},
        {"EditCMD", " &Edit Selected Logo ", [this] { EditCMDClick(); }},
        {"DeleteCMD", " &Delete Selected Logo ", [this] { DeleteCMDClick(); }},
        {"AbortCMD", "&Cancel", [this] { AbortCMDClick(); }},
    };
    for (const auto& command : commands) {
        auto* button = new QPushButton(command.caption, this);
        button->setObjectName(command.name);
        connect(button, &QPushButton::clicked, this, command.run);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    resize(640, 420);
    BuildThumbnails();
}

// Reloads files_ and the list from LogosDir. The selection in selected_ is left alone, so callers
// that need it cleared or its preview refreshed do that themselves.
void TGetLogoForm::BuildThumbnails() {
    // Refilling can move the current row. Blocked signals keep that from reaching PanelClick while
    // the list and files_ do not yet match.
    thumbnails_->blockSignals(true);
    thumbnails_->clear();
    bool cut = false;
    // Zero or a negative maximum counts as not set and means 160.
    const int most = globals_.MaximumLogosToShow > 0 ? globals_.MaximumLogosToShow : 160;
    files_ = LogoFiles(QString::fromStdString(globals_.LogosDir), most, &cut);
    for (int i = 0; i < files_.size(); ++i) {
        const QPixmap thumbnail = Thumbnail(files_[i], kThumbnail);
        // An item is added even when the picture could not be read; skipping it would shift the
        // later rows against files_.
        auto* item = new QListWidgetItem(QIcon(thumbnail), QString());
        item->setToolTip(QFileInfo(files_[i]).fileName());
        // Records whether the picture was read, for ThumbnailLoaded.
        item->setData(Qt::UserRole, !thumbnail.isNull());
        thumbnails_->addItem(item);
    }
    thumbnails_->blockSignals(false);
    if (cut)
        Say("Too many images in this folder to display. \r" + std::to_string(most) + " shown." +
            "\r" + "Use the Configure Menu to change the setting.");
}

int TGetLogoForm::ThumbnailCount() const {
    return thumbnails_->count();
}

bool TGetLogoForm::ThumbnailLoaded(int index) const {
    const QListWidgetItem* item = thumbnails_->item(index);
    // The list returns null for an index out of range, which counts as not loaded.
    return item != nullptr && item->data(Qt::UserRole).toBool();
}

// Also receives -1 when the list has no current row; any index outside files_ keeps the present
// selection. The preview is read from the file again at 72 pixels instead of enlarging the
// 40-pixel thumbnail.
void TGetLogoForm::PanelClick(int index) {
    if (index < 0 || index >= files_.size()) return;
    selected_ = files_[index];
    lblFName_->setText(QFileInfo(selected_).fileName());
    preview_->setPixmap(Thumbnail(selected_, 72));
}

// With nothing selected the window stays open. A selected file that has vanished closes it as
// rejected, with LogoFileName unchanged.
void TGetLogoForm::CloseCMDClick() {
    if (selected_.isEmpty()) {
        Say("Select a Logo First");
        return;
    }
    if (QFileInfo::exists(selected_)) {
        globals_.LogoFileName = selected_.toStdString();
        accept();
    } else {
        Say("Can't find logo file:  " + selected_.toStdString());
        reject();
    }
}

void TGetLogoForm::AbortCMDClick() {
    globals_.LogoFileName = openingLogo_;
    reject();
}

// True means the editor was started, whatever the user answers to the refresh question afterwards.
bool TGetLogoForm::EditCMDClick() {
    if (selected_.isEmpty()) {
        Say("Select a Logo First");
        return false;
    }
    if (!QFileInfo::exists(selected_)) return false;
    const QString program = QString::fromStdString(globals_.PaintProgram);
    if (program.isEmpty() || !QFileInfo::exists(program)) {
        Say("Use the \"Configure\" menu item to select a image editing program");
        return false;
    }
    // The file goes to the editor as one argument: no shell ever reads its name.
    if (!StartProgram(program, {selected_})) {
        Say("Can't Load:  " + program.toStdString());
        Say("Can't find " + selected_.toStdString());
        return false;
    }
    // The detached editor gives no sign when it has saved, so this message waits for the user to
    // say so. OK reloads the pictures; Cancel keeps the ones shown.
    if (dialogs_.ShowMessage({platform::MessageKind::Information, platform::Buttons::OkCancel,
                              "After saving an edited bitmap,\n\rPress OK to refresh the logo",
                              "RUNNING BITMAP EDITOR"}) == platform::DialogResult::Ok) {
        BuildThumbnails();
        preview_->setPixmap(Thumbnail(selected_, 72));
    }
    return true;
}

void TGetLogoForm::DeleteCMDClick() {
    if (selected_.isEmpty()) {
        Say("Select a Logo First");
        return;
    }
    if (!QFileInfo::exists(selected_)) {
        Say("Can't find: " + selected_.toStdString());
        return;
    }
    // Anything but Yes, closing the message included, keeps the file.
    if (dialogs_.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::YesNoCancel,
             "Do you want to permanently delete the file:  " + selected_.toStdString() + "?\r\r",
             "Permanently Delete File?"}) != platform::DialogResult::Yes)
        return;
    if (QFile::remove(selected_)) {
        Say("Deleted:  " + selected_.toStdString());
        BuildThumbnails();
        preview_->clear();
        // The commands take a non-empty selected_ as a selection, so it must not go on naming the
        // deleted file.
        selected_.clear();
        lblFName_->setText(kNoneSelected);
    }
}

// Stores the folder as an absolute path ending in one slash: "/home/logos" becomes "/home/logos/",
// while the root "/" stays as it is. The selection is dropped because it belonged to the folder
// just left. Something that is not a folder changes nothing.
void TGetLogoForm::DirectoryListBox1Change(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    QString dir = QDir(folder).absolutePath();
    if (!dir.endsWith('/')) dir += '/';
    globals_.LogosDir = dir.toStdString();
    selected_.clear();
    lblFName_->setText(kNoneSelected);
    BuildThumbnails();
    preview_->clear();
}

void TGetLogoForm::EditProgram1Click() {
    const std::string current = globals_.PaintProgram;
    if (!current.empty() &&
        dialogs_.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                              "The \"Edit Logo\" button will launch: " + current +
                                  ".\r\rDo you want to select a different editing Program?"}) !=
            platform::DialogResult::Yes)
        return;
    platform::FileRequest request;
    request.title = "Select an Edit Program";
    request.filter = "Programs|*|";
    // The dialog opens on the present editor when that file still exists; otherwise it gets no
    // starting folder or name.
    if (!current.empty() && QFileInfo::exists(QString::fromStdString(current))) {
        const QFileInfo info(QString::fromStdString(current));
        request.folder = info.absolutePath().toStdString();
        request.file_name = info.fileName().toStdString();
    }
    const std::optional<std::string> chosen = dialogs_.ChooseFile(request);
    if (!chosen) return;
    // The choice holds for this run even when the file is not found, but it is saved just for an
    // existing file. EditCMDClick checks the program again before starting it.
    globals_.PaintProgram = *chosen;
    if (QFileInfo::exists(QString::fromStdString(*chosen))) {
        if (SaveSettings) SaveSettings();
    } else {
        Say(*chosen + " can't be found.");
    }
}

// Changes the limit without rebuilding the list, so the new number takes effect at the next
// BuildThumbnails, for instance when another folder is picked.
void TGetLogoForm::MaximumImagestoShow1Click(const std::function<std::optional<int>(int)>& ask) {
    const int most = globals_.MaximumLogosToShow > 0 ? globals_.MaximumLogosToShow : 160;
    std::optional<int> chosen;
    if (ask) {
        chosen = ask(most);
    } else {
        QDialog box(this);
        box.setObjectName("MaxImagesForm");
        box.setWindowTitle(" Maximum Logos to Display");
        auto* layout = new QVBoxLayout(&box);
        auto* spin = new QSpinBox(&box);
        spin->setObjectName("SpinMaxImages");
        // This range binds the spin box alone; an answer from `ask` is tested below for being at
        // least 1.
        spin->setRange(1, 10000);
        spin->setValue(most);
        layout->addWidget(spin);
        auto* close = new QPushButton("&Close", &box);
        connect(close, &QPushButton::clicked, &box, &QDialog::accept);
        layout->addWidget(close);
        if (box.exec() == QDialog::Accepted) chosen = spin->value();
    }
    // A cancelled dialog leaves chosen empty, and then neither the limit nor the settings file is
    // touched.
    if (!chosen || *chosen < 1) return;
    globals_.MaximumLogosToShow = *chosen;
    if (SaveSettings) SaveSettings();
}

// Reads the whole picture again to learn its size, as the list keeps just a scaled copy. An index
// outside files_ gives an empty text.
std::string TGetLogoForm::FileInformation(int index) const {
    if (index < 0 || index >= files_.size()) return {};
    const QFileInfo info(files_[index]);
    QImage picture;
    try {
        picture = LoadPictureFile(files_[index]);
    } catch (const std::exception&) {
        // A null image has width and height 0, so an unreadable file is reported as 0 by 0 pixels
        // with its other details intact.
        picture = QImage();
    }
    return "File Name:   " + info.fileName().toStdString() + "\r\n\r\n" +
           " File Path:  " + info.absolutePath().toStdString() + "\r\n" +
           " File Size:  " + std::to_string(info.size()) + " bytes\r\n" +
           " File Date:  " + info.lastModified().toString("yyyy-MM-dd hh:mm").toStdString() +
           "\r\n" + " Width:      " + std::to_string(picture.width()) + " pixels\r\n" +
           " Height:     " + std::to_string(picture.height()) + " pixels\r\n\r\n" +
           "You can change the logo size for each separate envelope or label, by right " +
           "clicking on the logo and selecting the Resize item on the popup menu.";
}

void TGetLogoForm::Say(const std::string& text) {
    dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

}  // namespace lks::shell
