#pragma once

namespace lks::shell {

// Results of the program's modal forms, numbered as the forms' callers compare them.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

}  // namespace lks::shell
