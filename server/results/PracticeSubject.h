#pragma once

#include "core/model/Subject.h"

#include <cstdint>

class CPracticeObserver;
class CPracticeRow;

// The practice table as its views see it: they attach and hear of added, modified and removed
// rows.
class CPracticeSubject : public CSubject<CPracticeSubject, CPracticeObserver> {
public:
    // Tells every observer that the subject is gone.
    ~CPracticeSubject() override;

    // Attaches the observer when it is not attached yet.
    void AddObserver(CPracticeObserver* observer);
    void RemoveObserver(CPracticeObserver* observer);

protected:
    // Calls every observer's OnPracticeChanged, in attach order.
    void Notify(int32_t kind, CPracticeRow* row, int32_t extra);
};
