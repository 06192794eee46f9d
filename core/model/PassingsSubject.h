#pragma once

#include "core/model/Subject.h"

#include <cstddef>
#include <cstdint>

class CBasePassing;
class CPassingsObserver;
template <typename T>
class CObjectVector;

// The passings of a run, or those of all runs that the data store receives. Observers derive
// from CPassingsObserver and attach to it. The subject also says whose passings these are and
// how their times of day are worked out. A copy takes the run and the time rule, not the
// observers.
class CPassingsSubject : public CSubject<CPassingsSubject, CPassingsObserver> {
public:
    static constexpr uint32_t kNoRun = 0xFFFFFFFF;

    // Tells every observer that the subject is gone.
    ~CPassingsSubject() override;

    // Calls OnPassingsChanged of every observer, in attach order. The list holds the passings
    // added or modified (null for a reload) and lives only during the call.
    virtual void Notify(int32_t kind, CObjectVector<CBasePassing>* passings, int64_t requestNumber);

    // The run whose passings the subject publishes; kNoRun when it is not a run's.
    uint32_t GetRunId() const { return m_runId; }
    void SetRunId(uint32_t runId) { m_runId = runId; }
    // Whether the times of day of the passings are worked out from their UTC times (the owning
    // run's setting).
    bool GetUseUtcTime() const { return m_useUtcTime; }
    void SetUseUtcTime(bool useUtcTime) { m_useUtcTime = useUtcTime; }

private:
    uint32_t m_runId = kNoRun;
    bool m_useUtcTime = false;
};
