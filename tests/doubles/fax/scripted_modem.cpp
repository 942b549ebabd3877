/*
 * Plays a modem on the master side of a pseudo-terminal. The builder calls queue steps in script_,
 * Start hands them to a thread, and Play works through them in order. Fill gathers incoming bytes
 * in pending_, from which the Read functions cut commands, exact bytes or page data. What the
 * thread reports back to the test is guarded by mutex_. A failed read or mismatch ends the script,
 * and the thread then keeps reading until the destructor stops it.
 */
#include "tests/doubles/fax/scripted_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace lks::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Makes bytes readable in an error message: printable ASCII stays and any other byte becomes two
// hex digits, so "AT\r" gives "AT<0D>".
std::string Printable(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        // Unsigned, because a negative char shifted right would index kHex out of range.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127) {
            text += c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            text += "<";
            text += kHex[b >> 4];
            text += kHex[b & 15];
            text += ">";
        }
    }
    return text;
}

}  // namespace

ScriptedModem::ScriptedModem() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Raw mode passes carriage returns, DLE and other control bytes unchanged and turns off the
    // terminal's own echo. The master is made non-blocking so that no read or write can hold the
    // thread while stop_ is set.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    device_ = ::ttyname(slave_);
}

ScriptedModem::~ScriptedModem() {
    // Set before the join, since Drain loops until it sees stop_. The descriptors are closed after
    // the join, when the thread can no longer use them.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

ScriptedModem& ScriptedModem::Expect(std::string command) {
    script_.push_back({Step::Kind::kExpect, std::move(command), Milliseconds{0}});
    return *this;
}

ScriptedModem& ScriptedModem::ExpectBytes(std::string bytes) {
    script_.push_back({Step::Kind::kExpectBytes, std::move(bytes), Milliseconds{0}});
    return *this;
}

ScriptedModem& ScriptedModem::Send(std::string bytes, Milliseconds pause) {
    script_.push_back({Step::Kind::kSend, std::move(bytes), pause});
    return *this;
}

ScriptedModem& ScriptedModem::Answer(std::string_view line, Milliseconds pause) {
    return Send(std::string("\r\n").append(line).append("\r\n"), pause);
}

ScriptedModem& ScriptedModem::Capture() {
    script_.push_back({Step::Kind::kCapture, {}, Milliseconds{0}});
    return *this;
}

std::vector<ScriptedModem::Captured> ScriptedModem::Captures() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

ScriptedModem& ScriptedModem::HangUp(Milliseconds pause) {
    script_.push_back({Step::Kind::kHangUp, {}, pause});
    return *this;
}

ScriptedModem& ScriptedModem::EchoOn() {
    echo_ = true;
    return *this;
}

void ScriptedModem::Start() {
    // The thread walks script_ without a lock, so the steps and the echo setting must be complete
    // by now: a later push_back could move the vector under the loop.
    thread_ = std::thread([this] { Play(); });
}

std::vector<std::string> ScriptedModem::Errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

std::vector<std::string> ScriptedModem::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<Clock::time_point> ScriptedModem::CommandTimes() const {
    std::lock_guard lock(mutex_);
    return times_;
}

void ScriptedModem::Play() {
    for (const Step& step : script_) {
        if (stop_) return;
        switch (step.kind) {
            case Step::Kind::kExpect: {
                std::string command;
                if (!ReadCommand(command)) {
                    // Here, as in the other failing steps, the rest of the script is dropped and
                    // done_ stays false.
                    Fail("no command where \"" + step.text + "\" was expected");
                    Drain();
                    return;
                }
                if (command != step.text) {
                    Fail("expected \"" + step.text + "\", got \"" + Printable(command) + "\"");
                    Drain();
                    return;
                }
                break;
            }
            case Step::Kind::kExpectBytes: {
                std::string bytes;
                if (!ReadBytes(step.text.size(), bytes) || bytes != step.text) {
                    Fail("expected bytes " + Printable(step.text) + ", got " + Printable(bytes));
                    Drain();
                    return;
                }
                NoteCommand(bytes);
                break;
            }
            case Step::Kind::kCapture: {
                Captured captured;
                if (!ReadCapture(captured)) {
                    Fail("no end of data after " + std::to_string(captured.data.size()) + " bytes");
                    Drain();
                    return;
                }
                // Has to come before the lock below: NoteCommand locks mutex_ itself, and a
                // std::mutex must not be locked twice by one thread.
                NoteCommand(std::string("<data ") + captured.end + ">");
                std::lock_guard lock(mutex_);
                captures_.push_back(std::move(captured));
                break;
            }
            case Step::Kind::kSend: {
                // Sleeps in slices of 5 ms, so that the destructor need not wait out a long pause.
                const auto until = Clock::now() + step.pause;
                while (!stop_ && Clock::now() < until) std::this_thread::sleep_for(Milliseconds{5});
                Write(step.text);
                break;
            }
            case Step::Kind::kHangUp: {
                const auto until = Clock::now() + step.pause;
                while (!stop_ && Clock::now() < until) std::this_thread::sleep_for(Milliseconds{5});
                ::close(master_);
                // The -1 ends the loops that test master_ and keeps the destructor from closing
                // the same number again. Steps after a hang-up are not played.
                master_ = -1;
                done_ = true;
                return;
            }
        }
    }
    // Set before Drain, which here returns only once the destructor has set stop_.
    done_ = true;
    Drain();
}

// Returns true after the first read that brings bytes, however few, so callers loop until they
// have enough.
bool ScriptedModem::Fill(Clock::time_point deadline) {
    while (!stop_ && master_ >= 0) {
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd poll_fd{master_, POLLIN, 0};
        // Waits at most 20 ms at a time, so that stop_ is noticed soon even when the deadline is
        // far off.
        const int ready = ::poll(&poll_fd, 1, static_cast<int>(std::min<long>(left.count(), 20)));
        if (ready <= 0) continue;
        char buffer[512];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) {
            pending_.append(buffer, static_cast<std::size_t>(got));
            // The echo goes out before the caller sees the bytes, and so ahead of the scripted
            // answer to them.
            if (echo_) Write(std::string(buffer, static_cast<std::size_t>(got)));
            return true;
        }
        if (got < 0 && errno == EAGAIN) continue;
        // The program has no end open just now (EIO): wait for it to open again.
        std::this_thread::sleep_for(Milliseconds{10});
    }
    return false;
}

