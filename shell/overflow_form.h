#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace lks::shell {

// The lines of the overflow warning for a place ("envelope"), an item ("address") and a detail
// line (may be empty).
QStringList OverflowWarningLines(const QString& place, const QString& item, const QString& detail);

// The text-overflow warning shown before an envelope is printed. Its modal result is mrOk for
// " &Continue Printing " and mrCancel otherwise. Ticking " Don't show this warning in the
// future " reports the new "Warn for Text Overflow" value (not ticked) at once.
class TOverFlowForm : public QDialog {
  public:
    using WarnChanged = std::function<void(bool warnForTextOverflow)>;

    TOverFlowForm(QString place, QString item, QString detail, WarnChanged onWarnChanged,
                  QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
    QCheckBox* cbWarningOverflow;
    QPushButton* BitBtn1;
    QPushButton* CloseCMD;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QString place_;
    QString item_;
    QString detail_;
    WarnChanged onWarnChanged_;
    bool filled_ = false;
};

}  // namespace lks::shell
