/*
 * Keeps the scoreboard stream's settings and is the gate through which records reach the serial
 * line and the TCP clients. The settings come in two parts, common and own, written and read in
 * that order. SendRecord checks the enable and hold state first, then numbers the record, so a
 * dropped record uses up no sequence number.
 */
#include "feeds/sorvane/OutputStreamSorvane.h"

#include <algorithm>
#include <utility>

#include "core/comm/FeedPayloads.h"
#include "core/kernel/BaseModule.h"
#include "feeds/transport/DFSerialPort.h"
#include "feeds/transport/TCPIPServer.h"

COutputStreamSorvane::COutputStreamSorvane(CBaseModule& owner, std::string firstName,
                                           std::string secondName, int32_t port)
    : COutputStream(owner, firstName, secondName, port) {
    // The names are still needed here, so they are not moved into the base class. "DataFeed" and
    // "Sorvane" give "DataFeed/Sorvane/".
    m_prefix = firstName + "/" + secondName + "/";
}

void COutputStreamSorvane::LoadSettings() {
    LoadCommonSettings();
    CBaseModule& owner = GetOwner();
    owner.KernelGetSettingInt(Key("EnableSP"), m_enableSP, 0);
    owner.KernelGetSettingInt(Key("EnableSR"), m_enableSR, 0);
    // The present value is its own default, so loading without a stored value leaves it as it is.
    owner.KernelGetSettingInt(Key("CorEnable"), m_corEnable, m_corEnable);
    owner.KernelGetSettingInt(Key("NumberOfLines"), m_numberOfLines, kDefaultNumberOfLines);
    ReopenPort();
}

void COutputStreamSorvane::SaveSettings() {
    SaveCommonSettings();
    CBaseModule& owner = GetOwner();
    owner.KernelSetSettingInt(Key("EnableSP"), m_enableSP);
    owner.KernelSetSettingInt(Key("EnableSR"), m_enableSR);
    owner.KernelSetSettingInt(Key("CorEnable"), m_corEnable);
    owner.KernelSetSettingInt(Key("NumberOfLines"), m_numberOfLines);
}

bool COutputStreamSorvane::ReadSettings(CVxBuffer& buffer) {
    FeedCommonSettings common;
    SorvaneStreamSettings own;
    // Both parts are read before either is applied: a payload cut short in the second part changes
    // nothing.
    if (!common.ReadFrom(buffer) || !own.ReadFrom(buffer)) {
        LogRefusedSettings();
        return false;
    }
    if (!ApplyCommonSettings(common)) {
        return false;
    }
    m_corEnable = own.corEnable;
    m_enableSP = own.enableSP;
    m_enableSR = own.enableSR;
    m_numberOfLines = own.numberOfLines;
    return true;
}

void COutputStreamSorvane::WriteSettings(CVxBuffer& buffer) {
    GetCommonSettings().WriteTo(buffer);
    SorvaneStreamSettings{{}, m_corEnable, m_enableSP, m_enableSR, m_numberOfLines}.WriteTo(buffer);
}

bool COutputStreamSorvane::SendRecord(uint32_t kind, const std::string& record) {
    // A stream switched off drives neither output, whatever is still open.
    if (!IsEnabled() || (m_hold && kind != kKindHeartbeat)) {
        return false;
    }
    // Kind 2 with sequence 5 gives the key 0x20000005. After 0x0FFFFFFF the counter becomes
    // 0x10000000, and the mask takes it back to 0 here, before it can spill into the kind bits.
    m_sequence &= kSequenceMask;
    const uint32_t key = (kind << 28) | m_sequence;
    GetSerialPort().SendIfOpen(CDFSerialPort::MakeKey(key), record);
    // A server that does not run has no thread to pass the records on: nothing is kept for it.
    if (GetServer().IsRunning()) {
        GetServer().SendToClients(record);
    }
    ++m_sequence;
    // True means that the record passed the gate, even with no client connected.
    return true;
}

size_t COutputStreamSorvane::CharacterBoundary(const std::string& formatted, size_t cut) const {
    return std::min(cut, formatted.size());
}
