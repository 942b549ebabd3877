// Shut-down: the close query, the close handler and the destroy handler.
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

#include "addresses/address_book.h"
#include "platform/dialogs.h"
#include "shell/core/settings_writers.h"
#include "shell/main_form.h"
#include "shell/question_routines.h"

namespace lks::shell {

// Catches only exceptions derived from std::exception; any other type passes through to the
// caller. The step's own error text is dropped, so `failure` is all the user sees. Steps passed in
// here should not depend on an earlier one having succeeded.
void TMainForm::Guard(const std::string& failure, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception&) {
        Message(failure);
    }
}

// Asks up to two questions, saving first and backup second; the second is skipped once the first
// has kept the window open.
bool TMainForm::FormCloseQuery() {
    // Comes before the walk check, so with this flag set even a running walk does not hold the
    // window open. CloseForShutdown therefore waits for walks itself before it sets the flag.
    if (skipClosePrompts_) return true;
    if (walks_ > 0) {
        // A print run or another walk over the addresses is under way: it must end first.
        Message(kWalkRunningText);
        return false;
    }
    bool canClose = true;
    try {
        if (memoForm_ != nullptr && memoForm_->IsModified()) {
            const QString name =
                QFileInfo(QString::fromStdString(memoForm_->LastFileName())).fileName();
            switch (AskSaveFirst(env_.shellDialogs, name, true)) {
                case 1:
                    // A save that returns false keeps the window open, so the text is not lost.
                    canClose = memoForm_->SaveDocument();
                    break;
                case 2:
                    break;
                default:  // Cancel, or the question closed
                    canClose = false;
                    break;
            }
        }
        if (canClose && g_.WarnForBackUpData) {
            std::unique_ptr<BackupWarning> warning = env_.makers.backupWarning();
            bool alwaysShow = true;
            const int result = warning->Show(alwaysShow);
            if (result == BackupWarning::kReturn)
                canClose = false;
            else if (result == BackupWarning::kBackUp)
                RunCommand("BackupCurrentDatabase1Click");
            // This branch is entered only while the setting is true, so the two differ just when
            // Show cleared `alwaysShow`. The choice is stored even if the user went back instead
            // of closing.
            if (alwaysShow != g_.WarnForBackUpData) {
                g_.WarnForBackUpData = alwaysShow;
                WriteSetting(env_.settings, g_, &Globals::WarnForBackUpData);
            }
        }
    } catch (const std::exception&) {
        Message("in CloseQuery");
    }
    return canClose;
}

void TMainForm::CloseForShutdown() {
    if (closed_ || terminateRequested_) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // The dialog's own event loop has to unwind before the window can close, so the rest is
        // queued rather than run here. With two nested dialogs, the first pass cancels the inner
        // one and the next pass the outer one.
        QTimer::singleShot(0, this, [this] { CloseForShutdown(); });
        return;
    }
    if (walks_ > 0) {
        // Polls every 100 ms until the walk count is back to zero. The timer is tied to this
        // window and lapses if the window is destroyed.
        QTimer::singleShot(100, this, [this] { CloseForShutdown(); });
        return;
    }
    skipClosePrompts_ = true;
    // A hidden window is closed too; the program ends even when it was not the last window.
    if (close()) QCoreApplication::quit();
}

void TMainForm::FormClose() {
    // Each step runs in its own guard: whatever fails, the table is still flushed and closed.
    if (AddressTableModule* table = env_.modules.addressTable.get()) {
        // A failure here stays silent, and if DisableControls throws, the configuration record is
        // not saved.
        try {
            table->DisableControls();
            table->SaveConfigRecord();
        } catch (const std::exception&) {
        }
        Guard("Error in DeleteTempIndexes", [&] { table->DeleteTempIndexes(); });
        Guard("Error in FlushBuffers", [&] { table->FlushBuffers(); });
        Guard("Error in EnableControls", [&] { table->EnableControls(); });
        Guard("Error in CloseTable", [&] { table->CloseTable(); });
    }
    Guard("Error in AddrFrmtObj.SaveToFile", [&] {
        if (addressFormats_ != nullptr) addressFormats_->SaveToFile();
    });
    layoutReady_ = false;
    // A settings file restored in this run stands as it was restored.
    if (g_.SettingsFileRestored) return;
    Guard("Error in SetIniDirectories", [&] { SetIniDirectories(env_.settings, g_); });
    Guard("Error in SetIniShowDatabase_BookLabel", [&] {
        // isHidden tells whether the label itself was hidden; isVisible would also be false
        // whenever its window is not showing.
        g_.ShowDatabaseBookLabel = !modeLabel_->isHidden();
        SetIniShowDatabase_BookLabel(env_.settings, g_);
    });
    Guard("Error in SetIniDefaultEnvNote", [&] { SetIniDefaultEnvNote(env_.settings, g_); });
    Guard("Error in SetIniLastFileLoaded", [&] {
        if (memoForm_ != nullptr) g_.LastFileName = memoForm_->LastFileName();
        SetIniLastFileLoaded(env_.settings, g_);
    });
}

void TMainForm::FormDestroy() {
    destroyed_ = true;
    // The address table outlives the window that shows it.
    if (env_.modules.addressTable != nullptr) {
        // Detached before the steps below free the window's objects, so the table does not keep
        // pointers to them.
        env_.modules.addressTable->SetDisplay(nullptr);
        env_.modules.addressTable->UseAddressObjects(nullptr, nullptr);
    }
    Guard("Error freeing RT", [&] {
        if (recentDatabases_ != nullptr) {
            // Moving the list into a local leaves the member null and frees the list even when
            // Save throws.
            const std::unique_ptr<addresses::RecentTables> list = std::move(recentDatabases_);
            list->Save(g_.ProgramDir + "MRUDBI.MRU");
        }
    });
    Guard("Error freeing CurrentReturnAddress", [&] { g_.CurrentReturnAddress.clear(); });
    Guard("Error freeing CurrentAddress", [&] { g_.CurrentAddress.clear(); });
    Guard("Error freeing FilterObj", [&] { filter_.reset(); });
    Guard("Error freeing EnvLayoutObj", [&] { envelopeLayouts_.reset(); });
    Guard("Error freeing AddrFrmtobj", [&] { addressFormats_.reset(); });
    Guard("Error freeing TempAddList", [&] { tempAddresses_.clear(); });
    Guard("Error freeing GridObj", [&] { gridColumns_.reset(); });
    Guard("Error freeing FaxObj", [&] { fax_.reset(); });
    Guard("Error freeing FldObj", [&] { fieldNames_.reset(); });
    Guard("Error freeing lblUT", [&] { officeLabels_.reset(); });
    Guard("Error freeing Booklist", [&] { addressBook_.reset(); });
    if (g_.UseStorePrn) Guard("Error freeing StorePrn", [&] { printerStore_.reset(); });
}

TMainForm::WalkScope::WalkScope(TMainForm& form) : form_(form) {
    // Scopes may nest: with two, the count goes 0, 1, 2, 1, 0, and the menu bar is disabled at the
    // first step and enabled again at the last. The form must outlive the scope, which keeps a
    // reference to it.
    if (form_.walks_++ == 0) form_.menuBar_->setEnabled(false);
}

TMainForm::WalkScope::~WalkScope() {
    if (--form_.walks_ == 0) form_.menuBar_->setEnabled(true);
}

}  // namespace lks::shell
