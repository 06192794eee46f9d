/*
 * Stores a class and its image by editing competitors, since the class is no more than their text.
 * AddClass() and RenameClass() queue their changes and end with one commit; QueueHolder() never
 * commits, so whoever calls it must. The store is held by reference and has to outlive the model.
 */
#include "console/events/ClassModel.h"

#include "core/comm/RMComm.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"

#include <vector>

ClassModel::ClassModel(CRMComm& comm, uint32_t containerId)
    : m_comm(comm), m_container(containerId) {}

std::string ClassModel::HolderRegistration(const std::string& className) {
    return className + kHolderName;
}

// For "Junior" the pair is "JuniorClassCompetitor" and "JuniorClassCompetitorD".
std::string ClassModel::HolderDriverRegistration(const std::string& className) {
    return HolderRegistration(className) + "D";
}

int ClassModel::ImageOf(const std::string& className) const {
    return m_comm.LookupNameIndex(className);
}

// In an event or run this does nothing, so an image chosen there is not stored by way of a new
// holder. Image 4 is written as 5 laps, no image as 0.
void ClassModel::QueueHolder(const std::string& name, int image) {
    if (m_container != kCompetitorDatabase) {
        return;
    }
    CModifyCompetitor* holder = m_comm.NewCompetitor(kCompetitorDatabase);
    if (holder == nullptr) {
        return;
    }
    holder->SetClass(name);
    holder->SetLastName(kHolderName);
    holder->SetRegistration(HolderRegistration(name));
    holder->SetDriverRegistration(HolderDriverRegistration(name));
    holder->SetCorrectionLaps(HolderLaps(image));
}

void ClassModel::AddClass(const std::string& name, int image) {
    QueueHolder(name, image);
    m_comm.CommitChanges(0, 0);
}

void ClassModel::RenameClass(const std::string& oldName, const std::string& newName, int image) {
    // The ids first: the walk must not be disturbed by the modifications it makes.
    std::vector<uint32_t> ids;
    for (CBaseCompetitor* competitor = m_comm.GetFirstCompetitor(m_container);
         competitor != nullptr; competitor = m_comm.GetNextCompetitor(m_container)) {
        if (competitor->GetClass() == oldName) {
            ids.push_back(competitor->GetId());
        }
    }
    bool holderFound = false;
    for (const uint32_t id : ids) {
        CModifyCompetitor* competitor = m_comm.ModifyCompetitor(m_container, id);
        // A competitor the store no longer gives out is passed over; the others are still renamed.
        if (competitor == nullptr) {
            continue;
        }
        if (competitor->GetLastName() == kHolderName) {
            // Without a chosen image the holder keeps its laps, and so its old picture.
            // holderFound may stay false then, because the test after the loop asks for an image
            // as well.
            if (image != kNoImage) {
                competitor->SetCorrectionLaps(HolderLaps(image));
                holderFound = true;
            }
            // A holder left with the old name's registration would clash with the holder made
            // when the old name is created again (registrations are unique in the database).
            competitor->SetRegistration(HolderRegistration(newName));
            competitor->SetDriverRegistration(HolderDriverRegistration(newName));
        }
        competitor->SetClass(newName);
    }
    if (image != kNoImage && !holderFound) {
        QueueHolder(newName, image);
    }
    m_comm.CommitChanges(0, 0);
}
