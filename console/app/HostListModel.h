#pragma once

#include "core/kernel/ComputerId.h"
#include "core/kernel/KernelInfo.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The connect strip's host chooser without the combo box: the descriptions that server discovery
// reported, keyed by kernel, and the entries built from them. Servers of the own product are
// listed by computer name, one entry per name (the first keeps its address); a server on this
// computer only as the local entry on top; the refresh entry always last. A description that
// has missed four searches takes the entry of its name away, whatever its product. The server
// the console was last connected to stays listed and chosen, found or not, so that after a loss
// the operator reconnects without typing.
//
// User interface thread.
class HostListModel {
public:
    struct Entry {
        std::string text;
        uint32_t address = 0;  // network order; 0 for the local and refresh entries
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // localText and refreshText: the texts of the local and refresh entries, translated.
    HostListModel(uint8_t ownProduct, ComputerId ownComputer, std::string localText,
                  std::string refreshText);

    // Copies the description in, under its kernel's key.
    void OnKernelInfo(const CKernelInfo& info);
    // Forgets every description; the kept server stays.
    void ClearHosts();
    // The server the console connected to, by its entry: the local entry's text (address 0) or
    // its computer name and address.
    void KeepServer(Entry server) { m_kept = std::move(server); }
    // The kept server's entry for a server record: the local entry for the own computer.
    Entry EntryFor(const std::string& host, ComputerId computer, uint32_t address) const;
    // Rebuilds the entries from the descriptions (reset: from an empty list) and selects the
    // entry of the server lastConnectedHost names (12 hexadecimal digits), else the first.
    void Rebuild(bool reset, const std::string& lastConnectedHost);
    // The refresh entry was chosen: forget every description and list afresh.
    void OnRefreshChosen(const std::string& lastConnectedHost);

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    int GetSelection() const { return m_selection; }
    void SetSelection(int index) { m_selection = index; }
    size_t GetHostCount() const { return m_hosts.size(); }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    bool IsRefreshText(const std::string& text) const { return text == m_refreshText; }
    // The host name to resolve for a typed text: "localhost" for the local entry's text.
    std::string HostToResolve(const std::string& text) const;

    // The computer id as the profile keeps it: its six bytes in order, upper-case hexadecimal.
    static std::string FormatComputerId(ComputerId computer);

private:
    int FindEntry(const std::string& text) const;
    void RemoveEntry(const std::string& text);

    uint8_t m_ownProduct;
    ComputerId m_ownComputer;
    std::string m_localText;
    std::string m_refreshText;
    std::map<int64_t, CKernelInfo> m_hosts;
    std::vector<Entry> m_entries;
    std::optional<Entry> m_kept;
    int m_selection = -1;
    bool m_enabled = true;
};
