/*
 * Builds the search dialog and its rename prompt, and runs the search on the GUI thread. The
 * folder picked in the tree becomes folder_, which SearchClick passes with the mask to
 * SearchFiles; each match lands in the results list, and previewing, opening, deleting and
 * renaming work on the entry selected there. Events are processed after each match, so Stop and
 * the other handlers can run in the middle of a search, and aborted_ carries the request to end it
 * back to the search callback. Opening a document leaves its path in chosenFile_ and accepts the
 * dialog.
 */
#include "shell/documents/search_files_form.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <sstream>

#include "platform/dialogs.h"
#include "platform/qt/form_gradient.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/documents/file_search.h"
#include "shell/folder_tree_sight.h"
#include "shell/shell_file_op.h"

namespace lks::shell {

namespace {

void PaintGradient(QWidget& form) {
    QPainter painter(&form);
    platform::PaintBlueFormGradient(painter, form.size());
}

// White text stays readable on the blue gradient that paintEvent draws behind the form.
QLabel* WhiteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("color: white");
    return label;
}

}  // namespace

// --- TGetRenameForm ---

TGetRenameForm::TGetRenameForm(const QString& name, QWidget* parent) : QDialog(parent) {
    setObjectName("GetRenameForm");
    setWindowTitle("Enter New Filename");
    auto* layout = new QHBoxLayout(this);
    edit_ = new QLineEdit(name, this);
    edit_->setObjectName("Edit1");
    edit_->setMinimumWidth(240);
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    layout->addWidget(edit_);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TGetRenameForm::paintEvent(QPaintEvent*) {
    PaintGradient(*this);
}

// --- TSearchDiaForm ---

const QStringList& TSearchDiaForm::PreviewExtensions() {
    // PreviewClick compares these with the result of UpperExtension, so a new entry must be
    // upper-case and start with its dot.
    static const QStringList extensions{".TXT", ".RTF", ".INI", ".LHD", ".TPT",
                                        ".IDX", ".CFG", ".BMP", ".DOC", ".ADD"};
    return extensions;
}

QString TSearchDiaForm::UpperExtension(const QString& file) {
    // The folder part is dropped first, so a dot in a folder's name is not taken for an extension.
    // The last dot counts: "notes.old.rtf" gives ".RTF".
    const QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

// The message is written just on refusal; for an accepted file the caller's string is left as it
// was.
bool TSearchDiaForm::IsDocumentFile(const QString& file, QString* message) {
    const QString extension = UpperExtension(file);
    if (extension == ".RTF" || extension == ".TXT") return true;
    if (message != nullptr)
        *message = file + " has an extension of \"" + extension + ".\r\n" + extension +
                   " isn't a valid Larkspur document extension";
    return false;
}

TSearchDiaForm::TSearchDiaForm(platform::Dialogs& dialogs, const QString& startFolder,
                               const QString& editorFolder, const QString& programFolder,
                               QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName("SearchDiaForm");
    setWindowTitle("Open File");
    resize(640, 480);
    auto* layout = new QGridLayout(this);
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu("&File");
    QAction* del = file->addAction("&Delete File");
    del->setObjectName("DeleteFile1");
    QAction* ren = file->addAction("&Rename File");
    ren->setObjectName("RenameFile1");
    connect(del, &QAction::triggered, this, [this] { DeleteFile1Click(); });
    connect(ren, &QAction::triggered, this, [this] { RenameFile1Click(); });
    layout->setMenuBar(bar);

    layout->addWidget(WhiteLabel("File Name to search for", this), 0, 0);
    mask_ = new QLineEdit("*.rtf", this);
    mask_->setObjectName("edFileMask");
    layout->addWidget(mask_, 1, 0);
    layout->addWidget(WhiteLabel("Wild cards ok. (*.rtf, *.txt, etc.)", this), 2, 0);
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath("/");
    folderTree_ = new QTreeView(this);
    folderTree_->setObjectName("dirboxSearch");
    folderTree_->setModel(folders_);
    for (int c = 1; c < folders_->columnCount(); ++c) folderTree_->hideColumn(c);
    folderTree_->header()->hide();
    layout->addWidget(folderTree_, 3, 0, 2, 1);
    folderLabel_ = WhiteLabel(QString(), this);
    folderLabel_->setObjectName("lblFolder");
    layout->addWidget(folderLabel_, 7, 0, 1, 3);
    // This connection has to follow setModel, which gives the view a new selection model. The
    // signal comes for a click and for setCurrentIndex alike, so folder_ and the label follow the
    // tree in both cases.
    connect(folderTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                folder_ = folders_->filePath(index);
                folderLabel_->setText(folder_);
            });
    // Created before the start folder is set below, because SetFolder leads to sight_->Show().
    sight_ = new FolderTreeSight(*folderTree_, *folders_);

    auto* search = new QPushButton(" &Search", this);
    search->setObjectName("SearchBtn");
    layout->addWidget(search, 5, 0);
    warning_ = new QWidget(this);
    warning_->setObjectName("pnlWarning");
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->addWidget(WhiteLabel("Searching...", warning_));
    auto* stop = new QPushButton(" &Stop ", warning_);
    stop->setObjectName("StopBtn");
    warningRow->addWidget(stop);
    warning_->hide();
    layout->addWidget(warning_, 6, 0);

    layout->addWidget(WhiteLabel("Click on a File Name to preview", this), 0, 1);
    results_ = new QListWidget(this);
    results_->setObjectName("lbFileresults");
    layout->addWidget(results_, 1, 1, 3, 2);
    previewArea_ = new QWidget(this);
    previewArea_->setObjectName("PreviewArea");
    previewArea_->setMinimumHeight(160);
    auto* previewLayout = new QVBoxLayout(previewArea_);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // Picture and text share one area: PreviewClick hides one of the two widgets when it shows the
    // other.
    image_ = new QLabel(previewArea_);
    image_->setObjectName("Image1");
    image_->setAlignment(Qt::AlignCenter);
    image_->hide();
    preview_ = new richtext::TRtCustomRtfEdit(previewArea_);
    preview_->setObjectName("RtRTF");
    preview_->SetReadOnly(true);
    preview_->SetWordWrap(true);
    preview_->setFocusPolicy(Qt::NoFocus);
    previewLayout->addWidget(image_);
    previewLayout->addWidget(preview_);
    layout->addWidget(previewArea_, 4, 1, 1, 2);
    auto* open = new QPushButton(" &Open  File", this);
    open->setObjectName("OpenBtn");
    auto* close = new QPushButton(" &Close", this);
    close->setObjectName("CloseBtn");
    layout->addWidget(open, 5, 1);
    layout->addWidget(close, 5, 2);

    connect(search, &QPushButton::clicked, this, [this] { SearchClick(); });
    connect(mask_, &QLineEdit::returnPressed, this, [this] { SearchClick(); });
    connect(stop, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(results_, &QListWidget::itemClicked, this, [this] { PreviewClick(); });
    connect(results_, &QListWidget::itemDoubleClicked, this, [this] { ResultDoubleClick(); });
    connect(open, &QPushButton::clicked, this, [this] { OpenClick(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });

    // The first of the three that is an existing folder wins. When none is, folder_ stays empty
    // until a folder is picked in the tree.
    for (const QString& folder : {startFolder, editorFolder, programFolder}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            SetFolder(folder);
            break;
        }
    }
}

TSearchDiaForm::~TSearchDiaForm() {
    aborted_ = true;
}

// Sets folder_ and the label directly instead of relying on the tree: when the model has no index
// for the folder, ShowFolderInList returns early and no currentChanged follows.
void TSearchDiaForm::SetFolder(const QString& folder) {
    folder_ = QFileInfo(folder).absoluteFilePath();
    folderLabel_->setText(folder_);
    ShowFolderInList();
}

void TSearchDiaForm::ShowFolderInList() {
    const QModelIndex index = folders_->index(folder_);
    if (!index.isValid()) return;
    if (folderTree_->currentIndex() != index) folderTree_->setCurrentIndex(index);
    sight_->Show();
}

void TSearchDiaForm::ShowMessage(const std::string& text) {
    dialogs_.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok, text});
}

