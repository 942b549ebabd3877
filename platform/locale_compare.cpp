#include "platform/locale_compare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>
#include <string_view>

namespace lks::platform {

namespace {

// One collator per thread: ICU collators may not be shared between threads while in use.
const icu::Collator* UserLocaleCollator() {
    thread_local const std::unique_ptr<icu::Collator> collator = [] {
        // The C and POSIX locales ("en_US_POSIX") order letters by code, capitals first:
        // they take the root collation instead.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || made == nullptr) {
            status = U_ZERO_ERROR;
            made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (made != nullptr) made->setStrength(icu::Collator::SECONDARY);
        return made;
    }();
    return collator.get();
}

int CompareBytes(std::string_view a, std::string_view b) {
    const int order = a.compare(b);
    return (order > 0) - (order < 0);
}

}  // namespace

int CompareTextInUserLocale(std::string_view a, std::string_view b) {
    const icu::Collator* collator = UserLocaleCollator();
    if (collator == nullptr) return CompareBytes(a, b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return CompareBytes(a, b);
    return static_cast<int>(order);
}

}  // namespace lks::platform
