/*
 * Leads the user through the pages of an uninstall dialog: method, introduction, feedback, file
 * lists and final confirmation. The chosen method sets removeAll_, from which FillFolders rebuilds
 * the plan and the lists, and Step moves between pages according to that choice. Feedback goes out
 * through the mail object the dialog owns, with waitCursor_ marking a send in progress. The
 * dialog's own code deletes no files: it closes as accepted or rejected and offers the plan
 * through Plan().
 */
#include "shell/uninstall_wizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/dialogs.h"
#include "shell/folder_row_delegate.h"

namespace lks::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIntro =
    "\n This routine removes the desktop entries, menu entries and icons that Larkspur made.\n\n"
    " Then it goes one step further and removes Address Tables, Address Books, and "
    "configuration files made during program operation: exactly the files listed on the next "
    "page. A folder goes only when nothing else is left in it.\n\n Files Larkspur did not "
    "make are left where they are, and listed.\n\n Press CANCEL if this is not what you "
    "want.";
constexpr const char* kBuildFolderAdvice =
    "This copy of Larkspur runs from the folder it was built in and was never installed: to "
    "remove it, delete that folder. Nothing has been removed.";
constexpr const char* kNextLine =
    "Press the NEXT button to go to the next page, and the BACK button to go to the previous "
    "page.";

// The object name lets code outside find the button; an "&" in the caption marks its shortcut key.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The order of the calls fixes each page's index, and CurrentPage casts that index to Page. A new
// page must therefore be added at the same position as its value in that enum.
QWidget* AddPage(QStackedWidget* book, const char* name) {
    auto* page = new QWidget(book);
    page->setObjectName(name);
    book->addWidget(page);
    return page;
}

}  // namespace

// The middle sentence depends on the method: data kept after a normal uninstall, otherwise files
// gone, with a remark about foreign files only if the plan kept some. Failures are listed one per
// line at the end, and the heading for them is left out when there are none.
std::string UninstallDoneMessage(const ChosenUninstall& done,
                                 const std::vector<std::string>& failures) {
    std::string text = "Larkspur has been uninstalled.\r\n\r\n";
    if (!done.removeAll)
        text += "Your address tables, books and settings are kept.";
    else if (done.plan.kept.empty())
        text += "Its files are gone.";
    else
        text += "Its files are gone. Files Larkspur did not make are left where they are.";
    text += "\r\n\r\nTo remove the program itself, delete " + done.programFile.string() + ".";
    if (!failures.empty()) {
        text += "\r\n\r\nNot removed:";
        for (const std::string& failure : failures) text += "\r\n" + failure;
    }
    return text;
}

