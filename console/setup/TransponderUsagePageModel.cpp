/*
 * Keeps the edited mode apart from the stored one: Read copies the stored mode in, and Apply
 * writes back a difference.
 */
#include "console/setup/TransponderUsagePageModel.h"

#include "core/comm/RMComm.h"
#include "core/comm/TransponderUsage.h"

TransponderUsagePageModel::TransponderUsagePageModel(CRMComm& comm) : m_comm(comm) {}

int32_t TransponderUsagePageModel::Stored() const {
    const int32_t mode = SettingLow32(TransponderUsage::GetMode(m_comm));
    return mode >= TransponderUsage::kAutomatic && mode <= TransponderUsage::kDriverId
               ? mode
               : kNoneChosen;
}

void TransponderUsagePageModel::Read() {
    m_mode = Stored();
}

void TransponderUsagePageModel::Apply() {
    // A stored 7 reads as -1 on both sides, so an untouched page leaves it alone.
    if (m_mode != Stored()) {
        TransponderUsage::SetMode(m_comm, m_mode);
    }
}
