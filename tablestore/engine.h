#pragma once

// Engine start and shut-down and the process's global engine session.

#include "tablestore/data_session.h"

#include <memory>

namespace lks::tablestore {

// Once per process (later calls do nothing): the heap counter starts at 0 and
// a new session becomes the global engine session.
void InitializeEngine();
// When started: frees the session the engine made (with its directories and
// tables), gives idle pooled objects back and clears the started flag.
void FinalizeEngine();
bool EngineStarted();

// The global session; err::EngineNotInitialized when the engine was not started.
TDataSession& GetEngineSession();
// Makes another session the global one; the caller keeps owning it.
void SetEngineSession(TDataSession* session);

std::unique_ptr<TDataSession> CreateEngineSession();
void FreeEngineSession(std::unique_ptr<TDataSession>& session);

}  // namespace lks::tablestore
