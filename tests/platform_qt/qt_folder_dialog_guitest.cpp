/*
 * Runs the folder dialog of QtDialogs and checks what it shows, what it returns and that
 * cancelling returns nothing. ChooseFolder blocks while the dialog is open, so WhenOpen has to be
 * called before it; the queued callback then runs inside the dialog's event loop and must accept
 * or reject it. Results are compared as full paths below a temporary folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/qt/qt_dialogs.h"

namespace lks::platform {
namespace {

// Creates an application only when the process has none, as Qt allows a single instance. The
// arguments are static because QApplication refers to them as long as it lives.
void EnsureApp() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "qt_folder_dialog_guitest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// Runs `act` on the folder dialog once it is open.
void WhenOpen(std::function<void(QFileDialog&)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

TEST(QtFolderDialog, ShowsTitleStatusAndStartFolderAndReturnsTheChoice) {
    EnsureApp();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Backups");
    QtDialogs dialogs;
    FolderRequest request;
    request.title = "Select the Backup Folder";
    request.status_text = "Plase select folder";
    request.start_folder = dir.path().toStdString();

    QString title, status, shown;
    WhenOpen([&](QFileDialog& d) {
        title = d.windowTitle();
        // The status text may sit in any label of the dialog; status stays empty if none carries
        // it.
        for (QLabel* label : d.findChildren<QLabel*>())
            if (label->text() == "Plase select folder") status = label->text();
        shown = d.directory().absolutePath();
        d.setDirectory(dir.path());
        d.selectFile(dir.filePath("Backups"));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(&d, "accept");
    });
    const auto chosen = dialogs.ChooseFolder(request);
    EXPECT_EQ(title, "Select the Backup Folder");
    EXPECT_EQ(status, "Plase select folder");
    // Two openings are right: inside the start folder, or in its parent with the start folder on
    // offer.
    EXPECT_TRUE(shown == dir.path() || shown == QFileInfo(dir.path()).absolutePath())
        << shown.toStdString();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir.filePath("Backups").toStdString());
}

// The start folder is offered as it opens: "Choose" takes it without a word typed, also when
// the folder is given with a trailing slash.
TEST(QtFolderDialog, TheStartFolderIsChosenAsTheDialogOpens) {
    EnsureApp();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Data");
    const QString folder = dir.filePath("Data");
    for (const QString& start : {folder, folder + "/"}) {
        SCOPED_TRACE(start.toStdString());
        QtDialogs dialogs;
        FolderRequest request;
        request.start_folder = start.toStdString();
        bool enabled = false;
        WhenOpen([&](QFileDialog& d) {
            auto* buttons = d.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            // The button is found by its standard role, so the test does not depend on its label.
            QPushButton* choose = buttons->button(QDialogButtonBox::Open);
            ASSERT_NE(choose, nullptr);
            enabled = choose->isEnabled();
            // A disabled button would ignore the click and leave the dialog open for good, so that
            // case rejects and fails at the check below.
            if (enabled)
                choose->click();
            else
                d.reject();
        });
        const auto chosen = dialogs.ChooseFolder(request);
        EXPECT_TRUE(enabled);
        // Both spellings must give the path without the trailing slash.
        EXPECT_EQ(chosen, std::optional<std::string>(folder.toStdString()));
    }
}

TEST(QtFolderDialog, CancelGivesNothing) {
    EnsureApp();
    QtDialogs dialogs;
    WhenOpen([](QFileDialog& d) { d.reject(); });
    // Even an empty request opens a dialog, and cancelling it gives nullopt, not an empty path.
    EXPECT_EQ(dialogs.ChooseFolder({}), std::nullopt);
}

}  // namespace
}  // namespace lks::platform
