#include "addresses/forms/load_filter_form.h"

#include "platform/dialogs.h"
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
    auto* load = new QPushButton(QStringLiteral(" &Load Selected Filter File "), this);
    load->setObjectName(QStringLiteral("LoadCMD"));
    auto* remove = new QPushButton(QStringLiteral(" &Delete Selected Filter File "), this);
    remove->setObjectName(QStringLiteral("DeleteCMD"));
    auto* cancel = new QPushButton(QStringLiteral(" &Cancel "), this);
    cancel->setObjectName(QStringLiteral("CancelCMD"));
    for (QPushButton* b : {load, remove, cancel}) b->setAutoDefault(false);
    auto* menu = new QMenuBar(this);
    QAction* help = menu->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));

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

void TLoadFilterForm::showEvent(QShowEvent* event) {
    FillList();
    QDialog::showEvent(event);
}

void TLoadFilterForm::FillList() {
    list_->clear();
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(shell_.FiltersDir(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(error) && platform::EndsWithIgnoringAsciiCase(name, extension_))
            names.push_back(name);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) list_->addItem(QString::fromStdString(name));
    if (list_->count() > 1) {
        const QList<QListWidgetItem*> found =
            list_->findItems(QString::fromStdString(preselect_), Qt::MatchFixedString);
        list_->setCurrentItem(found.isEmpty() ? list_->item(0) : found.first());
    }
}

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
    FillList();
}

}  // namespace lks::addresses
