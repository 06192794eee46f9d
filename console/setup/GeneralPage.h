#pragma once

#include "console/setup/SettingsPage.h"

class FieldNamesPageModel;

// "General": the names of the eight additional fields every competitor carries. They are shown
// disabled while a run is being timed, and empty and disabled when the field list is short.
class CGeneralPage : public SettingsPage {
public:
    static constexpr unsigned kTemplateId = 14771;
    static constexpr int kGroupId = 1000;
    static constexpr int kFirstNameId = 1001;  // rows 0 to 7

    CGeneralPage(FieldNamesPageModel& model, QWidget* parent);

    void ShowValues() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    FieldNamesPageModel& m_model;
};
