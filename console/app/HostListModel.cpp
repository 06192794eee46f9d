/*
 * Turns the kernels heard by discovery into the list of hosts offered for connecting. OnKernelInfo
 * collects them by key, and Rebuild makes the entries from them: the local entry first, then the
 * hosts, with the refresh entry last. A kept entry survives a rebuild even when its host is not
 * heard.
 */
#include "console/app/HostListModel.h"

#include "core/foundation/TextFunctions.h"

#include <utility>

namespace {

// Discovery lists servers only.
constexpr uint32_t kServerKind = 0;
constexpr const char* kLocalHostName = "localhost";

}  // namespace

HostListModel::HostListModel(uint8_t ownProduct, ComputerId ownComputer, std::string localText,
                             std::string refreshText)
    : m_ownProduct(ownProduct),
      m_ownComputer(ownComputer),
      m_localText(std::move(localText)),
      m_refreshText(std::move(refreshText)) {}

std::string HostListModel::FormatComputerId(ComputerId computer) {
    // The low 32 bits of the id go first, then the high 32 bits.
    return FormatMacAddress(static_cast<uint32_t>(computer), static_cast<uint32_t>(computer >> 32),
                            false);
}

void HostListModel::OnKernelInfo(const CKernelInfo& info) {
    const auto found = m_hosts.find(info.m_key);
    if (found == m_hosts.end()) {
        m_hosts.emplace(info.m_key, info);
    } else {
        // A repeated announcement replaces the earlier one under the same key.
        found->second = info;
    }
}

void HostListModel::ClearHosts() {
    m_hosts.clear();
}

int HostListModel::FindEntry(const std::string& text) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].text == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void HostListModel::RemoveEntry(const std::string& text) {
    const int index = FindEntry(text);
    if (index >= 0) {
        m_entries.erase(m_entries.begin() + index);
    }
}

void HostListModel::Rebuild(bool reset, const std::string& lastConnectedHost) {
    if (reset) {
        m_entries.clear();
    }
    bool localServer = false;
    std::string chosen;
    for (const auto& [key, host] : m_hosts) {
        if (!host.CheckCount()) {
            // Without a reset, entries of earlier rebuilds are still in the list, so a host that
            // fails the check must be taken out by name.
            RemoveEntry(host.m_hostName);
            continue;
        }
        if (host.m_productNumber != m_ownProduct || host.m_processKind != kServerKind) {
            continue;
        }
        // The own computer is not listed under its host name; it appears as the local entry.
        if (host.m_computerId == m_ownComputer) {
            localServer = true;
            continue;
        }
        // One entry for each name: a second host with the same name adds nothing.
        if (FindEntry(host.m_hostName) < 0) {
            m_entries.push_back({host.m_hostName, host.m_address});
        }
        if (!lastConnectedHost.empty() && FormatComputerId(host.m_computerId) == lastConnectedHost) {
            chosen = host.m_hostName;
        }
    }
    const bool keptLocal = m_kept && m_kept->text == m_localText;
    // Removed and inserted again, so it stands at the front just once, or goes when it no longer
    // applies.
    RemoveEntry(m_localText);
    if (localServer || keptLocal) {
        m_entries.insert(m_entries.begin(), Entry{m_localText, 0});
    }
    // Taken out before anything more is appended and put back at the end, so it stays last after
    // repeated rebuilds.
    RemoveEntry(m_refreshText);
    if (m_kept && !keptLocal && FindEntry(m_kept->text) < 0) {
        m_entries.push_back(*m_kept);
    }
    // The last connected host, if found, is preferred to the kept entry.
    if (chosen.empty() && m_kept) {
        chosen = m_kept->text;
    }
    m_entries.push_back({m_refreshText, 0});
    // Index 0 is valid as the fallback because the refresh entry is always in the list; with no
    // other entry, that one is selected.
    const int noted = chosen.empty() ? -1 : FindEntry(chosen);
    m_selection = noted >= 0 ? noted : 0;
    m_enabled = true;
}

void HostListModel::OnRefreshChosen(const std::string& lastConnectedHost) {
    m_enabled = false;
    // Forgetting the hosts first leaves just the kept entry, if there is one, and the refresh
    // entry until new announcements arrive.
    ClearHosts();
    Rebuild(true, lastConnectedHost);
}

HostListModel::Entry HostListModel::EntryFor(const std::string& host, ComputerId computer,
                                             uint32_t address) const {
    return computer == m_ownComputer ? Entry{m_localText, 0} : Entry{host, address};
}

std::string HostListModel::HostToResolve(const std::string& text) const {
    // The local entry's text is a caption and not a host name, so it is replaced before resolving.
    return text == m_localText ? std::string(kLocalHostName) : text;
}
