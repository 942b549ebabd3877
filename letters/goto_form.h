#pragma once

// The page-number dialog behind View "&Goto..." (TGotoForm): a page number typed or stepped
// with the spin buttons within 1 .. the document's pages.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace lks::letters {

class TGotoForm final : public QDialog {
  public:
    // `pageCount` 0 counts as 1.
    explicit TGotoForm(int pageCount, QWidget* parent = nullptr);

    QLineEdit& Edit1() { return *edit_; }
    QPushButton& GotoCMD() { return *gotoButton_; }
    int HighestPage() const { return highest_; }
    // The spin button's halves.
    void SpinUp();
    void SpinDown();
    // The page (1-based) the dialog's text asks for, clamped to 1 .. the highest page.
    int ChosenPage() const;
    // The number of a text (0 when it is none), clamped to 1 .. highest.
    static int ClampedPage(const QString& text, int highest);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int Number() const;

    int highest_;
    QLineEdit* edit_;
    QPushButton* gotoButton_;
};

}  // namespace lks::letters
