/*
 * Lets the user choose a track layout by driving direction and shows its picture and timelines in
 * an overview. The item holds the actual choice; m_combo holds the rows built from it, and the box
 * is brought back in line with the item whenever a choice is refused. Rows are refilled when the
 * page becomes current, when the direction is switched and when the item reports changed
 * configurations. A new choice goes through OnLayoutChosen, which blocks it during a run on this
 * track, while OnLeavePage asks for consent if results would be affected.
 */
#include "console/setup/TimelineGeneralPage.h"

#include "console/decoders/DMTrackOverview.h"
#include "console/setup/TimelineWizardDialog.h"
#include "console/setup/TrackConfigurationItem.h"
#include "console/setup/TrackLayout.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <QAbstractButton>

#include <algorithm>
#include <utility>

namespace {

constexpr char kLayoutBoxClass[] = "CTimelineLayoutBox";

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

unsigned CTimelineGeneralPage::RegisterTemplate() {
    // The class name must be known before a dialog is built from the template, since the layout
    // box is a custom control created by this function.
    CZelDialog::RegisterControlClass(kLayoutBoxClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CUTF8ComboBoxEx(parent);
                                     });
    ZDialogTemplate page = CTimelineWizardDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        {kLayoutsId, Kind::kCustom, "", ZDialogTemplate::At(0, 2, 225, 14), 0, kLayoutBoxClass},
        At(kDirectionId, Kind::kButton, "lgButton_ShowClockwiseTracks", 232, 1, 133, 14),
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CTimelineGeneralPage::CTimelineGeneralPage(CRMComm& comm, CWFComm* fileComm,
                                           CTrackConfigurationItem* item, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent),
      m_comm(comm),
      m_fileComm(fileComm),
      m_item(item) {
    // The item keeps a pointer to this page from here on, so the destructor has to take it back or
    // the item would call a destroyed page.
    m_item->AddCallback(this);
}

CTimelineGeneralPage::~CTimelineGeneralPage() {
    m_item->RemoveCallback(this);
}

CUTF8ComboBoxEx& CTimelineGeneralPage::LayoutBox() const {
    return *dynamic_cast<CUTF8ComboBoxEx*>(GetDlgItem(kLayoutsId));
}

CUTF8Button& CTimelineGeneralPage::DirectionButton() const {
    return *dynamic_cast<CUTF8Button*>(GetDlgItem(kDirectionId));
}

void CTimelineGeneralPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    LayoutBox().SetDroppedWidth(width());
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so filling the box
    // does not come back through OnLayoutChosen.
    connect(&LayoutBox(), QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { OnLayoutChosen(index); });
    connect(&DirectionButton(), &QAbstractButton::clicked, this, [this] { OnDirection(); });
    // Until this line m_overview is null, which marks the page as not yet initialised for
    // ShowLayout and OnConfigurationsChanged.
    m_overview = new CDMTrackOverview(this);
    SetControlId(m_overview, kOverviewId);
    m_overview->Attach(m_fileComm, nullptr, &m_comm.GetStore(), false);
    const QRect box = LayoutBox().geometry();
    // QRect::bottom is the last row inside the box, so 1 leads to the first row below it and 5 is
    // the gap. A box at y 2 with height 20 has bottom 21 and gives top 27.
    const int top = box.bottom() + 1 + 5;
    m_overview->setGeometry(0, top, width(), std::max(0, height() - top));
    m_overview->show();
}

// The direction is remembered for OnDirection, which switches from what is on screen and not from
// the item's own direction.
void CTimelineGeneralPage::FillLayouts(int32_t direction) {
    m_direction = direction;
    std::vector<CTrackLayout*> layouts;
    for (size_t i = 0; i < m_item->GetLayoutCount(); ++i) {
        layouts.push_back(m_item->GetLayout(i));
    }
    m_combo = TrackWizardModel::FillLayouts(layouts, direction, m_item->GetChosenLayout());
    DirectionButton().SetWindowTextUtf8(Text(m_combo.buttonKey.c_str()));
    m_filling = true;
    CUTF8ComboBoxEx& box = LayoutBox();
    box.clear();
    // Rows are added in the order of m_combo.items, so row i of the box is items[i];
    // OnLayoutChosen and SelectChosen rely on this.
    for (size_t i = 0; i < m_combo.items.size(); ++i) {
        const TrackWizardModel::ComboItem& item = m_combo.items[i];
        box.InsertItemUtf8(-1, item.text, -1, item.indent, static_cast<int64_t>(i),
                           item.layout != nullptr);
    }
    box.setCurrentIndex(m_combo.selected);
    m_filling = false;
    // The model's pick becomes the item's choice too, so box, item and overview agree after a
    // refill. Without a pick, the item and the picture stay as they were.
    if (m_combo.chosen != nullptr) {
        m_item->SelectLayout(m_combo.chosen);
        ShowLayout(m_combo.chosen);
    }
}

