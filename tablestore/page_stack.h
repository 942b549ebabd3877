#pragma once

// The index file's pool of idle page objects, reused instead of freed.

#include "tablestore/index_page.h"

#include <memory>
#include <string>
#include <vector>

namespace lks::tablestore {

class TPageStack {
  public:
    // Pages made here name tableName in their errors.
    explicit TPageStack(const std::string* tableName);

    // The last idle page, or a new one; not configured.
    std::unique_ptr<TPage> Acquire();
    // Takes a page back; its pins and contents are cleared.
    void Release(std::unique_ptr<TPage> page);
    int IdleCount() const { return static_cast<int>(idle_.size()); }

  private:
    const std::string* tableName_;
    std::vector<std::unique_ptr<TPage>> idle_;
};

}  // namespace lks::tablestore
