/*
 * Takes table file names apart and rebuilds them as text, and resolves paths against the disk in
 * GetUniversalPath and DiskFileName. TrimmedName settles which outer characters are ignored and
 * FileExtension where an extension starts; the other name functions build on these two and so
 * agree with each other. Functions that return a view point into the caller's text, which must
 * outlive the result.
 */
#include "tablestore/file_names.h"

#include "platform/file_case.h"
#include "platform/text_case.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lks::tablestore {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string_view FileExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    const auto separator = name.rfind(kPathSeparator);
    // A dot in a folder name does not count: "a.b/c" has its dot at 1 and its separator at 3, so
    // it has no extension. A name such as ".dat" is all extension.
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
        return {};
    return name.substr(dot);
}

std::string_view TrimmedName(std::string_view name) {
    // Without the cast, bytes from 0x80 up are negative where char is signed and would be cut as
    // blanks, damaging UTF-8 names.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!name.empty() && isBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && isBlank(name.back())) name.remove_suffix(1);
    return name;
}

std::string TrimName(std::string_view name) {
    return std::string(TrimmedName(name));
}

bool SameFileName(std::string_view a, std::string_view b) {
    a = TrimmedName(a);
    b = TrimmedName(b);
    // Names spelled alike are the usual case, and compare fastest as bytes.
    return a == b || platform::EqualsIgnoringAsciiCase(a, b);
}

std::string StripFileExt(std::string_view name) {
    return std::string(name.substr(0, name.size() - FileExtension(name).size()));
}

std::string ForceFileExt(std::string_view name, std::string_view extension) {
    const std::string_view trimmed = TrimmedName(name);
    const std::string_view current = FileExtension(trimmed);
    if (platform::EqualsIgnoringAsciiCase(current, extension)) return std::string(trimmed);
    // The extension is a suffix of the trimmed name, so the subtraction cannot wrap: "a.idx" is 5
    // - 4 = 1 character of stem, and ".dat" makes it "a.dat". The new extension must bring its own
    // dot.
    const std::string_view stem = trimmed.substr(0, trimmed.size() - current.size());
    std::string forced;
    forced.reserve(stem.size() + extension.size());
    forced.append(stem).append(extension);
    return forced;
}

std::string AddTrailingBackslash(std::string_view directory) {
    std::string trimmed = TrimName(directory);
    // An empty folder stays empty, since a lone separator would turn a relative name into one
    // under the root.
    if (!trimmed.empty() && trimmed.back() != kPathSeparator) trimmed += kPathSeparator;
    return trimmed;
}

bool HasDirectoryPart(std::string_view name) {
    return name.empty() || name.find(kPathSeparator) != std::string_view::npos;
}

bool HasPathChars(std::string_view name) {
    return HasDirectoryPart(name);
}

std::string ExtractBareFileName(std::string_view path) {
    const auto separator = path.rfind(kPathSeparator);
    const std::string_view namePart =
        separator == std::string_view::npos ? path : path.substr(separator + 1);
    return StripFileExt(namePart);
}

std::string GetUniversalPath(std::string_view localPath) {
    std::string path = TrimName(localPath);
    if (path.empty()) return {};
    // Noted before the separators are cut, so that "dir" and "dir/" resolve alike and differ only
    // in the ending. The loop stops at one character to keep the root "/".
    const bool trailing = path.back() == kPathSeparator;
    while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
    std::error_code error;
    // The error_code overload reports failure without throwing, and a path whose last parts do not
    // exist yet still resolves.
    std::string canonical = fs::weakly_canonical(fs::path(path), error).string();
    if (error || canonical.empty()) return {};
    // The root already ends with a separator and must not get a second one.
    if (trailing && canonical.back() != kPathSeparator) canonical += kPathSeparator;
    return canonical;
}

std::string DiskFileName(std::string_view path) {
    return platform::ResolveFileCase(TrimName(path)).string();
}

std::string FormatVersionText(int versionCode) {
    switch (versionCode) {
        case 0:
            return "1.00";
        case 1:
            return "1.02";
        case 2:
            return "1.04";
        case 3:
            return "1.08";
        case 4:
            return "2.00";
        default:
            return {};
    }
}

}  // namespace lks::tablestore
