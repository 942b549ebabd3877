/*
 * Keeps a month calendar, its four step buttons and the window title on one date. A click in the
 * calendar, a turned page and a step button all end in a new selected date, and the selection
 * handler then rewrites the title. The calendar widget holds the date; the form keeps no copy.
 */
#include "shell/calendar_form.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace lks::shell {

TCalendForm::TCalendForm(QWidget* parent) : QDialog(parent), calendar_(new QCalendarWidget(this)) {
    setObjectName("CalendForm");
    calendar_->setObjectName("Calendar1");
    calendar_->setFirstDayOfWeek(Qt::Sunday);
    calendar_->setSelectedDate(QDate::currentDate());
    connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] { ShowDate(); });
    // Turning the page does not move the selection, so the same day is selected in the new month,
    // cut to that month's length: from 31 January to a 28-day February it becomes the 28th.
    connect(calendar_, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        const QDate shown = calendar_->selectedDate();
        const QDate first(year, month, 1);
        const QDate moved(year, month, std::min(shown.day(), first.daysInMonth()));
        if (moved != shown) calendar_->setSelectedDate(moved);
    });
    struct StepButton {
        const char* name;
        const char* caption;
        int months;
        int years;
    };
    const StepButton steps[] = {{"PrevMonthCMD", "Month", -1, 0},
                                {"PrevYearCMD", "Year", 0, -1},
                                {"NextMonthCMD", "Month", 1, 0},
                                {"NextYearCMD", "Year", 0, 1}};
    auto* buttons = new QHBoxLayout;
    for (const StepButton& step : steps) {
        auto* button = new QPushButton(step.caption, this);
        button->setObjectName(step.name);
        // Push buttons in a dialog are auto-default, so without this the Enter key could step the
        // date.
        button->setAutoDefault(false);
        // The step is captured by value because the array and the loop variable are gone when the
        // button is clicked.
        connect(button, &QPushButton::clicked, this,
                [this, step] { Step(step.months, step.years); });
        buttons->addWidget(button);
    }
    auto* close = new QPushButton("Close Calendar", this);
    close->setObjectName("CloseCMD");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar_);
    layout->addLayout(buttons);
    layout->addWidget(close);
    // Today's date was selected before the handlers were connected, so the first title has to be
    // set here.
    ShowDate();
}

QString TCalendForm::CaptionFor(const QDate& date) {
    // The order of the parts is fixed, but the month name comes in the system locale's language.
    return QLocale::system().toString(date, "MMMM d, yyyy");
}

void TCalendForm::Step(int months, int years) {
    // Qt cuts the day to the target month's length, so 31 March less one month gives the last day
    // of February, and stepping forward again does not bring back the 31st.
    calendar_->setSelectedDate(calendar_->selectedDate().addMonths(months).addYears(years));
    ShowDate();
}

void TCalendForm::ShowDate() {
    setWindowTitle(CaptionFor(calendar_->selectedDate()));
}

}  // namespace lks::shell
