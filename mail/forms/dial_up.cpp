/*
 * Drives NetworkManager by running nmcli once per question or command and reading its output and
 * exit code. Run waits in a local event loop, and Refresh turns the listing into connections_,
 * which is searched by the name in entry_. ListEntries has to succeed first, because available_
 * starts false and dialling is refused without it. Each Refresh replaces connections_, so a
 * pointer from FindEntry is good only until the next one.
 */
#include "mail/forms/dial_up.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace lks::mail {

namespace {

constexpr int kQueryTimeOutMs = 15000;

// Terse output separates the fields with colons. The "-e yes" option escapes colons inside a
// value, so a connection name containing one can still be told apart from a field boundary.
const QStringList kListArguments = {"-t",         "-e",  "yes", "-f", "NAME,UUID,TYPE,STATE",
                                    "connection", "show"};

}  // namespace

TDialUp::TDialUp() : program_(QStandardPaths::findExecutable("nmcli")) {}

TDialUp::Result TDialUp::Run(const QStringList& arguments, int timeOutMs) {
    Result result;
    if (program_.isEmpty()) {
        result.error = "NetworkManager's nmcli was not found";
        return result;
    }
    QProcess process;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started never emits finished, so this error must end the loop
    // itself; other errors are left to finished or the time limit.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The client's messages in English, whatever the user's language.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");
    process.setProcessEnvironment(environment);
    process.start(program_, arguments, QIODevice::ReadOnly);
    limit.start(timeOutMs);
    // A start that failed at once has already sent its signal, and quit has no effect on a loop
    // not yet running. Entering the loop then would wait out the whole limit.
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Still running here means the limit ended the loop. The exit code keeps its initial -1, which
    // callers treat as failure.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        result.error = "NetworkManager did not answer in time";
        return result;
    }
    if (process.error() == QProcess::FailedToStart) {
        result.error = process.errorString().toStdString();
        return result;
    }
    result.output = process.readAllStandardOutput().toStdString();
    result.error = process.readAllStandardError().toStdString();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

bool TDialUp::Refresh() {
    const Result result = Run(kListArguments, kQueryTimeOutMs);
    if (result.exitCode != 0) {
        connections_.clear();
        return false;
    }
    connections_ = ParseConnections(result.output);
    return true;
}

bool TDialUp::ListEntries() {
    available_ = false;
    connections_.clear();
    if (program_.isEmpty()) return false;
    const Result running = Run({"-t", "-f", "RUNNING", "general"}, kQueryTimeOutMs);
    // The word must stand at the start: "not running" also contains it, but at position 4, and is
    // rejected.
    if (running.exitCode != 0 || running.output.find("running") != 0) return false;
    available_ = Refresh();
    return available_;
}

std::vector<std::string> TDialUp::Entries() const {
    std::vector<std::string> names;
    names.reserve(connections_.size());
    for (const NetworkConnection& c : connections_) names.push_back(c.name);
    return names;
}

// Names may repeat, and the first match is taken; commands then use its uuid, which is unique.
const NetworkConnection* TDialUp::FindEntry() const {
    for (const NetworkConnection& c : connections_)
        if (c.name == entry_) return &c;
    return nullptr;
}

bool TDialUp::Connected() {
    if (!available_) return true;
    // A query that fails also counts as connected, so the wizard does not dial on an unknown
    // state.
    if (!Refresh()) return true;
    for (const NetworkConnection& c : connections_)
        if (c.Active()) return true;
    return false;
}

std::string TDialUp::EntryState() {
    if (!available_) return {};
    Refresh();
    const NetworkConnection* entry = FindEntry();
    return entry != nullptr ? entry->state : std::string();
}

std::string TDialUp::GetEntryUserName() {
    const NetworkConnection* entry = FindEntry();
    if (!available_ || entry == nullptr) return {};
    // No "--show-secrets": a password never leaves NetworkManager.
    const Result result =
        Run({"-t", "-e", "yes", "connection", "show", "uuid", QString::fromStdString(entry->uuid)},
            kQueryTimeOutMs);
    return result.exitCode == 0 ? ConnectionUserName(result.output) : std::string();
}

int TDialUp::Dial() {
    last_error_.clear();
    const NetworkConnection* entry = FindEntry();
    if (!available_ || entry == nullptr) {
        last_error_ = "There is no network connection named \"" + entry_ + "\"";
        return -1;
    }
    // nmcli gets 90 seconds by default and Run 10 more, (90 + 10) * 1000 = 100000 ms, so that the
    // client can report its own timeout before it is killed.
    const Result result = Run({"--wait", QString::number(dialTimeOut), "connection", "up", "uuid",
                               QString::fromStdString(entry->uuid)},
                              (dialTimeOut + 10) * 1000);
    if (result.exitCode != 0) {
        last_error_ = NetworkErrorText(result.error);
        if (last_error_.empty()) last_error_ = NetworkErrorText(result.output);
        if (last_error_.empty()) last_error_ = "NetworkManager could not connect";
    } else {
        dialed_here_ = true;
    }
    Refresh();
    return result.exitCode;
}

int TDialUp::HangUp() {
    last_error_.clear();
    if (!available_) return 0;
    Refresh();
    const NetworkConnection* entry = FindEntry();
    // Already down counts as success.
    if (entry == nullptr || entry->state.empty()) {
        dialed_here_ = false;
        return 0;
    }
    const Result result = Run({"connection", "down", "uuid", QString::fromStdString(entry->uuid)},
                              kQueryTimeOutMs * 2);
    if (result.exitCode != 0)
        last_error_ = NetworkErrorText(result.error);
    else
        dialed_here_ = false;
    Refresh();
    return result.exitCode;
}

}  // namespace lks::mail
