#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lks::testing {

// A fax modem at the far end of a pseudo-terminal, played from a script on a thread of its
// own: the program opens DevicePath() with its real serial driver and talks to it as to a
// modem. Each step of the script waits for a command, answers after a pause, or hangs up.
// A command that differs from the script is recorded as a mismatch and ends the script; the
// modem then stays silent, reading (and recording) whatever it is sent.
class ScriptedModem {
  public:
    using Milliseconds = std::chrono::milliseconds;

    ScriptedModem();
    ~ScriptedModem();
    ScriptedModem(const ScriptedModem&) = delete;
    ScriptedModem& operator=(const ScriptedModem&) = delete;

    // Waits for a command line (the text up to its carriage return).
    ScriptedModem& Expect(std::string command);
    // Waits for these exact bytes (for "+++", which has no carriage return, or a frame).
    ScriptedModem& ExpectBytes(std::string bytes);
    // Sends bytes after a pause.
    ScriptedModem& Send(std::string bytes, Milliseconds pause = Milliseconds{0});
    // Sends "\r\n" + line + "\r\n" after a pause, as a modem in verbose mode answers.
    ScriptedModem& Answer(std::string_view line, Milliseconds pause = Milliseconds{0});
    // Takes page data or a frame up to its end, DLE ETX (or DLE "," ";" "." of a Class 2.0
    // page), with every doubled DLE undone, and keeps it.
    ScriptedModem& Capture();
    // Closes the modem's end of the line after a pause: the program's port sees a hang-up.
    ScriptedModem& HangUp(Milliseconds pause = Milliseconds{0});
    // Echoes every byte it reads back, as a modem with echo on.
    ScriptedModem& EchoOn();

    // Starts playing the script.
    void Start();
    const std::string& DevicePath() const { return device_; }

    // Whether every step has been played.
    bool Done() const { return done_; }
    // Mismatches and time-outs met while playing.
    std::vector<std::string> Errors() const;
    // Every command line received so far, in order, the script's and those after it.
    std::vector<std::string> Commands() const;
    // When each command line arrived, in the order of Commands().
    std::vector<std::chrono::steady_clock::time_point> CommandTimes() const;
    struct Captured {
        std::string data;
        char end = 0;  // the character after the final DLE
    };
    // What the Capture steps took, in order.
    std::vector<Captured> Captures() const;
    // How long a step waits for its command before it counts as a time-out.
    void SetCommandTimeout(Milliseconds timeout) { command_timeout_ = timeout; }

  private:
    struct Step {
        enum class Kind { kExpect, kExpectBytes, kSend, kHangUp, kCapture };
        Kind kind;
        std::string text;
        Milliseconds pause;
    };

    void Play();
    bool ReadCommand(std::string& command);
    bool ReadBytes(std::size_t count, std::string& bytes);
    bool ReadCapture(Captured& captured);
    // Reads what is there into pending_, waiting at most until deadline; false at time-out
    // or when the program closed its end.
    bool Fill(std::chrono::steady_clock::time_point deadline);
    void Drain();
    void Write(const std::string& bytes);
    void Fail(std::string error);
    void NoteCommand(const std::string& command);

    std::vector<Step> script_;
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
    std::string pending_;
    bool echo_ = false;
    Milliseconds command_timeout_{20000};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> errors_;
    std::vector<std::string> commands_;
    std::vector<Captured> captures_;
    std::vector<std::chrono::steady_clock::time_point> times_;
};

}  // namespace lks::testing
