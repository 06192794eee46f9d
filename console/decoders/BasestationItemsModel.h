#pragma once

#include "platform/ui/ZMenuItem.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CDMComm;
class CDMDecoder;
class CDMStatus;

// The rules of the RF base-station list, without widgets: one line per Quarnet base station the
// client holds on a port (device class 2), with the temperature, supply voltage and satellites of
// its latest status, or a single invitation line while there is none; the pictures, texts and
// menu of a line, and what its commands and double clicks do. Lines are keyed by decoder id and
// look the record up when asked. User interface thread.
class BasestationItemsModel {
public:
    static constexpr uint8_t kQuarnetClass = 2;
    // The key of the invitation line.
    static constexpr int kInvitationKey = -1;
    static constexpr int kLineHeight = 70;
    // The invitation line's picture: an antenna, not connected.
    static constexpr int kInvitationType = 53;
    static constexpr uint8_t kBroadcastMode = 1;
    static constexpr uint8_t kNoReading = 255;

    enum Command : uint32_t {
        kNewBasestation = 31000,
        kReconnect = 31001,
        kDisconnect = 31002,
        kSettings = 32003,
    };

    struct Readings {
        uint8_t temperature = kNoReading;  // 200 or 255: none
        uint8_t voltage = kNoReading;      // tenths of a volt; shown at 81 to 254
        uint8_t satellites = kNoReading;   // 255: none
    };

    explicit BasestationItemsModel(CDMComm& comm);

    // The decoder was added, changed or listed: a base station on a port gets a line, one that
    // lost its port loses it. True when the lines changed.
    bool Update(const CDMDecoder& decoder);
    // Every decoder of the client, as after a decoder list; lines of records no longer held go.
    void Refill();
    // The server is lost: no lines.
    void Clear() { m_lines.clear(); }
    // The readings of the status's base station; false when it has no line.
    bool OnStatus(const CDMStatus& status);

    // The decoder ids of the lines in their order (by id); none while the invitation shows.
    std::vector<uint32_t> GetLineIds() const;
    bool ShowsInvitation() const { return m_lines.empty(); }
    // Null for a decoder without line.
    const Readings* GetReadings(uint32_t decoderId) const;
    // The sort key of a line: the id in the high 32 bits; the invitation's is 0xFFFFFFFF.
    static int64_t SortKey(int key);

    // The picture of a base station: its type's in its connected or not connected look, the next
    // one while it broadcasts connected.
    static int Image(const CDMDecoder& decoder);
    static int InvitationImage();
    // The mark over it: 1 not connected, 0 healthy, 4 a problem.
    static int Overlay(const CDMDecoder& decoder);
    // The GPS picture of a connected base station on GPS; none otherwise.
    static std::optional<int> GpsImage(const CDMDecoder& decoder);
    // Where it is reached: its network port's host, "COM Port n" for a serial port, its address
    // when the client holds no such port.
    std::string ReachedText(const CDMDecoder& decoder) const;
    // The reading lines; empty when the reading is none.
    static std::string TemperatureText(const Readings& readings);
    static std::string VoltageText(const Readings& readings);
    static std::string SatellitesText(const Readings& readings);

    // The context menu of a line's decoder; none for the invitation or a decoder not held.
    std::vector<ZMenuItem> ContextMenu(int key) const;
    // The commands after a double click on the line: the new base station wizard on the
    // invitation, then the settings for a base station that is not connected (opened only when
    // it is connected by then), or the settings of a connected one.
    std::vector<Command> DoubleClickCommands(int key) const;
    // Whether the settings may open for the line's decoder now.
    bool CanOpenSettings(int key) const;
    // Disconnects the line's base station (the operator confirmed): closes its port when the
    // client holds it and sends the pending changes. False when nothing was sent.
    bool Disconnect(int key);

private:
    const CDMDecoder* Find(int key) const;

    CDMComm& m_comm;
    std::map<uint32_t, Readings> m_lines;
};
