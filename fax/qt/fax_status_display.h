#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fax/fax_components.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace lks::fax {

// A file name without its folder, cut to 20 characters and "..." when longer.
QString ShortFaxFileName(std::string_view name);
// Seconds as minutes, ":" and two-digit seconds, right-aligned to 6 characters ("  1:05").
QString FaxTimeText(int seconds);
// Seconds of an elapsed time, counted in the fax layer's 55-ms ticks.
int ElapsedFaxSeconds(std::int64_t milliseconds);
// The bytes sent as a percentage of the page, to the nearest whole number, halves to even.
int PageProgressPercent(std::int64_t bytes, std::int64_t length);

// The "Fax Status" window: the values of the call in progress and a Cancel button.
class TStandardFaxDisplay final : public QWidget {
  public:
    explicit TStandardFaxDisplay(QWidget* parent = nullptr);

    TFxAbstractFax* Fax() const { return fax_; }
    void SetFax(TFxAbstractFax* fax) { fax_ = fax; }
    // The values of the fax component, read afresh.
    void UpdateValues();
    // A new run: the elapsed time and the redial countdown start over.
    void Restart();
    void CancelClick();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* AddRow(QWidget* panel, int row, const QString& caption, const char* value_name,
                   const QString& design_text);

    TFxAbstractFax* fax_ = nullptr;
    QLabel* phone_number_;
    QLabel* fax_file_name_;
    QLabel* cover_file_name_;
    QLabel* total_pages_;
    QLabel* dial_attempt_;
    QLabel* remote_id_;
    QLabel* connect_bps_;
    QLabel* resolution_;
    QLabel* width_;
    QLabel* error_control_;
    QLabel* current_page_;
    QLabel* page_length_;
    QLabel* bytes_transferred_;
    QLabel* elapsed_time_;
    QLabel* status_msg_;
    QLabel* progress_caption_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QElapsedTimer elapsed_;
    bool elapsed_running_ = false;
    bool negotiated_ = false;  // the call has reached its first negotiation
    int elapsed_frozen_ = 0;
    QElapsedTimer redial_;
    bool redial_running_ = false;
};

// The status display component: shows a TStandardFaxDisplay at the first status report of
// its fax component's run, refreshes it at every report and hides it with the last.
class TFxFaxStatus final : public TFxAbstractFaxStatus {
  public:
    TFxFaxStatus();
    ~TFxFaxStatus() override;

    void UpdateDisplay(bool first, bool last) override;

    // The window the display belongs to: it stays in front of it and takes input while that
    // window is modal.
    void SetOwnerWindow(QWidget* owner);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    TStandardFaxDisplay* Display() const { return display_.get(); }

  private:
    void CreateDisplay();
    void DestroyDisplay();

    QString caption_ = "Fax Status";
    QWidget* owner_ = nullptr;
    std::unique_ptr<TStandardFaxDisplay> display_;
};

}  // namespace lks::fax