// The feedback object may be null, which counts as no connection. dialUpAvailable_ is read from
// the member because the parameter has been moved from by then, so feedback_ has to be declared
// before it in the class.
TUninstWizForm::TUninstWizForm(updates::UninstallPlaces places, platform::Dialogs& dialogs,
                               std::unique_ptr<UninstallFeedbackMail> feedback, QWidget* parent)
    : QDialog(parent),
      lbDirs(new QListWidget(this)),
      lbFiles(new QListWidget(this)),
      lbKept(new QListWidget(this)),
      lblLastWarning(new QLabel(this)),
      cbTooHard(new QCheckBox(" Too Hard to use  ", this)),
      cbFoundBetter(new QCheckBox(" I found a better program ", this)),
      cbNotWanted(new QCheckBox(" It's not what I'm looking for ", this)),
      mmoInput(new QPlainTextEdit(this)),
      SendCMD(Button(this, "SendCMD", " &Send info ")),
      pnlWarning(new QLabel("Connecting...", this)),
      places_(std::move(places)),
      dialogs_(dialogs),
      feedback_(std::move(feedback)),
      dialUpAvailable_(feedback_ && feedback_->Available()),
      Nbook1(new QStackedWidget(this)),
      NormalCMD(Button(this, "NormalCMD", "&Normal Uninstall")),
      DeleteCMD(Button(this, "DeleteCMD", " &Remove All Files")),
      BackCMD(Button(this, "BackCMD", " &Back")),
      NextCMD(Button(this, "NextCMD", " &Next ")) {
    setObjectName("UninstWizForm");
    setWindowTitle("Larkspur Uninstall Wizard");
    Nbook1->setObjectName("Nbook1");
    lbDirs->setObjectName("lbDirs");
    // The list is the delegate's parent and deletes it; setItemDelegate alone does not take
    // ownership.
    lbDirs->setItemDelegate(new FolderRowDelegate(lbDirs));
    lbDirs->setUniformItemSizes(true);
    lbFiles->setObjectName("lbFiles");
    lbKept->setObjectName("lbKept");
    lblLastWarning->setObjectName("lblLastWarning");
    lblLastWarning->setWordWrap(true);

    // Widgets made with the dialog as parent move to the page once its layout takes them, so they
    // show and hide with that page.
    auto* choose = new QVBoxLayout(AddPage(Nbook1, "pgChoose"));
    choose->addWidget(new QLabel("Choose an Un-install Method"));
    choose->addWidget(NormalCMD);
    choose->addWidget(
        new QLabel("Removes the desktop and menu entries and the icon that were "
                   "made for Larkspur.\nDoes not remove data and configuration "
                   "files "));
    choose->addWidget(DeleteCMD);
    choose->addWidget(
        new QLabel("Removes the desktop and menu entries and the icon that were "
                   "made for Larkspur.\nRemoves the data and configuration files Larkspur "
                   "made; files of your own stay."));
    auto* cancelInstall = Button(this, "CancelInstallCMD", " &Cancel ");
    choose->addWidget(cancelInstall);
    choose->addWidget(new QLabel("Cancel and return to Larkspur."));
    choose->addStretch();

    auto* intro = new QVBoxLayout(AddPage(Nbook1, "pgIntro"));
    auto* lblIntro = new QLabel(kIntro);
    lblIntro->setObjectName("lblIntro");
    lblIntro->setWordWrap(true);
    intro->addWidget(lblIntro);
    intro->addWidget(new QLabel("Press the NEXT button to go to the next page"));
    intro->addStretch();

    auto* info = new QVBoxLayout(AddPage(Nbook1, "pgGetInfo"));
    info->addWidget(
        new QLabel("Thank you for trying Larkspur.  Can you take a few minutes to "
                   "tell us why you are uninstalling?"));
    cbTooHard->setObjectName("cbTooHard");
    cbFoundBetter->setObjectName("cbFoundBetter");
    cbNotWanted->setObjectName("cbNotWanted");
    mmoInput->setObjectName("mmoInput");
    pnlWarning->setObjectName("pnlWarning");
    pnlWarning->setStyleSheet("color: red");
    // Stays hidden until SendCMDClick shows it, and FeedbackSent hides it again.
    pnlWarning->hide();
    info->addWidget(cbTooHard);
    info->addWidget(cbFoundBetter);
    info->addWidget(cbNotWanted);
    info->addWidget(new QLabel("Other:  I would have bought if..."));
    info->addWidget(mmoInput);
    auto* send = new QHBoxLayout;
    send->addWidget(SendCMD);
    send->addWidget(pnlWarning);
    send->addStretch();
    info->addLayout(send);
    info->addWidget(new QLabel(kNextLine));

    auto* files = new QVBoxLayout(AddPage(Nbook1, "pgShowFiles"));
    files->addWidget(new QLabel("These are the files that will be removed from your system"));
    auto* lists = new QHBoxLayout;
    auto* dirs = new QVBoxLayout;
    dirs->addWidget(new QLabel("Folders to Remove"));
    dirs->addWidget(lbDirs);
    auto* names = new QVBoxLayout;
    names->addWidget(new QLabel("Files in Selected Folder"));
    names->addWidget(lbFiles);
    lists->addLayout(dirs);
    lists->addLayout(names);
    files->addLayout(lists);
    auto* keptCaption = new QLabel("Not made by Larkspur: left where they are");
    keptCaption->setObjectName("lblKept");
    files->addWidget(keptCaption);
    files->addWidget(lbKept);
    files->addWidget(new QLabel(kNextLine));

    auto* last = new QVBoxLayout(AddPage(Nbook1, "pgUninstall"));
    last->addWidget(lblLastWarning);
    auto* uninstall = Button(this, "UninstallCMD", " &Un-install Larkspur ");
    auto* cancelUninstall = Button(this, "CancelUninstallCMD", " &Cancel ");
    last->addWidget(uninstall);
    last->addWidget(cancelUninstall);
    last->addWidget(new QLabel("Press the BACK button to go to the previous page."));
    last->addStretch();

    // This button and the Back and Next pair lie outside the stacked pages and so remain visible
    // on all of them.
    auto* cancel = Button(this, "CancelCMD", " &Cancel ");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BackCMD);
    buttons->addWidget(NextCMD);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Nbook1);
    layout->addLayout(buttons);

    connect(NormalCMD, &QPushButton::clicked, this, [this] { NormalCMDClick(); });
    connect(DeleteCMD, &QPushButton::clicked, this, [this] { DeleteCMDClick(); });
    connect(NextCMD, &QPushButton::clicked, this, [this] { NextCMDClick(); });
    connect(BackCMD, &QPushButton::clicked, this, [this] { BackCMDClick(); });
    connect(uninstall, &QPushButton::clicked, this, [this] { UninstallCMDClick(); });
    connect(SendCMD, &QPushButton::clicked, this, [this] { SendCMDClick(); });
    // All three Cancel buttons end the dialog the same way, as rejected.
    for (QPushButton* close : {cancel, cancelInstall, cancelUninstall})
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before the lists are first filled, so that selecting the first folder already
    // fills the file list.
    connect(lbDirs, &QListWidget::currentRowChanged, this, [this](int row) { ShowFilesOf(row); });
    // Starts with the normal method chosen, which also builds the first plan. Both calls use
    // widgets made above and so come last; PageChanged is called by hand because no page switch
    // has happened yet.
    NormalCMDClick();
    PageChanged();
}

