/*
 * Keeps the nodes of expression trees and recycles them through one process-wide pool. AllocToken
 * takes a token from the pool, or makes one when none is idle, and the deleter of ExpTokenPtr
 * hands it back together with everything linked below and behind it. A token is wiped when it is
 * taken out again, not when it comes back, so idle tokens still hold old field values but no
 * links. The mutex guards the idle list and the created count, not the tokens themselves.
 */
#include "tablestore/exp_token.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tablestore/engine_error.h"

namespace lks::tablestore {

void ExpTokenRelease::operator()(TExpToken* token) const noexcept {
    TExpTokenStack::Instance().Release(token);
}

TExpToken::TExpToken() : value_(kValueGranule, 0) {}

void TExpToken::Clear() {
    text.clear();
    kind = ExpKind::None;
    op = ExpOp::None;
    indexUse = sqlMark1 = sqlMark2 = 0;
    columnName.clear();
    fieldNumber = 0;
    tableName.clear();
    sqlPointer = subSelect = nullptr;
    isNull = isParameter = false;
    partialLength = 0;
    caseInsensitive = false;
    resultType = resultSubtype = 0;
    size = 0;
    scale = 0;
    cameFromString = false;
    savedType = savedSubtype = 0;
    savedSize = 0;
    savedScale = 0;
    parent = nullptr;
    first.reset();
    second.reset();
    third.reset();
    next.reset();
    // The buffer may have grown, or be empty after SetDataSize(0); either way it returns to
    // exactly one zeroed granule, so a recycled token doesn't hold on to a large value.
    if (value_.size() != static_cast<std::size_t>(kValueGranule)) {
        std::vector<std::uint8_t>(kValueGranule, 0).swap(value_);
    } else {
        ZeroValue();
    }
}

// Copies the fields and the value but not first, second, third or next, so this token keeps its
// own links. A larger buffer here is not shrunk; its tail is zeroed instead.
void TExpToken::Assign(const TExpToken& other) {
    if (this == &other) return;
    text = other.text;
    kind = other.kind;
    op = other.op;
    indexUse = other.indexUse;
    sqlMark1 = other.sqlMark1;
    sqlMark2 = other.sqlMark2;
    columnName = other.columnName;
    fieldNumber = other.fieldNumber;
    tableName = other.tableName;
    sqlPointer = other.sqlPointer;
    subSelect = other.subSelect;
    isNull = other.isNull;
    isParameter = other.isParameter;
    partialLength = other.partialLength;
    caseInsensitive = other.caseInsensitive;
    resultType = other.resultType;
    resultSubtype = other.resultSubtype;
    size = other.size;
    scale = other.scale;
    cameFromString = other.cameFromString;
    savedType = other.savedType;
    savedSubtype = other.savedSubtype;
    savedSize = other.savedSize;
    savedScale = other.savedScale;
    parent = other.parent;
    if (value_.size() < other.value_.size()) value_.resize(other.value_.size());
    std::copy(other.value_.begin(), other.value_.end(), value_.begin());
    std::fill(value_.begin() + static_cast<std::ptrdiff_t>(other.value_.size()), value_.end(), 0);
}

// Grows the buffer to whole granules, so kValueGranule + 1 bytes take two, and never shrinks it.
// The size field is left to the caller.
void TExpToken::ReserveValue(std::int32_t n) {
    if (n < 1) return;
    const auto granules = (static_cast<std::size_t>(n) + kValueGranule - 1) / kValueGranule;
    const std::size_t wanted = granules * kValueGranule;
    if (wanted <= value_.size()) return;
    try {
        value_.resize(wanted, 0);
    } catch (const std::bad_alloc&) {
        SignalEngineError(err::OutOfMemory);
    }
}

void TExpToken::SetDataSize(std::int32_t n) {
    if (n == size) return;
    if (n < 1) {
        std::vector<std::uint8_t>().swap(value_);
    } else {
        ReserveValue(n);
    }
    // Set only after the reservation, so a failed one leaves the old size standing.
    size = n;
}

void TExpToken::ZeroValue() {
    std::fill(value_.begin(), value_.end(), 0);
}

// The size counts the closing zero: "abc" gives 4 and an empty text 1. The value must not view
// this token's own buffer, which ReserveValue may move.
void TExpToken::SetStringValue(std::string_view value) {
    ReserveValue(static_cast<std::int32_t>(value.size()) + 1);
    size = static_cast<std::int32_t>(value.size()) + 1;
    if (!value.empty()) std::memcpy(value_.data(), value.data(), value.size());
    value_[value.size()] = 0;
}

std::string_view TExpToken::StringValue() const {
    if (value_.empty()) return {};
    const auto* begin = reinterpret_cast<const char*>(value_.data());
    // The bound stops the scan at the buffer's end when no zero byte is found.
    return {begin, ::strnlen(begin, value_.size())};
}

void TExpToken::TakeLinks(TExpToken& other) {
    first = std::move(other.first);
    second = std::move(other.second);
    third = std::move(other.third);
    next = std::move(other.next);
    for (TExpToken* link : {first.get(), second.get(), third.get()}) {
        // Only children that named the other token as parent are redirected; the parent of the
        // next token stays as it is.
        if (link && link->parent == &other) link->parent = this;
    }
}

TExpTokenStack& TExpTokenStack::Instance() {
    static TExpTokenStack pool;
    return pool;
}

TExpTokenStack::TExpTokenStack() {
    idle_.reserve(1024);
}

// Idle tokens have had their links emptied, so destroying them doesn't call back into the pool.
TExpTokenStack::~TExpTokenStack() {
    // Last first, as the pool was filled.
    while (!idle_.empty()) idle_.pop_back();
}

ExpTokenPtr TExpTokenStack::Acquire() {
    std::unique_ptr<TExpToken> token;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            token = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (token) {
        token->Clear();
    } else {
        token = std::make_unique<TExpToken>();
        std::lock_guard lock(mutex_);
        // Counted only once construction has succeeded.
        ++created_;
    }
    return ExpTokenPtr(token.release());
}

void TExpTokenStack::Release(TExpToken* token) noexcept {
    // List chains can be long: walk them instead of recursing.
    while (token) {
        // Detached first, because another thread may take the token as soon as it is in the idle
        // list. The three children are released by recursion before the lock is taken, so the
        // depth follows the tree and not the chain.
        TExpToken* following = token->next.release();
        token->first.reset();
        token->second.reset();
        token->third.reset();
        token->parent = nullptr;
        std::unique_ptr<TExpToken> owned(token);
        {
            std::lock_guard lock(mutex_);
            try {
                idle_.push_back(std::move(owned));
            } catch (const std::bad_alloc&) {
                --created_;  // no room to keep it idle: it is destroyed
            }
        }
        token = following;
    }
}

std::size_t TExpTokenStack::CreatedCount() const {
    std::lock_guard lock(mutex_);
    return created_;
}

std::size_t TExpTokenStack::IdleCount() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

std::size_t TExpTokenStack::InUseCount() const {
    std::lock_guard lock(mutex_);
    // One lock covers both numbers, so they belong to the same moment.
    return created_ - idle_.size();
}

ExpTokenPtr AllocToken() {
    return TExpTokenStack::Instance().Acquire();
}

void FreeExpression(ExpTokenPtr& tree) {
    tree.reset();
}

}  // namespace lks::tablestore
