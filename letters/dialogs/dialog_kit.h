#pragma once

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

namespace lks::richtext {
class TRtCustomRtfEdit;
}

namespace lks::letters {

// The word-processor dialogs' texts by message number (52000 "OK" ...), falling back to the
// engine's message table; empty for an unknown number.
std::string DialogText(int id);
QString DialogQText(int id);

// A dialog component placed next to an editor: Execute (in the descendants) opens its form
// over EditBox while it runs.
class TRtCustomAttrDlg {
  public:
    virtual ~TRtCustomAttrDlg() = default;

    // The linked editor; it becomes null when the editor goes away.
    richtext::TRtCustomRtfEdit* EditBox() const { return watch_.isNull() ? nullptr : editBox_; }
    void SetEditBox(richtext::TRtCustomRtfEdit* editor);

    // True without an editor, else whether the editor's text may change.
    virtual bool CanExecute() const;

    // Runs the dialog's form modally and answers its result; exec() when not set (tests
    // answer the forms through it).
    std::function<int(QDialog&)> ModalRunner;
    // The window the forms are centred over; none centres them on the screen.
    QWidget* FormParent = nullptr;

  protected:
    int RunForm(QDialog& form) const;

  private:
    richtext::TRtCustomRtfEdit* editBox_ = nullptr;
    QPointer<QObject> watch_;  // null once the editor is gone
};

// A label whose caption is the dialog text 52000 + base + index, when the base is above 0
// and that text is not empty.
class TRtResLabel : public QLabel {
  public:
    TRtResLabel(const QString& designed, int resourceBase, int resourceIndex,
                QWidget* parent = nullptr);
    int ResourceBase() const { return base_; }
    int ResourceIndex() const { return index_; }

  private:
    int base_;
    int index_;
};

// A panel shaded with a grey gradient (or a picture); it paints its whole area itself.
class TRtShadedPanel : public QWidget {
  public:
    enum class Bevel { None, Raised, Lowered };

    explicit TRtShadedPanel(QWidget* parent = nullptr);

    bool ShadeBothWays() const { return shadeBothWays_; }
    void SetShadeBothWays(bool value);
    bool Horizontal() const { return horizontal_; }
    void SetHorizontal(bool value);
    bool ImageTiled() const { return imageTiled_; }
    void SetImageTiled(bool value);
    const QPixmap& Image() const { return image_; }
    void SetImage(const QPixmap& image);
    void ApplyDefaults();

    Bevel BevelOuter = Bevel::Raised;
    Bevel BevelInner = Bevel::None;
    int BorderWidth = 0;
    // Runs after the fill, before the bevels.
    std::function<void(QPainter&)> OnPaint;

    // The grey level of gradient step (0-based) of steps.
    static int GradientLevel(int step, int steps);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool shadeBothWays_ = false;
    bool horizontal_ = false;
    bool imageTiled_ = false;
    QPixmap image_;
};

// The form class of the word-processor dialogs: a plain dialog, centred over its parent.
class TRtShadedForm : public QDialog {
  public:
    explicit TRtShadedForm(QWidget* parent = nullptr);
};

}  // namespace lks::letters
