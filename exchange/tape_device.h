#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/unique_fd.h"

namespace lks::exchange {

// A tape drive that reads fixed blocks: what the legacy reader needs of one.
class TapeDevice {
  public:
    virtual ~TapeDevice() = default;
    // 0 when a drive is ready; -1 no tape driver, -2 no host adapter, -3 no tape drive,
    // any other value another tape error.
    virtual int Open() = 0;
    virtual int Rewind(bool wait) = 0;
    virtual int SetBlockSize(std::size_t bytes) = 0;
    // Reads one block into `block` (the block size); 0 on success.
    virtual int Read(std::span<std::uint8_t> block) = 0;
    // Spaces forward over `count` file marks.
    virtual int Space(int count) = 0;
    virtual int Unload() = 0;
};

// The Linux SCSI tape driver: the non-rewinding device of the first tape found under
// /sys/class/scsi_tape (normally /dev/nst0), driven with MTIOCTOP.
class ScsiTape : public TapeDevice {
  public:
    ScsiTape() = default;
    ~ScsiTape() override;

    int Open() override;
    int Rewind(bool wait) override;
    int SetBlockSize(std::size_t bytes) override;
    int Read(std::span<std::uint8_t> block) override;
    int Space(int count) override;
    int Unload() override;

  private:
    int Operation(short op, int count);

    platform::UniqueFd fd_;
};

}  // namespace lks::exchange
