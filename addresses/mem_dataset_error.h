/*
 * Pairs a numeric code with the exception text, so one exception type covers all of the failures
 * numbered below.
 */
#pragma once

#include <stdexcept>
#include <string_view>

namespace lks::addresses {

// The in-memory dataset's own failures; the message is fixed by the code.
class EMemDatasetError : public std::runtime_error {
  public:
    explicit EMemDatasetError(int code);

    int Code() const { return code_; }
    // The view refers to a string literal, so it stays valid after the exception is gone.
    static std::string_view MessageFor(int code);

    // The numbering skips 2.
    static constexpr int kUnsupportedFunction = 1;
    static constexpr int kFieldToIndexNotFound = 3;
    static constexpr int kIndexUndefined = 4;
    static constexpr int kFieldStructureMismatch = 5;
    static constexpr int kActiveRange = 6;
    static constexpr int kActiveFilter = 7;
    static constexpr int kIndexedOrFiltered = 8;
    static constexpr int kSystemIndex = 9;
    static constexpr int kIndexDoesNotExist = 10;

  private:
    int code_;
};

}  // namespace lks::addresses
