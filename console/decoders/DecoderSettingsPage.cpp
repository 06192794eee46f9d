/*
 * Lays out the four kinds of settings page and ties their controls to the shared model. Each page
 * registers the template for its own number, and OnInitDialog then copies texts, items, selections
 * and states from the model into the controls. After that the controls report the operator's input
 * back to the model through Qt signals. CombosOf decides which combos a page handles, both when
 * filling them and when refreshing them, and kComboPlaces leads from a model combo to its control.
 */
#include "console/decoders/DecoderSettingsPage.h"

#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "platform/ui/ZResources.h"

#include <QLabel>
#include <QPalette>

#include <vector>

namespace {

using Kind = ZDialogTemplate::Kind;
using Model = DecoderSettingsModel;

constexpr unsigned kTimelineTemplate = 16574;
constexpr unsigned kTimingTemplate = 16572;
constexpr unsigned kNetworkTemplate = 16576;
constexpr unsigned kDetailsTemplate = 16578;
constexpr int kPageWidth = 265;
constexpr int kPageHeight = 235;
// The label column ends at 115, five units before the fields, and the fields end at 255, which
// leaves the same margin of 10 on the right as on the left.
constexpr int kLabelX = 10;
constexpr int kLabelWidth = 105;
constexpr int kFieldX = 120;
constexpr int kFieldWidth = 135;

struct ComboPlace {
    Model::ComboId combo;
    int controlId;
};

// Every combo that CombosOf returns needs an entry here and a control in that page's template,
// because FillCombo and RefreshStates use the control without a null check.
constexpr ComboPlace kComboPlaces[] = {
    {Model::kTimelineCombo, CDecoderSettingsPage::kTimelineComboId},
    {Model::kLoop3Combo, CDecoderSettingsPage::kLoop3ComboId},
    {Model::kPhotocell1Combo, CDecoderSettingsPage::kPhotocell1ComboId},
    {Model::kPhotocell2Combo, CDecoderSettingsPage::kPhotocell2ComboId},
    {Model::kExternalStartCombo, CDecoderSettingsPage::kExternalStartComboId},
    {Model::kModeCombo, CDecoderSettingsPage::kModeComboId},
    {Model::kSlotCombo, CDecoderSettingsPage::kSlotComboId},
};

std::vector<Model::ComboId> CombosOf(Model::Page page) {
    switch (page) {
        case Model::kTimelinePage:
            return {Model::kTimelineCombo, Model::kLoop3Combo};
        case Model::kTimingPage:
            return {Model::kPhotocell1Combo, Model::kPhotocell2Combo, Model::kExternalStartCombo};
        case Model::kDetailsPage:
            return {Model::kModeCombo, Model::kSlotCombo};
        case Model::kNetworkPage:
            break;
    }
    return {};
}

int ControlOf(Model::ComboId combo) {
    for (const ComboPlace& place : kComboPlaces) {
        if (place.combo == combo) {
            return place.controlId;
        }
    }
    // No control in these templates has the id 0, so it stands for a combo without a place.
    return 0;
}

// A label and its field on the row.
void AddRow(ZDialogTemplate& dialog, int row, int labelId, const std::string& label, int fieldId,
            Kind field) {
    // Rows are 20 units apart: row 0 starts at 12 and row 2 at 52. The label sits 2 units lower,
    // which centres its height of 10 on the field's 14.
    const int y = 12 + row * 20;
    dialog.controls.push_back(
        {labelId, Kind::kStatic, label, ZDialogTemplate::At(kLabelX, y + 2, kLabelWidth, 10)});
    dialog.controls.push_back(
        {fieldId, field, "", ZDialogTemplate::At(kFieldX, y, kFieldWidth, 14)});
}

unsigned TemplateId(Model::Page page) {
    switch (page) {
        case Model::kTimelinePage:
            return kTimelineTemplate;
        case Model::kTimingPage:
            return kTimingTemplate;
        case Model::kNetworkPage:
            return kNetworkTemplate;
        case Model::kDetailsPage:
            return kDetailsTemplate;
    }
    return 0;
}

}  // namespace

// Labels that OnInitDialog changes or hides have an id of their own; the others share -1 because
// nothing looks them up.
unsigned CDecoderSettingsPage::RegisterTemplate(Model::Page page) {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(TemplateId(page));
    dialog.rect = ZDialogTemplate::At(0, 0, kPageWidth, kPageHeight);
    switch (page) {
        case Model::kTimelinePage:
            AddRow(dialog, 0, kTimelineLabelId, "lgLabel_Timeline:", kTimelineComboId,
                   Kind::kComboBox);
            AddRow(dialog, 1, kLoop3LabelId, "lgLabel_Timeline_Loop3:", kLoop3ComboId,
                   Kind::kComboBox);
            AddRow(dialog, 2, kTrackSensorLabelId, "", kTrackSensorComboId, Kind::kComboBox);
            break;
        case Model::kTimingPage:
            AddRow(dialog, 0, -1, "lgLabel_Photocell_1:", kPhotocell1ComboId, Kind::kComboBox);
            AddRow(dialog, 1, -1, "lgLabel_Photocell_2:", kPhotocell2ComboId, Kind::kComboBox);
            AddRow(dialog, 2, -1, "lgLabel_External_Start:", kExternalStartComboId,
                   Kind::kComboBox);
            break;
        case Model::kNetworkPage:
            AddRow(dialog, 0, -1, "lgLabel_IPAddress:", kAddressId, Kind::kEdit);
            AddRow(dialog, 1, -1, "lgLabel_Subnet_Mask:", kMaskId, Kind::kEdit);
            // The second row's field ends at 46, so the text at 60 stands clear below it.
            dialog.controls.push_back({kInformationId, Kind::kStatic,
                                       "lgLabel_Decoder_Network_Information",
                                       ZDialogTemplate::At(kLabelX, 60, kPageWidth - 20, 30)});
            break;
        case Model::kDetailsPage:
            AddRow(dialog, 0, -1, "lgLabel_Mode:", kModeComboId, Kind::kComboBox);
            AddRow(dialog, 1, kSlotLabelId, "lgLabel_Time_Slice_Slot:", kSlotComboId,
                   Kind::kComboBox);
            break;
    }
    ZResources::Instance().RegisterDialog(std::move(dialog));
    // Worked out again from the page, since the template object has been moved from by now.
    return TemplateId(page);
}

