/*
 * Carries a module's calls to the kernel over the hooks that Bind stores, so these calls fail
 * until Bind has run. Settings, queries and module starts go straight to their hook, while log
 * items, connections, timers and hot keys are packed as payload into a message for the kernel and
 * leave through KernelSendMessage. The typed setting getters and setters convert between values
 * and text and end in KernelGetSetting or KernelSetSetting, so a missing hook is handled there
 * once for all of them.
 */
#include "core/kernel/BaseModule.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/kernel/OpenConnectionRequest.h"
#include "core/kernel/ProcessAddress.h"

#include <charconv>
#include <utility>

namespace {

constexpr uint16_t kKernelModule = 0;

// An empty message with destination module, process and computer all 0. The callers append their
// payload in a fixed order, which is the order the receiver has to read it in.
std::unique_ptr<CMessage> KernelRequest(uint16_t id) {
    return std::make_unique<CMessage>(id, kKernelModule, 0, 0);
}

// A text that is the number and nothing else; false for anything else.
template <typename Number>
bool ParseWhole(const std::string& text, Number& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars takes a leading minus but no plus, so "+5" is read from the 5 on.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto result = std::from_chars(begin, end, value);
    // Parsing stops at the first character that does not fit, so "12ab" yields 12 but leaves ptr
    // before end and is refused. Empty text, a lone "+" and a number too large for the type
    // already fail through ec.
    return result.ec == std::errc() && result.ptr == end && begin != end;
}

template <typename Integer>
std::string DecimalText(Integer value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of room and ec needs no check. No terminating null is written; the string is
    // built from the two pointers.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

}  // namespace

CBaseModule::CBaseModule() = default;

CBaseModule::~CBaseModule() = default;

// Replaces all three values without any check. CanCall later tests the container and the single
// hook a call needs, so a container may leave hooks empty.
void CBaseModule::Bind(CModuleContainer* container, uint16_t moduleId, KernelHooks hooks) {
    m_pContainer = container;
    m_moduleId = moduleId;
    m_hooks = std::move(hooks);
}

bool CBaseModule::CanCall(bool hookBound, const char* hookName) const {
    if (m_pContainer == nullptr) {
        DebugPrint("Error: %s\n", "m_pContainer not assigned");
        return false;
    }
    if (!hookBound) {
        DebugPrint("Error: %s\n", hookName);
        return false;
    }
    return true;
}

void CBaseModule::WriteLog(const std::string& category, const std::string& text, uint8_t level,
                           uint32_t context) {
    // A higher number is less important: with the initial maximum of 50, level 50 is sent and 51
    // is dropped before any item or message is built.
    if (level > m_maxLogPriority) {
        return;
    }
    CLogItem item(category, text, level, context);
    auto message = KernelRequest(KernelMessageId::kLogItem);
    WriteVxObject(*message, item);
    KernelSendMessage(std::move(message));
}

uint32_t CBaseModule::KernelSendMessage(std::unique_ptr<CMessage> message) {
    if (!CanCall(static_cast<bool>(m_hooks.kernelSendMessage), "KernelSendMessage not assigned")) {
        return 0;
    }
    // Must happen before the hand-over, since a hook that does not declare takesSharedTails
    // expects the payload in one piece. A null message skips this step and reaches the hook as
    // null.
    if (message != nullptr && !m_hooks.takesSharedTails) {
        message->MakeWhole();
    }
    return m_hooks.kernelSendMessage(std::move(message));
}

bool CBaseModule::ThreadSendMessage(std::unique_ptr<CMessage>& message) {
    if (!CanCall(static_cast<bool>(m_hooks.threadSendMessage), "ThreadSendMessage not assigned")) {
        return false;
    }
    // The move comes after the check, so on the false return above the caller still holds its
    // message; after a send the caller's pointer is null.
    m_hooks.threadSendMessage(std::move(message));
    return true;
}

std::unique_ptr<CMessage> CBaseModule::KernelQuery(std::unique_ptr<CMessage>& message) {
    // Tests the same two conditions as CanCall, but without its debug output. The message has not
    // been moved yet, so the caller keeps it when null comes back from here.
    if (m_pContainer == nullptr || !m_hooks.kernelQuery) {
        return nullptr;
    }
    return m_hooks.kernelQuery(std::move(message));
}

bool CBaseModule::KernelStartStopModule(uint16_t moduleId, bool start) {
    if (!CanCall(static_cast<bool>(m_hooks.kernelStartStopModule),
                 "KernelStartStopModule not assigned")) {
        return false;
    }
    // The hook returns nothing, so true means only that the request was passed on, not that the
    // module started or stopped.
    m_hooks.kernelStartStopModule(moduleId, start);
    return true;
}

bool CBaseModule::KernelGetSetting(const std::string& key, std::string& value,
                                   const std::string& defaultValue) {
    if (!CanCall(static_cast<bool>(m_hooks.kernelGetSetting), "KernelGetSetting not assigned")) {
        value = defaultValue;
        return false;
    }
    // The default is stored here again, so the result does not depend on what the hook leaves in
    // value when it reports a missing key.
    if (!m_hooks.kernelGetSetting(key, value, defaultValue)) {
        value = defaultValue;
        return false;
    }
    return true;
}

bool CBaseModule::KernelGetSettingChar(const std::string& key, uint8_t& value,
                                       uint8_t defaultValue) {
    int64_t number = 0;
    std::string text;
    const bool found = KernelGetSetting(key, text, {});
    // The return value tells whether the key exists, not whether its text was usable: for a stored
    // "abc" the caller gets the default and true. The Int, UInt, Double and Bool getters work the
    // same way.
    value = found && ParseWhole(text, number) ? static_cast<uint8_t>(number) : defaultValue;
    return found;
}

bool CBaseModule::KernelGetSettingInt(const std::string& key, int32_t& value,
                                      int32_t defaultValue) {
    int64_t number = 0;
    std::string text;
    const bool found = KernelGetSetting(key, text, {});
    value = found && ParseWhole(text, number) ? static_cast<int32_t>(number) : defaultValue;
    return found;
}

bool CBaseModule::KernelGetSettingUInt(const std::string& key, uint32_t& value,
                                       uint32_t defaultValue) {
    int64_t number = 0;
    std::string text;
    const bool found = KernelGetSetting(key, text, {});
    value = found && ParseWhole(text, number) ? static_cast<uint32_t>(number) : defaultValue;
    return found;
}

bool CBaseModule::KernelGetSettingDouble(const std::string& key, double& value,
                                         double defaultValue) {
    double number = 0;
    std::string text;
    const bool found = KernelGetSetting(key, text, {});
    value = found && ParseWhole(text, number) ? number : defaultValue;
    return found;
}

bool CBaseModule::KernelGetSettingBool(const std::string& key, bool& value, bool defaultValue) {
    int64_t number = 0;
    std::string text;
    const bool found = KernelGetSetting(key, text, {});
    // The extra range test makes a stored "2" give the default instead of counting as true.
    value = found && ParseWhole(text, number) && (number == 0 || number == 1) ? number == 1
                                                                              : defaultValue;
    return found;
}

bool CBaseModule::KernelSetSetting(const std::string& key, const std::string& value) {
    if (!CanCall(static_cast<bool>(m_hooks.kernelSetSetting), "KernelSetSetting not assigned")) {
        return false;
    }
    return m_hooks.kernelSetSetting(key, value);
}

bool CBaseModule::KernelSaveSettings() {
    if (!CanCall(static_cast<bool>(m_hooks.kernelSaveSettings), "KernelSaveSettings not assigned")) {
        return false;
    }
    return m_hooks.kernelSaveSettings();
}

bool CBaseModule::KernelSetSettingChar(const std::string& key, uint8_t value) {
    return KernelSetSetting(key, DecimalText(static_cast<int>(value)));
}

bool CBaseModule::KernelSetSettingInt(const std::string& key, int32_t value) {
    return KernelSetSetting(key, DecimalText(value));
}

bool CBaseModule::KernelSetSettingUInt(const std::string& key, uint32_t value) {
    return KernelSetSetting(key, DecimalText(value));
}

bool CBaseModule::KernelSetSettingDouble(const std::string& key, double value) {
    // Fixed notation writes out every integer digit. The largest double has 309 of them, and with
    // sign, point and six decimals that makes 317 characters, so 512 always suffice.
    char digits[512];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    // Only six decimals survive the round trip: 0.1234567 is stored as "0.123457", and a value
    // such as 0.0000001 comes back as 0.
    return KernelSetSetting(key, std::string(digits, result.ptr));
}

bool CBaseModule::KernelSetSettingBool(const std::string& key, bool value) {
    // Writes digits rather than words because KernelGetSettingBool reads the text as a number.
    return KernelSetSetting(key, value ? "1" : "0");
}

void CBaseModule::OpenConnection(uint32_t address, uint16_t port) {
    auto message = KernelRequest(KernelMessageId::kOpenConnection);
    OpenConnectionRequest{address, port}.WriteTo(*message);
    KernelSendMessage(std::move(message));
}

void CBaseModule::CloseConnection(ComputerId computerId, uint32_t processId) {
    auto message = KernelRequest(KernelMessageId::kCloseConnection);
    // The process to disconnect travels in the payload; the message itself is still addressed to
    // the kernel.
    ProcessAddress{computerId, processId}.WriteTo(*message);
    KernelSendMessage(std::move(message));
}

void CBaseModule::SendRequest30(int32_t intervalMs) {
    auto message = KernelRequest(KernelMessageId::kSetTimer);
    // The module's own address identifies its timer.
    message->PutInt64(static_cast<int64_t>(reinterpret_cast<intptr_t>(this))).PutInt32(intervalMs);
    KernelSendMessage(std::move(message));
}

void CBaseModule::SendRequest32(bool subscribe, uint32_t key) {
    auto message = KernelRequest(KernelMessageId::kHotKeySubscribe);
    message->PutInt32(subscribe ? 1 : 0).PutUInt32(key);
    KernelSendMessage(std::move(message));
}

void CBaseModule::SendRequest34(int32_t flag) {
    auto message = KernelRequest(KernelMessageId::kRequest34);
    message->PutInt32(flag);
    KernelSendMessage(std::move(message));
}

void CBaseModule::SendRequest39(uint32_t value) {
    auto message = KernelRequest(KernelMessageId::kLogRequest);
    message->PutUInt32(value);
    KernelSendMessage(std::move(message));
}
