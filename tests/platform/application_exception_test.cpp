/*
 * Checks that an error raised while another is being handled does not escape
 * HandleApplicationException. Both tests install their own handler, keep the one it replaced and
 * put it back at the end, because the setting outlives the test that made it.
 */
#include "platform/application_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace lks::platform {
namespace {

std::exception_ptr Error(const std::string& message) {
    return std::make_exception_ptr(std::runtime_error(message));
}

// The handler is called from destructors and the event loop: its own failure must end there.
TEST(ApplicationExceptionTest, AHandlerThatFailsWritesBothErrorsAndThrowsNothing) {
    const ApplicationExceptionHandler before = SetApplicationExceptionHandler(
        [](const std::exception_ptr&) { throw std::runtime_error("the log failed"); });
    // The handler's failure can only be seen on standard error, so that is captured around the
    // call.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(HandleApplicationException(Error("the save failed")));
    const std::string written = testing::internal::GetCapturedStderr();
    SetApplicationExceptionHandler(before);
    EXPECT_NE(written.find("the save failed"), std::string::npos);
    EXPECT_NE(written.find("the log failed"), std::string::npos);
}

TEST(ApplicationExceptionTest, ALayerThatFailsEndsLikeAnyHandler) {
    int reachedBelow = 0;
    const ApplicationExceptionHandler before =
        SetApplicationExceptionHandler([&](const std::exception_ptr&) { ++reachedBelow; });
    {
        // The layer lasts only for this block, so "second" below is handled without it.
        const ApplicationExceptionLayer layer(
            [](const std::exception_ptr&, const ApplicationExceptionHandler&) {
                throw std::logic_error("layer failed");
            });
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(HandleApplicationException(Error("first")));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("layer failed"), std::string::npos);
    }
    HandleApplicationException(Error("second"));
    SetApplicationExceptionHandler(before);
    // "first" ended in the throwing layer and never got to the handler below; only "second" is
    // counted.
    EXPECT_EQ(reachedBelow, 1);
}

}  // namespace
}  // namespace lks::platform