CDecoderSettingsPage::CDecoderSettingsPage(Model& model, Model::Page page, QWidget* parent)
    : CZelDialog(RegisterTemplate(page), parent), m_model(model), m_page(page) {
    // A dialog is a window of its own by default; this flag makes it an ordinary child placed
    // inside the parent.
    setWindowFlags(Qt::Widget);
    // Without the fill, Qt would not paint a child's own background, and the white Window colour
    // set below would not show.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

CUTF8ComboBox* CDecoderSettingsPage::Combo(Model::ComboId id) const {
    return dynamic_cast<CUTF8ComboBox*>(GetDlgItem(ControlOf(id)));
}

void CDecoderSettingsPage::OnInitDialog() {
    CZelDialog::OnInitDialog();
    for (Model::ComboId id : CombosOf(m_page)) {
        FillCombo(id);
    }
    if (m_page == Model::kTimelinePage) {
        // The model shows the timeline combo exactly when the dialog was opened with a track, so
        // the label follows that flag.
        const bool track = m_model.GetCombo(Model::kTimelineCombo).shown;
        if (auto* label = dynamic_cast<CUTF8Static*>(GetDlgItem(kTimelineLabelId))) {
            label->SetWindowTextUtf8(m_model.GetTimelineLabel());
            label->setVisible(track);
        }
        if (auto* label = dynamic_cast<CUTF8Static*>(GetDlgItem(kLoop3LabelId))) {
            label->SetWindowTextUtf8(m_model.GetLoop3Label());
            label->setVisible(m_model.GetCombo(Model::kLoop3Combo).shown);
        }
        // No model combo stands behind this row, so its controls are hidden and CombosOf leaves
        // them out.
        GetDlgItem(kTrackSensorLabelId)->hide();
        GetDlgItem(kTrackSensorComboId)->hide();
    } else if (m_page == Model::kDetailsPage) {
        // FillCombo has set the combo's visibility already; the label is a separate control and
        // has to follow it.
        GetDlgItem(kSlotLabelId)->setVisible(m_model.GetCombo(Model::kSlotCombo).shown);
    } else if (m_page == Model::kNetworkPage) {
        if (auto* information = dynamic_cast<QLabel*>(GetDlgItem(kInformationId))) {
            information->setWordWrap(true);
        }
        auto* address = dynamic_cast<CUTF8Edit*>(GetDlgItem(kAddressId));
        auto* mask = dynamic_cast<CUTF8Edit*>(GetDlgItem(kMaskId));
        address->SetWindowTextUtf8(m_model.GetAddressText());
        mask->SetWindowTextUtf8(m_model.GetMaskText());
        // The appliance sets the decoder's network: shown for reference.
        address->setEnabled(false);
        mask->setEnabled(false);
        // textEdited reports typing only, not texts set by the program, so the lines above cannot
        // write back. The model takes each text as it stands, complete or not, and checks it on
        // OK.
        connect(address, &QLineEdit::textEdited, this,
                [this, address] { m_model.SetAddressText(address->GetWindowTextUtf8()); });
        connect(mask, &QLineEdit::textEdited, this,
                [this, mask] { m_model.SetMaskText(mask->GetWindowTextUtf8()); });
    }
}

void CDecoderSettingsPage::FillCombo(Model::ComboId id) {
    CUTF8ComboBox* box = Combo(id);
    const Model::Combo& combo = m_model.GetCombo(id);
    // Items go in the model's order, so an index means the same item in the control and in the
    // model.
    for (const Model::ComboItem& item : combo.items) {
        box->SetItemData(box->AddStringUtf8(item.text), item.data);
    }
    box->SetCurSel(combo.selection);
    box->setVisible(combo.shown);
    box->setEnabled(combo.enabled);
    // Connected last on purpose: Qt makes the first item added to an empty combo current.
    // Connected earlier, that signal would store 0 as the model's selection, and SetCurSel, which
    // reads the same model entry, would show the wrong item.
    connect(box, &QComboBox::currentIndexChanged, this,
            [this, id](int index) { m_model.Select(id, index); });
}

// Touches only the enabled state, so choices already made survive a change of role.
void CDecoderSettingsPage::RefreshStates() {
    for (Model::ComboId id : CombosOf(m_page)) {
        Combo(id)->setEnabled(m_model.GetCombo(id).enabled);
    }
}
