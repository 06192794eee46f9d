#pragma once

#include "core/model/BaseField.h"

#include <cstdint>
#include <string>

class CVxBuffer;

// The server's field definition: the record model's definition with the editing of its choice
// texts and its form in the field definition files. Its message form is the model's.
class CDMField : public CBaseField {
public:
    // An empty definition: no texts, width 50, length 30, a free text, extra value 0.
    CDMField() = default;
    // A definition with no choices and extra flag 0.
    CDMField(const std::string& name, const std::string& caption, int32_t width, uint8_t length,
             uint8_t inputKind, int32_t extraValue);

    // The model's setter of the input kind stays reachable beside the choice text setter.
    using CBaseField::SetChoice;

    void AddChoice(const std::string& text);
    // Replaces the choice text at the index; an index at or past the end changes nothing.
    void SetChoice(size_t index, const std::string& text);

    // The file form of a file of that version (texts before UTF-8 in the code page, 0 the ANSI
    // one); fields that the version lacks keep their values. False when the bytes end early:
    // the definition is then to be discarded.
    bool ReadFromFile(CVxBuffer& buffer, uint32_t version, unsigned codePage = 0);
    // Always the full current form.
    void WriteToFile(CVxBuffer& buffer);
};
