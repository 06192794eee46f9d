/*
 * Carries out the restart answer; m_current keeps its old value even after a Yes.
 */
#include "console/app/ApplianceConnectionChoice.h"

#include "core/kernel/KernelObserver.h"

bool ApplianceConnectionChoice::OnRestartAnswer(bool yes, bool chosen,
                                                CKernelObserver& kernel) const {
    if (!yes)
        return false;
    kernel.SetKtxConnection(chosen);
    return true;
}
