#pragma once

// The office-label window made over the real office-label kinds, in folders of a scratch
// folder, with scripted dialogs and a printer that writes PDF files.

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "labels/office_labels.h"
#include "platform/qt/qt_printer_device.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "shell/labels/util_label_form.h"
#include "tests/doubles/shell/scripted_shell_dialogs.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell::testing {

class OfficeLabelFixture {
  public:
    // layoutsFolder: the layouts folder's name inside the scratch folder.
    explicit OfficeLabelFixture(const std::string& layoutsFolder = "Layouts");

    // A new window on the kind (the one before freed); its print jobs go to pdf, at dpiX by dpiY
    // when both are given.
    TUtilLabelForm& Open(int kind, const QString& pdf = {}, int dpiX = 0, int dpiY = 0);
    TUtilLabelForm& Form() { return *form_; }
    // Replaces the editor's text as typed (lines separated by "\n").
    void Write(const QString& text);
    QString Pdf(const QString& name) const;

    lks::testing::ScratchFolder scratch;
    Globals globals;
    SettingsFile settings;
    ScriptedShellDialogs dialogs;
    labels::TlblUT table;
    std::function<int(QDialog&)> modal;

  private:
    std::unique_ptr<platform::QtPrinterDevice> printer_;
    std::unique_ptr<TUtilLabelForm> form_;
};

}  // namespace lks::shell::testing
