/*
 * Works out the state of one request from a few stored fields. Sent starts the clock and clears
 * the previous outcome, and Answered or Failed records the new one.
 */
#include "console/exchange/RunDataAnswer.h"

#include "core/foundation/Clock.h"
#include "core/foundation/Languages.h"

void RunDataAnswer::Sent() {
    m_sent = true;
    m_answered = false;
    m_status = kDone;
    m_failure.clear();
    m_sentAtUs = CClock::Current().GetCounterTimeUs();
}

void RunDataAnswer::Answered(int32_t status) {
    m_answered = true;
    m_status = status;
}

void RunDataAnswer::Failed(std::string text) {
    m_answered = true;
    m_failure = std::move(text);
}

bool RunDataAnswer::IsOverdue() const {
    // An answer that comes late still ends the overdue state, because m_answered is tested too.
    return m_sent && !m_answered &&
           CClock::Current().GetCounterTimeUs() - m_sentAtUs >= kNoAnswerAfterUs;
}

std::string RunDataAnswer::GetText() const {
    // The failure text goes first: after Failed the status can still be kDone, which would give an
    // empty text below.
    if (!m_failure.empty()) {
        return m_failure;
    }
    if (IsOverdue()) {
        return CLanguages::CurrentText("lgMsgError_Run_Data_No_Answer");
    }
    if (!m_answered || m_status == kDone) {
        return {};
    }
    switch (m_status) {
        case kRefused:
            return CLanguages::CurrentText("lgMsgError_Run_Data_Refused");
        case kMalformed:
            return CLanguages::CurrentText("lgMsgError_Run_Data_Malformed");
        default:
            return CLanguages::CurrentText("lgMsgError_Run_Data_Failed");
    }
}
