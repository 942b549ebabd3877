/*
 * Keeps the engine's process-wide state behind one mutex: the started flag, the session the engine
 * made and owns, and a plain pointer to the session in use, which can be pointed at a caller's
 * session instead. InitializeEngine has to run before GetEngineSession. The lock covers the lookup
 * only, so the session handed out must outlive its use by the caller.
 */
#include "tablestore/engine.h"

#include "tablestore/data_table.h"
#include "tablestore/engine_error.h"
#include "tablestore/engine_heap.h"
#include "tablestore/records_bitmap.h"

#include <mutex>

namespace lks::tablestore {
namespace {

struct EngineState {
    std::mutex mutex;
    bool started = false;
    std::unique_ptr<TDataSession> ownSession;
    TDataSession* session = nullptr;
};

EngineState& State() {
    static EngineState state;
    return state;
}

}  // namespace

void InitializeEngine() {
    EngineState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.started) return;
    ResetEngineHeapCounter();
    // The pools and the file list exist from their first use on.
    TRecordsBitmapStack::Instance();
    state.ownSession = CreateEngineSession();
    state.session = state.ownSession.get();
    // Set last: when making the session throws, the flag stays false and a later call starts
    // afresh.
    state.started = true;
}

void FinalizeEngine() {
    EngineState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.started) return;
    // Dropped before the owned session is destroyed; a session the caller set is merely forgotten
    // here.
    state.session = nullptr;
    state.ownSession.reset();
    TRecordsBitmapStack::Instance().FreeIdle();
    state.started = false;
}

bool EngineStarted() {
    EngineState& state = State();
    std::lock_guard lock(state.mutex);
    return state.started;
}

TDataSession& GetEngineSession() {
    EngineState& state = State();
    std::lock_guard lock(state.mutex);
    // A null pointer passed to SetEngineSession ends in the same error as an engine that was not
    // started.
    if (!state.started || state.session == nullptr) SignalEngineError(err::EngineNotInitialized);
    return *state.session;
}

void SetEngineSession(TDataSession* session) {
    EngineState& state = State();
    std::lock_guard lock(state.mutex);
    state.session = session;
}

std::unique_ptr<TDataSession> CreateEngineSession() {
    return std::make_unique<TDataSession>(TDataTable::Factory());
}

void FreeEngineSession(std::unique_ptr<TDataSession>& session) {
    session.reset();
}

}  // namespace lks::tablestore
