/*
 * Reads one record in two steps: Split cuts it at the framing's separator while it is still bytes,
 * then Parse checks the head and decodes the preamble and the body's fields. The checks run from
 * left to right, and the first to fail sets why. Vandrel and KDS records take the same path and
 * differ only in the Framing passed in.
 */
#include "tests/integration/feedclients/VandrelFrameReader.h"

namespace {

// The parts are views into the caller's bytes, which must outlive them. There is one part more
// than separators, so an empty text gives one empty part and a separator at the end adds an empty
// last one.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + separator.size());
    }
}

bool IsHexId(std::string_view text) {
    // Eight digits are the most a uint32_t holds. "0" alone passes, "02" does not.
    if (text.empty() || text.size() > 8 || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

VandrelFrameReader::Framing VandrelFrameReader::Vandrel() {
    return {"$", "\xA6", FeedTextEncoding::kWindows1252};
}

VandrelFrameReader::Framing VandrelFrameReader::Kds() {
    return {"$", "\xC2\xA6", FeedTextEncoding::kUtf8};
}

std::optional<VandrelFrame> VandrelFrameReader::Parse(std::string_view record,
                                                      const Framing& framing, std::string& why) {
    if (record.substr(0, framing.startOfRecord.size()) != framing.startOfRecord) {
        why = "the record does not begin with its start of record: " + ShowFeedBytes(record);
        return std::nullopt;
    }
    const std::vector<std::string_view> parts =
        Split(record.substr(framing.startOfRecord.size()), framing.separator);
    // Letter, flag, identifier, preamble and at least one body field, which may be empty:
    // "$T|N|FFFF||", with | for the separator, has exactly five parts.
    if (parts.size() < 5) {
        why = "the record has fewer than five parts: " + ShowFeedBytes(record);
        return std::nullopt;
    }
    if (parts[0].size() != 1 || parts[0][0] < 'A' || parts[0][0] > 'Z') {
        why = "the record's letter is no capital: " + ShowFeedBytes(record);
        return std::nullopt;
    }
    if (parts[1] != "N" && parts[1] != "U" && parts[1] != "R") {
        why = "the record's flag is none of N, U and R: " + ShowFeedBytes(record);
        return std::nullopt;
    }
    if (!IsHexId(parts[2])) {
        why = "the record's identifier is no upper-case hexadecimal number without leading "
              "zeros: " +
              ShowFeedBytes(record);
        return std::nullopt;
    }
    VandrelFrame frame;
    frame.raw = std::string(record);
    frame.letter = parts[0][0];
    frame.flag = parts[1][0];
    frame.idText = std::string(parts[2]);
    // IsHexId has passed, so stoul finds digits and the value fits 32 bits: "50004" gives 0x50004.
    frame.id = static_cast<uint32_t>(std::stoul(frame.idText, nullptr, 16));
    for (size_t i = 3; i < parts.size(); ++i) {
        const auto text = DecodeFeedText(parts[i], framing.encoding);
        if (!text) {
            why = "a field is not text of the port's encoding: " + ShowFeedBytes(record);
            return std::nullopt;
        }
        if (i == 3) {
            frame.preamble = *text;
        } else {
            frame.fields.push_back(*text);
        }
    }
    return frame;
}
