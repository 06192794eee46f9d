// What the monitoring windows of the timing tab take from outside: the counts an operator types
// into the print scheduler, with lead laps and elapsed times from the server, and the loop
// triggers and log items the decoder manager reports. No count typed ever reaches a division as
// 0; a close accepts only counts within their limits; a print names a lead lap the leader has
// completed; a trigger of any values gives its eight cells.
#include "console/timing/LogItemList.h"
#include "console/timing/LoopTriggerList.h"
#include "console/timing/PrintSchedulerSettings.h"
#include "console/timing/PrintSchedulerTriggers.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/LogItem.h"
#include "core/model/DMLoopTrigger.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

// A seed is a byte of modes, a byte of choice, the laps and the minutes each ended by a zero byte,
// then pairs of bytes for lead laps and the rest for the trigger and the log item. The literals
// are split on purpose: "\x01" followed directly by "5" would be read as one escape, and so would
// "\0" followed by "30".
std::vector<std::string> MakeFuzzSeeds() {
    std::string trigger(CDMLoopTrigger::kPackedSize, '\0');
    trigger[40] = '\x7f';  // a large strength
    return {
        std::string("\x01\x01"
                    "5\0"
                    "30\0",
                    8) +
            std::string("\x01\x00\x06\x00\x0b\x00", 6),
        std::string("\x02\x01"
                    "0\0"
                    "x\0",
                    7) +
            std::string("\x12\x00", 2),
        std::string("\x03\x00"
                    "-3\0"
                    "1441\0",
                    10) +
            trigger,
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t modes = input.Byte();
    const uint8_t choice = input.Byte();
    // Ends at a zero byte or after 24 characters. The byte read after the 24th is dropped, and
    // what follows it goes to the next field.
    auto text = [&input] {
        std::string read;
        for (uint8_t byte = input.Byte(); byte != 0 && read.size() < 24; byte = input.Byte()) {
            read.push_back(static_cast<char>(byte));
        }
        return read;
    };
    const std::string laps = text();
    const std::string minutes = text();

    CPrintSchedulerSettings settings;
    settings.lapsMode = modes & 1;
    settings.timeMode = (modes >> 1) & 1;
    PrintSchedulerTriggers triggers(settings);
    triggers.Watch(0x40000001);
    // Must hold for text that is no usable count too, such as the "0", "x" and "-3" of the seeds.
    FUZZ_CHECK(triggers.LapPeriod(laps) > 0);
    FUZZ_CHECK(triggers.MinutePeriod(minutes) > 0);
    const auto timeChoice = (choice & 1) != 0 ? PrintSchedulerTriggers::TimeChoice::kNextCompleted
                                              : PrintSchedulerTriggers::TimeChoice::kLastCompleted;
    // At most 16 steps of two bytes, so 32 bytes at most go to lead laps and a long input still
    // has some left for the trigger.
    for (int step = 0; step < 16 && input.Left() >= 2; ++step) {
        const uint16_t lead = static_cast<uint16_t>(input.Byte() | (input.Byte() << 8));
        // Taken before the call, which may move it on. A print needs a lead lap above this one, so
        // a repeated or lower value gives none; at lead lap 6 the lap printed is 5 at most.
        const uint16_t before = triggers.GetLastLeadLap();
        if (const auto print = triggers.OnLeadLap(lead, laps)) {
            FUZZ_CHECK(print->leadLap >= 0 && print->leadLap < lead && lead > before);
        }
        // Widened before multiplying: 65535 times 30'000'000 does not fit in 32 bits.
        const int64_t elapsed = static_cast<int64_t>(lead) * 30'000'000;
        if (const auto print = triggers.OnElapsed(elapsed, minutes, timeChoice)) {
            FUZZ_CHECK(print->leadLap >= 0);
        }
    }
    const PrintSchedulerTriggers::CloseCheck check = triggers.Close(laps, minutes);
    if (check.ok) {
        // Both counts are checked whichever modes are on, so a close that is accepted must leave
        // each of them within its limits.
        FUZZ_CHECK(settings.lapsCount >= CPrintSchedulerSettings::kMinLaps &&
                   settings.lapsCount <= CPrintSchedulerSettings::kMaxLaps);
        FUZZ_CHECK(settings.minutesCount >= CPrintSchedulerSettings::kMinMinutes &&
                   settings.minutesCount <= CPrintSchedulerSettings::kMaxMinutes);
    } else {
        FUZZ_CHECK(check.low < check.high);
    }

    const std::string triggerBytes = input.Bytes(CDMLoopTrigger::kPackedSize);
    CVxBuffer packed(64);
    packed.PutBytes(triggerBytes.data(), triggerBytes.size());
    // Filling leaves the position at the end, so it goes back before the trigger is read.
    packed.Rewind();
    CDMLoopTrigger trigger;
    trigger.Serialize(packed, true);
    // The lookup gives the same name for any id, so an id from the input cannot miss.
    const LoopTriggerList::Row row = LoopTriggerList::MakeRow(
        trigger, [](uint32_t) { return std::string("Finish"); }, nullptr, input.Byte() % 6);
    LoopTriggerList list;
    list.Add(row);
    FUZZ_CHECK(list.Size() == 1);
    FUZZ_CHECK(!row[LoopTriggerList::kStrengthColumn].empty());

    const std::string itemBytes = input.Rest();
    CVxBuffer logBytes(64);
    logBytes.PutBytes(itemBytes.data(), itemBytes.size());
    logBytes.Rewind();
    CLogItem item;
    item.Serialize(logBytes, true);
    LogItemList logs;
    const bool taken = logs.Add(item);
    FUZZ_CHECK(taken == LogItemList::Accepts(item));
    // Asked even when the item was refused and the list is empty, so a row that is not there must
    // be handled too.
    for (int column = 0; column < 4; ++column) {
        logs.CellText(0, column);
    }
    // Six pairs of digits and five separators make 17 characters; an item without an address gives
    // an empty text.
    FUZZ_CHECK(LogItemList::MacText(item).empty() || LogItemList::MacText(item).size() == 17);
    return 0;
}
