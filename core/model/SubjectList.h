#pragma once

#include <algorithm>
#include <vector>

// The subjects one observer is attached to, in the order it attached, none twice; not owned.
// The observer keeps them so that it can leave every one when it is destroyed. The subject
// side calls the subject's Attach and Detach, which a record may override to react to its first
// and last observer.
template <typename TSubject>
class CSubjectList {
public:
    CSubjectList() = default;
    CSubjectList(const CSubjectList&) = delete;
    CSubjectList& operator=(const CSubjectList&) = delete;

    bool Contains(const TSubject* subject) const {
        return std::find(m_subjects.begin(), m_subjects.end(), subject) != m_subjects.end();
    }

    // Records the subject when absent, then has the subject attach the observer. A subject that
    // refuses the observer (a record that cannot be opened) is not kept: it would never tell the
    // observer that it is gone, and the observer would leave it after it was deleted.
    template <typename TObserver>
    void Attach(TSubject* subject, TObserver* observer) {
        if (subject == nullptr) {
            return;
        }
        if (!Contains(subject)) {
            m_subjects.push_back(subject);
        }
        subject->Attach(observer);
        if constexpr (requires { subject->HasObserver(observer); }) {
            if (!subject->HasObserver(observer)) {
                Forget(subject);
            }
        }
    }

    // Forgets the subject when present, then has the subject detach the observer.
    template <typename TObserver>
    void Detach(TSubject* subject, TObserver* observer) {
        if (subject == nullptr) {
            return;
        }
        Forget(subject);
        subject->Detach(observer);
    }

    // Leaves every subject, the first first. Called by the dying observer.
    template <typename TObserver>
    void DetachAll(TObserver* observer) {
        while (!m_subjects.empty()) {
            TSubject* subject = m_subjects.front();
            m_subjects.erase(m_subjects.begin());
            subject->Detach(observer);
        }
    }

    // Removes the subject from the list when present (the subject is going away).
    void Forget(const TSubject* subject) {
        const auto it = std::find(m_subjects.begin(), m_subjects.end(), subject);
        if (it != m_subjects.end()) {
            m_subjects.erase(it);
        }
    }

private:
    std::vector<TSubject*> m_subjects;
};
