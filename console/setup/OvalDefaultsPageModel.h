#pragma once

#include "console/setup/SettingsPageModel.h"

#include <cstdint>

class CRMComm;

// Oval features: the line-up the timing windows generate under a yellow or red flag (method and
// scheme) and sandbagging, a time in microseconds deducted from qualifying times when a starting
// grid is built. With oval features off the line-up and sandbagging are written off.
class OvalDefaultsPageModel : public SettingsPageModel {
public:
    static constexpr int kNone = 0;
    static constexpr int kBackToLastCompletedLap = 1;
    static constexpr int kRaceUpToYellow = 2;
    static constexpr int kCurrentTrackOrder = 1;
    static constexpr int kCurrentResult = 2;

    explicit OvalDefaultsPageModel(CRMComm& comm);

    void Read() override;
    void Apply() override;

    bool IsOval() const { return m_oval; }
    // The oval check box toggled: the line-up and sandbagging controls follow it, and switching
    // it on picks a method and a scheme where none is chosen.
    void SetOval(bool on);
    int GetMethod() const { return m_method; }
    void SetMethod(int method) { m_method = method; }
    int GetScheme() const { return m_scheme; }
    void SetScheme(int scheme) { m_scheme = scheme; }
    bool IsSandbagging() const { return m_sandbagging; }
    void SetSandbagging(bool on);
    int64_t GetSandbaggingTime() const { return m_time; }
    void SetSandbaggingTime(int64_t microseconds) { m_time = microseconds; }

    bool IsLineupEnabled() const { return m_oval; }
    bool IsSandbaggingEnabled() const { return m_oval; }
    bool IsTimeEnabled() const { return m_oval && m_timeEnabled; }

private:
    CRMComm& m_comm;
    bool m_oval = false;
    int m_method = kNone;
    int m_scheme = kNone;
    bool m_sandbagging = false;
    int64_t m_time = 0;
    bool m_timeEnabled = false;
};
