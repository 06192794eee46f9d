#pragma once

#include "core/model/BasePassing.h"

#include <cstddef>
#include <cstdint>
#include <ranges>

class CVxBuffer;

// A run's passings as the data manager's passing messages carry them, both ways: the run id, the
// count, then each passing whole in its binary form (id first). The one writer of that form: the
// data manager's answers, its message payload and the console's passing list all go through it,
// so that no sender can drift from what the readers expect.
class CRunPassingsForm {
public:
    // Any sized range of passings, or of pointers to them (none null), in the order to send.
    template <std::ranges::sized_range Passings>
    static void Write(CVxBuffer& buffer, uint32_t runId, Passings&& passings) {
        WriteHead(buffer, runId, std::ranges::size(passings));
        MakeRoom(buffer, std::ranges::size(passings));
        for (const auto& passing : passings) {
            WritePassing(buffer, Deref(passing));
        }
    }

private:
    static void WriteHead(CVxBuffer& buffer, uint32_t runId, size_t count);
    // The room for the records in one step: a run's million passings would otherwise move the
    // growing buffer many times, the last time with both copies alive.
    static void MakeRoom(CVxBuffer& buffer, size_t count);
    static void WritePassing(CVxBuffer& buffer, const CBasePassing& passing);
    static const CBasePassing& Deref(const CBasePassing& passing) { return passing; }
    static const CBasePassing& Deref(const CBasePassing* passing) { return *passing; }
};
