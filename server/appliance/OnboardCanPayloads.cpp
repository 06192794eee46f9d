/*
 * Translates between OnboardMessage, the payload of a CAN frame and the SDK's CAN record. Packing
 * writes fields into a 64-bit word from bit 0 upwards and stores it low byte first; unpacking
 * takes the same widths in the same order, so the two sides of a kind must be changed together.
 * Reserved codes at the top of a field's range stand for no value or a value too large. The record
 * functions handle the identifier, flags and length in the two header bytes, and the last two
 * carry a frame's delivery state into a message's status.
 */
#include "server/appliance/OnboardCanPayloads.h"

#include <algorithm>

namespace {

constexpr int64_t kNoTime = OnboardMessage::kNoTime;
// What the unpackers return for a code that means too large, kept distinct from having no value.
constexpr int64_t kTooLargeTime = OnboardMessage::kNoTime - 1;
constexpr uint16_t kNoCount = 0xFFFF;
// Lies above every count limit used here, so it is packed as too large again.
constexpr uint16_t kTooLargeCount = 0xFFFE;

// Builds a payload word field by field from bit 0 upwards. Each value is cut to its width, so a
// value beyond it cannot spill into the next field.
class WordWriter {
public:
    // Put(5, 3).Put(1, 3) gives 5 | 1 << 3 = 13. The widths put into one word may not add up to
    // more than 64, as the shift would then leave the word.
    WordWriter& Put(uint64_t value, int width) {
        m_word |= (value & Mask(width)) << m_shift;
        m_shift += width;
        return *this;
    }
    uint64_t Word() const { return m_word; }
    // Width 64 is handled apart because shifting a 64-bit value by 64 is undefined.
    static uint64_t Mask(int width) { return width >= 64 ? ~0ULL : (1ULL << width) - 1; }

private:
    uint64_t m_word = 0;
    int m_shift = 0;
};

// Counterpart of WordWriter. Each Take moves past its field, so a field has to be taken even when
// its value is not needed, or the later ones are read from the wrong bits.
class WordReader {
public:
    explicit WordReader(uint64_t word) : m_word(word) {}
    uint64_t Take(int width) {
        const uint64_t value = (m_word >> m_shift) & WordWriter::Mask(width);
        m_shift += width;
        return value;
    }

private:
    uint64_t m_word;
    int m_shift = 0;
};

// Negating as unsigned also covers the smallest int64_t, whose positive value does not fit in the
// signed type.
uint64_t AbsoluteUs(int64_t time) {
    return time < 0 ? 0ULL - static_cast<uint64_t>(time) : static_cast<uint64_t>(time);
}

// Kind 256: the lap time in seconds (11 bits) and milliseconds (10 bits).
void PutLapTime(WordWriter& writer, int64_t lapTime) {
    if (lapTime == kNoTime) {
        writer.Put(2047, 11).Put(1023, 10);
        return;
    }
    // Taken as unsigned: a negative time is too large.
    const uint64_t t = static_cast<uint64_t>(lapTime);
    // 2045 s exactly is the largest time kept; second codes 2046 and 2047 are reserved for too
    // large and no time. Microseconds are cut, not rounded: 83'456'789 is written as 83 and 456.
    if (t > 2'045'000'000ULL) {
        writer.Put(2046, 11).Put(0, 10);
        return;
    }
    writer.Put(t / 1'000'000, 11).Put((t % 1'000'000) / 1000, 10);
}

// Both fields are taken before the seconds are judged, so the reader has passed all 21 bits
// whatever the result. The seconds alone decide on the reserved codes.
int64_t TakeLapTime(WordReader& reader) {
    const uint64_t seconds = reader.Take(11);
    const uint64_t milliseconds = reader.Take(10);
    if (seconds == 2047) {
        return kNoTime;
    }
    if (seconds == 2046) {
        return kTooLargeTime;
    }
    return static_cast<int64_t>((seconds * 1000 + milliseconds) * 1000);
}

// Kind 256: laps or time to go, a 2-bit unit and an 8-bit value.
void PutToGo(WordWriter& writer, uint16_t count, int64_t time) {
    uint64_t unit = 0;
    uint64_t value = 0;
    // A time takes precedence: the count is written only when there is no time. Unit 0 is laps, 3
    // seconds, 2 minutes and 1 hours; value 255 means nothing to show and 241 too large.
    if (time == kNoTime) {
        if (count == kNoCount) {
            unit = 3;
            value = 255;
        } else {
            value = count <= 240 ? count : 241;
        }
    } else {
        const uint64_t t = static_cast<uint64_t>(time);
        // The finest unit whose value stays within 240 is chosen, and the remainder is cut: 90 s
        // goes as 90 seconds, 330 s as 5 minutes. A negative time is huge as unsigned and ends up
        // as too large.
        if (t < 241'000'000ULL) {
            unit = 3;
            value = t / 1'000'000;
        } else if (t < 14'460'000'000ULL) {
            unit = 2;
            value = t / 60'000'000;
        } else if (t < 867'600'000'000ULL) {
            unit = 1;
            value = t / 3'600'000'000ULL;
        } else {
            unit = 1;
            value = 241;
        }
    }
    writer.Put(unit, 2).Put(value, 8);
}

// At most one of count and time is set; the other keeps its no-value mark.
void TakeToGo(WordReader& reader, uint16_t& count, int64_t& time) {
    static constexpr int64_t kUnitUs[] = {0, 3'600'000'000, 60'000'000, 1'000'000};
    const uint64_t unit = reader.Take(2);
    const uint64_t value = reader.Take(8);
    count = kNoCount;
    time = kNoTime;
    // Means no value whichever unit comes with it.
    if (value == 255) {
        return;
    }
    if (value <= 240) {
        if (unit == 0) {
            count = static_cast<uint16_t>(value);
        } else {
            time = static_cast<int64_t>(value) * kUnitUs[unit];
        }
        return;
    }
    // Values 241 to 254 are all read as too large, although only 241 is written.
    if (unit == 0) {
        count = kTooLargeCount;
    } else {
        time = kTooLargeTime;
    }
}

// Kind 257: one entry of sign, 3-bit unit and 12-bit value.
void PutGapEntry(WordWriter& writer, const OnboardMessage::GapEntry& entry) {
    uint64_t unit = 0;
    // Unit 0 with 4095 is what goes out when the entry has neither laps nor a time.
    uint64_t value = 4095;
    // Here laps take precedence over the time, the reverse of PutToGo. Zero laps counts as no
    // laps, so the time is used. 4001 stands for too many.
    if (entry.laps != 0 && entry.laps != kNoCount) {
        value = std::min<uint64_t>(entry.laps, 4001);
    } else if (entry.time != kNoTime) {
        // The sign of the time is dropped; the entry's one-bit kind is written as the caller set
        // it.
        const uint64_t t = AbsoluteUs(entry.time);
        // The finest step that keeps the value within 4000 is chosen, from 1 ms through 10 ms, 100
        // ms and seconds to minutes and hours. 12'345'678 takes the 10 ms step as 1234 and is read
        // back as 12'340'000.
        if (t < 4'001'000ULL) {
            unit = 6;
            value = t / 1000;
        } else if (t < 40'010'000ULL) {
            unit = 5;
            value = t / 10'000;
        } else if (t < 400'100'000ULL) {
            unit = 4;
            value = t / 100'000;
        } else if (t < 4'001'000'000ULL) {
            unit = 3;
            value = t / 1'000'000;
        } else {
            const uint64_t minutes = t / 60'000'000;
            if (minutes <= 4000) {
                unit = 2;
                value = minutes;
            } else {
                unit = 1;
                // The limit is 4001 hours in microseconds. Below it the minutes are cut to whole
                // hours: 4001 minutes become 66 hours.
                value = t >= 14'403'600'000'000ULL ? 4001 : minutes / 60;
            }
        }
    }
    writer.Put(entry.kind, 1).Put(unit, 3).Put(value, 12);
}

// Reads what PutGapEntry wrote, with the table giving the microseconds per step of each unit. Unit
// 7 is never written; with a value up to 4000 it leaves the entry without laps and time.
void TakeGapEntry(WordReader& reader, OnboardMessage::GapEntry& entry) {
    static constexpr int64_t kUnitUs[] = {0,       3'600'000'000, 60'000'000, 1'000'000,
                                          100'000, 10'000,        1000,       0};
    entry.kind = static_cast<uint8_t>(reader.Take(1));
    const uint64_t unit = reader.Take(3);
    const uint64_t value = reader.Take(12);
    entry.laps = kNoCount;
    entry.time = kNoTime;
    if (value == 4095) {
        return;
    }
    if (value <= 4000) {
        if (unit == 0) {
            entry.laps = static_cast<uint16_t>(value);
        } else if (unit != 7) {
            entry.time = static_cast<int64_t>(value) * kUnitUs[unit];
        }
        return;
    }
    // 4001 to 4094: too large, reported in the member that the unit belongs to.
    if (unit == 0) {
        entry.laps = kTooLargeCount;
    } else {
        entry.time = kTooLargeTime;
    }
}

// Kind 258: one difference of sign, 8-bit seconds and 10-bit milliseconds.
void PutDifference(WordWriter& writer, uint8_t sign, int64_t difference) {
    writer.Put(sign, 1);
    if (difference == kNoTime) {
        writer.Put(255, 8).Put(1023, 10);
        return;
    }
    const uint64_t t = AbsoluteUs(difference);
    // 240 s exactly is still written; anything above goes out as second code 241, and 255 is kept
    // for no difference.
    if (t > 240'000'000ULL) {
        writer.Put(241, 8).Put(0, 10);
        return;
    }
    // The magnitude only, cut to milliseconds: -1'234'567 gives 1 and 234. The direction is solely
    // in the sign bit passed in.
    writer.Put(t / 1'000'000, 8).Put((t % 1'000'000) / 1000, 10);
}

// The difference comes back without a sign of its own, so callers have to combine it with sign.
// The sign is filled even when there is no difference.
void TakeDifference(WordReader& reader, uint8_t& sign, int64_t& difference) {
    sign = static_cast<uint8_t>(reader.Take(1));
    const uint64_t seconds = reader.Take(8);
    const uint64_t milliseconds = reader.Take(10);
    if (seconds == 255) {
        difference = kNoTime;
    } else if (seconds > 240) {
        difference = kTooLargeTime;
    } else {
        difference = static_cast<int64_t>((seconds * 1000 + milliseconds) * 1000);
    }
}

}  // namespace

// Shifting makes the byte order the same on every host: 0x0102 is stored as 02 01. A null or too
// small output is refused and left untouched.
bool StorePayload(uint64_t word, uint8_t* output, size_t outputSize) {
    if (output == nullptr || outputSize < onboard::kPayloadSize) {
        return false;
    }
    for (size_t i = 0; i < onboard::kPayloadSize; ++i) {
        output[i] = static_cast<uint8_t>(word >> (8 * i));
    }
    return true;
}

// Reverses StorePayload. All bytes are read regardless of the frame's length, which is why
// ReadFrameRecord clears those not received.
uint64_t LoadPayload(const std::array<uint8_t, onboard::kPayloadSize>& data) {
    uint64_t word = 0;
    for (size_t i = 0; i < onboard::kPayloadSize; ++i) {
        word |= static_cast<uint64_t>(data[i]) << (8 * i);
    }
    return word;
}

bool PackPositionMessage(const OnboardMessage& message, uint8_t* output, size_t outputSize) {
    if (outputSize < onboard::kPayloadSize) {
        return false;
    }
    // Seven bits are available: 255, no position, becomes 127, and 121 to 254 become 121, too
    // large.
    uint64_t position = message.position;
    if (message.position == 255) {
        position = 127;
    } else if (message.position > 120) {
        position = 121;
    }
    WordWriter writer;
    // These fields take 20 bits; with 21 for the lap time, 10 for the laps and 10 for what is left
    // to go, 61 of the 64 bits are used. The second field is the version that
    // GetPositionMessageVersion reads.
    writer.Put(message.sequenceNumber, 3)
        .Put(1, 3)
        .Put(std::min<uint8_t>(message.runType, 2), 2)
        .Put(static_cast<uint32_t>(message.classBasedResults), 1)
        .Put(std::min<uint8_t>(message.positionSign, 2), 2)
        .Put(position, 7)
        .Put(message.trend, 2);
    PutLapTime(writer, message.lapTime);
    writer.Put(message.laps > 999 ? 1000 : message.laps, 10);
    PutToGo(writer, message.lapsToGo, message.timeToGo);
    return StorePayload(writer.Word(), output, outputSize);
}

bool PackGapsMessage(const OnboardMessage& message, uint8_t* output, size_t outputSize) {
    if (outputSize < onboard::kPayloadSize) {
        return false;
    }
    // Sequence number and number behind take 13 bits, which leaves room for at most three gaps of
    // 16 bits.
    WordWriter writer;
    writer.Put(message.sequenceNumber, 3);
    for (const OnboardMessage::GapEntry& entry : message.gaps) {
        PutGapEntry(writer, entry);
    }
    const uint16_t behind = message.numberBehind;
    // 1023 stands for no number. Zero is sent that way too, so it is read back as kNoCount and not
    // as 0.
    writer.Put(behind == 0 || behind > 999 ? 1023 : behind, 10);
    return StorePayload(writer.Word(), output, outputSize);
}

bool PackDifferencesMessage(const OnboardMessage& message, uint8_t* output, size_t outputSize) {
    if (outputSize < onboard::kPayloadSize) {
        return false;
    }
    // Uses 41 bits: the sequence number and two differences of 19 bits each.
    WordWriter writer;
    writer.Put(message.sequenceNumber, 3);
    PutDifference(writer, message.lastLapSign, message.lastLapDifference);
    PutDifference(writer, message.bestSign, message.bestDifference);
    return StorePayload(writer.Word(), output, outputSize);
}

// Milliseconds in the low 44 bits, the loop number in the upper 20. For 1'500'000 and loop 2 the
// word is 1500 | 2 << 44. A loop number above 1'048'575 loses its upper bits.
uint64_t PackLapTrigger(int64_t timeUs, uint32_t loopNumber) {
    WordWriter writer;
    writer.Put(static_cast<uint64_t>(timeUs / 1000), 44).Put(loopNumber, 20);
    return writer.Word();
}

// A frame of another kind returns false with the message untouched. Otherwise only the members
// carried by this kind are overwritten, so the rest keep what the caller had there.
bool UnpackPositionMessage(const CanFrame& frame, OnboardMessage& message) {
    if (frame.identifier != onboard::kPositionKind) {
        return false;
    }
    WordReader reader(LoadPayload(frame.data));
    message.sequenceNumber = static_cast<uint8_t>(reader.Take(3));
    message.displayVersion = static_cast<uint8_t>(reader.Take(3));
    message.runType = static_cast<uint8_t>(reader.Take(2));
    message.classBasedResults = static_cast<int32_t>(reader.Take(1));
    message.positionSign = static_cast<uint8_t>(reader.Take(2));
    const uint64_t position = reader.Take(7);
    // Code 127 becomes 255 again. Codes 121 to 126 become 254, which PackPositionMessage would
    // again send as too large.
    if (position == 127) {
        message.position = 255;
    } else if (position > 120) {
        message.position = 254;
    } else {
        message.position = static_cast<uint8_t>(position);
    }
    message.trend = static_cast<uint8_t>(reader.Take(2));
    message.lapTime = TakeLapTime(reader);
    const uint64_t laps = reader.Take(10);
    // 1023 is read as no count and 1000 to 1022 as too large.
    if (laps == 1023) {
        message.laps = kNoCount;
    } else if (laps > 999) {
        message.laps = kTooLargeCount;
    } else {
        message.laps = static_cast<uint16_t>(laps);
    }
    TakeToGo(reader, message.lapsToGo, message.timeToGo);
    return true;
}

bool UnpackGapsMessage(const CanFrame& frame, OnboardMessage& message) {
    if (frame.identifier != onboard::kGapsKind) {
        return false;
    }
    WordReader reader(LoadPayload(frame.data));
    message.sequenceNumber = static_cast<uint8_t>(reader.Take(3));
    // The number of gaps comes from the message's own array, the same one PackGapsMessage walks,
    // so both sides use the same bits.
    for (OnboardMessage::GapEntry& entry : message.gaps) {
        TakeGapEntry(reader, entry);
    }
    const uint64_t behind = reader.Take(10);
    message.numberBehind = behind > 999 ? kNoCount : static_cast<uint16_t>(behind);
    return true;
}

bool UnpackDifferencesMessage(const CanFrame& frame, OnboardMessage& message) {
    if (frame.identifier != onboard::kDifferencesKind) {
        return false;
    }
    WordReader reader(LoadPayload(frame.data));
    message.sequenceNumber = static_cast<uint8_t>(reader.Take(3));
    TakeDifference(reader, message.lastLapSign, message.lastLapDifference);
    TakeDifference(reader, message.bestSign, message.bestDifference);
    return true;
}

// The payload names the message being acknowledged: its kind in 11 bits, the width of a standard
// CAN identifier, then its sequence number. The kind set here is therefore that of the
// acknowledged message, not of this frame.
bool UnpackAcknowledgement(const CanFrame& frame, OnboardMessage& message) {
    if (frame.identifier != onboard::kAcknowledgementKind) {
        return false;
    }
    WordReader reader(LoadPayload(frame.data));
    message.kind = static_cast<uint16_t>(reader.Take(11));
    message.sequenceNumber = static_cast<uint8_t>(reader.Take(3));
    return true;
}

bool ReadNotLicensedReply(const CanFrame& frame, uint16_t& refusedKind) {
    if (frame.identifier != onboard::kNotLicensedKind ||
        frame.data[0] != onboard::kNotLicensedMarker) {
        return false;
    }
    // The refused kind follows the marker, low byte first: bytes 00 01 give 256.
    refusedKind = static_cast<uint16_t>((LoadPayload(frame.data) >> 8) & 0xFFFF);
    return true;
}

// Reads the version without unpacking the rest. It lies in bits 3 to 5 of the first byte, above
// the sequence number: 0x0D has version 1 and sequence number 5. Other kinds give 255, which three
// bits cannot hold.
uint8_t GetPositionMessageVersion(const CanFrame& frame) {
    if (frame.identifier != onboard::kPositionKind) {
        return 255;
    }
    return static_cast<uint8_t>((frame.data[0] >> 3) & 7);
}

// The 11-bit identifier has its upper eight bits in the first header byte and its lower three at
// the top of the second: 0x20 and 0x40 give 258.
uint16_t GetFrameIdentifier(const SdkCanMessage& record) {
    return static_cast<uint16_t>((record.header[0] << 3) | (record.header[1] >> 5));
}

// The four length bits can say up to 15. The cap keeps the copy in ReadFrameRecord within the
// payload.
uint8_t GetFrameLength(const SdkCanMessage& record) {
    const uint8_t length = record.header[1] & 0x0F;
    return length > onboard::kPayloadSize ? onboard::kPayloadSize : length;
}

bool IsOnboardFrame(const SdkCanMessage& record) {
    const uint16_t identifier = GetFrameIdentifier(record);
    if (identifier >= onboard::kPositionKind && identifier <= onboard::kDifferencesKind) {
        return true;
    }
    // The marker is data byte 0: a frame without data has none.
    return identifier == onboard::kNotLicensedKind && GetFrameLength(record) > 0 &&
           record.data[0] == onboard::kNotLicensedMarker;
}

bool IsRangeFrame(const SdkCanMessage& record) {
    const uint16_t identifier = GetFrameIdentifier(record);
    return identifier >= 496 && identifier <= 511;
}

void ReadFrameRecord(const SdkCanMessage& record, CanFrame& frame) {
    frame.time = record.time;
    frame.identifier = GetFrameIdentifier(record);
    frame.transponder = record.transponder;
    // Only the delivery state is kept; the other bits of the delivery value are dropped.
    frame.deliveryState = static_cast<uint8_t>(record.delivery & SdkCanMessage::kDeliveryStateMask);
    frame.remoteRequest = (record.header[1] & 0x10) != 0;
    frame.length = GetFrameLength(record);
    // Clears what an earlier frame may have left, since the unpackers read the whole payload even
    // when a short frame arrived.
    frame.data.fill(0);
    std::copy_n(record.data.begin(), frame.length, frame.data.begin());
}

// Fills only the header and data; the record's time, transponder and delivery stay as the caller
// set them. Bytes beyond the payload size are cut off. Null bytes give zero data, with the length
// still set as asked.
void WriteFrameRecord(SdkCanMessage& record, uint16_t identifier, bool remoteRequest, size_t length,
                      const uint8_t* bytes) {
    const size_t kept = std::min(length, onboard::kPayloadSize);
    record.data.fill(0);
    record.header[0] = static_cast<uint8_t>((identifier >> 3) & 0xFF);
    // Low identifier bits at the top, then the remote flag, then the length. Identifier 258 with 8
    // bytes and no remote request gives 0x20 and 0x48.
    record.header[1] =
        static_cast<uint8_t>(((identifier & 7) << 5) | (remoteRequest ? 0x10 : 0) | kept);
    if (bytes != nullptr) {
        std::copy_n(bytes, kept, record.data.begin());
    }
}

// Turns the message into a status report for the frame while keeping its key. The transponder has
// to be set before the call to ApplyDeliveryState, which compares it with the frame's.
void InitStatusFromFrame(OnboardMessage& header, const CanFrame& frame) {
    header.Init(header.key, frame.identifier);
    header.transponder = frame.transponder;
    header.time = frame.time;
    const bool onboardKind = (frame.identifier >= onboard::kPositionKind &&
                              frame.identifier <= onboard::kDifferencesKind) ||
                             frame.identifier == onboard::kAcknowledgementKind;
    // Any kind other than the onboard messages and the acknowledgement is reported as not
    // licensed.
    header.value = onboardKind ? 0 : onboard::kResultNotLicensed;
    ApplyDeliveryState(header, frame);
}

// Updates the status only if the frame has the message's kind and transponder. False means the
// frame belongs to another message and nothing was changed.
bool ApplyDeliveryState(OnboardMessage& header, const CanFrame& frame) {
    if (header.kind != frame.identifier || header.transponder != frame.transponder) {
        return false;
    }
    const uint8_t state = frame.deliveryState & SdkCanMessage::kDeliveryStateMask;
    // A received acknowledgement gets a status of its own, while other frames pass their delivery
    // state on as it is.
    if (state == SdkCanMessage::kReceived && frame.identifier == onboard::kAcknowledgementKind) {
        header.status = onboard::kStatusAcknowledged;
    } else {
        header.status = state;
    }
    return true;
}
