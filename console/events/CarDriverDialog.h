#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/events/CompetitorEntry.h"
#include "console/ui/ZelDialog.h"

#include <array>
#include <memory>

class CDriverIDDialog;
class CRMComm;
class CarDriverModel;

// "Competitor Settings": the competitor editor. Callers queue requests and show it; it shows one
// competitor at a time, Next saves it and loads the next, OK saves it and closes, Cancel closes
// without saving. A request queued while it is open is shown after the current one. In team mode
// the drivers and their transponders are edited in the driver identification dialog it owns. The
// rules are CarDriverModel's. The console keeps one editor for its whole life. User interface
// thread.
class CCarDriverDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 11129;
    static constexpr int kPictureId = 11200;
    static constexpr int kTitleId = 11201;
    static constexpr int kSubtitleId = 11202;
    static constexpr int kNextId = 11203;
    static constexpr int kNumberId = 11210;
    static constexpr int kClassId = 11211;
    static constexpr int kCarRegistrationId = 11212;
    static constexpr int kAutoCarId = 11213;
    static constexpr int kLabelId = 11214;
    static constexpr int kTransponderId = 11220;       // three fields
    static constexpr int kTransponderInfoId = 11223;   // their information texts
    static constexpr int kMainId = 11226;              // three radios
    static constexpr int kTransponderLabelId = 11229;  // three labels
    static constexpr int kMainHeadingId = 11232;
    static constexpr int kEditDriversId = 11233;
    static constexpr int kFirstNameLabelId = 11234;
    static constexpr int kFirstNameId = 11235;
    static constexpr int kLastNameLabelId = 11236;
    static constexpr int kLastNameId = 11237;
    static constexpr int kDriverRegistrationId = 11238;
    static constexpr int kAutoDriverId = 11239;
    static constexpr int kAdditionalLabelId = 11240;  // eight labels
    static constexpr int kAdditionalId = 11250;       // eight fields (1, 3, 5, 7 combo boxes)
    static constexpr int kPointsId = 11260;
    static constexpr int kAddToDatabaseId = 11261;
    static constexpr int kAddToGroupId = 11262;
    static constexpr int kAddToRunsId = 11263;
    static constexpr int kUpdateDatabaseId = 11264;
    static constexpr int kUpdateGroupId = 11265;
    static constexpr int kUpdateRunsId = 11266;
    static constexpr int kToDoId = 11267;
    static constexpr int kRequiredId = 11268;
    static constexpr int kCarRegistrationLabelId = 11269;
    static constexpr int kDriverRegistrationLabelId = 11270;
    static constexpr int kHeaderPicture = 11167;
    static constexpr int kNewHeaderPicture = 11173;

    explicit CCarDriverDialog(QWidget* parent = nullptr);
    ~CCarDriverDialog() override;

    // The comm client of the editor and of its driver dialog; once, right after construction.
    void SetData(CRMComm* comm);

    // IFactoryDialog: appended to the queue, also while the editor shows a request.
    void AddRequest(const CompetitorRequest& request) override;
    // Shows the editor and works through the queue. While it is already open, the queued
    // requests wait for it and this returns IDCANCEL at once.
    int DoModal() override;
    // Opens the editor without running it modally: false when nothing is left to show.
    bool Begin();

    // The fields as the operator typed them.
    CompetitorEntry ReadEntry() const;
    CarDriverModel* Model() const { return m_model.get(); }
    CDriverIDDialog& Drivers() const { return *m_drivers; }
    void OnNext();
    void OnEditDrivers();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    void Show(const CompetitorEntry& entry);
    // The class box and the suggestions of additional fields 1, 3, 5 and 7 from the model's
    // choices, the texts on screen kept.
    void FillChoices();
    void ApplyLayout();
    void OnTransponderChanged(int field);
    void OnNumberChanged();
    void Focus(CompetitorEntry::Field field);
    void Finish(int result);

    CRMComm* m_comm = nullptr;
    std::unique_ptr<CarDriverModel> m_model;
    std::unique_ptr<CDriverIDDialog> m_drivers;
    std::array<bool, 3> m_translated{};
    bool m_filling = false;
};
