/*
 * Copies the rules between the server's settings and m_values. Read has to come before Apply,
 * which sends the values whether changed or not and would otherwise send the initial false ones; a
 * remote console leaves the remote timing setting alone.
 */
#include "console/setup/TimingRulesPageModel.h"

#include "core/comm/RMComm.h"

TimingRulesPageModel::TimingRulesPageModel(CRMComm& comm, bool remoteConsole)
    : m_comm(comm), m_remoteConsole(remoteConsole) {}

void TimingRulesPageModel::Read() {
    for (int rule = 0; rule < kRuleCount; ++rule) {
        m_values[rule] = m_comm.GetSettingInt64(kKeys[rule]) == 1;
    }
}

void TimingRulesPageModel::Apply() {
    for (int rule = 0; rule < kRuleCount; ++rule) {
        if (rule == kRemoteTimingConsole && m_remoteConsole) {
            continue;
        }
        m_comm.SetSettingInt64(kKeys[rule], m_values[rule] ? 1 : 0);
    }
}
