#pragma once

#include "core/foundation/VxBuffer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CBaseCompetitor;
class CBaseDataCommInterface;
class CParameters;

// One row of a server view. Its cells are held already written, in column order, in the row's
// own buffer: a row is serialised once when its model changes and every message that carries it
// only copies these bytes. The cell writers below append one cell each, in the layout of its
// column's type, and make the cell's display text unless the caller gives one, so that every
// receiver shows the same texts.
//
// Texts are written whole; cutting to a receiver's capacity is the receiver's business, which
// cuts on a character boundary. Numbers are written the same under every locale; only dates
// follow the process's time locale.
//
// Used on the result manager's thread, like its view.
class CBaseViewRow : public CVxBuffer {
public:
    // Cells up to this size are held in the row object itself (a lap row's cells fit); larger
    // rows move to a block of the pool's standard sizes. Views rebuild thousands of rows at a
    // time, so a row is one allocation rather than two.
    static constexpr uint32_t kRoomSize = 384;
    // Decimals that stand for the server's default.
    static constexpr uint8_t kDefaultDecimals = 255;
    static constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;
    // Cell type codes, the column's type.
    static constexpr uint8_t kTypeDWord = 0;
    static constexpr uint8_t kTypeInteger = 1;
    static constexpr uint8_t kTypeDouble = 2;
    static constexpr uint8_t kTypeString = 3;
    static constexpr uint8_t kTypeTime = 4;
    static constexpr uint8_t kTypeRunningTime = 5;
    static constexpr uint8_t kTypeDiff = 6;
    static constexpr uint8_t kTypeDate = 7;
    static constexpr uint8_t kTypeDateTime = 8;
    static constexpr uint8_t kTypeTransponders = 9;

    // Options off.
    explicit CBaseViewRow(uint32_t rowId);
    // The options NamesInUppercase, UseStandardizedLocale and UseFullTransponderNumber from the
    // view's parameters: on when the set holds the key with a value other than "(NULL)".
    CBaseViewRow(uint32_t rowId, const CParameters& parameters);
    ~CBaseViewRow() override;

    // Empties the buffer and writes one cell per column of the view, in column order.
    virtual void FillCells(CBaseDataCommInterface* data) = 0;

    // Cursor and length back to 0.
    void ClearCells();
    // Row id, caption key, position (0xFFFF for none), the cell byte count and the cells.
    void WriteTo(CVxBuffer& buffer) const;

    uint32_t GetRowId() const { return m_rowId; }
    // The build of a rebuilt view the row was last added in, 0 for none (CSnapshotResultView).
    uint32_t GetBuildMark() const { return m_buildMark; }
    void SetBuildMark(uint32_t mark) { m_buildMark = mark; }
    // The rows of a rebuilt view the row was last added with, 0 for none: a view that takes a
    // competitor's rows over whole marks them through their group (CSnapshotResultView).
    uint32_t GetBuildGroup() const { return m_buildGroup; }
    void SetBuildGroup(uint32_t group) { m_buildGroup = group; }
    int16_t GetPosition() const { return m_position; }
    void SetPosition(int16_t position) { m_position = position; }
    uint32_t GetCaptionKey() const { return m_captionKey; }
    void SetCaptionKey(uint32_t key) { m_captionKey = key; }
    bool GetNamesInUppercase() const { return m_namesInUppercase; }
    bool GetUseStandardizedLocale() const { return m_useStandardizedLocale; }
    bool GetUseFullTransponderNumber() const { return m_useFullTransponderNumber; }

