#pragma once

#include <cstdint>
#include <string>

// The wait of a run-definition wizard for the data manager's answer to its one request: sent,
// answered (with the answer's status, or a failure of the console's own), or overdue after
// kNoAnswerAfterUs on the process clock's counter. Finish waits for an answer with status 0.
// No Qt; user interface thread.
class RunDataAnswer {
public:
    enum Status : int32_t { kDone = 0, kRefused = 1, kMalformed = 2, kFailed = 3 };
    static constexpr int64_t kNoAnswerAfterUs = 10'000'000;

    void Sent();
    // The answer; a status that is not 0 is a failure.
    void Answered(int32_t status);
    // A failure of the console's own after the answer, shown with its text as it stands.
    void Failed(std::string text);

    bool IsSent() const { return m_sent; }
    bool IsDone() const { return m_answered && m_status == kDone && m_failure.empty(); }
    bool IsFailed() const { return m_answered && !IsDone(); }
    bool IsOverdue() const;
    // What the finish page says: empty while waiting in time and once done.
    std::string GetText() const;

private:
    bool m_sent = false;
    bool m_answered = false;
    int32_t m_status = kDone;
    std::string m_failure;
    int64_t m_sentAtUs = 0;
};
