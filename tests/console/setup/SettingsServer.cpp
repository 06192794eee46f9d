/*
 * Brings a client to the state just after connecting, with the chosen settings, run and fields,
 * and lets a test change the default run later. The constructor greets, delivers the full data set
 * and then the extra fields, and finally clears the record of sent messages so that a test sees
 * only its own. ModifyDefaultRun goes the whole way round: modify, commit, then read the answer.
 */
#include "tests/console/setup/SettingsServer.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/model/BaseField.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyField.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/fakes/DataManagerForms.h"

namespace {

constexpr uint32_t kDefaultRunId = 0x40000000;

}  // namespace

SettingsServer::SettingsServer(const Options& options) {
    // Every log line is kept, the settings' level 100 included.
    m_rm.m_module.SetMaxLogPriority(255);
    m_rm.Greet();
    ServerForms::FullDataSet set;
    set.events = {{0x80000000, "Competitor Database"}, {RMCommFixture::kEvent, "Club race"}};
    set.runs = {
        {RMCommFixture::kRun, options.running ? CBaseRun::kFlagStarted : CBaseRun::kFlagStopped}};
    set.settings = options.settings;
    set.defaultRun = options.defaultRun;
    m_rm.Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
    // The data set brings "Team" as the first competitor field.
    for (int field = 2; field <= options.fields; ++field) {
        // "Team" counts as the first field, so a count of 7 adds "Field 2" to "Field 7", and a
        // count below 2 adds none.
        m_rm.Deliver(DM_AddField, [field](CVxBuffer& buffer) {
            DMFieldPosition position;
            position.kind = CModifyField::kCompetitorFields;
            position.WriteTo(buffer, false);
            CBaseField added;
            added.SetFieldName("Field " + std::to_string(field));
            WriteVxObject(buffer, added);
        });
    }
    m_rm.ClearSent();
}

void SettingsServer::ModifyDefaultRun(uint32_t flags, int64_t minimumLapTime,
                                      uint8_t finishMethod) {
    CRun* run = m_rm.Comm().FindRun(kDefaultRunId);
    CModifyRun* modified = m_rm.Comm().ModifyRun(kDefaultRunId);
    // Without a default run nothing is committed.
    if (run == nullptr || modified == nullptr) {
        return;
    }
    modified->SetFlags(flags);
    modified->SetMinimumLapTime(minimumLapTime);
    modified->SetFinishMethod(finishMethod);
    m_rm.Comm().CommitChanges(0, 0);
    m_rm.Answer();
}
