#pragma once

#include "core/foundation/ObjectVector.h"
#include "core/kernel/ComputerId.h"
#include "core/kernel/VxLogWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CKernelInfo;
class CKernelLogItem;
class CLogItem;
class CMessage;
class CModuleContainer;

// Base of every kernel module. A module never touches the kernel itself: its container creates
// it, binds the kernel hooks into it and calls its virtual operations on the container's thread
// when messages arrive. Through the hooks the module sends messages, has messages delivered to
// itself on its own thread, asks synchronous queries, reads and writes its settings and starts
// or stops other modules.
class CBaseModule : public CVxLogWriter {
public:
    static constexpr uint8_t kInitialMaxLogPriority = 50;

    // The container's side of the module, bound by the container.
    struct KernelHooks {
        // Hands a message to the kernel with the module's address as source.
        std::function<uint32_t(std::unique_ptr<CMessage>)> kernelSendMessage;
        // Whether kernelSendMessage takes a message with a shared tail (CMessage::ShareTail) as
        // it is: the kernel's own does, its links send the tail from where it lies and its
        // modules' containers make it whole. Any other gets every message whole.
        bool takesSharedTails = false;
        // Delivers a message to this module on its own thread.
        std::function<void(std::unique_ptr<CMessage>)> threadSendMessage;
        // Sends a synchronous query; the answer, or null.
        std::function<std::unique_ptr<CMessage>(std::unique_ptr<CMessage>)> kernelQuery;
        // Reads a text setting (key, value out, default); whether the key exists.
        std::function<bool(const std::string&, std::string&, const std::string&)> kernelGetSetting;
        std::function<bool(const std::string&, const std::string&)> kernelSetSetting;
        // Writes the settings file now (false when it could not be written).
        std::function<bool()> kernelSaveSettings;
        std::function<void(uint16_t, bool)> kernelStartStopModule;
    };

    CBaseModule();
    ~CBaseModule() override;
    CBaseModule(const CBaseModule&) = delete;
    CBaseModule& operator=(const CBaseModule&) = delete;

    // Called by the container before OnStart; the container owns the module, not the other way.
    void Bind(CModuleContainer* container, uint16_t moduleId, KernelHooks hooks);
    uint16_t GetModuleId() const { return m_moduleId; }
    uint8_t GetMaxLogPriority() const { return m_maxLogPriority; }
    void SetMaxLogPriority(uint8_t priority) { m_maxLogPriority = priority; }
    // A text the module shows of itself, empty until set: the console's frame shows the main
    // module's in its header, and the championship pages close with it. Module's thread.
    const std::string& GetDisplayText() const { return m_displayText; }
    void SetDisplayText(const std::string& text) { m_displayText = text; }

    // Sends the line as a log item (message 0x3A) to the kernel when the level is not above the
    // maximum log priority.
    void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                  uint32_t context) override;

    // A message addressed to the module; returns the answer or null. The container deletes the
    // message afterwards.
    virtual std::unique_ptr<CMessage> HandleMessage(CMessage& message) = 0;
    // The module's own distribution of a message to the clients that subscribed to it.
    virtual void NotifyClients(const CMessage& message, uint32_t flag) = 0;

    virtual void OnStart() {}
    virtual void OnModuleInfo(uint16_t /*moduleId*/, uint32_t /*processId*/,
                              ComputerId /*computerId*/, uint32_t /*active*/) {}
    virtual void OnKernelInfo(const CKernelInfo& /*info*/) {}
    virtual void OnProcessConnected(uint8_t /*product*/, ComputerId /*computerId*/,
                                    uint32_t /*address*/, uint32_t /*processId*/) {}
    virtual void OnConnectionFailed(uint32_t /*address*/, uint16_t /*port*/) {}
    virtual void OnProcessDisconnected(uint8_t /*product*/, ComputerId /*computerId*/,
                                       uint32_t /*address*/, uint32_t /*processId*/) {}
    virtual void OnTimer() {}
    virtual void OnLogItem(const CLogItem& /*item*/) {}
    virtual void OnLogItems(const CObjectVector<CKernelLogItem>& /*items*/) {}
    virtual void OnHotKey(uint32_t /*keyCode*/, int64_t /*timeUs*/) {}
    // False refuses a shutdown request.
    virtual bool CanStop() { return true; }

    // Hook calls. Without container or hook each writes "Error: ...\n" to the debug output and
    // returns 0 or false (KernelQuery silently). May be called from the module's own threads
    // too where noted.

    // Any thread. The message is deleted when it cannot be sent.
    uint32_t KernelSendMessage(std::unique_ptr<CMessage> message);
    // Any thread. Takes the message only when it is sent; otherwise it stays with the caller.
    bool ThreadSendMessage(std::unique_ptr<CMessage>& message);
    // Blocks until the answer (owned by the caller) or null. Takes the message only when it
    // is sent.
    std::unique_ptr<CMessage> KernelQuery(std::unique_ptr<CMessage>& message);
    bool KernelStartStopModule(uint16_t moduleId, bool start);

    // Each stores the default and returns false when the key does not exist; a stored text
    // that is no valid value also gives the default.
    bool KernelGetSetting(const std::string& key, std::string& value,
                          const std::string& defaultValue);
    bool KernelGetSettingChar(const std::string& key, uint8_t& value, uint8_t defaultValue);
    bool KernelGetSettingInt(const std::string& key, int32_t& value, int32_t defaultValue);
    bool KernelGetSettingUInt(const std::string& key, uint32_t& value, uint32_t defaultValue);
    bool KernelGetSettingDouble(const std::string& key, double& value, double defaultValue);
    // Only 0 and 1 are values.
    bool KernelGetSettingBool(const std::string& key, bool& value, bool defaultValue);

    bool KernelSetSetting(const std::string& key, const std::string& value);
    bool KernelSetSettingChar(const std::string& key, uint8_t value);
    bool KernelSetSettingInt(const std::string& key, int32_t value);
    bool KernelSetSettingUInt(const std::string& key, uint32_t value);
    bool KernelSetSettingDouble(const std::string& key, double value);
    bool KernelSetSettingBool(const std::string& key, bool value);
    // Writes the module's settings file at once, as its container does when the module stops,
    // so that settings an operator changed survive a crash. True when the file holds them (also
    // when nothing had changed); a failure is logged by the container.
    bool KernelSaveSettings();

    // Requests to the kernel of this process.
    void OpenConnection(uint32_t address, uint16_t port);  // address in network byte order
    void CloseConnection(ComputerId computerId, uint32_t processId);
    // Has the timer service send message 0x31 to the module every intervalMs.
    void SendRequest30(int32_t intervalMs);
    // Subscribes to (subscribe true) or leaves the hot key; the keys then arrive as 0x33.
    void SendRequest32(bool subscribe, uint32_t key);
    void SendRequest34(int32_t flag);
    // Forwarded to the logging service.
    void SendRequest39(uint32_t value);

protected:
    CModuleContainer* m_pContainer = nullptr;

private:
    // The hook's error line when it cannot be called; true when it can.
    bool CanCall(bool hookBound, const char* hookName) const;

    uint16_t m_moduleId = 0;
    uint8_t m_maxLogPriority = kInitialMaxLogPriority;
    KernelHooks m_hooks;
    std::string m_displayText;
};
