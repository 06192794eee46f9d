/*
 * Stands in for a hosted module during a replay: messages it sends and lines it logs are queued in
 * memory for the caller to take. It also builds the lap edit messages that a replay feeds in.
 */
#include "server/replay/ReplayModule.h"

#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/kernel/Message.h"
#include "server/replay/RaceCase.h"
#include "server/results/LapRow.h"

#include <utility>

CReplayModule::CReplayModule() {
    KernelHooks hooks;
    // The hook holds this object's address, so the module must stay where it was constructed.
    hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
        m_sent.push_back(std::move(message));
        return 1u;
    };
    // The module runs in no container; the hooks are called only while a container is named,
    // and this module names itself: nothing ever reaches through that pointer.
    Bind(reinterpret_cast<CModuleContainer*>(this), kModuleId, std::move(hooks));
}

void CReplayModule::WriteLog(const std::string& category, const std::string& text,
                             uint8_t /*level*/, uint32_t /*context*/) {
    m_log.push_back({category, text});
}

// Gives the messages in the order sent, and null once the queue is empty.
std::unique_ptr<CMessage> CReplayModule::TakeSent() {
    if (m_sent.empty()) {
        return nullptr;
    }
    std::unique_ptr<CMessage> message = std::move(m_sent.front());
    m_sent.pop_front();
    return message;
}

std::vector<CReplayModule::LogLine> CReplayModule::TakeLog() {
    std::vector<LogLine> lines;
    // The swap hands over the lines and leaves the log empty, so no line is given twice.
    lines.swap(m_log);
    return lines;
}

std::unique_ptr<CMessage> CReplayModule::LapEditMessage(const RaceCaseLapEdit& edit) {
    RMLapRow row;
    if (edit.isFlag) {
        // The kinds are widened to 32 bits before being shifted into their places in the flag
        // word.
        row.flags = (CLapRow::kKindFlag << CLapRow::kKindShift) |
                    (uint32_t{edit.flag} << CLapRow::kFlagKindShift) |
                    (uint32_t{edit.finish} << CLapRow::kFinishKindShift);
    } else {
        row.flags = (CLapRow::kKindManual << CLapRow::kKindShift) |
                    (edit.pit ? CLapRow::kFlagPit : 0) | (edit.invalid ? CLapRow::kFlagInvalid : 0);
        row.value = edit.timeline.value_or(0);
    }
    row.passingTime = edit.time;
    auto message = std::make_unique<CMessage>(RM_LapRowAdded, kModuleId, 0, ComputerId{});
    row.WriteTo(*message, LapRowForm::kToServer);
    // Back to the start, so that reading begins with the row's first field.
    message->Rewind();
    return message;
}
