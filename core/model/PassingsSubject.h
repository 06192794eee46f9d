#pragma once

#include "core/model/ObserverList.h"

#include <cstddef>
#include <cstdint>

class CBasePassing;
class CPassingsObserver;
template <typename T>
class CObjectVector;

// The passings of a run, or those of all runs that the data store receives. Observers derive
// from CPassingsObserver and attach to it. The subject also says whose passings these are and
// how their times of day are worked out.
// A copy of the subject starts without observers: they watch an object, not a value.
class CPassingsSubject {
public:
    static constexpr uint32_t kNoRun = 0xFFFFFFFF;

    CPassingsSubject() = default;
    CPassingsSubject(const CPassingsSubject& other);
    CPassingsSubject& operator=(const CPassingsSubject& other);
    // Tells every observer that the subject is gone.
    virtual ~CPassingsSubject();

    // Called by CPassingsObserver::Attach and CPassingsObserver::Detach: add the observer when
    // absent, remove it when present.
    void Attach(CPassingsObserver* observer);
    void Detach(CPassingsObserver* observer);
    size_t GetObserverCount() const { return m_observers.GetCount(); }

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
    CObserverList<CPassingsObserver> m_observers;
};