    // Cell writers. A text given (not null) is written as it stands and nothing is formatted.
    void PutStringCell(std::string_view text, uint8_t attribute = 0);
    // "%d".
    void PutIntegerCell(int32_t value, uint8_t attribute = 0, const char* text = nullptr);
    // "-" for 0xFFFFFFFF, else "%u".
    void PutDWordCell(uint32_t value, uint8_t attribute = 0, const char* text = nullptr);
    // "-" for 0.0 (and -0.0), else three decimals.
    void PutDoubleCell(double value, uint8_t attribute = 0, const char* text = nullptr);
    // The short time form with the decimals (255 the default); empty for no time.
    void PutTimeCell(int64_t value, uint8_t attribute = 0, uint8_t decimals = kDefaultDecimals,
                     const char* text = nullptr);
    // The difference without a plus sign, short form, with the decimals (255 the default).
    void PutDiffCell(int64_t value, uint8_t attribute = 0, uint8_t decimals = kDefaultDecimals,
                     const char* text = nullptr);
    // Both times, the kind (1 counts up), whether the text was given, the decimals (255 written
    // as the default it stands for) and the attribute; the text is the first time's.
    void PutRunningTimeCell(int64_t first, int64_t second, uint8_t kind, uint8_t attribute = 0,
                            uint8_t decimals = kDefaultDecimals, const char* text = nullptr);
    // Seconds since 1970, as a date and as a date and time.
    void PutDateCell(uint32_t value, uint8_t attribute = 0, const char* text = nullptr);
    void PutDateTimeCell(uint32_t value, uint8_t attribute = 0, const char* text = nullptr);
    // The competitor's transponder numbers and their texts joined with ", ".
    void PutTranspondersCell(CBaseDataCommInterface* data, const CBaseCompetitor& competitor);
    // The code and its text while the store's transponders are selected by hand and the code is
    // not 0; else 0 and "-".
    void PutMainTransponderCell(CBaseDataCommInterface* data, uint32_t code);
    // One text cell per field definition of the store's list of that kind: the record's value of
    // the same index, empty where the record has fewer values.
    void PutFieldCells(CBaseDataCommInterface* data, uint32_t kind,
                       const std::vector<std::string>& values, uint8_t attribute = 0);
    // The first five cells of the competitor column group: number, first and last name, the
    // name of the driver (255 the competitor's own) and class.
    void PutCompetitorNameCells(const CBaseCompetitor& competitor, uint32_t driverIndex,
                                uint8_t numberAttribute, uint8_t attribute, bool upperCase);
    // The cells of the competitor column group, in its column order.
    void PutCompetitorCells(CBaseDataCommInterface* data, const CBaseCompetitor& competitor,
                            bool extended, uint32_t driverIndex, uint8_t numberAttribute,
                            bool upperCase);

    // Texts.
    std::string FormatDate(uint32_t value, bool withTime) const;
    // "%g"-style; "0" for 0, "--" for a non-zero value within 0.0001 of zero or not a number.
    static std::string FormatNumber(double value);
    // Three decimals.
    static std::string FormatDecimal3(double value);
    static std::string GetRunFlagText(uint32_t flag);
    static std::string GetFlagKindText(uint32_t kind);
    // The store's translation of the code, unless the full number is asked for or there is
    // none; else the code's printed form.
    static std::string GetTransponderText(CBaseDataCommInterface* data, uint32_t code,
                                          bool fullNumber);

protected:
    // A row kept for another rebuild starts again under the id, without position or caption key,
    // as a new row; its cells stay until it is filled.
    void Renew(uint32_t rowId);

private:
    // The decimals a time text is made with; -1 for decimals that make no text.
    static int ResolveDecimals(uint8_t decimals);

    uint32_t m_rowId;
    uint32_t m_buildMark = 0;
    uint32_t m_buildGroup = 0;
    int16_t m_position = -1;
    uint32_t m_captionKey = 0;
    bool m_namesInUppercase = false;
    bool m_useStandardizedLocale = false;
    bool m_useFullTransponderNumber = false;
    // Lent to the buffer, which writes into it before anything else; never read here.
    uint8_t m_room[kRoomSize];
};

// A copy with every character upper-cased, the same on every machine.
std::string MakeUpperCase(std::string_view text);
