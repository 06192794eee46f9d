/*
 * Sends the request with the new password first and the current one second; the cleared box is
 * settled before the two entries are compared, so text left in them cannot cause a mismatch.
 */
#include "console/app/RemotePasswordChoice.h"

#include "core/kernel/KernelObserver.h"

RemotePasswordChoice::Outcome RemotePasswordChoice::Apply(bool protect, const std::string& current,
                                                          const std::string& password,
                                                          const std::string& confirmation,
                                                          CKernelObserver& kernel) {
    if (!protect) {
        kernel.SendRequest101C(std::string(), current);
        return Outcome::kSent;
    }
    if (password != confirmation)
        return Outcome::kMismatch;
    kernel.SendRequest101C(password, current);
    return Outcome::kSent;
}
