#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <unordered_map>

#include "richtext/document/window_control.h"

namespace lks::richtext {

// Shows form controls over an editor window as live widgets: a QLineEdit, QComboBox,
// QCheckBox or QPlainTextEdit per control, a child of the window at the control's bounds,
// kept in step with the control both ways. What the user enters goes back through the
// control's setters (and so to its object); the control's mouse events, focus loss and the
// check box's click reach the control's handlers. The window owns the host; the host's
// controls forget it when it goes away.
class FormControlHost final : public QObject, public ControlHost {
  public:
    explicit FormControlHost(QWidget& window);
    ~FormControlHost() override;
    FormControlHost(const FormControlHost&) = delete;
    FormControlHost& operator=(const FormControlHost&) = delete;

    void ControlChanged(WindowControl& control) override;
    void ControlRemoved(WindowControl& control) override;

    // The widget that shows control; null while it has none.
    QWidget* WidgetOf(const WindowControl& control) const;
    std::size_t WidgetCount() const { return widgets_.size(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* CreateWidget(WindowControl& control);
    void Mirror(WindowControl& control, QWidget& widget);
    // The control whose widget is watched or holds it.
    WindowControl* ControlOf(const QObject* watched) const;

    QWidget& window_;
    std::unordered_map<WindowControl*, QPointer<QWidget>> widgets_;
    // Writes what the user entered in control's widget back to control; the widget is not
    // brought in step meanwhile, as it may be in the middle of a change of its own.
    template <typename Write>
    void WriteBack(WindowControl& control, Write write);

    // Set while a widget is brought in step: its signals then are not written back.
    bool mirroring_ = false;
    WindowControl* writingBack_ = nullptr;
};

}  // namespace lks::richtext
