#pragma once

#include "console/setup/SettingsPageModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CRMComm;

// The names of the eight additional fields every competitor carries (the competitor field list's
// fields 0 to 7) and the bit of each that shows it on the online results site. They can be
// changed only when the list holds all eight and no run is being timed; a changed row queues a
// field modification that the dialog's commit sends.
class FieldNamesPageModel : public SettingsPageModel {
public:
    static constexpr int kRows = 8;
    static constexpr uint8_t kShownOnline = 0x1;

    struct Row {
        std::string name;
        bool shown = false;
    };

    explicit FieldNamesPageModel(CRMComm& comm);

    void Read() override;
    void Apply() override;
    void Discard() override;

    // The list holds the eight fields: the names are shown.
    bool HasFields() const { return m_hasFields; }
    // The names are shown and no run is current.
    bool IsEditable() const { return m_editable; }
    const Row& GetRow(int row) const { return m_rows.at(row); }
    void SetName(int row, const std::string& name) { m_rows.at(row).name = name; }
    void SetShown(int row, bool shown) { m_rows.at(row).shown = shown; }

private:
    CRMComm& m_comm;
    std::array<Row, kRows> m_rows{};
    bool m_hasFields = false;
    bool m_editable = false;
    std::vector<uint32_t> m_queued;
};
