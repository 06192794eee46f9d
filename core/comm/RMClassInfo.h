#pragma once

#include "core/model/CompetitorsObserver.h"

#include <cstdint>
#include <map>
#include <string>

class CBaseCompetitor;
class CBaseEvent;

// The numbers of the competitor classes, taken from the class entries of the competitor
// database: a competitor whose last name is "ClassCompetitor" names a class in its class text
// and gives its number as its correction laps less one. A class that no entry names gets a
// number from 0 to 7 from its name's CRC-32, and keeps it. Scoreboard feeds ask for the number
// of a class name.
//
// Used on the thread of the store whose event it watches.
class CRMClassInfo : public CCompetitorsObserver {
public:
    static constexpr const char* kClassEntryName = "ClassCompetitor";

    CRMClassInfo() = default;
    ~CRMClassInfo() override;

    // Watches the event's competitors and enters the class entries it holds, in id order;
    // nothing for null. The classes known so far stay.
    void SetEvent(CBaseEvent* event);
    // Enters or overwrites the competitor's class when it is a class entry; others are ignored.
    void AddClass(const CBaseCompetitor& competitor);
    // Reloaded, added and modified competitors enter their classes again; a removed class entry
    // keeps its number.
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;

    int32_t GetClassNumber(const std::string& name);
    size_t GetClassCount() const { return m_classes.size(); }

private:
    void AddClasses(CBaseEvent& event);

    std::map<std::string, int32_t> m_classes;
};
