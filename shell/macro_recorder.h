#pragma once

// The macro recorder and player (TMagicMacros): records the keys and mouse clicks given to
// the program's own windows, with a description of the window and control each one met, into
// a macro file; and plays a macro back at a chosen speed, moving each click to where its
// control is now. Keys typed into password fields are never recorded. Other programs'
// windows are neither recorded nor played to.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "shell/core/macro_file.h"

class QWidget;

namespace lks::shell {

class TMagicMacros : public QObject {
  public:
    enum class State : uint8_t {
        Recording = 1,
        Playing = 2,
        Idle = 16,
        NoMacro = 32,
    };
    // The recording stops at this many events.
    static constexpr int kMaxEvents = 100000;
    static constexpr const char* kCapacityText =
        "You have reached the maximum recording capacity !\rRecording has stopped.";

    explicit TMagicMacros(QObject* parent = nullptr);
    ~TMagicMacros() override;

    const std::string& MacroName() const { return macroName_; }
    // Taken only while idle or without a macro; empty: no macro chosen.
    void SetMacroName(const std::string& name);
    bool LoopPlayback = false;
    bool RelativeJournaling = true;
    bool TextOnly = false;
    bool ShowMouseMovements = true;
    int PlaySpeed() const;
    // 1 (five times slower) to 9 (five times faster); 5 plays as recorded.
    void SetPlaySpeed(int speed);
    float TimeFactor() const { return timeFactor_; }
    State CurrentState() const { return state_; }

    std::function<void()> BeforePlay, OnPlay, OnPlayEnded, OnPlayCancelled;
    std::function<void()> BeforeRecord, OnRecord, OnRecordEnded, OnRecordCancelled;
    // Shown when the recording is full.
    std::function<void(const std::string&)> OnWarning;
    std::function<void(int percent)> OnProgress;

    // Starts recording (only when idle).
    void Record();
    // Ends a recording and writes the macro file (ESaveError when that fails).
    void StopRecording();
    // Ends a recording without writing anything.
    void CancelRecording();
    // Reads the macro and starts playing it (only when idle); throws the file's errors.
    void Play();
    void CancelPlayback();

    // The events recorded so far, and of the playback, after the dropped ones are removed.
    const RecordedMacro& Macro() const { return macro_; }

    // The window a recorded event met, described as the file keeps it.
    static WindowRecord Describe(QWidget* window, QWidget* control);
    // A control's tag: a hash of the names of it and its parents within its window.
    static int32_t ControlTag(const QWidget& control);
    static int32_t WindowTag(const QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Store(const MacroEvent& event, const WindowRecord& window);
    void EndRecording(bool keep);
    void StartPlayback();
    void Next();
    void Deliver(const MacroEvent& event, const WindowRecord& window);
    void EndPlayback(bool cancelled);

    std::string macroName_;
    State state_ = State::NoMacro;
    float timeFactor_ = 1.0f;
    RecordedMacro macro_;
    size_t position_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
    bool cursorHidden_ = false;
};

}  // namespace lks::shell