// An item can stay current after its selection is taken away, so both are checked. The item's text
// is the full path, which the callers use as the file name.
QString TSearchDiaForm::SelectedFile() const {
    const QListWidgetItem* item = results_->currentItem();
    return item != nullptr && item->isSelected() ? item->text() : QString();
}

void TSearchDiaForm::SearchClick() {
    // The events processed during a search can bring another click on Search or Enter in the mask
    // field; a second search inside the first would clear the list that is being filled.
    if (searching_) return;
    const QString mask = mask_->text().trimmed();
    if (mask.isEmpty()) {
        ShowMessage("Enter a file name to search for");
        return;
    }
    searching_ = true;
    // A Stop left over from an earlier search would otherwise end this one at its first match.
    aborted_ = false;
    stopped_ = false;
    preview_->Clear();
    warning_->show();
    results_->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FileSearchEnd end = SearchFiles(
        folder_.toStdString(), mask.toStdString(), [this](const std::filesystem::path& file) {
            // Checked before adding: the list keeps 32767 entries, and the match after them shows
            // the message and ends the search.
            if (results_->count() >= kListCapacity) {
                ShowMessage("Number of files exceeds list box capacity.");
                return false;
            }
            results_->addItem(QString::fromStdString(file.string()));
            // Lets the list repaint and delivers a click on Stop. StopClick sets aborted_, which
            // the next line turns into the false that ends the walk.
            QApplication::processEvents();
            return !aborted_;
        });
    // Stopped covers both ways the callback can answer false: the user's Stop and a full list.
    stopped_ = end == FileSearchEnd::Stopped;
    warning_->hide();
    QApplication::restoreOverrideCursor();
    searching_ = false;
}

