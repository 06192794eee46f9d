#pragma once

#include "console/setup/SettingsPageModel.h"

class CRMComm;

// The default layout of a starting grid: ordering, pole position side, competitors per odd and
// even row (1 to 6) and numeric or alphanumeric position labels. An unset value takes its
// default, and so does a row count outside 1 to 6, so that the page never writes one.
class StartingGridPageModel : public SettingsPageModel {
public:
    static constexpr int kMinPerRow = 1;
    static constexpr int kMaxPerRow = 6;
    static constexpr int kDefaultPerRow = 2;

    explicit StartingGridPageModel(CRMComm& comm);

    void Read() override;
    void Apply() override;

    bool IsAscending() const { return m_ascending; }
    void SetAscending(bool on) { m_ascending = on; }
    bool IsPoleLeft() const { return m_poleLeft; }
    void SetPoleLeft(bool on) { m_poleLeft = on; }
    int GetOddRows() const { return m_oddRows; }
    int GetEvenRows() const { return m_evenRows; }
    // Outside 1 to 6 the count is the default.
    void SetOddRows(int count) { m_oddRows = Clamp(count); }
    void SetEvenRows(int count) { m_evenRows = Clamp(count); }
    bool IsAlphaNumeric() const { return m_alphaNumeric; }
    void SetAlphaNumeric(bool on) { m_alphaNumeric = on; }

private:
    static int Clamp(int64_t count);

    CRMComm& m_comm;
    bool m_ascending = true;
    bool m_poleLeft = true;
    int m_oddRows = kDefaultPerRow;
    int m_evenRows = kDefaultPerRow;
    bool m_alphaNumeric = false;
};
