/*
 * Checks that the program version is its three numbers joined by dots, taken from the constants so
 * that a version change needs no edit here.
 */
#include "platform/version.h"

#include <gtest/gtest.h>

#include <string>

namespace lks::platform {
namespace {

TEST(Version, ProgramVersionJoinsItsParts) {
    const std::string expected = std::to_string(kVersionMajor) + "." +
                                 std::to_string(kVersionMinor) + "." +
                                 std::to_string(kVersionPatch);
    EXPECT_EQ(ProgramVersion(), expected);
}

}  // namespace
}  // namespace lks::platform
