/*
 * Decodes a message of passings into a plain struct by reading the run id, a count and then that
 * many passings, each preceded by its own id.
 */
#include "tests/fakes/RunPassingsMessage.h"

#include "core/kernel/Message.h"

RunPassingsMessage RunPassingsMessage::Read(CMessage& message) {
    const uint32_t position = message.GetPosition();
    message.Rewind();
    message.ClearError();
    RunPassingsMessage read;
    uint32_t count = 0;
    message.GetUInt32(read.runId).GetUInt32(count);
    for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
        uint32_t id = 0;
        message.GetUInt32(id);
        CBasePassing passing(id);
        passing.Serialize(message, true);
        // A passing whose read failed partway is dropped, so the list holds only passings read
        // whole.
        if (!message.Failed()) {
            read.passings.push_back(passing);
        }
    }
    read.complete = !message.Failed();
    message.ClearError();
    message.SetPosition(position);
    return read;
}