bool ScriptedModem::ReadCommand(std::string& command) {
    // One deadline covers the whole command; bytes that trickle in do not extend it.
    const auto deadline = Clock::now() + command_timeout_;
    for (;;) {
        const std::size_t end = pending_.find('\r');
        if (end != std::string::npos) {
            command = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            // Drops line feeds left at the front by a "\r\n" ending. From "\nATZ\rAT" the command
            // is "ATZ", and "AT" stays in pending_ for the next step.
            command.erase(0, command.find_first_not_of('\n') == std::string::npos
                                 ? command.size()
                                 : command.find_first_not_of('\n'));
            NoteCommand(command);
            return true;
        }
        if (!Fill(deadline)) {
            command = pending_;
            return false;
        }
    }
}

bool ScriptedModem::ReadBytes(std::size_t count, std::string& bytes) {
    const auto deadline = Clock::now() + command_timeout_;
    while (pending_.size() < count) {
        if (!Fill(deadline)) {
            // Hands back what did arrive, for the error message, and leaves it in pending_.
            bytes = pending_;
            return false;
        }
    }
    bytes = pending_.substr(0, count);
    pending_.erase(0, count);
    return true;
}

bool ScriptedModem::ReadCapture(Captured& captured) {
    const auto deadline = Clock::now() + command_timeout_;
    // An offset into pending_ that stays good across calls to Fill, which only appends.
    std::size_t at = 0;
    for (;;) {
        // Needs two bytes in hand, so a DLE that ends one read waits for its partner in the next.
        // The bytes A DLE DLE B DLE ETX give the data A DLE B and the end ETX.
        while (at + 1 < pending_.size()) {
            const char c = pending_[at];
            if (c != '\x10') {
                captured.data += c;
                ++at;
                continue;
            }
            const char next = pending_[at + 1];
            at += 2;
            if (next == '\x10') {
                captured.data += next;
                continue;
            }
            // A DLE before a character not tested here is dropped together with that character.
            if (next == '\x03' || next == ',' || next == ';' || next == '.') {
                captured.end = next;
                pending_.erase(0, at);
                return true;
            }
        }
        if (!Fill(deadline)) return false;
    }
}

void ScriptedModem::Drain() {
    while (!stop_ && master_ >= 0) {
        // A time-out is normal here, so the result is ignored and the loop goes round again.
        Fill(Clock::now() + Milliseconds{50});
        std::size_t end;
        while ((end = pending_.find('\r')) != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            NoteCommand(line);
        }
    }
}

void ScriptedModem::Write(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size() && !stop_ && master_ >= 0) {
        // May take just some of the bytes, or none while the terminal's buffer is full; sent keeps
        // the place, and the poll below waits for room.
        const ssize_t put = ::write(master_, bytes.data() + sent, bytes.size() - sent);
        if (put > 0) {
            sent += static_cast<std::size_t>(put);
            continue;
        }
        pollfd poll_fd{master_, POLLOUT, 0};
        ::poll(&poll_fd, 1, 20);
    }
}

void ScriptedModem::Fail(std::string error) {
    std::lock_guard lock(mutex_);
    errors_.push_back(std::move(error));
}

void ScriptedModem::NoteCommand(const std::string& command) {
    // Adding to both lists under one lock keeps them in step: entry i of times_ is when entry i of
    // commands_ was noted.
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
    times_.push_back(Clock::now());
}

}  // namespace lks::testing
