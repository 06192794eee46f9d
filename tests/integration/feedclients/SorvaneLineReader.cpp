/*
 * Cuts one line at its commas into a SorvaneLine, walking it once from left to right, and stops at
 * the first fault with the reason and the line's bytes in why. Fields are cut as raw bytes and
 * decoded after.
 */
#include "tests/integration/feedclients/SorvaneLineReader.h"

std::optional<SorvaneLine> SorvaneLineReader::Parse(std::string_view line,
                                                    FeedTextEncoding encoding, std::string& why) {
    if (line.empty() || line[0] != '$') {
        why = "the line does not start with '$': " + ShowFeedBytes(line);
        return std::nullopt;
    }
    SorvaneLine record;
    record.raw = std::string(line);
    size_t at = line.find(',');
    record.tag = std::string(line.substr(0, at));
    // The tag includes the '$', so size 1 means that nothing followed it, as in "$,1".
    if (record.tag.size() < 2) {
        why = "the line has no tag: " + ShowFeedBytes(line);
        return std::nullopt;
    }
    // Here at stands on the comma before the next field, or is npos after the last one. A comma at
    // the end of the line thus still opens an empty field: "$X," has one, "$X" none.
    while (at != std::string_view::npos) {
        ++at;
        SorvaneLine::Field field;
        std::string_view bytes;
        if (at < line.size() && line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) {
                why = "a quote is not closed: " + ShowFeedBytes(line);
                return std::nullopt;
            }
            // The first quote after the opening one closes the field, so a doubled quote, as in
            // "a""b", is refused here.
            if (close + 1 < line.size() && line[close + 1] != ',') {
                why = "a quoted field goes on after its closing quote: " + ShowFeedBytes(line);
                return std::nullopt;
            }
            field.quoted = true;
            bytes = line.substr(at + 1, close - at - 1);
            at = close + 1 < line.size() ? close + 1 : std::string_view::npos;
        } else {
            const size_t comma = line.find(',', at);
            bytes = line.substr(at, comma == std::string_view::npos ? comma : comma - at);
            if (bytes.find('"') != std::string_view::npos) {
                why = "a bare field holds a quote: " + ShowFeedBytes(line);
                return std::nullopt;
            }
            at = comma;
        }
        const auto text = DecodeFeedText(bytes, encoding);
        if (!text) {
            why = "a field is not text of the port's encoding: " + ShowFeedBytes(line);
            return std::nullopt;
        }
        field.text = *text;
        record.fields.push_back(std::move(field));
    }
    return record;
}
