#pragma once

#include <QDialog>
#include <QLabel>
#include <QToolButton>
#include <functional>

namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

// The table-size picker "New table": a grid the user drags over to choose the columns and
// rows of a new table, dropped down under a tool button.
class TRtTableSelect : public QDialog {
  public:
    explicit TRtTableSelect(QWidget* owner = nullptr);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    // The side of one grid cell: the height of "A" in the grid's font.
    int CellSize() const;
    // Puts the form under anchor (or at the mouse without one), inside the screen.
    void Place(const QWidget* anchor);
    // The cell count under a point of the grid; the form grows when it reaches an edge.
    void TrackTo(QPoint point);

    QWidget* Panel1;
    QToolButton* ShowBord;
    QToolButton* SpeedButton2;
    QToolButton* OKButton;
    QWidget* PaintBox1;
    QLabel* Status;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PaintGrid();

    bool tracking_ = false;
    int rows_ = 0;
    int columns_ = 0;
};

// Lets the user pick a table size under anchor and inserts the table at the editor's caret
// (on a paragraph of its own); nothing without an editor. runner shows the picker modally
// (exec() when not given).
void SelectAndInsertTable(QWidget* owner, const QWidget* anchor, richtext::TRtCustomRtfEdit* editor,
                          const std::function<int(QDialog&)>& runner = {});

}  // namespace lks::letters
