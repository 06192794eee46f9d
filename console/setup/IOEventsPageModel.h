#pragma once

#include "console/setup/SettingsPageModel.h"
#include "core/model/DMCommObserver.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDMComm;

// Which flag a signal on each of the eight channels of one I/O terminal of the J6 appliance
// raises, held by the server's appliance link. The page can be changed only once the server has
// answered the request for the current mapping and while the server is connected to the
// appliance; OK sends the mapping only when the operator changed what the answer showed, so that
// an early OK never overwrites the appliance's mapping with "Not Used".
class IOEventsPageModel : public SettingsPageModel, private CDMCommObserver {
public:
    static constexpr int kChannels = 8;
    static constexpr int32_t kNoTerminal = -1;
    // The flag event codes, in the order the channel drop-downs offer them.
    static constexpr const char* kEventKeys[] = {"lgLabel_Not_Used",   "lgLabel_Warmup_Flag",
                                                 "lgLabel_Green_Flag", "lgLabel_Yellow_Flag",
                                                 "lgLabel_Red_Flag",   "lgLabel_Finish_Flag"};
    static constexpr uint32_t kEventCount = 6;
    // The event code of a channel the server never had bound (its -1): nothing is raised.
    static constexpr uint32_t kUnboundEvent = 0xFFFFFFFF;

    // An entry of the device drop-down: "Not Used" (kNoTerminal) first, then the terminals.
    struct Device {
        int32_t id = kNoTerminal;
        std::string name;
    };
    struct Mapping {
        int32_t terminal = kNoTerminal;
        bool restrict = false;
        std::array<uint32_t, kChannels> events{};
        bool operator==(const Mapping&) const = default;
    };

    // The comm may be null: the page is unavailable and sends nothing. Attaches to it at once:
    // notifications may come before the page is shown.
    explicit IOEventsPageModel(CDMComm* comm);
    ~IOEventsPageModel() override;

    // Fills the device list, takes the appliance connection state and asks the server for the
    // current mapping.
    void Read() override;
    void Apply() override;

    // Whether the controls can be used: the answer arrived and the appliance is connected.
    bool IsEnabled() const;
    bool HasAnswer() const { return m_answered; }
    bool IsAvailable() const { return m_available; }
    // The group's caption key: the unavailable text while the server is not connected to the
    // appliance.
    const char* GetCaptionKey() const;
    // Whether the first device entry names the terminal an answer gave while the appliance was
    // not connected (the unknown-terminal text with its id) instead of "Not Used".
    bool ShowsUnknownTerminal() const { return m_showUnknown; }
    int32_t GetUnknownTerminal() const { return m_unknownTerminal; }

    const std::vector<Device>& GetDevices() const { return m_devices; }
    int GetDeviceIndex() const { return m_device; }
    void SelectDevice(int index);
    bool GetRestrict() const { return m_mapping.restrict; }
    void SetRestrict(bool on) { m_mapping.restrict = on; }
    uint32_t GetEvent(int channel) const { return m_mapping.events.at(channel); }
    void SetEvent(int channel, uint32_t code) { m_mapping.events.at(channel) = code; }
    // The mapping as the controls show it.
    Mapping GetMapping() const;

    // Called after a notification changed what the page shows.
    void SetChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    void OnApplianceState(const std::string& hostName, const std::string& hostAddress,
                          const std::string& userName, const std::string& password,
                          int32_t connected, uint32_t mac, int32_t allowServerChanges) override;
    void OnIOEvents(int32_t terminalId, int32_t channel,
                    const std::array<uint32_t, 8>& events) override;
    void OnIOTerminalsRefreshed() override;
    void OnIOTerminalAdded(CIOTerminal* terminal) override;
    void OnIOTerminalChanged(CIOTerminal* terminal) override;
    void OnIOTerminalRemoved(CIOTerminal* terminal) override;

    void FillDevices();
    // Selects the first entry of the id; the selection stays when none has it.
    void SelectById(int32_t id);
    int IndexOf(int32_t id) const;
    void Changed();

    CDMComm* m_comm;
    std::vector<Device> m_devices;
    int m_device = 0;
    Mapping m_mapping;
    // The mapping as the answer showed it: OK sends only what differs from it.
    Mapping m_answer;
    bool m_answered = false;
    bool m_available = false;
    int32_t m_unknownTerminal = kNoTerminal;
    bool m_showUnknown = false;
    std::function<void()> m_changed;
};
