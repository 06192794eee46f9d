#pragma once

#include "console/decoders/DecoderSettingsModel.h"
#include "console/ui/ZelDialog.h"

class CUTF8ComboBox;

// One page of the decoder settings dialog (timeline, timing, network or Quarnet details), a
// child dialog that fills the tab's display area on white. It shows what the model says and
// hands the operator's choices to the model; the rules are the model's. Enter and Escape inside
// a page do nothing. User interface thread.
class CDecoderSettingsPage : public CZelDialog {
public:
    static constexpr int kTimelineComboId = 16581;
    static constexpr int kLoop3ComboId = 16583;
    static constexpr int kTimelineLabelId = 16592;
    static constexpr int kLoop3LabelId = 16595;
    static constexpr int kTrackSensorComboId = 16634;
    static constexpr int kTrackSensorLabelId = 16648;
    static constexpr int kPhotocell1ComboId = 16617;
    static constexpr int kPhotocell2ComboId = 16618;
    static constexpr int kExternalStartComboId = 16621;
    static constexpr int kAddressId = 16573;
    static constexpr int kMaskId = 16575;
    static constexpr int kInformationId = 16591;
    static constexpr int kModeComboId = 16656;
    static constexpr int kSlotComboId = 16657;
    static constexpr int kSlotLabelId = 16658;

    CDecoderSettingsPage(DecoderSettingsModel& model, DecoderSettingsModel::Page page,
                         QWidget* parent);

    DecoderSettingsModel::Page GetPage() const { return m_page; }
    // The combo that shows the model's combo; null when this page has none.
    CUTF8ComboBox* Combo(DecoderSettingsModel::ComboId id) const;
    // The combos' enabled states again, after the model changed them (a role change).
    void RefreshStates();

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    static unsigned RegisterTemplate(DecoderSettingsModel::Page page);
    void FillCombo(DecoderSettingsModel::ComboId id);

    DecoderSettingsModel& m_model;
    DecoderSettingsModel::Page m_page;
};
