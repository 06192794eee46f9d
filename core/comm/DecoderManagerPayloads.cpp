#include "core/comm/DecoderManagerPayloads.h"

namespace {

// A field as the comma-separated reader takes it back: quoted when it holds a comma, a quote
// or a line break, its quotes doubled.
void AppendField(std::string& line, const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"') {
            line += '"';
        }
        line += c;
    }
    line += '"';
}

}  // namespace

std::string ApplianceCompetitor::FormatLine() const {
    std::string line;
    const auto add = [&line](const std::string& field) {
        AppendField(line, field);
        line += ',';
    };
    add(texts[kNumber]);
    add(texts[kClass]);
    add(texts[kFirstName]);
    add(texts[kLastName]);
    add(texts[kCarRegistration]);
    add(texts[kDriverRegistration]);
    add(std::to_string(static_cast<int32_t>(transponder)));
    add(texts[kSecondTransponder]);
    for (int i = 0; i < 8; ++i) {
        add(texts[kAdditional1 + i]);
    }
    add(texts[kLabel]);
    add(texts[kTrailing]);
    line.pop_back();
    return line;
}
