/*
 * Lists the timelines and sections of the chosen layout and, on leaving, hands the configuration
 * over through the item. The lists are rebuilt from the item each time the page becomes current,
 * so changes made on earlier pages show up after going back and forth. The controls and the image
 * strip are set up once in OnInitDialog, which has to run before the lists are filled. Whether
 * this is the last page, and whether a failed CreateTrack holds the user here, depends on m_mode.
 */
#include "console/setup/TimelineFinishPage.h"

#include "console/setup/TimelineSummaryList.h"
#include "console/setup/TimelineWizardDialog.h"
#include "console/setup/TrackConfigurationItem.h"
#include "console/setup/TrackLayout.h"
#include "console/ui/ZelPng.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Languages.h"
#include "core/kernel/Message.h"
#include "core/model/BaseTimeline.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "platform/ui/ZResources.h"

#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr char kListClass[] = "CTimelineSummaryList";
constexpr int kImageSize = 16;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

using ListColumn = CTimelineWizardDialog::ListColumn;
// The entries are in the order of the TimelineColumn enum, and those of kSectionColumns in the
// order of SectionColumn. FillLists addresses cells by these enums, so a column added or moved
// here needs the same change there.
constexpr ListColumn kTimelineColumns[] = {
    {nullptr, 25}, {"lgLabel_Short_Name", 80}, {"lgLabel_Name", 200}};
constexpr ListColumn kSectionColumns[] = {{nullptr, 25},
                                          {"lgLabel_Short_Name", 85},
                                          {"lgLabel_Name", 100},
                                          {"lgLabel_Entry_Timeline", 140},
                                          {"lgLabel_Exit_Timeline", 140}};

}  // namespace

// The list class is registered under the same name that the two custom controls carry, which is
// how the dialog can create them as CTimelineSummaryList.
unsigned CTimelineFinishPage::RegisterTemplate() {
    CTimelineWizardDialog::RegisterPageList<CTimelineSummaryList>(kListClass);
    ZDialogTemplate page = CTimelineWizardDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kGroupBox, "lgLabel_Timelines", 5, 2, 360, 100),
        {kTimelinesId, Kind::kCustom, "", ZDialogTemplate::At(12, 14, 346, 82), 0, kListClass},
        At(-1, Kind::kGroupBox, "lgLabel_Sections", 5, 106, 360, 98),
        {kSectionsId, Kind::kCustom, "", ZDialogTemplate::At(12, 118, 346, 80), 0, kListClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

CTimelineFinishPage::CTimelineFinishPage(CRMComm& comm, CTrackConfigurationItem* item,
                                         TrackWizardModel::Mode mode, QWidget* parent)
    : CZelWizardPageCallback(RegisterTemplate(), parent),
      m_comm(comm),
      m_item(item),
      m_mode(mode) {}

CTimelineFinishPage::~CTimelineFinishPage() = default;

// Returns a reference without a check, so it may be called once the dialog's controls exist and
// not earlier; the same goes for Sections.
CTimelineSummaryList& CTimelineFinishPage::Timelines() const {
    return *dynamic_cast<CTimelineSummaryList*>(GetDlgItem(kTimelinesId));
}

CTimelineSummaryList& CTimelineFinishPage::Sections() const {
    return *dynamic_cast<CTimelineSummaryList*>(GetDlgItem(kSectionsId));
}

void CTimelineFinishPage::OnInitDialog() {
    CZelWizardPageCallback::OnInitDialog();
    // Kept in a member because the list is given its address, not a local object that would end
    // with this method. The sections list gets no pictures.
    m_images = CZelPng::LoadStrip(kImages, kImageSize, kImageSize);
    Timelines().SetImageList(&m_images);
    CTimelineWizardDialog::AddListColumns(Timelines(), kTimelineColumns,
                                          std::size(kTimelineColumns));
    CTimelineWizardDialog::AddListColumns(Sections(), kSectionColumns, std::size(kSectionColumns));
}

void CTimelineFinishPage::ActivatePage(bool current) {
    if (current) {
        FillLists();
    }
}

void CTimelineFinishPage::FillLists() {
    CTimelineSummaryList& timelines = Timelines();
    CTimelineSummaryList& sections = Sections();
    // Both lists are emptied first, so a second visit does not append to the rows of the first,
    // and a missing layout leaves them empty.
    timelines.SetItemCount(0);
    sections.SetItemCount(0);
    CTrackLayout* layout = m_item->GetChosenLayout();
    if (layout == nullptr) {
        timelines.SetRowImages({});
        return;
    }
    std::vector<int> images;
    for (size_t i = 0; i < layout->GetTimelineCount(); ++i) {
        const CModifyTimeline* timeline = layout->GetTimeline(i);
        const int row = static_cast<int>(i);
        timelines.InsertItemUtf8(row, std::string());
        timelines.SetItemTextUtf8(row, kShort, timeline->GetShortName());
        timelines.SetItemTextUtf8(row, kName, timeline->GetName());
        const uint8_t flags = timeline->GetFlags();
        // The pit flag is tested first, so a timeline with both flags gets the pit picture. One
        // entry is pushed per row to keep pictures and rows in step: a lap counter, a plain
        // timeline and a pit counter give 0, -1, 1.
        images.push_back((flags & CBaseTimeline::kPitLaneLapCounter) != 0 ? kPitCounterImage
                         : (flags & CBaseTimeline::kLapCounter) != 0      ? kLapCounterImage
                                                                          : -1);
    }
    timelines.SetRowImages(std::move(images));
    const auto name = [layout](uint32_t id) {
        const CModifyTimeline* timeline = layout->FindTimeline(id);
        return timeline != nullptr ? timeline->GetName() : std::string("??");
    };
    for (size_t i = 0; i < layout->GetSectionCount(); ++i) {
        const CModifySection* section = layout->GetSection(i);
        const int row = static_cast<int>(i);
        sections.InsertItemUtf8(row, std::string());
        sections.SetItemTextUtf8(row, kSectionShort, section->GetShortName());
        sections.SetItemTextUtf8(row, kSectionName, section->GetName());
        sections.SetItemTextUtf8(row, kEntry, name(section->GetEntryTimelineId()));
        sections.SetItemTextUtf8(row, kExit, name(section->GetExitTimelineId()));
    }
}

bool CTimelineFinishPage::IsFinishPage() {
    return TrackWizardModel::IsFinishPage(TrackWizardModel::Page::kFinish, m_mode);
}

// CreateTrack stands on the left of the "or" so that it runs in every mode; with the operands
// swapped it would be skipped for an existing track. Its failure keeps the page open for a new
// track alone, since in other modes the second operand is true.
bool CTimelineFinishPage::OnLeavePage() {
    // Asked and sent before CreateTrack, and not undone if that call fails.
    if (m_item->IsDisplayChanged()) {
        // Every console's result views change columns: the result manager builds them anew.
        CData& data = m_comm.GetStore();
        data.SendMessage(data.NewMessage(RM_RebuildViews));
    }
    // A new track that could not be sent (no server) is not waited for.
    return m_item->CreateTrack() || m_mode != TrackWizardModel::Mode::kNewTrack;
}

std::string CTimelineFinishPage::GetTitle() {
    return Text("lgLabel_TrackConfiguration_Finish");
}

std::string CTimelineFinishPage::GetSubtitle() {
    return Text("lgLabel_TrackConfiguration_Finish_Special");
}
