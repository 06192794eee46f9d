#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDMComm;
struct VdmTimebase;

// The rules of the time base dialog, without widgets: whether the server picks the time base
// decoder itself, and the time zone of the decoders' time of day in whole hours from GMT. It
// starts from the values the client mirrors; OK sends the four values back in one message.
// User interface thread.
class TimebaseModel {
public:
    enum TimebaseLine : int { kAutomaticLine = 0, kManualLine = 1 };
    struct ZoneLine {
        std::string text;
        int32_t offsetSeconds = 0;
    };

    explicit TimebaseModel(const VdmTimebase& mirrored);

    const std::vector<std::string>& GetTimebaseLines() const { return m_timebaseLines; }
    int GetTimebaseSelection() const { return m_timebaseSelection; }
    void SelectTimebase(int line);
    // The 25 lines from -12 GMT to 12 GMT.
    const std::vector<ZoneLine>& GetZoneLines() const { return m_zoneLines; }
    // -1 when the mirrored offset is no whole hour of that range.
    int GetZoneSelection() const { return m_zoneSelection; }
    void SelectZone(int line);
    // The server sets the zone itself while it picks the time base: the zone is chosen only
    // with the manual time base.
    bool IsZoneEnabled() const { return m_timebaseSelection == kManualLine; }

    // The values OK sends: the chosen zone with the manual time base, else the mirrored zone.
    VdmTimebase GetOkValues() const;
    // Sends them.
    void OnOK(CDMComm& comm) const;

private:
    std::vector<std::string> m_timebaseLines;
    std::vector<ZoneLine> m_zoneLines;
    int m_timebaseSelection;
    int m_zoneSelection = -1;
    uint32_t m_decoderId;
    int32_t m_offsetSeconds;
    std::string m_zoneName;
};
