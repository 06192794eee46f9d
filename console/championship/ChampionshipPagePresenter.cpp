/*
 * Keeps the championship list, the shown championship and the selected round in step with the
 * view. Combo choices, page links and list notifications lead to ShowChampionship, which sets the
 * shown object with its record id, drops the round selection, refills the round list, writes the
 * standings or index file, then rebuilds the combo and refreshes the tasks. The raw pointers in
 * m_shown, m_round, m_rounds and m_comboItems refer to what the list holds, so they have to be
 * renewed after a change of the list and dropped when it is released. Open creates that list and
 * Close lets it go.
 */
#include "console/championship/ChampionshipPagePresenter.h"

#include "console/championship/Championship.h"
#include "console/championship/ChampionshipList.h"
#include "console/championship/Round.h"
#include "console/ui/HtmlLinkRule.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/Languages.h"

#include <cerrno>
#include <charconv>
#include <string_view>
#include <utility>

namespace {

using Championship::CChampionship;
using Championship::CRound;

// Reads a whole number at the start of the text and moves past it; false when there is none.
bool ReadNumber(std::string_view& text, int32_t& value) {
    // std::from_chars takes a leading minus but no plus sign or space, and a number too large for
    // int32_t is an error. On failure both text and value stay as they were; "12&id=3" gives 12
    // and leaves "&id=3".
    int32_t read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (error != std::errc()) {
        return false;
    }
    value = read;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

}  // namespace

ChampionshipPagePresenter::ChampionshipPagePresenter(IChampionshipPageView& view,
                                                     PreviewFileMaker previewFile,
                                                     ZProfile* profile, bool canPublish)
    : m_view(view),
      m_previewFile(std::move(previewFile)),
      m_profile(profile),
      m_canPublish(canPublish) {}

// The window that owns this is going: it is not told.
ChampionshipPagePresenter::~ChampionshipPagePresenter() {
    ReleaseList();
}

void ChampionshipPagePresenter::Open(CBaseModule* module, CRMComm* comm) {
    if (m_list) {
        return;
    }
    m_list = std::make_unique<CChampionshipList>();
    // Observing starts before the list is attached to the comm; the other way round, the
    // notification of a load made inside that call would be missed.
    Attach(m_list.get());
    // Connected, the list loads at once and the index page is shown through its notification.
    m_list->Attach(module, comm);
    if (m_profile != nullptr) {
        // The lookup has to follow the attaching, since a list not yet loaded cannot hold the
        // record. -1 stands for no remembered championship, as it does in m_shownRecordId.
        const int last = m_profile->GetProfileInt(kProfileSection, kLastChampionshipEntry, -1);
        if (last != -1) {
            if (CChampionship* championship = m_list->FindByRecordId(last)) {
                ShowChampionship(championship);
            }
        }
    }
    // Repeated here because ShowChampionship may not have run at all, for instance with nothing
    // remembered and no notification; the combo and tasks must still reflect the new list.
    FillChampionshipCombo();
    m_view.UpdateTasks();
}

void ChampionshipPagePresenter::Close() {
    if (!m_list) {
        return;
    }
    // The list is released and the pointers are cleared before the view is called, so the refills
    // below find no list and no championship and pass on empty rows and a selection of -1. The
    // ties choice and the frame's event are kept for the next Open.
    ReleaseList();
    m_shown = nullptr;
    m_shownRecordId = -1;
    m_round = nullptr;
    // A new championship still awaited is forgotten, so it does not take over the page after a
    // later Open.
    m_expectedKey.clear();
    FillRoundList();
    FillChampionshipCombo();
    m_view.UpdateTasks();
}

void ChampionshipPagePresenter::ReleaseList() {
    if (m_list) {
        m_list->ClearAll();
        // Detach needs the list object, so it comes before the reset. With no list the whole
        // method does nothing, which lets the destructor run it after Close.
        Detach(m_list.get());
        m_list.reset();
    }
}

// An index out of range, such as -1, and a season header both give null, which leads to the index
// page. With the items "2024", A, B, index 0 shows the index and index 2 shows B.
void ChampionshipPagePresenter::SelectComboItem(int index) {
    CChampionship* championship = nullptr;
    if (index >= 0 && static_cast<size_t>(index) < m_comboItems.size()) {
        championship = m_comboItems[static_cast<size_t>(index)].championship;
    }
    ShowChampionship(championship);
}

void ChampionshipPagePresenter::SelectRoundRow(int row) {
    CRound* round = nullptr;
    if (row >= 0 && static_cast<size_t>(row) < m_rounds.size()) {
        round = m_rounds[static_cast<size_t>(row)];
    }
    // Only a change of round reaches the view; choosing the same row again does nothing.
    if (round != m_round) {
        m_round = round;
        m_view.UpdateTasks();
    }
}

// With no championship shown the choice is only stored, and the next preview uses it.
void ChampionshipPagePresenter::SetShowTies(bool show) {
    m_showTies = show;
    ShowPreview();
}

// Decides from the current state alone, so the view has to ask again after each UpdateTasks. An
// enabled task may still open nothing: kNewEventResult needs only a shown championship here, while
// DialogFor also wants an event of the frame.
bool ChampionshipPagePresenter::IsTaskEnabled(int command) const {
    switch (command) {
        case kNewChampionship:
            return m_list != nullptr;
        case kEditEventResult:
        case kDeleteEventResult:
            return m_round != nullptr;
        case kPublish:
            return m_canPublish && m_shown != nullptr;
        case kEditChampionship:
        case kDeleteChampionship:
        case kNewEventResult:
        case kDisplayOptions:
        case kPrint:
        case kExportHtml:
            return m_shown != nullptr;
        default:
            return false;
    }
}

ChampionshipPagePresenter::Dialog ChampionshipPagePresenter::DialogFor(int command) const {
    // Commands and page links both pass this test, so a link cannot open a dialog whose task is
    // disabled.
    if (!IsTaskEnabled(command)) {
        return Dialog::kNone;
    }
    switch (command) {
        case kNewChampionship:
            return Dialog::kNewChampionship;
        case kEditChampionship:
            return Dialog::kEditChampionship;
        case kDeleteChampionship:
            return Dialog::kConfirmChampionshipDelete;
        case kNewEventResult:
            // The new round starts from the event the frame has selected.
            return m_frameEvent != kNoEvent ? Dialog::kNewRound : Dialog::kNone;
        case kEditEventResult:
            return m_shown != nullptr ? Dialog::kRound : Dialog::kNone;
        case kDeleteEventResult:
            return Dialog::kConfirmRoundDelete;
        case kDisplayOptions:
            return Dialog::kDisplayOptions;
        case kPrint:
            return Dialog::kPrint;
        case kExportHtml:
            return Dialog::kExportFile;
        case kPublish:
            return Dialog::kPublish;
        default:
            return Dialog::kNone;
    }
}

ChampionshipPagePresenter::Dialog ChampionshipPagePresenter::OnHtmlAction(
    const std::string& query) {
    const Action action = ParseAction(query);
    switch (action.action) {
        case kActionPlaceUp:
            PlaceUp(action.id);
            return Dialog::kNone;
        case kActionNewEventResult:
            return DialogFor(kNewEventResult);
        case kActionShowChampionship:
            // The id of the link is matched with the sequence number, not with the record id kept
            // in m_shownRecordId. A missing id arrives as -1, and 0 is refused outright.
            if (m_list && action.id != 0) {
                for (CChampionship* c = m_list->GetFirst(); c != nullptr; c = m_list->GetNext()) {
                    if (c->GetSequenceNumber() == action.id) {
                        // ShowChampionship walks the same list with GetFirst and GetNext when it
                        // refills the combo, so this loop must end here and not ask for the next
                        // item.
                        ShowChampionship(c);
                        break;
                    }
                }
            }
            return Dialog::kNone;
        case kActionNewChampionship:
            return DialogFor(kNewChampionship);
        case kActionShowIndex:
            ShowChampionship(nullptr);
            return Dialog::kNone;
        default:
            return Dialog::kNone;
    }
}

// Reads strictly from left to right: "?action=5&id=12" gives 5 and 12, "action=8" gives 8 and -1,
// and a query that starts otherwise gives -1 twice. Text after the id is ignored.
ChampionshipPagePresenter::Action ChampionshipPagePresenter::ParseAction(const std::string& query) {
    std::string_view text = query;
    if (!text.empty() && text.front() == '?') {
        text.remove_prefix(1);
    }
    constexpr std::string_view kAction = "action=";
    constexpr std::string_view kId = "&id=";
    Action action;
    if (text.substr(0, kAction.size()) != kAction) {
        return action;
    }
    text.remove_prefix(kAction.size());
    if (!ReadNumber(text, action.action) || text.substr(0, kId.size()) != kId) {
        return action;
    }
    text.remove_prefix(kId.size());
    // The result can be ignored: without a readable number the id keeps its -1.
    ReadNumber(text, action.id);
    return action;
}

ChampionshipPagePresenter::Action ChampionshipPagePresenter::ParseLink(
    const std::string& href, const std::string& pageFile) {
    const HtmlLinkRule::Link link = HtmlLinkRule::Classify(href, pageFile);
    if (link.kind != HtmlLinkRule::Kind::kAction) {
        return {};
    }
    return ParseAction(link.text);
}

void ChampionshipPagePresenter::PlaceUp(int32_t position) {
    // The lower bound is tested before the cast, so a negative position, including the -1 of a
    // link without an id, never becomes a huge unsigned number. With three standings only 2 and 3
    // pass.
    if (m_shown == nullptr || position < 2 ||
        static_cast<size_t>(position) > m_shown->GetStandings().GetCount()) {
        return;
    }
    m_shown->MoveStandingUp(position);
    // The new order at once; the echo of the save shows it again.
    ShowPreview();
    Save(*m_shown);
}

void ChampionshipPagePresenter::ExpectNewChampionship(const CChampionship& created) {
    // The key is kept, not the object, because the championship to show is the list's own one with
    // that key.
    m_expectedKey = created.GetId();
}

bool ChampionshipPagePresenter::DeleteShownChampionship() {
    if (!m_list || m_shown == nullptr || !m_list->DeleteChampionship(m_shown)) {
        return false;
    }
    // From here the record id is -1, so a later change of the list neither looks for the deleted
    // record nor closes dialogs.
    ShowChampionship(nullptr);
    return true;
}

void ChampionshipPagePresenter::DeleteSelectedRound() {
    if (m_shown == nullptr || m_round == nullptr) {
        return;
    }
    m_shown->RemoveRound(m_round);
    // The selection must not outlive the round. ShowChampionship then rebuilds m_rounds and
    // recalculates the standings before the championship is saved.
    m_round = nullptr;
    // No row may refer to the removed round, not even until the echo.
    ShowChampionship(m_shown);
    Save(*m_shown);
}

int ChampionshipPagePresenter::ExportHtml(const std::string& chosen) const {
    if (m_shown == nullptr) {
        // An error number like the result of the save below, so callers handle one kind of
        // failure.
        return EINVAL;
    }
    // The standings as last calculated, as the operator sees them.
    return m_shown->SaveStandingsHtml(ExportFileName(chosen), false, false);
}

std::string ChampionshipPagePresenter::ExportFileName(const std::string& chosen) {
    // "standings" becomes "standings.html", "standings.html" stays, and "standings.htm" becomes
    // "standings.htm.html".
    return chosen.find(".html") == std::string::npos ? chosen + ".html" : chosen;
}

CTempFile ChampionshipPagePresenter::MakePreviewFileName(const std::string& productName) {
    return CTempFile(productName, ".HTML");
}

std::vector<ChampionshipComboItem> ChampionshipPagePresenter::GroupBySeason(
    CChampionshipList& list) {
    std::vector<ChampionshipComboItem> items;
    std::string season;
    for (CChampionship* c = list.GetFirst(); c != nullptr; c = list.GetNext()) {
        // A header is added whenever the season differs from the one before, so a season gets a
        // single header only if the list keeps its championships together. A in 2023 followed by B
        // and C in 2024 gives five items: 2023, A, 2024, B, C.
        if (c->GetSeason() != season) {
            season = c->GetSeason();
            items.push_back({true, season, nullptr});
        }
        items.push_back({false, c->GetName(), c});
    }
    return items;
}

void ChampionshipPagePresenter::OnChampionshipListChanged(int32_t /*kind*/,
                                                          CChampionship* /*championship*/) {
    CChampionship* show = nullptr;
    // An awaited new championship goes before the one shown. Its key stays set until a match is
    // found, so changes that arrive earlier do not lose it.
    if (!m_expectedKey.empty()) {
        for (CChampionship* c = m_list->GetFirst(); c != nullptr; c = m_list->GetNext()) {
            if (c->GetId() == m_expectedKey) {
                show = c;
                m_expectedKey.clear();
                break;
            }
        }
    }
    if (show == nullptr && m_shownRecordId != -1) {
        // The shown object may be gone with its record: it is looked up, never touched.
        show = m_list->FindByRecordId(m_shownRecordId);
        if (show == nullptr) {
            // Cleared before the dialogs are closed, so that anything they ask on their way out
            // finds no shown championship.
            m_shown = nullptr;
            m_shownRecordId = -1;
            m_view.CloseChampionshipDialogs();
        }
    }
    // A document read again replaces the rounds: the round list is always made again.
    ShowChampionship(show);
}

void ChampionshipPagePresenter::OnChampionshipNotSaved(CChampionship& /*championship*/) {
    m_view.ShowWarning(CLanguages::CurrentText("lgMsgGeneral_Championship_Not_Saved"));
}

// There is no shortcut for the championship already shown, because RefreshShown and the list
// notifications pass it again when its content may have changed. The members are set before the
// first call of the view, as the fill methods read them.
void ChampionshipPagePresenter::ShowChampionship(CChampionship* championship) {
    m_shown = championship;
    m_shownRecordId = championship != nullptr ? championship->GetRecordId() : -1;
    m_round = nullptr;
    FillRoundList();
    if (championship != nullptr) {
        ShowPreview();
        // Written only for a championship and only when the id differs, so going to the index page
        // keeps the last one remembered.
        if (m_profile != nullptr &&
            m_profile->GetProfileInt(kProfileSection, kLastChampionshipEntry, -1) !=
                m_shownRecordId) {
            m_profile->WriteProfileInt(kProfileSection, kLastChampionshipEntry, m_shownRecordId);
        }
    } else if (m_list) {
        const std::string path = m_previewFile();
        // 0 means written. After a failure the view is not called, and the rest of the page is
        // still brought up to date.
        if (!path.empty() && m_list->WriteIndexHtml(path) == 0) {
            m_view.ShowPreviewFile(path);
        }
    }
    FillChampionshipCombo();
    m_view.UpdateTasks();
}

void ChampionshipPagePresenter::ShowPreview() {
    if (m_shown == nullptr) {
        return;
    }
    // Also without a preview file: the standings refer to the rounds, which a removal or a
    // document read again may have replaced.
    m_shown->Calculate();
    const std::string path = m_previewFile();
    // The file and the view text are made with the same flags, so both carry the same links and
    // ties.
    if (!path.empty() && m_shown->SaveStandingsHtml(path, true, m_showTies) == 0) {
        m_view.ShowStandingsPage(path, m_shown->GetStandingsViewHtml(true, m_showTies));
    }
}

void ChampionshipPagePresenter::FillChampionshipCombo() {
    m_comboItems.clear();
    if (m_list) {
        m_comboItems = GroupBySeason(*m_list);
    }
    int selected = -1;
    for (size_t i = 0; i < m_comboItems.size(); ++i) {
        // Headers have a null championship, so without the header test they would match when
        // nothing is shown; the selection then has to stay -1.
        if (!m_comboItems[i].header && m_comboItems[i].championship == m_shown) {
            selected = static_cast<int>(i);
        }
    }
    m_view.FillChampionshipCombo(m_comboItems, selected);
}

void ChampionshipPagePresenter::FillRoundList() {
    m_rounds.clear();
    std::vector<ChampionshipRoundRow> rows;
    if (m_shown != nullptr) {
        for (size_t i = 0; i < m_shown->GetRoundCount(); ++i) {
            CRound* round = m_shown->GetRound(i);
            // Filled in step with the rows, so that a row number from the view is also the index
            // in m_rounds for SelectRoundRow.
            m_rounds.push_back(round);
            rows.push_back({std::to_string(i + 1), round->GetName(), round->GetDate()});
        }
    }
    m_view.FillRoundList(rows);
}

void ChampionshipPagePresenter::Save(CChampionship& championship) {
    // Needs a list: the callers have checked m_shown, which Close clears together with the list.
    // After a failure the change stays in the object; nothing is rolled back here.
    if (m_list->SaveChampionship(championship) != CChampionshipList::SaveResult::kSent) {
        m_view.ShowWarning(CLanguages::CurrentText("lgMsgGeneral_Championship_Not_Saved"));
    }
}
