/*
 * Fills a kernel description with this process's own data and moves it to and from a buffer.
 * Serialize holds both directions, so its two halves must name the same fields in the same order
 * and width.
 */
#include "core/kernel/KernelInfo.h"

#include "core/foundation/Package.h"
#include "core/foundation/VxBuffer.h"

CKernelInfo::CKernelInfo(int64_t key) : m_key(key) {
    // Without a current package the host name stays empty and the computer id 0.
    if (const CPackage* package = CPackage::Current()) {
        m_hostName = package->GetHostName();
        m_computerId = package->GetMacAddress();
    }
}

CKernelInfo::~CKernelInfo() = default;

void CKernelInfo::Exchange(CParameters&, bool, int) {}

void CKernelInfo::Serialize(CVxBuffer& buffer, bool read) {
    if (read) {
        // Read into a local and copied only when the whole read succeeded; the other fields are
        // read in place, so a caller checks Failed() before using the object.
        ComputerId computerId = 0;
        buffer.GetInt64(m_key).GetString(m_hostName).GetUInt32(m_address).GetUInt32(m_netmask);
        buffer.GetUInt16(m_port).GetUInt64(computerId).GetUInt8(m_productNumber);
        buffer.GetUInt32(m_languageNumber).GetUInt32(m_kernelVersion);
        buffer.GetUInt32(m_productVersion).GetUInt32(m_processKind);
        buffer.GetString(m_shortName).GetString(m_versionText).GetString(m_text3);
        buffer.GetString(m_text4).GetInt32(m_missCount);
        if (!buffer.Failed()) {
            m_computerId = computerId;
        }
        return;
    }
    buffer.PutInt64(m_key).PutString(m_hostName).PutUInt32(m_address).PutUInt32(m_netmask);
    buffer.PutUInt16(m_port).PutUInt64(m_computerId).PutUInt8(m_productNumber);
    buffer.PutUInt32(m_languageNumber).PutUInt32(m_kernelVersion).PutUInt32(m_productVersion);
    buffer.PutUInt32(m_processKind).PutString(m_shortName).PutString(m_versionText);
    buffer.PutString(m_text3).PutString(m_text4).PutInt32(m_missCount);
}
