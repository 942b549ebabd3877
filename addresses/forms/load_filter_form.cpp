/*
 * Works on the saved filter files in the shell's filters folder: a free function settles the name
 * to save under, and a dialog lists the files of one extension to load or delete. Neither reads or
 * writes the content of a filter; they only yield a path and leave the rest to the caller. The
 * dialog reads the folder when it is shown and again after a delete, so it keeps no list of its
 * own beside the widget. Loading and deleting both take their path from SelectedPath, where an
 * empty string means that nothing is selected.
 */
#include "addresses/forms/load_filter_form.h"

#include "addresses/address_filter.h"
#include "addresses/forms/form_parts.h"
#include "platform/dialogs.h"
#include "platform/file_case.h"
#include "platform/text_case.h"

#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace lks::addresses {

namespace fs = std::filesystem;

std::optional<fs::path> ChooseFilterFileToSave(
    TFilterFormShell& shell, const std::string& preset, std::string_view extension,
    const std::function<void(const std::string& typed, const fs::path& file)>& remember) {
    const std::optional<QString> answer =
        shell.AskName(QStringLiteral("Save Filter Criteria As"), QString::fromStdString(preset));
    if (!answer) return std::nullopt;
    const std::string typed = answer->toStdString();
    std::optional<fs::path> target = FilterFilePath(shell.FiltersDir(), typed, extension);
    if (!target) {
        shell.Dialogs().ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok,
                                     "\"" + typed + "\" is not a valid file name"});
        return std::nullopt;
    }
    // This has to come before the existence test: where file names are case-sensitive, typing
    // "work" beside a stored "Work.flt" would otherwise find nothing to confirm and lead to a
    // second file.
    target = platform::ResolveFileCase(*target);  // an existing file of another case
    // The callback has already run when the user declines to overwrite, so an empty result does
    // not mean that nothing was remembered.
    remember(typed, *target);
    std::error_code error;
    if (fs::exists(*target, error) &&
        shell.Dialogs().ShowMessage(
            {platform::MessageKind::Confirmation, platform::Buttons::YesNo,
             target->filename().string() + " exists." + "\r\n" + "Do you want to overwrite it?"}) !=
            platform::DialogResult::Yes)
        return std::nullopt;
    return target;
}

TLoadFilterForm::TLoadFilterForm(TFilterFormShell& shell, std::string extension,
                                 std::string preselect, QWidget* parent)
    : QDialog(parent),
      shell_(shell),
      extension_(std::move(extension)),
      preselect_(std::move(preselect)),
      list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("LoadFilterForm"));
    setWindowTitle(QStringLiteral(" Load Filter from File"));
    list_->setObjectName(QStringLiteral("ListBox1"));
    auto* load = MakeButton(*this, QStringLiteral(" &Load Selected Filter File "), "LoadCMD");
    auto* remove = MakeButton(*this, QStringLiteral(" &Delete Selected Filter File "), "DeleteCMD");
    auto* cancel = MakeButton(*this, QStringLiteral(" &Cancel "), "CancelCMD");
    auto* menu = new QMenuBar(this);
    QAction* help = MakeMenuItem(*menu, QStringLiteral("&Help"), "Help1");

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(list_);
    layout->addWidget(load);
    layout->addWidget(remove);
    layout->addWidget(cancel);

    connect(load, &QPushButton::clicked, this, [this] { LoadCMDClick(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { LoadCMDClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteCMDClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelCMDClick(); });
    connect(help, &QAction::triggered, this, [this] { Help1Click(); });
}

// Filling here rather than in the constructor means a form shown again lists the folder as it is
// then.
void TLoadFilterForm::showEvent(QShowEvent* event) {
    FillList();
    QDialog::showEvent(event);
}

void TLoadFilterForm::FillList() {
    list_->clear();
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads keep file system failures from throwing: a folder that cannot be
    // opened gives an empty list.
    for (fs::directory_iterator it(shell_.FiltersDir(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(error) && platform::EndsWithIgnoringAsciiCase(name, extension_))
            names.push_back(name);
        // Lets the window repaint during a long listing, but holds back clicks and keys so that no
        // load or delete can start on a half-built list.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Directory order is unspecified, hence the sort. It compares bytes, so "Zoo.flt" comes before
    // "apple.flt".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) list_->addItem(QString::fromStdString(name));
    if (list_->count() > 1) {
        // MatchFixedString compares the whole text without regard to case, so the preselected name
        // must include its extension. A name that is not found falls back to the first entry.
        const QList<QListWidgetItem*> found =
            list_->findItems(QString::fromStdString(preselect_), Qt::MatchFixedString);
        list_->setCurrentItem(found.isEmpty() ? list_->item(0) : found.first());
    }
}

// An item can be current without being selected, so both are checked.
std::string TLoadFilterForm::SelectedPath() const {
    const QListWidgetItem* item = list_->currentItem();
    if (item == nullptr || !item->isSelected()) return {};
    std::string folder = shell_.FiltersDir();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + item->text().toStdString();
}

void TLoadFilterForm::Show(const std::string& text) {
    shell_.Dialogs().ShowMessage({platform::MessageKind::Information, platform::Buttons::Ok, text});
}

void TLoadFilterForm::LoadCMDClick() {
    const std::string path = SelectedPath();
    if (path.empty()) {
        Show("Select a Filter filename first");
        return;
    }
    // Set before the file is checked, so FileName() can hold a path even when the result is 2, as
    // when the file vanished after it was listed.
    fileName_ = path;
    std::error_code error;
    done(fs::is_regular_file(path, error) ? 1 : 2);
}

void TLoadFilterForm::DeleteCMDClick() {
    const std::string path = SelectedPath();
    if (path.empty()) {
        Show("Select a Filter filename first");
        return;
    }
    std::error_code error;
    if (fs::exists(path, error)) {
        const std::string name = fs::path(path).filename().string();
        const platform::DialogResult answer =
            shell_.Dialogs().ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                                          "Permanently delete " + name + "?"});
        if (answer == platform::DialogResult::Yes && !fs::remove(path, error))
            Show("Could not delete " + name + ": " + error.message());
    }
    // Reached whatever the answer was, and also when the file was already gone, so a stale name
    // drops out of the list.
    FillList();
}

}  // namespace lks::addresses
