#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CRMComm;
class CRMLapViewRow;

// The passing list's corrections as modification copies: each operator action takes a copy of
// every row it changes (CRMComm::ModifyLapViewRow) or of the competitors it changes, sets its
// fields and ends in one commit, so that the result manager gets one message of modified rows
// per action. Nothing changes locally until the server's answer comes back through the lap
// view. When a copy cannot be had part-way, or the commit fails, everything the action queued
// is discarded, so that no later commit sends half of it. Rows are named by id and looked up
// in the run's lap view; a row it no longer holds is passed over. Without widgets.
class PassingCommands {
public:
    enum class Mark {
        kDelete,
        kUndelete,
        kInvalidate,
        kValidate,
        kClearCorrection,
        kUnassign,
    };

    PassingCommands(CRMComm& comm, uint32_t runId);

    // Whether the action changes the row: delete and undelete every row, invalidate and
    // validate every row but flags, clearing the correction a corrected row, unassigning a
    // manual or photocell passing that has a competitor.
    static bool Fits(Mark mark, const CRMLapViewRow& row);
    // Sets the field on a copy of each row it fits, then commits; the number of rows sent (0:
    // nothing was sent).
    size_t Apply(Mark mark, const std::vector<uint32_t>& rowIds);
    // The row's time of day, for a drop.
    bool MoveTime(uint32_t rowId, int64_t timeOfDay);
    // Takes the row's transponder out of its competitor's list, so that its passings are no
    // longer the competitor's.
    bool MakeUnrelated(uint32_t rowId);
    // Each competitor takes the other's personal data (number, class, registration, names,
    // points and correction points, driver registration); the transponders stay, so each
    // transponder's passings count for the other person. Nothing when either is not in the run.
    bool SwitchTransponder(uint32_t competitorA, uint32_t competitorB);

private:
    CRMLapViewRow* Copy(uint32_t rowId, const CRMLapViewRow*& held);
    // One commit for the action, or nothing kept of it.
    bool Commit();
    bool Abandon();

    CRMComm& m_comm;
    uint32_t m_runId;
};
