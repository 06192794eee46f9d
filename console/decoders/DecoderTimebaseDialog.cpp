/*
 * Lets the operator choose a timebase and a time zone and hands the choice to a TimebaseModel,
 * which supplies the lines, the selections and the rule for when the zone can be chosen. The model
 * is built from the client's timebase when the dialog is made. OnInitDialog fills both combos
 * before connecting them, and OK passes the client to the model before closing.
 */
#include "console/decoders/DecoderTimebaseDialog.h"

#include "console/ui/UTF8ComboBox.h"
#include "core/comm/DMComm.h"
#include "platform/ui/ZResources.h"

#include <QLabel>

unsigned CDecoderTimebaseDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Timebase_Selection";
    dialog.rect = ZDialogTemplate::At(0, 0, 250, 200);
    // The OK button ends at 186, three units before Cancel, and Cancel ends at 243, flush with the
    // group box's right edge.
    dialog.controls = {
        {-1, Kind::kGroupBox, "lgLabel_Settings", ZDialogTemplate::At(7, 7, 236, 160)},
        {-1, Kind::kStatic, "lgLabel_Timebase:", ZDialogTemplate::At(15, 20, 220, 10)},
        {kTimebaseComboId, Kind::kComboBox, "", ZDialogTemplate::At(15, 31, 220, 14)},
        {-1, Kind::kStatic, "lgLabel_Timezone:", ZDialogTemplate::At(15, 52, 220, 10)},
        {kZoneComboId, Kind::kComboBox, "", ZDialogTemplate::At(15, 63, 220, 14)},
        {kDescriptionId, Kind::kStatic, "lgLabel_Timebase_Description",
         ZDialogTemplate::At(15, 88, 220, 70)},
        {IDOK, Kind::kDefaultButton, "lgButton_OK", ZDialogTemplate::At(132, 178, 54, 14)},
        {IDCANCEL, Kind::kButton, "lgButton_Cancel", ZDialogTemplate::At(189, 178, 54, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

// The client is used at once to build the model, so it must not be null.
CDecoderTimebaseDialog::CDecoderTimebaseDialog(CDMComm* comm, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_comm(comm), m_model(comm->GetTimebase()) {}

CUTF8ComboBox& CDecoderTimebaseDialog::TimebaseCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kTimebaseComboId));
}

CUTF8ComboBox& CDecoderTimebaseDialog::ZoneCombo() const {
    return *dynamic_cast<CUTF8ComboBox*>(GetDlgItem(kZoneComboId));
}

void CDecoderTimebaseDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (auto* description = dynamic_cast<QLabel*>(GetDlgItem(kDescriptionId))) {
        description->setWordWrap(true);
    }
    CUTF8ComboBox& timebase = TimebaseCombo();
    for (const std::string& line : m_model.GetTimebaseLines()) {
        timebase.AddStringUtf8(line);
    }
    timebase.SetCurSel(m_model.GetTimebaseSelection());
    CUTF8ComboBox& zone = ZoneCombo();
    for (const TimebaseModel::ZoneLine& line : m_model.GetZoneLines()) {
        // Each zone carries its offset in seconds as item data, while the model is told the line
        // number, so the lines must keep the model's order.
        zone.SetItemData(zone.AddStringUtf8(line.text), line.offsetSeconds);
    }
    zone.SetCurSel(m_model.GetZoneSelection());
    zone.setEnabled(m_model.IsZoneEnabled());
    // Connected after filling, so that only later changes reach the model. The zone's state is
    // asked for again after each choice because it can depend on the timebase.
    connect(&timebase, &QComboBox::currentIndexChanged, this, [this](int line) {
        m_model.SelectTimebase(line);
        ZoneCombo().setEnabled(m_model.IsZoneEnabled());
    });
    connect(&zone, &QComboBox::currentIndexChanged, this,
            [this](int line) { m_model.SelectZone(line); });
}

void CDecoderTimebaseDialog::OnOK() {
    // Must come before the base call, which closes the dialog.
    m_model.OnOK(*m_comm);
    CZelDialog::OnOK();
}
