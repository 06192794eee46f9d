/*
 * Keeps a working copy of the address: Read fetches it, edits change only the copy, and Apply
 * writes it back.
 */
#include "console/setup/CameraPageModel.h"

#include "core/comm/RMComm.h"

CameraPageModel::CameraPageModel(CRMComm& comm) : m_comm(comm) {}

void CameraPageModel::Read() {
    m_address.clear();
    m_comm.GetSetting(kSettingKey, m_address);
    if (m_address.empty()) {
        m_address = kPlaceholderAddress;
    }
}

void CameraPageModel::Apply() {
    m_comm.SetSetting(kSettingKey, m_address);
}
