#pragma once

// The help pages, opened in the desktop's web browser. They live in the program folder's
// "help" folder (the help download unpacks there); the pages that come with the program are
// written there when it has none. "contexts.map" names the page of each help context, one a
// line: the number, a blank, the page (with an optional "#" section).

#include <QString>
#include <QUrl>

#include <functional>
#include <map>

#include "shell/help_viewer.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class DesktopHelpViewer final : public HelpViewer {
  public:
    using Opener = std::function<bool(const QUrl&)>;
    static constexpr const char* kNotOpenedText =
        "The help pages could not be opened: no web browser is set up on this computer.";

    DesktopHelpViewer(QString folder, platform::Dialogs& dialogs);

    void SetOpener(Opener opener) { open_ = std::move(opener); }

    void ShowContents() override;
    void ShowSearch() override;
    void ShowTopic(int context) override;

    // The address a context opens: its page, or the contents for an unknown one.
    QUrl TopicUrl(int context);

  private:
    // Writes the program's own pages when the folder has none; reads the map.
    void EnsurePages();
    void Open(const QUrl& url);

    QString folder_;
    platform::Dialogs& dialogs_;
    Opener open_;
    std::map<int, QString> contexts_;
    bool loaded_ = false;
};

}  // namespace lks::shell
