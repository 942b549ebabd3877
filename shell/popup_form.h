#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QPushButton;
class QTextBrowser;

namespace lks::shell {

// The small modeless hint window: a greeting for the sample address table, or, for the office
// labels, a welcome to the utility label screen. One instance at a time lives in PopupForm.
class TPopupForm : public QDialog {
  public:
    using ShowChanged = std::function<void(bool showDatabaseSamplePopup)>;

    explicit TPopupForm(ShowChanged onShowChanged, QWidget* parent = nullptr);

    // Copies the office-label text into the shown text.
    void UseOfficeLabelText();

    QTextBrowser* RtRichText1;
    QCheckBox* cbShowDatabasePopup;
    QPushButton* BitBtn1;

    static QString SampleTableHintHtml();
    static QString OfficeLabelHintHtml();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ShowChanged onShowChanged_;
};

// The single hint window, empty when none is open; it empties itself when the window goes.
extern QPointer<TPopupForm> PopupForm;

// Shows the sample-table hint without waiting, creating the window when none is open.
// onShowChanged receives the new value of "Show Database Sample Popup " when the box is clicked.
void ShowSampleDatabaseHint(const TPopupForm::ShowChanged& onShowChanged, QWidget* parent);

// Shows the office-label hint, only when the office-label layout file does not exist yet, 80
// pixels right of and below its centred place.
void ShowOfficeLabelHint(bool layoutFileExists, const TPopupForm::ShowChanged& onShowChanged,
                         QWidget* parent);

}  // namespace lks::shell
