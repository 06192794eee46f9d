/*
 * Gives the record variants one common interface. The Make functions turn a list or kind number
 * into a default record, and the others visit the record to reach its id, time, resent mark or
 * status key. In each visitor the lambdas for named types win over the generic one, which
 * therefore fits only records with the usual field names. A new record type with other names needs
 * its own lambda.
 */
#include "server/appliance/SdkObjects.h"

#include <array>

#include "server/appliance/SdkAccessors.h"

namespace {

template <typename Variant, size_t... I>
Variant MakeAlternative(size_t index, std::index_sequence<I...>) {
    // Holds one maker per alternative, in variant order, so a runtime index can select a
    // compile-time type. The index is not checked and must be below the table's size.
    static constexpr std::array<Variant (*)(), sizeof...(I)> kMakers = {
        +[]() { return Variant(std::in_place_index<I>); }...};
    return kMakers[index]();
}

}  // namespace

SdkObject MakeSdkObject(SdkList list) {
    return MakeAlternative<SdkObject>(static_cast<size_t>(list),
                                      std::make_index_sequence<kSdkListCount>());
}

SdkEvent MakeSdkEvent(SdkEventKind kind) {
    return MakeAlternative<SdkEvent>(static_cast<size_t>(kind),
                                     std::make_index_sequence<kSdkEventKindCount>());
}

int64_t GetSdkObjectId(const SdkObject& object) {
    return std::visit(SdkVisitor{
                          [](const SdkDevice& r) { return static_cast<int64_t>(r.id); },
                          [](const SdkTransponder& r) { return static_cast<int64_t>(r.code); },
                          [](const auto& r) { return static_cast<int64_t>(r.id); },
                      },
                      object);
}

// Only a device keeps all 64 bits of the id; the other records cut it to their 32-bit field.
void SetSdkObjectId(SdkObject& object, int64_t id) {
    std::visit(SdkVisitor{
                   [id](SdkDevice& r) { r.id = static_cast<uint64_t>(id); },
                   [id](SdkTransponder& r) { r.code = static_cast<uint32_t>(id); },
                   [id](auto& r) { r.id = static_cast<int32_t>(id); },
               },
               object);
}

int64_t GetSdkEventTime(const SdkEvent& event) {
    return std::visit(SdkVisitor{
                          [](const SdkCanMessage& r) { return r.time; },
                          [](const SdkDriverInfo& r) { return r.startUtc; },
                          [](const auto& r) { return r.utcTime; },
                      },
                      event);
}

void MarkSdkEventResent(SdkEvent& event) {
    // The loop status must be left out although it has a flag word: its bit 10 belongs to the type
    // of channel 2.
    std::visit(SdkVisitor{
                   [](SdkLoopStatus&) {},
                   [](SdkDeviceStatus&) {},
                   [](SdkDriverInfo&) {},
                   [](auto& r) { SetSdkBit(r.flags, sdk::kResentBit, true); },
               },
               event);
}

int64_t GetSdkEventKey(const SdkEvent& event) {
    return std::visit(
        SdkVisitor{
            [](const SdkLoopStatus& r) { return static_cast<int64_t>(r.loopId); },
            [](const SdkDeviceStatus& r) { return static_cast<int64_t>(r.deviceId); },
            [](const SdkDriverInfo& r) { return static_cast<int64_t>(r.transponder); },
            [](const auto&) { return int64_t{-1}; },
        },
        event);
}
