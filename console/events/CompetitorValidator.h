#pragma once

#include "console/events/CompetitorEntry.h"

#include <array>
#include <cstdint>
#include <string>

class CRMComm;
class IMessageBox;
struct CompetitorEditRequest;

// The checks of the competitor editor before a save. New competitors (and run competitors being
// completed) need a car and a driver registration, generated from a CRC-16 of the typed texts
// and the process clock's millisecond tick when the operator leaves them to the system; the car
// registration is the key that ties the copies of one competitor in the database, the group and
// the runs together, so a car registration the database holds is refused, and a generated one is
// generated again with the next tick until the database does not hold it. A transponder held by
// another registered competitor of the list asks first. Refusals and questions go through the
// message box. User interface thread.
class CompetitorValidator {
public:
    enum TransponderUse { kFree = 0, kGiveUp = 1, kInUse = 2 };

    // Neither reference is owned.
    CompetitorValidator(CRMComm& comm, IMessageBox& box);

    // The millisecond tick of the process clock (its counter), low 32 bits.
    static uint32_t TickCount();
    // "%x%x": the text's CRC-16 (or 0), then the low 16 bits of the CRC (or 1) times the tick.
    std::string GenerateRegistration(const std::string& text, uint32_t tick) const;
    // Generated from the clock's tick, then the next ticks while the competitor database holds
    // it; empty when every tick part is taken.
    std::string GenerateCarRegistration(const std::string& text) const;

    // The whole check; may write generated registrations into the entry. On a refusal, focus
    // names the field to put the focus on.
    bool ValidateEntry(const CompetitorEditRequest& request, CompetitorEntry& entry,
                       CompetitorEntry::Field* focus = nullptr);
    bool CheckRegistrations(const CompetitorEditRequest& request, CompetitorEntry& entry,
                            CompetitorEntry::Field* focus = nullptr);
    // kFree, kGiveUp (an invalid code declined) or kInUse with the holder's "number - name".
    int CheckTransponderUse(const CompetitorEditRequest& request, const CompetitorEntry& entry,
                            std::string* holder);

    // The code a transponder field stands for; with ask, a non-empty text below 999 asks whether
    // to use it anyway, and No gives -1.
    int64_t ReadTransponder(const std::string& text, bool ask);

private:
    CRMComm& m_comm;
    IMessageBox& m_box;
    std::array<uint16_t, 256> m_crcTable{};
};
