#pragma once

// The program's help pages, shown by context number. Until they are installed the help
// commands say so.

namespace lks::shell {

class HelpViewer {
  public:
    virtual ~HelpViewer() = default;
    virtual void ShowContents() = 0;
    // The keyword search, with no keyword.
    virtual void ShowSearch() = 0;
    virtual void ShowTopic(int context) = 0;
};

}  // namespace lks::shell