// The override cursor belongs to the whole application and would outlive a dialog closed during a
// send.
TUninstWizForm::~TUninstWizForm() {
    if (waitCursor_) QApplication::restoreOverrideCursor();
}

TUninstWizForm::Page TUninstWizForm::CurrentPage() const {
    return static_cast<Page>(Nbook1->currentIndex());
}

// The reference stays valid as long as the dialog, but its contents are replaced whenever a method
// is chosen.
const updates::UninstallPlan& TUninstWizForm::Plan() const {
    return plan_;
}

// Choosing a method does not turn the page. The flag is set before FillFolders, which passes it to
// the planner.
void TUninstWizForm::NormalCMDClick() {
    removeAll_ = false;
    NormalCMD->setStyleSheet("color: red");
    DeleteCMD->setStyleSheet("color: navy");
    FillFolders();
}

void TUninstWizForm::DeleteCMDClick() {
    removeAll_ = true;
    DeleteCMD->setStyleSheet("color: red");
    NormalCMD->setStyleSheet("color: navy");
    FillFolders();
}

void TUninstWizForm::Step(int direction) {
    const int last = Nbook1->count() - 1;
    int page = Nbook1->currentIndex();
    // At either end the page stays where it is, so the index cannot leave the book here.
    if ((direction > 0 && page < last) || (direction < 0 && page > 0)) page += direction;
    if (!dialUpAvailable_ && page == pgGetInfo) page += direction;
    // The introduction and the file lists belong to the removal of all files. With the normal
    // method and a connection, Next from pgChoose reaches pgIntro and goes on to pgGetInfo; the
    // next click passes pgShowFiles and lands on pgUninstall.
    if (!removeAll_ && (page == pgIntro || page == pgShowFiles)) page += direction;
    Nbook1->setCurrentIndex(std::clamp(page, 0, last));
    // Nothing is connected to the book's page signal, so the buttons and the warning are brought
    // up to date here.
    PageChanged();
}

