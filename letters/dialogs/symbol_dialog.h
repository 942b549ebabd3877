#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "letters/dialogs/dialog_kit.h"

namespace lks::letters {

// The enlarged character under the mouse.
class TRtSymbolView : public QWidget {
  public:
    using QWidget::QWidget;
    QString FontName;
    QChar Character;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The "Symbol" form: the characters 32 to 255 of a font in a grid; a click inserts one at
// the caret in that font.
class TRtSymbolDialog : public TRtShadedForm {
  public:
    static constexpr int kColumns = 32;
    static constexpr int kRows = 7;

    TRtSymbolDialog(richtext::TRtCustomRtfEdit& editor, bool useOkButton,
                    QWidget* parent = nullptr);

    // Selects the current font in the list and fills the grid with it.
    void Activate();
    // The grid shows the chosen font.
    void FontChanged();
    // Shows the cell under the mouse enlarged with its code.
    void ShowCell(int column, int row);
    void HideEnlargement();
    // Inserts the current cell's character in the chosen font and closes.
    void InsertCurrent();

    // The character of code 32..255 as the grid shows and the text takes it.
    static QChar CharacterOf(int code);

    TRtResLabel* lblFont;
    QComboBox* cbxFontList;
    QTableWidget* CharacterGrid;
    TRtSymbolView* PaintBox1;
    QLabel* CharCode;
    QPushButton* btnCancel;
    QPushButton* OKButton;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    richtext::TRtCustomRtfEdit& editor_;
    int shownColumn_ = 0;
    int shownRow_ = 0;
};

// The symbol dialog component.
class TRtSymbolDlg : public TRtCustomAttrDlg {
  public:
    // With false a click in the grid inserts at once.
    bool UseOKButton = false;
    // Nothing without an editor or when its text may not change; the insert attribute is
    // the same afterwards as before.
    void Execute();
};

}  // namespace lks::letters
