/*
 * Builds a field definition and edits its choice texts by copying the list, changing the copy and
 * setting it back; the file form goes through ReadStored and WriteStored.
 */
#include "server/data/DMField.h"

#include "server/data/StoredForms.h"

#include <vector>

CDMField::CDMField(const std::string& name, const std::string& caption, int32_t width,
                   uint8_t length, uint8_t inputKind, int32_t extraValue) {
    SetFieldName(name);
    SetCaption(caption);
    SetSize1(width);
    SetSize2(length);
    // The base name is spelled out because this class has a SetChoice of its own, for choice
    // texts.
    CBaseField::SetChoice(inputKind);
    SetReserved(extraValue);
}

void CDMField::AddChoice(const std::string& text) {
    std::vector<std::string> choices = GetChoices();
    choices.push_back(text);
    SetChoices(choices);
}

void CDMField::SetChoice(size_t index, const std::string& text) {
    std::vector<std::string> choices = GetChoices();
    // With three choices, index 2 replaces the last one and index 3 leaves the list unset and
    // unchanged.
    if (index < choices.size()) {
        choices[index] = text;
        SetChoices(choices);
    }
}

bool CDMField::ReadFromFile(CVxBuffer& buffer, uint32_t version, unsigned codePage) {
    StoredReading reading;
    reading.version = version;
    reading.codePage = codePage;
    return ReadStored(buffer, reading, *this);
}

void CDMField::WriteToFile(CVxBuffer& buffer) {
    WriteStored(buffer, *this);
}
