#pragma once

#include "core/comm/TwoWayMessage.h"
#include "core/kernel/ComputerId.h"

#include <cstdint>

// A two-way message as the two-way manager holds it: the console's record, with the test of
// whether an accepted message outlived its time-out and the pacing of the withdrawal requests
// that an expired message gets.
class CWM2WayMessage : public C2WayMessage {
public:
    // The first repeat of a withdrawal comes this long after the first request; each later one
    // waits twice as long as the one before, up to kMaxWithdrawalDelayUs. A decoder side that
    // never answers is then asked a few times an hour, not twice a second.
    static constexpr int64_t kFirstWithdrawalDelayUs = 5'000'000;
    static constexpr int64_t kMaxWithdrawalDelayUs = 300'000'000;

    // The console that added the message; it does not travel with the message.
    struct Sender {
        uint16_t module = 0;
        uint32_t process = 0;
        ComputerId computer = 0;
        bool operator==(const Sender&) const = default;
    };

    CWM2WayMessage() = default;

    // True when the message is accepted (status 2), has a time-out and a status time, and the
    // status time plus the time-out lies before now. Equal is not expired; a sum beyond the
    // 64-bit range is compared as the value it stands for.
    bool IsExpired() const;
    bool IsExpiredAt(int64_t nowUs) const;

    // Whether an expired message is due for a withdrawal request now: the first time it is
    // found expired, then once per back-off step.
    bool IsWithdrawalDue(int64_t nowUs) const;
    // A withdrawal request went out now: the next one waits for the next back-off step.
    void NoteWithdrawalRequested(int64_t nowUs);
    // A new status arrived: a later expiry starts the requests afresh.
    void ResetWithdrawal();
    bool IsWithdrawalPending() const { return m_withdrawalDelayUs != 0; }
    // No more withdrawal requests until the next status: one could not be delivered.
    void AbandonWithdrawal();
    bool IsWithdrawalAbandoned() const { return m_withdrawalAbandoned; }

    const Sender& GetSender() const { return m_sender; }
    void SetSender(const Sender& sender) { m_sender = sender; }

private:
    // 0 while no withdrawal was requested since the last status.
    int64_t m_withdrawalDelayUs = 0;
    int64_t m_nextWithdrawalUs = 0;
    bool m_withdrawalAbandoned = false;
    Sender m_sender;
};
