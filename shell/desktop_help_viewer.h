#pragma once

// The help pages by context number. They live in the program folder's "help" folder; the pages
// that come with the program are written there when missing. The program shows them in its help
// window (SetOpener); without one they open in the desktop's web browser. "contexts.map" names the
// page of each help context, one a line: the number, a blank, the page (with an optional "#"
// section).

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/help_viewer.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class DesktopHelpViewer final : public HelpViewer {
  public:
    using Opener = std::function<bool(const QUrl&)>;
    // Followed by the page's file name.
    static constexpr const char* kNotOpenedText = "This help page could not be opened:";

    DesktopHelpViewer(QString folder, platform::Dialogs& dialogs);

    void SetOpener(Opener opener) { open_ = std::move(opener); }

    void ShowContents() override;
    void ShowSearch() override;
    void ShowTopic(int context) override;

    // The address a context opens: its page, or the contents for an unknown one.
    QUrl TopicUrl(int context);

    // The names of the files the program writes into the help folder: its pages, their map
    // and the stamp of the set.
    static std::vector<std::string> OwnFileNames();

  private:
    // Writes the program's own pages when the folder has none; reads the map.
    void EnsurePages();
    void ReadMap(const QString& path);
    void Open(const QUrl& url);

    QString folder_;
    platform::Dialogs& dialogs_;
    Opener open_;
    std::map<int, QString> contexts_;
    bool loaded_ = false;
};

}  // namespace lks::shell
