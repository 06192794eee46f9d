#pragma once

#include <string>

class CKernelObserver;

// The remote-access password the operator sets: with the box ticked the new password typed twice
// (an empty one is allowed), with it cleared an empty password; the server takes it only with
// the current password. A mismatch sends nothing. The texts are passed on and never kept.
// Widget-free; CSetPasswordDialog asks through it.
class RemotePasswordChoice {
public:
    enum class Outcome { kSent, kMismatch };

    static Outcome Apply(bool protect, const std::string& current, const std::string& password,
                         const std::string& confirmation, CKernelObserver& kernel);
};
