#pragma once

#include "console/setup/SettingsPageModel.h"

#include <array>

class CRMComm;

// The six system-wide timing rules, each a server setting that is 1 or 0 (anything but 1 reads
// as 0). The remote timing page can be switched only from a console on the server's computer.
class TimingRulesPageModel : public SettingsPageModel {
public:
    enum Rule {
        kDnfOnStop,           // "set_dnf_on_stop"
        kDnfMoveToBottom,     // "dnf_move_to_bottom": the second choice of the DNF drop-down
        kBestInPit,           // "set_best_in_pit"
        kBestSkipSecondTime,  // "best_skip_second_time": the second choice of the tie drop-down
        kSectionTimesUnderRed,
        kRemoteTimingConsole,
        kRuleCount
    };
    static constexpr const char* kKeys[kRuleCount] = {"set_dnf_on_stop",
                                                      "dnf_move_to_bottom",
                                                      "set_best_in_pit",
                                                      "best_skip_second_time",
                                                      "sections_times_under_red_flag",
                                                      "enable_remote_timing_console"};

    // `remoteConsole`: this console runs on another computer than the server.
    TimingRulesPageModel(CRMComm& comm, bool remoteConsole);

    void Read() override;
    void Apply() override;

    bool Get(Rule rule) const { return m_values.at(rule); }
    void Set(Rule rule, bool on) { m_values.at(rule) = on; }
    bool CanSetRemoteTiming() const { return !m_remoteConsole; }

private:
    CRMComm& m_comm;
    bool m_remoteConsole;
    std::array<bool, kRuleCount> m_values{};
};
