#pragma once

#include <QDialog>
#include <functional>
#include <utility>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lks::richtext {

struct TRtFindRequest;

// The modeless Find and Replace dialog the rich-text editors share: one form in two modes.
class TRtFindReplaceDialog final : public QDialog {
    Q_OBJECT

  public:
    using RequestHandler = std::function<void(const TRtFindRequest&)>;

    explicit TRtFindReplaceDialog(QWidget* parent = nullptr);

    // Find mode shows no replace text and starts searching down; replace mode shows both.
    void SetReplaceMode(bool replace);
    bool ReplaceMode() const { return replaceMode_; }
    // The request the controls describe.
    TRtFindRequest Request() const;
    QLineEdit& FindEdit() { return *findEdit_; }
    QLineEdit& ReplaceEdit() { return *replaceEdit_; }
    void SetDown(bool down);
    void SetWholeWord(bool on);
    void SetMatchCase(bool on);

    void SetOnFind(RequestHandler value) { onFind_ = std::move(value); }
    void SetOnReplace(RequestHandler value) { onReplace_ = std::move(value); }

    // The buttons, as a click on them runs.
    void FindNextClick();
    void ReplaceClick();
    void ReplaceAllClick();

  private:
    QLineEdit* findEdit_;
    QLineEdit* replaceEdit_;
    QWidget* replaceLabel_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    QWidget* direction_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* replace_;
    QPushButton* replaceAll_;
    bool replaceMode_ = false;
    RequestHandler onFind_;
    RequestHandler onReplace_;
};

}  // namespace lks::richtext
