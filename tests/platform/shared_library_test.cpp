/*
 * Loads zlib at run time and calls it through looked-up functions, then checks the messages of
 * failed loads. Both failure tests go through one helper that turns the exception into text.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace lks::platform {
namespace {

// zlib is on every system the program runs on; the test calls it only through the handle.
constexpr const char* kZlib = "libz.so.1";

// Catches only LibraryLoadError; another exception escapes and fails the test.
std::string LoadErrorOf(const auto& load) {
    try {
        load();
    } catch (const LibraryLoadError& error) {
        return error.what();
    }
    return "no error";
}

TEST(SharedLibraryTest, ResolvesAFunctionWithItsHeaderType) {
    const SharedLibrary zlib(kZlib, "The compression library zlib");
    const auto version = LKS_LIBRARY_FUNCTION(zlib, zlibVersion);
    // Compares just the first two characters, the major number and its dot, since the installed
    // zlib may be another release than the header.
    EXPECT_EQ(std::string(version()).substr(0, 2), std::string(ZLIB_VERSION).substr(0, 2));
    const auto bound = LKS_LIBRARY_FUNCTION(zlib, compressBound);
    EXPECT_GE(bound(1000), 1000u);
}

TEST(SharedLibraryTest, AMissingLibraryNamesTheLibraryAndTheReason) {
    const std::string message = LoadErrorOf(
        [] { SharedLibrary("libnot-a-library-here.so.9", "The test library libnothing"); });
    // rfind from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(message.rfind("The test library libnothing could not be loaded: ", 0), 0u) << message;
    EXPECT_NE(message.find("libnot-a-library-here.so.9"), std::string::npos) << message;
}

TEST(SharedLibraryTest, AMissingFunctionNamesTheLibraryAndTheFunction) {
    const SharedLibrary zlib(kZlib, "The compression library zlib");
    // The type int() is arbitrary: the lookup throws before there is anything to call.
    const std::string message =
        LoadErrorOf([&] { zlib.Function<int()>("no_such_function_in_zlib"); });
    EXPECT_EQ(message.rfind("The compression library zlib could not be loaded: ", 0), 0u)
        << message;
    EXPECT_NE(message.find("no_such_function_in_zlib"), std::string::npos) << message;
}

}  // namespace
}  // namespace lks::platform
