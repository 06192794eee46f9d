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

    // The form written as the passings come, their count known only at the end: the head
    // leaves the count's place, which End fills in.
    class Writer {
    public:
        Writer(CVxBuffer& buffer, uint32_t runId);
        // Room for at most `count` passings more, taken in one step.
        void Reserve(size_t count);
        void Add(const CBasePassing& passing);
        // Writes the count; the cursor stays after the last passing.
        void End();

    private:
        CVxBuffer& m_buffer;
        uint32_t m_countAt;
        size_t m_count = 0;
    };

private:
    static void WriteHead(CVxBuffer& buffer, uint32_t runId, size_t count);
    // The room for the records in one step: a run's million passings would otherwise move the
    // growing buffer many times, the last time with both copies alive.
    static void MakeRoom(CVxBuffer& buffer, size_t count);
    static void WritePassing(CVxBuffer& buffer, const CBasePassing& passing);
    static const CBasePassing& Deref(const CBasePassing& passing) { return passing; }
    static const CBasePassing& Deref(const CBasePassing* passing) { return *passing; }
};
