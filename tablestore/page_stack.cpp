/*
 * Recycles page objects through a vector used as a stack. Release does the resetting, so Acquire
 * can hand out an idle page as it stands.
 */
#include "tablestore/page_stack.h"

namespace lks::tablestore {

TPageStack::TPageStack(const std::string* tableName) : tableName_(tableName) {
    idle_.reserve(4095);
}

std::unique_ptr<TPage> TPageStack::Acquire() {
    if (idle_.empty()) return std::make_unique<TPage>(tableName_);
    std::unique_ptr<TPage> page = std::move(idle_.back());
    idle_.pop_back();
    return page;
}

void TPageStack::Release(std::unique_ptr<TPage> page) {
    // Keeps nulls out of idle_, whose entries Acquire returns unchecked.
    if (!page) return;
    page->ClearPins();
    page->Clear();
    page->older_ = nullptr;
    page->newer_ = nullptr;
    page->detached_ = false;
    idle_.push_back(std::move(page));
}

}  // namespace lks::tablestore
