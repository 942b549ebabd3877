#include "shell/logo_picker.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "shell/bmp_img.h"
#include "shell/core/globals.h"

namespace lks::shell {

namespace {

constexpr int kThumbnail = 40;

// The picture scaled into a square of `side` pixels, keeping its shape; empty when it cannot be
// read (a damaged or hostile file is refused by the reader, never trusted).
QPixmap Thumbnail(const QString& file, int side) {
    try {
        const QImage picture = LoadPictureFile(file);
        if (picture.isNull()) return {};
        return QPixmap::fromImage(
            picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

QStringList LogoFiles(const QString& folder, int most, bool* cut) {
    QStringList files;
    if (cut != nullptr) *cut = false;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return files;
    const QStringList all = dir.entryList(QDir::Files, QDir::Name);
    for (const char* extension : {"ICO", "BMP", "GIF", "JPG", "JPEG", "WMF"})
        for (const QString& name : all)
            if (QFileInfo(name).suffix().compare(extension, Qt::CaseInsensitive) == 0) {
                if (files.size() >= most) {
                    if (cut != nullptr) *cut = true;
                    return files;
                }
                files.push_back(dir.filePath(name));
            }
    return files;
}

TGetLogoForm::TGetLogoForm(Globals& globals, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), globals_(globals), dialogs_(dialogs), openingLogo_(globals.LogoFileName) {
    setObjectName("GetLogoForm");
    setWindowTitle("Select Logo");
    StartProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    auto* column = new QVBoxLayout(this);
    thumbnails_ = new QListWidget(this);
    thumbnails_->setObjectName("ScrollBox1");
    thumbnails_->setViewMode(QListView::IconMode);
    thumbnails_->setIconSize(QSize(kThumbnail, kThumbnail));
    thumbnails_->setGridSize(QSize(50, 50));
    thumbnails_->setResizeMode(QListView::Adjust);
    connect(thumbnails_, &QListWidget::currentRowChanged, this,
            [this](int row) { PanelClick(row); });
    column->addWidget(thumbnails_, 1);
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
    resize(520, 420);
    BuildThumbnails();
}

void TGetLogoForm::BuildThumbnails() {
    thumbnails_->blockSignals(true);
    thumbnails_->clear();
    bool cut = false;
    const int most = globals_.MaximumLogosToShow > 0 ? globals_.MaximumLogosToShow : 160;
    files_ = LogoFiles(QString::fromStdString(globals_.LogosDir), most, &cut);
    for (int i = 0; i < files_.size(); ++i) {
        auto* item = new QListWidgetItem(QIcon(Thumbnail(files_[i], kThumbnail)), QString());
        item->setToolTip(QFileInfo(files_[i]).fileName());
        item->setData(Qt::UserRole, !Thumbnail(files_[i], kThumbnail).isNull());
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
    return item != nullptr && item->data(Qt::UserRole).toBool();
}

void TGetLogoForm::PanelClick(int index) {
    if (index < 0 || index >= files_.size()) return;
    selected_ = files_[index];
    lblFName_->setText(QFileInfo(selected_).fileName());
    preview_->setPixmap(Thumbnail(selected_, 72));
}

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
    if (dialogs_.ShowMessage(
            {platform::MessageKind::Error, platform::Buttons::YesNoCancel,
             "Do you want to permanently delete the file:  " + selected_.toStdString() + "?\r\r",
             "Permanently Delete File?"}) != platform::DialogResult::Yes)
        return;
    if (QFile::remove(selected_)) {
        Say("Deleted:  " + selected_.toStdString());
        BuildThumbnails();
        preview_->clear();
        selected_.clear();
        lblFName_->setText(kNoneSelected);
    }
}

void TGetLogoForm::Say(const std::string& text) {
    dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok, text});
}

}  // namespace lks::shell
