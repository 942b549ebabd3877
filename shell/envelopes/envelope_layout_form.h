#pragma once

// "Envelope Layout Management Form": the layouts saved for the current unit system and
// envelope, to load one into the envelope or delete it.

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "labels/envelope_layout.h"

class QLabel;
class QListWidget;

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

class TLayoutListForm final : public QDialog {
  public:
    // Called with the layout read and its file when one is loaded.
    using ApplyLayout = std::function<void(const labels::EnvelopeTypeRecord&, const std::string&)>;

    TLayoutListForm(const std::string& layoutsDir, bool metricMode, int envelopeNumber,
                    const QString& envelopeCaption, platform::Dialogs& dialogs, ApplyLayout apply,
                    QWidget* parent = nullptr);

    int Count() const { return static_cast<int>(layouts_.size()); }
    QListWidget& List() { return *list_; }
    // " &Load Selected Layout " and a double click.
    void LoadCMDClick();
    // " &Delete Selected Layout ".
    void DeleteCMDClick();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Say(const std::string& text);

    platform::Dialogs& dialogs_;
    ApplyLayout apply_;
    std::vector<labels::EnvelopeLayoutEntry> layouts_;
    QLabel* status_;
    QListWidget* list_;
};

}  // namespace lks::shell
