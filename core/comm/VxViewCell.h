#pragma once

#include "core/foundation/VxObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVxBuffer;

// One typed cell of a table-view row: a value of its type for sorting, feeds and exports, a
// display style code, and the text the server made for it, which clients show as it arrived.
// The column's type code (0-9) chooses the class. A getter that a type does not answer gives 0,
// 0.0, the text or null.
class CVxViewCell : public CVxObject {
public:
    static constexpr uint8_t kTypeCodeCount = 10;

    CVxViewCell() = default;
    ~CVxViewCell() override;
    CVxViewCell(const CVxViewCell&) = delete;
    CVxViewCell& operator=(const CVxViewCell&) = delete;

    // A new cell with the defaults of the type; null for a code outside 0-9.
    static std::unique_ptr<CVxViewCell> CreateForType(uint8_t typeCode);

    // Cells have no parameter-set form.
    void Exchange(CParameters& params, bool load, int version = -1) override;

    virtual uint32_t GetDWord() const { return 0; }
    virtual int64_t GetInt64() const { return 0; }
    virtual int32_t GetInteger() const { return 0; }
    virtual double GetDouble() const { return 0.0; }
    virtual const std::string& GetText() const { return m_text; }
    virtual const std::vector<uint32_t>* GetTransponders() const { return nullptr; }
    // A new cell of the same type with the type's defaults, never this cell's values.
    virtual std::unique_ptr<CVxViewCell> CreateEmpty() const = 0;

    uint32_t GetStyle() const { return m_style; }

protected:
    // The style travels as one byte.
    void SerializeStyle(CVxBuffer& buffer, bool read);
    // A text read longer than maxBytes is cut to maxBytes, at a character boundary: cells of a
    // fixed size never hold more than the server is meant to send them.
    void SerializeText(CVxBuffer& buffer, bool read, size_t maxBytes);

    uint32_t m_style = 0;
    std::string m_text;
};
