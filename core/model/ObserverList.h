#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

// The observers of one subject, in the order they attached, none twice; not owned.
//
// Observers attach and detach from inside notifications (a window that closes itself, or one
// that opens another view). A notification therefore walks by position, and removing an
// observer moves the position of every walk under way with it: each observer that is still
// attached when its turn comes is called exactly once, one that detached before its turn is not
// called, and one that attached during the walk is called in the same walk. Walks may nest (an
// observer that makes the subject notify again). When the subject itself is destroyed during a
// walk, the walk ends after the observer that destroyed it.
//
// Used on one thread, the subject's.
template <typename TObserver>
class CObserverList {
public:
    CObserverList() = default;
    ~CObserverList() {
        for (Walk* walk = m_walks; walk != nullptr; walk = walk->outer) {
            walk->listAlive = false;
        }
    }
    CObserverList(const CObserverList&) = delete;
    CObserverList& operator=(const CObserverList&) = delete;

    size_t GetCount() const { return m_observers.size(); }
    TObserver* GetAt(size_t index) const { return m_observers[index]; }
    bool Contains(const TObserver* observer) const { return Find(observer) < m_observers.size(); }

    // Appends the observer when it is absent.
    void Add(TObserver* observer) {
        if (observer != nullptr && !Contains(observer)) {
            m_observers.push_back(observer);
        }
    }

    // Removes the observer when present; the others keep their order.
    void Remove(const TObserver* observer) {
        const size_t index = Find(observer);
        if (index >= m_observers.size()) {
            return;
        }
        m_observers.erase(m_observers.begin() + static_cast<std::ptrdiff_t>(index));
        for (Walk* walk = m_walks; walk != nullptr; walk = walk->outer) {
            if (index < walk->next) {
                --walk->next;
            }
        }
    }

    // Calls call(observer) for every observer, in attach order.
    template <typename Call>
    void ForEach(Call&& call) {
        Walk walk{0, m_walks, true};
        m_walks = &walk;
        const WalkGuard guard{this, &walk};
        while (walk.next < m_observers.size()) {
            TObserver* observer = m_observers[walk.next++];
            call(observer);
            if (!walk.listAlive) {
                return;
            }
        }
    }

    // Removes the observers one by one, the first first, and tells each that the subject is
    // gone (observer->SubjectDestroyed(subject)). Called by the dying subject.
    template <typename TSubject>
    void ReleaseAll(TSubject* subject) {
        while (!m_observers.empty()) {
            TObserver* observer = m_observers.front();
            Remove(observer);
            observer->SubjectDestroyed(subject);
        }
    }

private:
    struct Walk {
        size_t next;  // position of the next observer to call
        Walk* outer;  // the walk that was under way when this one began
        bool listAlive;
    };
    // Ends a walk even when an observer throws.
    struct WalkGuard {
        CObserverList* list;
        Walk* walk;
        ~WalkGuard() {
            if (walk->listAlive) {
                assert(list->m_walks == walk);
                list->m_walks = walk->outer;
            }
        }
    };

    size_t Find(const TObserver* observer) const {
        size_t index = 0;
        while (index < m_observers.size() && m_observers[index] != observer) {
            ++index;
        }
        return index;
    }

    std::vector<TObserver*> m_observers;
    Walk* m_walks = nullptr;  // innermost walk under way, chained to the outer ones
};
