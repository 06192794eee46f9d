#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>

class CDatafeedSubject;

// A window that follows a feed module derives from it and attaches to the feed client. It
// leaves every subject when it is destroyed.
class CDatafeedObserver {
public:
    CDatafeedObserver() = default;
    CDatafeedObserver(const CDatafeedObserver&) = delete;
    CDatafeedObserver& operator=(const CDatafeedObserver&) = delete;
    virtual ~CDatafeedObserver();

    virtual void OnFeedUpdate() {}
    virtual void OnFeedConnected() {}
    virtual void OnFeedDisconnected() {}
    virtual void OnSettingsChanged() {}
    virtual void OnDefaultRepeatRates() {}
    virtual void OnFeedValue(int32_t /*value*/) {}
    virtual void OnSubjectDestroyed(CDatafeedSubject* /*subject*/) {}

    void Attach(CDatafeedSubject* subject);
    void Detach(CDatafeedSubject* subject);
    // Called only by a dying subject: forgets it, then OnSubjectDestroyed.
    void SubjectDestroyed(CDatafeedSubject* subject);

private:
    CSubjectList<CDatafeedSubject> m_subjects;
};
