#pragma once

#include <QDateTime>
#include <QLabel>

namespace lks::shell {

enum class TDisplayType { dtLongDate, dtShortDate, dtNumber, dtWinVer, dtDosVer };

// The caption of a data label for a file date: " Revised: " + " mmmm d, yyyy ", " Revised: "
// + the short date, or " Revision: " + the date's day number (days since 30 December 1899)
// + " "; for the system: "os:  " + the system's kernel name, and no DOS version (empty).
QString DataLabelText(TDisplayType display, const QDateTime& fileDate);

// A label that shows the program file's date or the system it runs on.
class TDataLabel : public QLabel {
  public:
    // `programFile` empty: the running program's file.
    explicit TDataLabel(QWidget* parent = nullptr, const QString& programFile = {});

    TDisplayType Display() const { return display_; }
    void SetDisplay(TDisplayType display);

  private:
    TDisplayType display_ = TDisplayType::dtLongDate;
    QDateTime fileDate_;
};

}  // namespace lks::shell
