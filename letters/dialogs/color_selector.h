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
    static constexpr int kColumns = 4;
    static constexpr int kCell = 18;

    TRtTColorSelector(richtext::TRtCustomRtfEdit& editor, QWidget* parent = nullptr);

    // The picked index 0..15, or -1.
    int Selected() const { return selected_; }
    // The index of the cell under a point of the picker, or -1.
    static int CellAt(QPoint point);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    richtext::TRtCustomRtfEdit& editor_;
    int selected_ = -1;
    int hot_ = -1;
};

// Runs a colour picker; answers its result (by default exec()).
using ColorSelectorRunner = std::function<int(TRtTColorSelector&)>;

// Opens the picker under anchor and sets colour to the picked index 0..15, or -1 when
// cancelled. Nothing without an editor.
void ShowColorSelector(QWidget* owner, const QWidget& anchor, richtext::TRtCustomRtfEdit* editor,
                       int& colour, const ColorSelectorRunner& run = {});

}  // namespace lks::letters
