#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CRMComm;

// The rules of the class lists without their widgets. A class is the class text its competitors
// carry, so deleting a class deletes its competitors, and the operator is told how many; letter
// case matters ("junior" is not "Junior"). The database's class list refilters the competitor
// list once a run of selection changes has rested for 100 ms. User interface thread.
class ClassListModel {
public:
    static constexpr int64_t kSelectionDelayUs = 100'000;

    // "Junior (5)".
    static std::string ItemText(const std::string& className, int32_t count);
    // The competitors of the record (a run, or an event or group; the database is 0x80000000)
    // whose class is one of the names, in id order.
    static std::vector<uint32_t> CompetitorsOf(CRMComm& comm, uint32_t recordId,
                                               const std::vector<std::string>& classes);
    // The question before deleting the classes: how many competitors go with them.
    static std::string DeleteQuestion(size_t competitors);
    // Deletes the competitors of the classes in one commit; their number (0: nothing sent).
    static size_t DeleteClasses(CRMComm& comm, uint32_t recordId,
                                const std::vector<std::string>& classes);
    // Gives the database competitors of the ids the class, in one commit; how many.
    static size_t GiveClass(CRMComm& comm, const std::vector<uint32_t>& competitorIds,
                            const std::string& className);

    // A change of the selection at the time (µs of the process clock): the filter waits.
    void SelectionChanged(int64_t nowUs);
    // True once, when the last change has rested for the delay and the classes differ from
    // those last applied (in number or by a name); they become the last applied.
    bool TakeSelection(int64_t nowUs, const std::vector<std::string>& selected);
    bool IsWaiting() const { return m_waiting; }
    const std::vector<std::string>& GetApplied() const { return m_applied; }

private:
    bool m_waiting = false;
    int64_t m_changedUs = 0;
    std::vector<std::string> m_applied;
};
