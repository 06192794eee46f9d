/*
 * Keeps the app stream's two settings, switches its TCP server to match them, and formats texts as
 * quoted UTF-8. Settings from a console are read whole into a local value before a member changes,
 * so a refused payload leaves both as they were.
 */
#include "feeds/sorvane/OutputStreamAppFeedLocal.h"

#include "core/comm/FeedPayloads.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/BaseModule.h"
#include "feeds/transport/TCPIPServer.h"

void COutputStreamAppFeedLocal::LoadSettings() {
    CBaseModule& owner = GetOwner();
    owner.KernelGetSettingInt(Key("Enable"), m_enable, 0);
    owner.KernelGetSettingInt(Key("TCPIPPort"), m_tcpipPort, 0);
    ReopenPort();
}

void COutputStreamAppFeedLocal::SaveSettings() {
    CBaseModule& owner = GetOwner();
    owner.KernelSetSettingInt(Key("Enable"), m_enable);
    owner.KernelSetSettingInt(Key("TCPIPPort"), m_tcpipPort);
}

bool COutputStreamAppFeedLocal::ReadSettings(CVxBuffer& buffer) {
    AppFeedStreamSettings settings;
    if (!settings.ReadFrom(buffer)) {
        LogRefusedSettings();
        return false;
    }
    if (settings.enabled == m_enable && settings.tcpPort == m_tcpipPort) {
        return true;
    }
    m_enable = settings.enabled;
    m_tcpipPort = settings.tcpPort;
    if (m_enable != 0) {
        // With the server running on port 6000, a set with port 6100 is just stored; switching the
        // stream off and on again brings it into use.
        if (!GetServer().IsRunning()) {
            StartServer();
        }
    } else {
        StopServer();
    }
    return true;
}

void COutputStreamAppFeedLocal::WriteSettings(CVxBuffer& buffer) {
    AppFeedStreamSettings{{}, m_enable, m_tcpipPort}.WriteTo(buffer);
}

std::string COutputStreamAppFeedLocal::FormatField(const std::string& text) {
    // The outer quotes are added after QuoteSafe, so that it treats just the quotes inside the
    // text.
    return "\"" + QuoteSafe(text) + "\"";
}

size_t COutputStreamAppFeedLocal::CharacterBoundary(const std::string& formatted,
                                                    size_t cut) const {
    return Utf8Prefix(formatted, cut);
}
