#pragma once

#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/results/ResultTable.h"
#include "server/views/TheMatrix.h"

// A started race's table under the default rules, and a lap-counting line to give it laps at:
// the ground the ranking fixtures build their competitors and laps on.
class StartedRaceTable {
protected:
    StartedRaceTable() : m_table(nullptr, nullptr) {
        m_rules.SetDefaults();
        m_table.SetRuleTable(&m_rules);
        m_table.SetType(CBaseRun::kTypeRace);
        m_table.SetFlags(CBaseRun::kFlagStarted);
        m_line.SetId(257);
        m_line.SetFlags(CBaseTimeline::kLapCounter);
    }

    CTheMatrix m_rules;
    CResultTable m_table;
    CBaseTimeline m_line;
};