void TUninstWizForm::NextCMDClick() {
    Step(1);
}

void TUninstWizForm::BackCMDClick() {
    Step(-1);
}

void TUninstWizForm::PageChanged() {
    // Set on every page change, so the last page matches the method even if the user went back and
    // chose the other one.
    lblLastWarning->setText(
        removeAll_ ? "It's important to understand that continuing with this routine will "
                     "permanently remove all Larkspur files including address storage and "
                     "configuration files."
                   : "It's important to understand that continuing with this routine will "
                     "permanently remove Larkspur from your computer.");
    if (CurrentPage() == pgGetInfo) mmoInput->setFocus();
    BackCMD->setEnabled(Nbook1->currentIndex() > 0);
    NextCMD->setEnabled(Nbook1->currentIndex() < Nbook1->count() - 1);
}

// The folders the plan removes files or folders from: each data folder by its full name, the
// sub-folders below it as "/" + their path within it, any other folder (the desktop's) by its
// full name.
void TUninstWizForm::FillFolders() {
    lbDirs->clear();
    lbKept->clear();
    // The plan is made afresh for the current method, and both folder and file lists are drawn
    // from this one copy.
    plan_ = updates::PlanUninstall(places_, removeAll_);
    for (const fs::path& kept : plan_.kept) lbKept->addItem(QString::fromStdString(kept.string()));
    std::vector<fs::path> folders = plan_.folders;
    // A folder that only loses files need not be in the plan's own folder list, so the parent of
    // each file is added.
    for (const fs::path& file : plan_.files) folders.push_back(file.parent_path());
    // unique drops only neighbouring duplicates, hence the sort first. Three files in one folder
    // then leave a single entry.
    std::ranges::sort(folders);
    folders.erase(std::ranges::unique(folders).begin(), folders.end());
    std::vector<fs::path> roots;
    for (fs::path root : places_.dataFolders) {
        // A trailing slash leaves the file name empty: "/home/u/data/" becomes "/home/u/data".
        // Without this it would not equal the parent path of a file in it.
        if (!root.empty() && !root.has_filename()) root = root.parent_path();
        roots.push_back(root);
    }
    const auto add = [this](const QString& text, const fs::path& folder) {
        // The row's text may be shortened, so the full path is kept in the user data, where
        // ShowFilesOf reads it. The item adds itself to the list, which owns it.
        auto* item = new QListWidgetItem(text, lbDirs);
        item->setData(Qt::UserRole, QString::fromStdString(folder.string()));
    };
    const auto below = [](const fs::path& root, const fs::path& folder) {
        // Compares the paths as text without touching the disk. For root "/d", folder "/d/a" gives
        // "a" and counts as below; "/d" gives "." and "/x" gives "../x", and neither does.
        const fs::path relative = folder.lexically_relative(root);
        return !relative.empty() && *relative.begin() != ".." && relative != ".";
    };
    std::vector<fs::path> shown;
    for (const fs::path& root : roots) {
        // Skips a data folder named twice or already listed beneath an earlier one.
        if (std::ranges::find(shown, root) != shown.end()) continue;
        // A root is listed even if only one of its sub-folders loses something, so that the
        // shortened rows have a full name above them.
        const bool any = std::ranges::any_of(
            folders, [&](const fs::path& folder) { return folder == root || below(root, folder); });
        if (!any) continue;
        add(QString::fromStdString(root.string()), root);
        shown.push_back(root);
        for (const fs::path& folder : folders)
            if (below(root, folder) && std::ranges::find(shown, folder) == shown.end()) {
                // For root "/d", the folder "/d/a/b" is shown as "/a/b".
                add("/" + QString::fromStdString(folder.lexically_relative(root).string()), folder);
                shown.push_back(folder);
            }
    }
    // What no data folder covers comes last, under its full name.
    for (const fs::path& folder : folders)
        if (std::ranges::find(shown, folder) == shown.end())
            add(QString::fromStdString(folder.string()), folder);
    if (lbDirs->count() > 0) lbDirs->setCurrentRow(0);
    // For an empty list the current row is -1, and this call then clears the file names of the
    // previous plan.
    ShowFilesOf(lbDirs->currentRow());
}

