#pragma once

#include "core/foundation/ObjectVector.h"

#include <memory>
#include <type_traits>

// The pending changes of one container: records created, modified or deleted by the user and
// not yet sent to the server. It owns every pending object until ClearAll deletes it; callers
// fill the objects returned by New and Modify in place and never delete them.
//
// TModify is the modification class of the record kind; it derives from TBase and its default
// constructor gives the record kind's default values.
template <typename TBase, typename TModify>
class CModifyVector {
    static_assert(std::is_base_of_v<TBase, TModify>, "a modification record derives from its base");

public:
    CModifyVector() = default;
    virtual ~CModifyVector() { ClearAll(); }
    CModifyVector(const CModifyVector&) = delete;
    CModifyVector& operator=(const CModifyVector&) = delete;

    // A new record with default values, queued as an addition.
    TModify* New() { return Queue(m_additions); }

    // A copy of the record (its id included), queued as a modification.
    TModify* Modify(const TBase& record) { return QueueCopy(m_modifications, record); }

    // A copy of the record, queued as a deletion.
    void Delete(const TBase& record) { QueueCopy(m_deletions, record); }

    // The lists in the order their entries were queued, for the committer to walk.
    CObjectVector<TModify>& GetAdditions() { return m_additions; }
    CObjectVector<TModify>& GetModifications() { return m_modifications; }
    CObjectVector<TModify>& GetDeletions() { return m_deletions; }

    // Deletes the pending objects the predicate picks from the three lists; the others stay
    // queued in their order. The number of objects deleted.
    template <typename Pick>
    size_t DiscardIf(Pick pick) {
        size_t discarded = 0;
        for (CObjectVector<TModify>* list : {&m_additions, &m_modifications, &m_deletions}) {
            for (size_t i = list->GetCount(); i-- > 0;) {
                TModify* object = list->GetAt(i);
                if (object != nullptr && pick(*object)) {
                    list->RemoveAt(i);
                    delete object;
                    ++discarded;
                }
            }
        }
        return discarded;
    }

    // Deletes the pending objects of the additions, then the modifications, then the deletions,
    // and empties the three lists.
    void ClearAll() {
        m_additions.DeleteAll();
        m_modifications.DeleteAll();
        m_deletions.DeleteAll();
    }

private:
    static TModify* Queue(CObjectVector<TModify>& list) {
        auto object = std::make_unique<TModify>();
        list.Add(object.get());
        return object.release();
    }

    static TModify* QueueCopy(CObjectVector<TModify>& list, const TBase& record) {
        auto object = std::make_unique<TModify>();
        // A modification class that says what it takes over from a record (an assignment from
        // TBase) copies that way; any other takes every field through the base's copy.
        if constexpr (std::is_assignable_v<TModify&, const TBase&>) {
            *object = record;
        } else {
            static_cast<TBase&>(*object) = record;
        }
        list.Add(object.get());
        return object.release();
    }

    CObjectVector<TModify> m_additions;
    CObjectVector<TModify> m_modifications;
    CObjectVector<TModify> m_deletions;
};