void CTimelineGeneralPage::ShowLayout(CTrackLayout* layout) {
    if (m_overview == nullptr || layout == nullptr) {
        return;
    }
    m_overview->LoadPictureFile(layout->GetPicturePath());
    for (size_t i = 0; i < layout->GetTimelineCount(); ++i) {
        m_overview->AddTimeline(*layout->GetTimeline(i));
    }
}

void CTimelineGeneralPage::SelectChosen() {
    m_filling = true;
    for (size_t i = 0; i < m_combo.items.size(); ++i) {
        // Rows without a layout are skipped; otherwise an item with no choice would match one of
        // them, null against null.
        if (m_combo.items[i].layout != nullptr &&
            m_combo.items[i].layout == m_item->GetChosenLayout()) {
            LayoutBox().setCurrentIndex(static_cast<int>(i));
        }
    }
    m_filling = false;
}

// Without a track or a current run there is nothing to protect. The test for kNoTrack also has to
// come before the casts to unsigned, which would turn that marker into an ordinary id.
bool CTimelineGeneralPage::IsActiveRunOnTrack() const {
    const int32_t trackId = m_item->GetTrack();
    CRun* active = m_comm.GetCurrentRun();
    if (trackId == CTrackConfigurationItem::kNoTrack || active == nullptr) {
        return false;
    }
    // By the run's own link or by its event's, which may have just moved.
    const CTrack* track = m_comm.FindTrack(static_cast<uint32_t>(trackId));
    Cevent* event = m_comm.FindEvent(active->GetEventId());
    Cevent* top = event != nullptr ? m_comm.GetTopEvent(event) : nullptr;
    return (track != nullptr && active->GetTrack() == track) ||
           (top != nullptr && top->GetTrackId() == static_cast<uint32_t>(trackId));
}

void CTimelineGeneralPage::OnLayoutChosen(int index) {
    if (m_filling || index < 0 || static_cast<size_t>(index) >= m_combo.items.size()) {
        return;
    }
    CTrackLayout* layout = m_combo.items[static_cast<size_t>(index)].layout;
    // Choosing the current layout again ends here, before the run check, so it brings up no error
    // message.
    if (layout == m_item->GetChosenLayout()) {
        return;
    }
    if (IsActiveRunOnTrack()) {
        ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Change_Track_Configuration_Error"),
                                     Text("lgTitle_Change_Track_Configuration"),
                                     MB_OK | MB_ICONERROR);
        SelectChosen();
        return;
    }
    // A row without a layout cannot be chosen; the box jumps back to the row of the item's layout.
    if (layout == nullptr) {
        SelectChosen();
        return;
    }
    m_item->SelectLayout(layout);
    ShowLayout(layout);
    SelectChosen();
}

void CTimelineGeneralPage::OnDirection() {
    FillLayouts(TrackWizardModel::OtherDirection(m_direction));
}

void CTimelineGeneralPage::ActivatePage(bool current) {
    if (current) {
        FillLayouts(m_item->GetDirection());
    }
}

// The callback is registered in the constructor, so it can arrive before OnInitDialog has created
// the controls that FillLayouts needs.
void CTimelineGeneralPage::OnConfigurationsChanged() {
    if (m_overview != nullptr) {
        FillLayouts(m_item->GetDirection());
    }
}

bool CTimelineGeneralPage::CanGoNext() {
    return TrackWizardModel::IsConfigurationPageComplete(m_item->GetChosenLayout());
}

// An incomplete page refuses without a question. If results would change, leaving needs a "Yes";
// "No" is the default button, so pressing Enter by habit keeps the user on the page.
bool CTimelineGeneralPage::OnLeavePage() {
    if (!CanGoNext()) {
        return false;
    }
    if (!m_item->ChangeAffectsResults()) {
        return true;
    }
    return ZServices::MessageBox().Show(this, Text("lgMsgGeneral_Change_Track_Configuration"),
                                        Text("lgTitle_Change_Track_Configuration"),
                                        MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
}

std::string CTimelineGeneralPage::GetTitle() {
    return Text("lgLabel_TrackConfiguration_General");
}

std::string CTimelineGeneralPage::GetSubtitle() {
    return Text("lgLabel_TrackConfiguration_General_Special");
}
