// Writes the fuzzer's bytes as the first volume of an older backup set and restores it into
// a scratch folder, with the key the encrypted seed was made with; a second volume is never
// there. The restore answers every damage with its result code: anything else is a finding.

#include "exchange/legacy_backup_set.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The key of the encrypted seed (tests/fuzz/seed_corpus_writer.cpp).
constexpr const char* kSeedKey = "fuzz seed key";

const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string pattern = "/tmp/lks-legacy-set-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lks::exchange;
    const fs::path set = Folder() / "set";
    const fs::path restored = Folder() / "restored";
    fs::remove_all(restored);
    fs::create_directories(restored);
    fs::create_directories(set);
    if (std::FILE* file = std::fopen((set / "LarkBack.001").c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    TUBackPro::Settings settings;
    settings.BackupDestination = set.string();
    settings.EncryptKey = kSeedKey;
    settings.IncludeNames = {"*.*"};
    settings.RedirectRestore = true;
    settings.RestoreTo = restored.string();
    settings.RunInBackground = false;
    TUBackPro reader(settings);
    reader.SetOnNextDisk([](int, DiskReaction& reaction) { reaction = DiskReaction::Abort; });
    (void)reader.Restore();
    return 0;
}
