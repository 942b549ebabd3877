#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace lks::shell {

// The wheel settings of the system: lines per notch (-1: a page per notch), and whether the
// system reports wheel turns itself (always here) or only through an older driver (never).
struct WheelSettings {
    int ScrollLines = 3;
    bool NativeSupport = true;
    bool AltSupport = false;
};
WheelSettings ReadWheelSettings();

// A wrong use of the wheel component or its list.
class EWheelMouseError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// Routing of one control's wheel turns, overriding the automatic choice. Kind 0 leaves the
// turn to the form, 1 hands it to the control as a wheel turn, 2 turns it into scrolling:
// sub-kind 0 the vertical scroll bar, 1 the horizontal one, 2 the vertical one when the
// control has one and else the horizontal one, 3 Up/Down arrow keys, 4 Right/Left arrow keys.
struct WheelRouting {
    QPointer<QWidget> control;
    std::uint8_t kind = 0;
    std::uint8_t subKind = 0;
};

// The per-control routings. An entry goes when its control is destroyed.
class TWheelCtrlList {
  public:
    // Adds an entry, or changes the control's entry when it has one.
    void Add(QWidget* control, std::uint8_t kind, std::uint8_t subKind);
    // Throws EWheelMouseError "Invalid index to Delete procedure" outside the list.
    void Delete(int index);
    int Count() const;
    WheelRouting At(int index) const;
    std::optional<WheelRouting> Find(const QWidget* control) const;

  private:
    void DropDestroyed() const;
    mutable std::vector<WheelRouting> entries_;
};

// Routes the wheel turns over a form to the form's focused control, as scroll-bar steps, arrow
// keys or a wheel turn of its own, in whole notches of 120. Works by itself once made.
class TWheelMouse : public QObject {
  public:
    // The owner must be a window (a form): else EWheelMouseError "TWheelMouse can only be
    // placed on a TCustomForm descendant".
    explicit TWheelMouse(QWidget* owner);
    ~TWheelMouse() override;

    bool AutoMoveSBars = true;
    bool SendWMToAll = true;
    bool AutoUpdate = true;
    int ScrollLines() const { return settings_.ScrollLines; }
    bool NativeSupport() const { return settings_.NativeSupport; }
    bool AltSupport() const { return settings_.AltSupport; }
    TWheelCtrlList& SpecialCtrls() { return special_; }

    // Sender, modifiers, pointer in the control's coordinates, lines, pages.
    std::function<void(QWidget*, Qt::KeyboardModifiers, QPoint, int, int)> OnScroll;
    // Delta, pointer on the screen, lines per notch.
    std::function<void(int, QPoint, int)> OnRawScroll;

    // For tests: the wheel settings in use, as the system would give them.
    void UseSettings(const WheelSettings& settings) { settings_ = settings; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void WatchWindow();
    // Whether the turn is used up here (false: it goes on to the form).
    bool HandleWheel(QWheelEvent& event);
    void Scroll(QWidget& target, std::uint8_t subKind, int steps, int linesPerStep, bool pages);

    QPointer<QWidget> owner_;
    QPointer<QWindow> window_;
    WheelSettings settings_;
    TWheelCtrlList special_;
    QPointer<QWidget> lastTarget_;
    int remainder_ = 0;
    bool sending_ = false;
};

}  // namespace lks::shell