void TSearchDiaForm::PreviewClick() {
    const QString file = SelectedFile();
    if (file.isEmpty()) {
        ShowMessage("select a file to preview first");
        return;
    }
    const QString extension = UpperExtension(file);
    if (!PreviewExtensions().contains(extension)) {
        preview_->Clear();
        return;
    }
    if (extension == ".BMP") {
        preview_->hide();
        image_->setPixmap(QPixmap(file));
        image_->show();
        return;
    }
    image_->hide();
    preview_->show();
    preview_->Clear();
    LoadPreview(file);
    // Puts the caret back at the start, so the preview shows the beginning of the file.
    preview_->SetCaretPos(0);
}

void TSearchDiaForm::LoadPreview(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return;
    // The start of the file: never more bytes than it has.
    const QByteArray start = in.read(std::min(in.size(), kPreviewBytes));
    // Cutting a file at 10000 bytes can leave an RTF document incomplete, so a load that throws is
    // a normal case here and leaves an empty preview.
    try {
        std::istringstream stream(start.toStdString());
        preview_->LoadFromStream(stream, "");
    } catch (const std::exception&) {
        preview_->Clear();
    }
}

// A refused extension shows its reason and leaves the dialog open, so another entry can be picked.
// Callers check for an empty selection first, since each answers it differently: OpenClick with a
// message, ResultDoubleClick with silence.
void TSearchDiaForm::OpenEntry() {
    const QString file = SelectedFile();
    QString message;
    if (!IsDocumentFile(file, &message)) {
        ShowMessage(message.toStdString());
        return;
    }
    chosenFile_ = file;
    accept();
}

void TSearchDiaForm::OpenClick() {
    if (SelectedFile().isEmpty()) {
        ShowMessage("Select a file in the Filelist to open");
        return;
    }
    OpenEntry();
}

void TSearchDiaForm::ResultDoubleClick() {
    if (SelectedFile().isEmpty()) return;
    OpenEntry();
}

void TSearchDiaForm::CloseClick() {
    // After closing, ChosenFile() must be empty, which is how the caller learns that nothing was
    // chosen.
    chosenFile_.clear();
    reject();
}

void TSearchDiaForm::DeleteFile1Click() {
    const QString file = SelectedFile();
    if (file.isEmpty()) {
        ShowMessage("Select a file in the Filelist to delete");
        return;
    }
    TShellFileOp op(dialogs_, this);
    op.AddFile(file);
    op.Delete();
    // The disk decides, not the result of Delete: if the file still exists, for instance because
    // the user declined, its entry stays. Deleting a QListWidgetItem also removes it from its
    // list.
    if (!QFileInfo::exists(file)) delete results_->currentItem();
}

void TSearchDiaForm::RenameFile1Click() {
    const QString file = SelectedFile();
    if (file.isEmpty()) {
        ShowMessage("Select a file in the Filelist to rename");
        return;
    }
    TGetRenameForm form(QFileInfo(file).fileName(), this);
    const int result = renameRunner_ ? renameRunner_(form) : form.exec();
    if (result != QDialog::Accepted) return;
    const QString name = form.Edit1().text().trimmed();
    if (name.isEmpty()) {
        ShowMessage("You must enter a new filename");
        return;
    }
    // A "/" would turn the name into a path, and the rename into a move to another folder.
    if (name.contains('/')) {
        ShowMessage("A file name cannot contain \"/\".");
        return;
    }
    // The file stays in its folder: "/home/docs/old.rtf" with the new name "new.rtf" becomes
    // "/home/docs/new.rtf".
    const QString target = QFileInfo(file).absolutePath() + "/" + name;
    TShellFileOp op(dialogs_, this);
    op.AddFile(file);
    // The entry takes the new path when Rename returns false. Later previews, opens and deletes
    // read the path from this text, so it has to match the file on disk.
    if (!op.Rename(target)) results_->currentItem()->setText(target);
}

void TSearchDiaForm::paintEvent(QPaintEvent*) {
    PaintGradient(*this);
}

}  // namespace lks::shell
