#pragma once

// The two small label choices of the Labels tab: "Select Default Label Size" (the kind "Print
// Label for Current Record" prints on) and "Mini Label Setup Form" (how mini sheets are fed).

#include <QDialog>

class QButtonGroup;

namespace lks::labels {
class LabelKindTable;
}

namespace lks::shell {

class TDefLabForm final : public QDialog {
  public:
    // One item per stored kind 0 to 7 and a last one that asks each time; `current` is the
    // setting "Default Label Size".
    TDefLabForm(const labels::LabelKindTable& kinds, bool metric, int current,
                QWidget* parent = nullptr);
    QButtonGroup& rgDefLabel() { return *group_; }
    // The choice as the setting stores it: the kind, or -1 for "ask each time".
    int Choice() const;

  private:
    QButtonGroup* group_;
};

class TMiniLabelSetupForm final : public QDialog {
  public:
    // `feed` is the setting "Mini Label Feed" (0 left, 1 centre, 2 right, 3 not chosen).
    explicit TMiniLabelSetupForm(int feed, QWidget* parent = nullptr);
    QButtonGroup& rgMiniLabelFeed() { return *group_; }
    // The chosen feed, capped at 3.
    int Choice() const;

  private:
    QButtonGroup* group_;
};

}  // namespace lks::shell
