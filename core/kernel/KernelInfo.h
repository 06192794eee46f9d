#pragma once

#include "core/foundation/VxObject.h"
#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <string>

// The description of one kernel, as server discovery finds it on the network: host,
// addresses, connection port, product, versions and process kind, and how many discovery
// rounds it has not answered.
class CKernelInfo : public CVxObject {
public:
    static constexpr uint32_t kLoopbackAddress = 0x0100007F;  // 127.0.0.1, network byte order
    static constexpr int32_t kMaxMissedRounds = 4;

    // Host name and computer id of this process; the rest as for a console on the loopback.
    explicit CKernelInfo(int64_t key);
    ~CKernelInfo() override;
    CKernelInfo(const CKernelInfo&) = default;
    CKernelInfo& operator=(const CKernelInfo&) = default;

    // The parameter form carries nothing.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    void Serialize(CVxBuffer& buffer, bool read) override;

    // True while the kernel still answers discovery (fewer than four rounds missed).
    bool CheckCount() const { return m_missCount < kMaxMissedRounds; }

    int64_t m_key;
    std::string m_hostName;
    uint32_t m_address = kLoopbackAddress;
    uint32_t m_netmask = 0xFFFFFF00;
    uint16_t m_port = 0;
    ComputerId m_computerId = 0;
    uint8_t m_productNumber = 0;
    uint32_t m_languageNumber = 0;
    uint32_t m_kernelVersion = 0;
    uint32_t m_productVersion = 0;
    uint32_t m_processKind = 3;
    std::string m_shortName;
    std::string m_versionText;
    std::string m_text3;
    std::string m_text4;
    int32_t m_missCount = 0;
};
