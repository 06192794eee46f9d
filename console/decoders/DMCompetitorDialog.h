#pragma once

#include "console/decoders/CompetitorEdit.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <vector>

class CRMComm;
class CUTF8ComboBox;
class CUTF8Edit;
class CUTF8ListBox;
class QWidget;

// "Competitor details" of the diagnostics page: a competitor of the shown run, or a new one,
// with its additional fields. OK writes one modification and commits; Cancel sends nothing. The
// rules are CompetitorEdit's. User interface thread.
class CDMCompetitorDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10517;
    static constexpr int kRegistrationId = 10572;
    static constexpr int kNumberId = 10573;
    static constexpr int kFirstNameId = 10602;
    static constexpr int kLastNameId = 10576;
    static constexpr int kClassId = 10600;
    static constexpr int kPointsId = 10575;
    static constexpr int kHiddenId = 10507;
    static constexpr int kTranspondersId = 10574;
    static constexpr int kTitleId = 11033;
    // The input of additional field i has the id kFirstFieldId - i.
    static constexpr int kFirstFieldId = 850;
    static constexpr uint32_t kNewCompetitor = 0xFFFFFFFF;

    explicit CDMCompetitorDialog(QWidget* parent = nullptr);

    // Not owned.
    void SetComm(CRMComm* comm) { m_comm = comm; }
    // The owner (a run, or an event's negative id) and the competitor (kNewCompetitor for a new
    // one), before DoModal.
    void SetRecord(uint32_t ownerId, uint32_t competitorId);

    CUTF8Edit& Edit(int id) const;
    CUTF8ComboBox& Hidden() const;
    CUTF8ListBox& Transponders() const;
    // The input of additional field i; null past the fields.
    QWidget* FieldInput(size_t index) const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    void AddFieldInputs();

    CRMComm* m_comm = nullptr;
    uint32_t m_ownerId = 0;
    uint32_t m_competitorId = kNewCompetitor;
    std::vector<QWidget*> m_fieldInputs;  // children of the dialog; null for a missing field
    CompetitorEdit::Values m_loaded;
};
