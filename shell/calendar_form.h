#pragma once

// The calendar of Tools "C&alendar" (TCalendForm): a month calendar whose date the caption shows
// as "mmmm d, yyyy", with buttons that step it a month or a year back or forward.

#include <QDialog>

class QCalendarWidget;
class QDate;

namespace lks::shell {

class TCalendForm final : public QDialog {
  public:
    explicit TCalendForm(QWidget* parent = nullptr);

    QCalendarWidget& Calendar1() { return *calendar_; }
    // Moves the calendar by months and years (negative: back).
    void Step(int months, int years);
    // The caption for a date: "mmmm d, yyyy".
    static QString CaptionFor(const QDate& date);

  private:
    void ShowDate();

    QCalendarWidget* calendar_;
};

}  // namespace lks::shell
