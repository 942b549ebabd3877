#pragma once

#include <QDialog>
#include <functional>

namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

// The pop-up "Colors" picker: the document's first 16 colours in a 4 x 4 grid. A click picks
// one; Escape or a release outside the grid cancels.
class TRtTColorSelector final : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kColours = 16;
    static constexpr int kColumns = 8;
    static constexpr int kCell = 16;
    // The client area: two rows of eight cells and a pixel's frame.
    static constexpr int kWidth = 130;
    static constexpr int kHeight = 34;

    TRtTColorSelector(richtext::TRtCustomRtfEdit& editor, QWidget* parent = nullptr);

    // The picked index 0..15, or -1.
    int Selected() const { return selected_; }
    // The index under a point of the picker: ((y - 1) div 16) x 8 + (x - 1) div 16, which is
    // 16 or more below the two rows; -1 outside the form (such a point changes nothing).
    int CellAt(QPoint point) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    richtext::TRtCustomRtfEdit& editor_;
    int selected_ = -1;
    // The cell under the mouse; none until the mouse moves, so that a release before any
    // move picks nothing.
    int hot_ = -1;
};

// Runs a colour picker; answers its result (by default exec()).
using ColorSelectorRunner = std::function<int(TRtTColorSelector&)>;

// Opens the picker under anchor and sets colour to the picked index 0..15, or -1 when
// cancelled. Nothing without an editor.
void ShowColorSelector(QWidget* owner, const QWidget& anchor, richtext::TRtCustomRtfEdit* editor,
                       int& colour, const ColorSelectorRunner& run = {});

}  // namespace lks::letters
