/*
 * Decides which decoders enter and leave a list box, where their lines sort and which menu entries
 * they offer. Accepts is the test for a decoder that has no line yet and Removes the test for one
 * that has, so the two are not opposites. The answers depend on the decoder passed in and on the
 * settings given at construction; the list itself is kept elsewhere.
 */
#include "console/decoders/DecoderListBoxModel.h"

#include "console/decoders/DecoderFilter.h"
#include "core/comm/CommMessages.h"
#include "core/foundation/Languages.h"
#include "core/model/DMDecoder.h"

#include <cstring>
#include <utility>

namespace {

std::string Formatted(const char* key, const std::string& argument) {
    const CLanguages* languages = CLanguages::Current();
    // Without a current language table the bare key stands in for the text and the argument is
    // dropped.
    return languages != nullptr ? languages->GetTextArg(key, argument) : std::string(key);
}

bool Connected(const CDMDecoder& decoder) {
    return decoder.GetConnectionState() != 0;
}

bool OnPort(const CDMDecoder& decoder) {
    return decoder.GetPort() != -1;
}

// Addresses are kept as they travel: the first byte in memory is the first number.
int64_t AddressNumber(uint32_t address) {
    uint8_t bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return (int64_t{bytes[0]} << 24) | (int64_t{bytes[1]} << 16) | (int64_t{bytes[2]} << 8) |
           bytes[3];
}

}  // namespace

DecoderListBoxModel::DecoderListBoxModel(std::vector<uint8_t> deviceClasses, int listKind,
                                         std::optional<uint32_t> timelineId, std::string filter)
    : m_deviceClasses(std::move(deviceClasses)),
      m_listKind(listKind),
      m_timelineId(timelineId),
      m_filter(std::move(filter)) {}

bool DecoderListBoxModel::Accepts(const CDMDecoder& decoder) const {
    // One matching class is enough, and an empty class list accepts nothing.
    for (const uint8_t deviceClass : m_deviceClasses) {
        if (MatchDecoderFilter(decoder, deviceClass, m_listKind, m_filter)) {
            return true;
        }
    }
    return false;
}

bool DecoderListBoxModel::Removes(const CDMDecoder& decoder) const {
    // Hidden is tested before the list kind, so a hidden decoder goes from a list of whatever
    // kind.
    if (decoder.GetHidden() != 0) {
        return true;
    }
    switch (m_listKind) {
        case DecoderFilter::kOnPort:
            return !OnPort(decoder);
        case DecoderFilter::kNotConnectedOnPort:
            return Connected(decoder) || !OnPort(decoder);
        default:
            return false;
    }
}

int64_t DecoderListBoxModel::SortKey(const CDMDecoder& decoder) const {
    if (m_listKind == DecoderFilter::kPresentWithoutPort && m_timelineId.has_value() &&
        decoder.GetKind() != kUnconfiguredClass) {
        // Addresses run from 0 to 2^32 - 1, which places them between the two fixed keys, 0 and
        // 2^32. Lines with the same fixed key are equal here.
        return decoder.GetTimelineId() == *m_timelineId ? kOnTimelineSortKey : kOtherSortKey;
    }
    return AddressNumber(decoder.GetIpAddress());
}

std::vector<ZMenuItem> DecoderListBoxModel::ContextMenu(const CDMDecoder& decoder) const {
    std::vector<ZMenuItem> items;
    if (OnPort(decoder) && !Connected(decoder)) {
        return items;
    }
    items.push_back(ZMenuItem::Command(
        kChangeSettings, Formatted("lgMenu_Change_Device_Settings", decoder.GetName())));
    if (decoder.GetKind() == kLoopDecoderClass) {
        items.push_back(ZMenuItem::Command(kDeleteDevice, LanguageText("lgMenu_Delete_Loop")));
    } else if (decoder.GetKind() == kQuarnetClass) {
        items.push_back(
            ZMenuItem::Command(kDeleteDevice, LanguageText("lgMenu_Delete_RFBaseStation")));
    }
    return items;
}

std::string DecoderListBoxModel::DeleteQuestion(const CDMDecoder& decoder) {
    return Formatted("lgMsgGeneral_Delete_Device", decoder.GetName());
}
