/*
 * Two menu commands that act on the document window. Each asks the main form for that window at
 * the moment of the click, so no pointer is kept between clicks and a missing window is tolerated.
 */
#include "shell/documents/document_tool_commands.h"

#include <QFileInfo>
#include <memory>

#include "letters/document_window.h"
#include "shell/core/globals.h"
#include "shell/documents/search_files_form.h"
#include "shell/main_form.h"

namespace lks::shell {

void DocumentToolCommands::PrintPreview1Click() {
    if (DocumentWindow* memo = form_.MemoForm())
        memo->RunCommand(DocumentCommand::PrintPreview1Click);
}

void DocumentToolCommands::SearchForFiles1Click() {
    DocumentWindow* memo = form_.MemoForm();
    // Gives the dialog its first folder: /home/a/letter.rtf yields /home/a, while no window or an
    // empty file name yields an empty string.
    const QString document =
        memo != nullptr ? QString::fromStdString(memo->LastFileName()) : QString();
    MainFormEnvironment& env = form_.Environment();
    TSearchDiaForm dialog(env.dialogs,
                          document.isEmpty() ? QString() : QFileInfo(document).absolutePath(),
                          QString::fromStdString(env.globals.EditorDir),
                          QString::fromStdString(env.programDir), &form_);
    if (dialog.exec() != QDialog::Accepted || memo == nullptr) return;
    const QString file = dialog.ChosenFile();
    // The path is checked again because only an existing regular file may reach OpenDocument.
    if (!file.isEmpty() && QFileInfo(file).isFile()) memo->OpenDocument(file.toStdString());
}

void RegisterDocumentToolCommands(TMainForm& form) {
    // Both lambdas share ownership, so the object lives as long as either command is registered.
    auto commands = std::make_shared<DocumentToolCommands>(form);
    form.SetCommand("PrintPreview1Click", [commands](QAction*) { commands->PrintPreview1Click(); });
    form.SetCommand("SearchForFiles1Click",
                    [commands](QAction*) { commands->SearchForFiles1Click(); });
}

}  // namespace lks::shell