// The files the plan removes from the folder; nothing else of it goes.
void TUninstWizForm::ShowFilesOf(int row) {
    lbFiles->clear();
    // Row -1 means that no folder is selected; the file list has been emptied by then.
    if (row < 0 || row >= lbDirs->count()) return;
    const fs::path folder = lbDirs->item(row)->data(Qt::UserRole).toString().toStdString();
    // Only direct children match. A file deeper down appears under the row of its own folder.
    for (const fs::path& file : plan_.files)
        if (file.parent_path() == folder)
            lbFiles->addItem(QString::fromStdString(file.filename().string()));
}

FeedbackAnswers TUninstWizForm::Answers() const {
    FeedbackAnswers answers{.tooHard = cbTooHard->isChecked(),
                            .foundBetter = cbFoundBetter->isChecked(),
                            .notWanted = cbNotWanted->isChecked(),
                            .other = {}};
    const QString text = mmoInput->toPlainText();
    // Splitting an empty text would give one empty line, so an untouched box adds nothing. Blank
    // lines between others are kept.
    if (!text.isEmpty())
        for (const QString& line : text.split('\n')) answers.other.push_back(line.toStdString());
    return answers;
}

// Sends the answers to the maker; only a message the maker's mail exchanger took is thanked
// for, and a failure says nothing.
void TUninstWizForm::SendCMDClick() {
    // waitCursor_ doubles as the sign that a send is running, so a second click is ignored until
    // FeedbackSent clears it.
    if (!dialUpAvailable_ || waitCursor_) return;
    pnlWarning->setText("Connecting...");
    pnlWarning->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Label, cursor and flag are all set before Send, because Send can report a failure before it
    // returns, for example when dialling fails. FeedbackSent must then find them in place to undo
    // them.
    waitCursor_ = true;
    feedback_->Send(
        UninstallFeedbackBody(Answers()),
        [this](const std::string& status) { pnlWarning->setText(QString::fromStdString(status)); },
        [this](bool sent) { FeedbackSent(sent); });
}

void TUninstWizForm::FeedbackSent(bool sent) {
    pnlWarning->hide();
    // Reads and clears the flag in one step, so the cursor is restored once for each time it was
    // set, and before the message box opens.
    if (std::exchange(waitCursor_, false)) QApplication::restoreOverrideCursor();
    if (sent)
        dialogs_.ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                              "Thank you. Press NEXT to continue uninstalling"});
}

void TUninstWizForm::UninstallCMDClick() {
    // A copy run from its build folder is not installed: deleting that folder removes it.
    const fs::path folder = places_.programFile.parent_path();
    // Looks in the program's folder and the one above: for "/src/build/shell/app" that is
    // "/src/build/shell", then "/src/build".
    for (const fs::path& build : {folder, folder.parent_path()}) {
        if (!fs::exists(build / "CMakeCache.txt")) continue;
        dialogs_.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok,
             build.string() + " is the development directory.\r\n\r\n" + kBuildFolderAdvice});
        // Closing as rejected tells the caller that the uninstall was not confirmed.
        reject();
        return;
    }
    // Only closes the dialog with the accepted result; this method removes nothing itself.
    accept();
}

}  // namespace lks::shell
