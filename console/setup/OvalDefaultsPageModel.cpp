/*
 * Holds the oval settings between Read, which loads them from the comm, and Apply, which writes
 * them back. The setters change only this copy, and they carry the rules linking one setting to
 * another.
 */
#include "console/setup/OvalDefaultsPageModel.h"

#include "core/comm/RMComm.h"

#include <limits>

namespace {

// 1 or -1 (an unset key included) is the first choice, 2 the second; anything else neither.
int Choice(int64_t value) {
    const int32_t low = SettingLow32(value);
    if (low == 1 || low == -1) {
        return 1;
    }
    return low == 2 ? 2 : 0;
}

int32_t Written(int choice) {
    return choice == 1 || choice == 2 ? choice : -1;
}

}  // namespace

OvalDefaultsPageModel::OvalDefaultsPageModel(CRMComm& comm) : m_comm(comm) {}

void OvalDefaultsPageModel::Read() {
    // Method and scheme are loaded before SetOval, which fills in defaults only where they are
    // kNone. SetSandbagging comes last, so its value decides whether the time is enabled after a
    // read.
    m_method = Choice(m_comm.GetSettingInt64("Lineup Method"));
    m_scheme = Choice(m_comm.GetSettingInt64("Lineup Scheme"));
    SetOval(m_comm.GetSettingInt64("Enable Oval") == 1);
    SetSandbagging(m_comm.GetSettingInt64("Enable Sandbagging") == 1);
    const int64_t time = m_comm.GetSettingInt64("Sandbagging Time");
    // The largest int64 becomes 0 instead of being shown as a duration.
    m_time = time == std::numeric_limits<int64_t>::max() ? 0 : time;
}

void OvalDefaultsPageModel::SetOval(bool on) {
    m_oval = on;
    m_timeEnabled = on;
    if (on) {
        if (m_method == kNone) {
            m_method = kBackToLastCompletedLap;
        }
        if (m_scheme == kNone) {
            m_scheme = kCurrentResult;
        }
    }
}

void OvalDefaultsPageModel::SetSandbagging(bool on) {
    m_sandbagging = on;
    m_timeEnabled = on;
}

// With the oval features off, the stored sandbagging time is left untouched, and the -1 written
// for method and scheme reads back as the first choice.
void OvalDefaultsPageModel::Apply() {
    if (!m_oval) {
        m_comm.SetSettingInt("Enable Oval", 0);
        m_comm.SetSettingInt("Lineup Method", -1);
        m_comm.SetSettingInt("Lineup Scheme", -1);
        m_comm.SetSettingInt("Enable Sandbagging", 0);
        return;
    }
    m_comm.SetSettingInt("Enable Oval", 1);
    m_comm.SetSettingInt("Lineup Method", Written(m_method));
    m_comm.SetSettingInt("Lineup Scheme", Written(m_scheme));
    m_comm.SetSettingInt("Enable Sandbagging", m_sandbagging ? 1 : 0);
    m_comm.SetSettingInt64("Sandbagging Time", m_time);
}
