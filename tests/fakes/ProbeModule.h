/*
 * Declares a test module whose overrides report to a probe held by the test, so the record is
 * still there after a container has deleted the module.
 */
#pragma once

#include "core/kernel/BaseModule.h"

#include <cstdint>
#include <memory>

class CModuleProbe;

// A module that tells its probe about every call a container makes and behaves as the probe
// says.
class CProbeModule : public CBaseModule {
public:
    // The probe is not owned and must outlive the module, whose destructor still records in it.
    explicit CProbeModule(CModuleProbe& probe);
    ~CProbeModule() override;

    // Returns null when the probe has no onMessage; otherwise the handler's answer passes to the
    // caller, which then owns it.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                      uint32_t active) override;
    void OnKernelInfo(const CKernelInfo& info) override;
    void OnProcessConnected(uint8_t product, uint64_t computerId, uint32_t address,
                            uint32_t processId) override;
    void OnConnectionFailed(uint32_t address, uint16_t port) override;
    void OnProcessDisconnected(uint8_t product, uint64_t computerId, uint32_t address,
                               uint32_t processId) override;
    void OnTimer() override;
    void OnLogItem(const CLogItem& item) override;
    void OnLogItems(const CObjectVector<CKernelLogItem>& items) override;
    void OnHotKey(uint32_t keyCode, int64_t timeUs) override;
    // Gives the probe's canStop as it is at the call, which is true unless the test changed it.
    bool CanStop() override;

private:
    CModuleProbe& m_probe;
};
