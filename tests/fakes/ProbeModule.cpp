/*
 * Turns a container's callbacks into text events in the probe, which a test waits for or counts by
 * exact string, so a changed format here also needs a change in the tests that expect it. What the
 * module does on a message, on start and when asked to stop is taken from the probe. NotifyClients
 * and CanStop leave no event.
 */
#include "tests/fakes/ProbeModule.h"

#include "core/kernel/KernelInfo.h"
#include "core/kernel/KernelLogItem.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "tests/fakes/ModuleProbe.h"

#include <cstdio>
#include <string>

namespace {

// The parameters are unsigned long long, so a format must use %llu or %llx whatever the type of
// the caller's value. Arguments the format does not name are ignored, and text beyond 127
// characters is cut.
std::string Format(const char* format, unsigned long long a, unsigned long long b = 0,
                   unsigned long long c = 0, unsigned long long d = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

}  // namespace

CProbeModule::CProbeModule(CModuleProbe& probe) : m_probe(probe) {}

CProbeModule::~CProbeModule() {
    m_probe.Record("deleted");
}

std::unique_ptr<CMessage> CProbeModule::HandleMessage(CMessage& message) {
    // Recorded before the handler runs, so a test sees the message even while the handler is held
    // at the gate. Numbers are hexadecimal without a prefix: 0x1016 from module 0x20 gives
    // "message 1016 from 20".
    m_probe.Record(Format("message %llx from %llx", message.GetId(), message.GetSourceModule()));
    return m_probe.onMessage ? m_probe.onMessage(*this, message) : nullptr;
}

void CProbeModule::NotifyClients(const CMessage& /*message*/, uint32_t /*flag*/) {}

void CProbeModule::OnStart() {
    // The callback runs before "start" is recorded, so a test that has seen "start" knows the
    // callback has returned.
    if (m_probe.onStart) {
        m_probe.onStart(*this);
    }
    m_probe.Record("start");
}

void CProbeModule::OnModuleInfo(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                                uint32_t active) {
    m_probe.Record(
        Format("moduleinfo %llx %llu %llx %llu", moduleId, processId, computerId, active));
}

void CProbeModule::OnKernelInfo(const CKernelInfo& info) {
    m_probe.Record("kernelinfo " + info.m_hostName);
}

void CProbeModule::OnProcessConnected(uint8_t product, uint64_t computerId, uint32_t address,
                                      uint32_t processId) {
    m_probe.Record(
        Format("connected %llu %llx %llx %llu", product, computerId, address, processId));
}

void CProbeModule::OnConnectionFailed(uint32_t address, uint16_t port) {
    m_probe.Record(Format("connectionfailed %llx %llu", address, port));
}

void CProbeModule::OnProcessDisconnected(uint8_t product, uint64_t computerId, uint32_t address,
                                         uint32_t processId) {
    m_probe.Record(
        Format("disconnected %llu %llx %llx %llu", product, computerId, address, processId));
}

void CProbeModule::OnTimer() {
    m_probe.Record("timer");
}

void CProbeModule::OnLogItem(const CLogItem& item) {
    // Joined without Format, so a long text is not cut and a percent sign in it has no effect.
    m_probe.Record("logitem " + item.GetText());
}

void CProbeModule::OnLogItems(const CObjectVector<CKernelLogItem>& items) {
    m_probe.Record(Format("logitems %llu", items.GetCount()));
}

void CProbeModule::OnHotKey(uint32_t keyCode, int64_t timeUs) {
    // A negative time shows as a large unsigned number: -1 gives 18446744073709551615.
    m_probe.Record(Format("hotkey %llx %llu", keyCode, static_cast<unsigned long long>(timeUs)));
}

bool CProbeModule::CanStop() {
    return m_probe.canStop;
}
