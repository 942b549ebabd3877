/*
 * Shows message boxes and file and folder choosers as modal Qt dialogs and turns their outcome
 * into plain results. Each call first picks its owner window through Owner, which remembers the
 * choice for the next call, then fills the dialog from the request and blocks in exec(). A
 * cancelled chooser gives nullopt or an empty list, and a message box closed without an answer
 * gives the close result of its button set. Paths come back cleaned, with forward slashes and no
 * trailing one except for a root.
 */
#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "platform/qt/help_request.h"

namespace lks::platform {

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Plain:
            return QMessageBox::NoIcon;
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ButtonOf(DialogResult result) {
    switch (result) {
        case DialogResult::Ok:
            return QMessageBox::Ok;
        case DialogResult::Cancel:
            return QMessageBox::Cancel;
        case DialogResult::Yes:
            return QMessageBox::Yes;
        case DialogResult::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// "description|patterns|" pairs as Qt's name filters: "description (patterns)".
QStringList NameFilters(const std::string& filter) {
    // "Text|*.txt;*.csv|All|*|" splits into five parts, the last one empty. The loop takes whole
    // pairs and drops that leftover, giving "Text (*.txt *.csv)" and "All (*)".
    const QStringList parts = QString::fromStdString(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].trimmed().isEmpty() && parts[i + 1].trimmed().isEmpty()) continue;
        QString patterns = parts[i + 1];
        // Qt separates the patterns within a filter by spaces.
        patterns.replace(u';', u' ');
        filters << parts[i].trimmed() + " (" + patterns.trimmed() + ")";
    }
    return filters;
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

QWidget* QtDialogs::Owner() {
    // The window the user works in owns the box, so that closing it gives that window back
    // rather than raising the main window over it. Right after a box closes no window may be
    // active yet: the one that owned it is still the one the user works in.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = QApplication::activeWindow();
    // A hidden window is passed over as well, since a box over it would have no visible owner. The
    // constructor's parent comes last and is taken as it is, so the result may be null.
    if (owner == nullptr || !owner->isVisible()) owner = lastOwner_.data();
    if (owner == nullptr || !owner->isVisible()) owner = parent_.data();
    lastOwner_ = owner;
    return owner;
}

DialogResult QtDialogs::ShowMessage(const MessageRequest& request) {
    CheckRequest(request);
    QWidget* parent = Owner();
    const QString title = request.title.empty() ? QApplication::applicationName()
                                                : QString::fromStdString(request.title);
    QMessageBox box(IconOf(request.kind), title,
                    QString::fromStdString(DisplayLineBreaks(request.text)), QMessageBox::NoButton,
                    parent);
    // Otherwise Qt guesses the format, and text that looks like markup would be rendered instead
    // of shown as written.
    box.setTextFormat(Qt::PlainText);
    for (DialogResult result : ResultsOf(request.buttons)) box.addButton(ButtonOf(result));
    // The box looks up its default and escape buttons among those it already has, so both are set
    // after the buttons are added. Without a requested default, the first result of the set is
    // taken.
    box.setDefaultButton(
        ButtonOf(request.default_button.value_or(ResultsOf(request.buttons).front())));
    // Makes Escape and the window's close button act as this answer.
    box.setEscapeButton(ButtonOf(CloseResult(request.buttons)));
    if (request.help_context != 0) {
        // Gives F1 in the box the same page as its Help button.
        SetHelpContext(box, request.help_context);
        QAbstractButton* help = box.addButton(QMessageBox::Help);
        // Help answers nothing: the page opens beside the question, which stays.
        help->disconnect();
        // The context is copied, while the box is captured by reference; it lives on this
        // function's stack until exec() has returned.
        QObject::connect(help, &QAbstractButton::clicked, &box,
                         [&box, context = request.help_context] { RequestHelp(box, context); });
    }
    box.exec();
    for (DialogResult result : ResultsOf(request.buttons)) {
        // Maps the clicked button back through ButtonOf, so the results of one set must have
        // different buttons.
        if (box.clickedButton() == box.button(ButtonOf(result))) return result;
    }
    return CloseResult(request.buttons);
}

std::optional<std::string> QtDialogs::ChooseFolder(const FolderRequest& request) {
    QWidget* parent = Owner();
    QFileDialog dialog(parent, QString::fromStdString(request.title));
    // The status line below needs the dialog's own widget layout, which a native dialog does not
    // offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Without a trailing slash: the dialog then opens on the start folder's parent with the
    // folder itself selected, which "Choose" takes as it stands.
    const QString start = QDir::cleanPath(QString::fromStdString(
        !request.start_folder.empty() ? request.start_folder
                                      : (request.root.empty() ? "/" : request.root)));
    dialog.setDirectory(start);
    // For /home/data this shows /home with data selected. With no start folder, the dialog opens
    // inside the root, or inside "/" when that is empty too.
    if (!request.start_folder.empty()) dialog.selectFile(start);
    if (!request.status_text.empty()) {
        // With any other layout the cast gives null and the dialog opens without the status text.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            // The status line spans the dialog above its own rows.
            auto* status = new QLabel(QString::fromStdString(request.status_text), &dialog);
            grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::cleanPath(dialog.selectedFiles().front()).toStdString();
}

std::optional<std::string> QtDialogs::ChooseFile(const FileRequest& request) {
    QWidget* parent = Owner();
    QFileDialog dialog(parent, QString::fromStdString(request.title),
                       QString::fromStdString(request.folder));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening requires an existing file.
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The commands ask their own questions before a file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = NameFilters(request.filter);
    // An empty filter leaves Qt's default, which shows all files.
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!request.file_name.empty()) dialog.selectFile(QString::fromStdString(request.file_name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::cleanPath(dialog.selectedFiles().front()).toStdString();
}

std::vector<std::string> QtDialogs::ChooseFiles(const FileRequest& request) {
    QWidget* parent = Owner();
    QFileDialog dialog(parent, QString::fromStdString(request.title),
                       QString::fromStdString(request.folder));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Lets the user pick several existing files; the request's save flag and file name are not
    // used here.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = NameFilters(request.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    std::vector<std::string> files;
    if (dialog.exec() != QDialog::Accepted) return files;
    for (const QString& file : dialog.selectedFiles())
        files.push_back(QDir::cleanPath(file).toStdString());
    return files;
}

}  // namespace lks::platform
