/*
 * Holds the I/O mapping of the J6 appliance: the terminals on offer, the chosen one and the event
 * of each channel. Read only requests the mapping; the answer arrives in OnIOEvents, and until
 * then Apply sends nothing. The mapping as answered is kept apart from the edited one, so that
 * Apply sends only when they differ. Terminal callbacks keep the list current and correct the
 * chosen index along with it.
 */
#include "console/setup/IOEventsPageModel.h"

#include "core/comm/DMComm.h"
#include "core/model/IOTerminal.h"

IOEventsPageModel::IOEventsPageModel(CDMComm* comm) : m_comm(comm) {
    // Entry 0 stands for no terminal and is never removed, so index 0 is valid even with an empty
    // terminal list.
    m_devices.push_back({kNoTerminal, {}});
    AttachComm(m_comm);
}

IOEventsPageModel::~IOEventsPageModel() = default;

void IOEventsPageModel::Read() {
    FillDevices();
    m_device = 0;
    m_mapping = {};
    // Reset before GetIOEvents asks, so that this cannot wipe out the new answer.
    m_answered = false;
    m_available = m_comm != nullptr && m_comm->GetApplianceState().connected != 0;
    if (m_comm != nullptr) {
        m_comm->GetIOEvents();
    }
}

bool IOEventsPageModel::IsEnabled() const {
    return m_answered && m_available;
}

const char* IOEventsPageModel::GetCaptionKey() const {
    return m_available ? "lgLabel_IOEvents_Settings" : "lgLabel_IOEvents_Settings_Not_Available";
}

void IOEventsPageModel::SelectDevice(int index) {
    if (index >= 0 && index < static_cast<int>(m_devices.size())) {
        m_device = index;
    }
}

IOEventsPageModel::Mapping IOEventsPageModel::GetMapping() const {
    Mapping shown = m_mapping;
    // The terminal comes from the chosen list entry; the one inside m_mapping is not kept up to
    // date.
    shown.terminal = m_devices.at(m_device).id;
    return shown;
}

void IOEventsPageModel::Apply() {
    if (!IsEnabled()) {
        return;
    }
    const Mapping shown = GetMapping();
    if (shown == m_answer) {
        return;
    }
    VdmIOEvents events;
    events.terminalId = shown.terminal;
    // The event's channel member carries the restriction switch as 1 or 0, and OnIOEvents reads it
    // back the same way.
    events.channel = shown.restrict ? 1 : 0;
    events.events = shown.events;
    m_comm->SetIOEvents(events);
}

void IOEventsPageModel::OnApplianceState(const std::string&, const std::string&, const std::string&,
                                         const std::string&, int32_t connected, uint32_t, int32_t) {
    m_available = connected != 0;
    m_showUnknown = false;
    Changed();
}

void IOEventsPageModel::OnIOEvents(int32_t terminalId, int32_t channel,
                                   const std::array<uint32_t, 8>& events) {
    SelectById(terminalId);
    m_mapping.restrict = channel != 0;
    m_mapping.events = events;
    m_answered = true;
    // Taken from GetMapping, not from the arguments: when terminalId is not listed, the shown
    // terminal differs from the server's, and that alone does not make Apply send.
    m_answer = GetMapping();
    m_available = m_comm != nullptr && m_comm->GetApplianceState().connected != 0;
    m_showUnknown = !m_available;
    m_unknownTerminal = terminalId;
    Changed();
}

void IOEventsPageModel::FillDevices() {
    // Drops the terminals and keeps entry 0.
    m_devices.resize(1);
    if (m_comm == nullptr) {
        return;
    }
    for (const CIOTerminal* terminal : m_comm->GetIOTerminalList()) {
        m_devices.push_back({static_cast<int32_t>(terminal->GetId()), terminal->GetName()});
    }
}

void IOEventsPageModel::OnIOTerminalsRefreshed() {
    // A terminal still listed stays chosen: a list sent again must not change the mapping the
    // operator confirms.
    const int32_t selected = m_devices.at(m_device).id;
    FillDevices();
    // SelectById leaves the index alone when the id is gone, and the old index could lie past the
    // end of a shorter list.
    m_device = 0;
    SelectById(selected);
    Changed();
}

void IOEventsPageModel::OnIOTerminalAdded(CIOTerminal* terminal) {
    m_devices.push_back({static_cast<int32_t>(terminal->GetId()), terminal->GetName()});
    Changed();
}

void IOEventsPageModel::OnIOTerminalChanged(CIOTerminal* terminal) {
    const int index = IndexOf(static_cast<int32_t>(terminal->GetId()));
    // Excludes both -1, not found, and the fixed entry 0.
    if (index > 0) {
        m_devices[index].name = terminal->GetName();
        Changed();
    }
}

void IOEventsPageModel::OnIOTerminalRemoved(CIOTerminal* terminal) {
    const int index = IndexOf(static_cast<int32_t>(terminal->GetId()));
    if (index <= 0) {
        return;
    }
    // Keeps the same terminal chosen as the rows move up: with row 3 chosen, removing row 1 makes
    // it row 2, while removing row 3 itself falls back to entry 0.
    if (m_device == index) {
        m_device = 0;
    } else if (m_device > index) {
        --m_device;
    }
    m_devices.erase(m_devices.begin() + index);
    Changed();
}

int IOEventsPageModel::IndexOf(int32_t id) const {
    for (size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void IOEventsPageModel::SelectById(int32_t id) {
    const int index = IndexOf(id);
    if (index >= 0) {
        m_device = index;
    }
}

void IOEventsPageModel::Changed() {
    // No handler is set before the page is initialized or after it is destroyed.
    if (m_changed) {
        m_changed();
    }
}
