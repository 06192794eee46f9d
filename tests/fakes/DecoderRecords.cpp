#include "tests/fakes/DecoderRecords.h"

namespace {

constexpr uint32_t kIp = 0x0500000A;    // 10.0.0.5 as it lies on the wire
constexpr uint32_t kMask = 0x00FFFFFF;  // 255.255.255.0
constexpr uint32_t kAddressC = 0x0100000A;
constexpr uint32_t kAddressD = 0x0200A8C0;  // 192.168.0.2

}  // namespace

Bytes DecoderRecord(const DecoderRecordValues& values) {
    WireBytes bytes;
    bytes
        .U32(11)                       // id B
        .U32(values.linkId)            // link id
        .U32(values.sideBoxNumber)     // side box number
        .U32(0x000014)                 // device number C
        .Text(values.timelineName)     // timeline name
        .U32(15)                       // timeline id A
        .U32(values.timelineId)        // timeline id
        .U32(values.secondTimelineId)  // second timeline id
        .I32(values.state)             // state
        .I32(values.present)           // status value A: present
        .I32(values.hidden)            // status value B: hidden
        .I8(-18)                       // status value C
        .I32(values.type)              // type
        .Text(values.name)             // name
        .U8(values.deviceClass)        // byte value A: the device class
        .Text("4.2")                   // version
        .Text("t2")                    // text 2
        .Text("t3")                    // text 3
        .U32(21)                       // extra value A
        .I64(-22)                      // extra value B
        .I16(23)                       // extra value C
        .U32(0x8009)                   // options
        .U32(250)                      // gate
        .I16(-24)                      // squelch
        .U32(41)                       // photocell 1 hold-off
        .U32(42)                       // photocell 2 hold-off
        .U32(5001)                     // sync hold-off
        .I32(-25)                      // setting B
        .U8(26)                        // option byte A
        .U8(27)                        // option byte B
        .U8(28)                        // option byte C
        .U32(values.ipAddress)         // IP address
        .U32(kMask)                    // subnet mask
        .U32(kAddressC)                // address C
        .U32(kAddressD)                // address D
        .U8(3)                         // required level
        .U8(4)                         // level
        .U8(29)                        // byte value B
        .U32(values.inputs[0])         // settings A: the inputs
        .U32(values.inputs[1])
        .U32(values.inputs[2])
        .U32(values.inputs[3])
        .U32(0x123456)           // serial number
        .U8(values.quarnet[0])   // setting byte A
        .U8(values.quarnet[1])   // setting byte B
        .U8(values.quarnet[2]);  // setting byte C
    return bytes.Get();
}

Bytes SettingsOfRecord(uint32_t id) {
    return WireBytes()
        .U32(id)         // id
        .U32(0x0101)     // timeline id
        .U32(0x0A01)     // second timeline id
        .U32(15)         // timeline id A
        .Text("Finish")  // timeline name
        .U32(250)        // gate
        .I16(-24)        // squelch
        .U32(41)         // photocell 1 hold-off
        .U32(42)         // photocell 2 hold-off
        .U32(5001)       // sync hold-off
        .U8(28)          // option byte C
        .U32(kIp)
        .U32(kMask)
        .U32(kAddressC)
        .U32(kAddressD)
        .U8(3)  // required level
        .U8(4)  // level
        .U32(31)
        .U32(32)
        .U32(33)
        .U32(34)
        .I32(-25)  // setting B
        .U8(35)    // setting byte A
        .U8(36)    // setting byte B
        .Get();
}

Bytes TimeBlock() {
    return WireBytes().I64(1).I64(2).I64(3).I64(4).U8(0).I64(5).I64(6).Get();
}
