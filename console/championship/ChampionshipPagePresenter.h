#pragma once

#include "console/championship/ChampionshipListObserver.h"
#include "console/championship/IChampionshipPageView.h"
#include "core/foundation/TempFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBaseModule;
class CChampionshipList;
class CRMComm;
class ZProfile;

namespace Championship {
class CChampionship;
class CRound;
}  // namespace Championship

// The rules of the championship page, without widgets: it owns the championship list while the
// page is shown, follows it, and decides what the combo, the round list, the tasks and the
// browser show, what a link of the page does and which dialog a task opens.
//
// The shown championship is held by its record id and found again after every change of the
// list, so a championship deleted by another console (or emptied by a lost link) never leaves
// the page on a destroyed object: the page goes back to the index page and closes the dialogs
// open on it. Every change the list reports refills the round list, since a document read again
// replaces the rounds. The dialogs save through the list themselves; the page only shows what
// the echo brings.
//
// User interface thread.
class ChampionshipPagePresenter : public CChampionshipListObserver {
public:
    // The page's tasks, by command.
    enum Command : int {
        kNewChampionship = 33000,
        kEditChampionship = 33001,
        kDeleteChampionship = 33002,
        kNewEventResult = 33003,
        kEditEventResult = 33004,
        kDeleteEventResult = 33005,
        kDisplayOptions = 33006,
        kPrint = 33007,
        kExportHtml = 33008,
        kPublish = 33009,
    };

    // What a task or a link asks the window to open.
    enum class Dialog {
        kNone,
        kNewChampionship,
        kEditChampionship,
        kConfirmChampionshipDelete,
        kNewRound,
        kRound,
        kConfirmRoundDelete,
        kDisplayOptions,
        kPrint,
        kExportFile,
        kPublish,
    };

    // A command link of a page: "?action=<number>&id=<number>"; -1 for what is missing.
    struct Action {
        int32_t action = -1;
        int32_t id = -1;
    };

    // The link actions of the standings and index pages.
    static constexpr int32_t kActionPlaceUp = 1;
    static constexpr int32_t kActionNewEventResult = 3;
    static constexpr int32_t kActionShowChampionship = 5;
    static constexpr int32_t kActionNewChampionship = 7;
    static constexpr int32_t kActionShowIndex = 8;

    static constexpr const char* kProfileSection = "Modules\\Tramox";
    static constexpr const char* kLastChampionshipEntry = "LastChampionshipID";

    // Gives the path of the file the browser shows (see MakePreviewFileName), making the file on
    // the first call; empty when none can be made. It is asked only when a preview is written,
    // so that a page never shown makes no file.
    using PreviewFileMaker = std::function<std::string()>;

    // profile: where the last championship shown is kept; may be null. canPublish: whether the
    // online results connection that publishing needs exists.
    ChampionshipPagePresenter(IChampionshipPageView& view, PreviewFileMaker previewFile,
                              ZProfile* profile, bool canPublish);
    ~ChampionshipPagePresenter() override;
    ChampionshipPagePresenter(const ChampionshipPagePresenter&) = delete;
    ChampionshipPagePresenter& operator=(const ChampionshipPagePresenter&) = delete;

    // The page is shown: a new list follows the comm's data store (loaded at once when
    // connected), and the championship shown last comes back when the list holds it. Nothing
    // when a list is held already.
    void Open(CBaseModule* module, CRMComm* comm);
    // The page is hidden: the list and everything it held go.
    void Close();

    CChampionshipList* GetList() const { return m_list.get(); }
    Championship::CChampionship* GetShownChampionship() const { return m_shown; }
    Championship::CRound* GetSelectedRound() const { return m_round; }
    const std::vector<ChampionshipComboItem>& GetComboItems() const { return m_comboItems; }

    // The operator's choices.
    void SelectComboItem(int index);
    void SelectRoundRow(int row);
    void SetShowTies(bool show);
    bool GetShowTies() const { return m_showTies; }
    // The event the frame has selected, kNoEvent for none. Event ids have their top bit set, so
    // an id is never read as signed.
    static constexpr uint32_t kNoEvent = 0x80000000;
    void SetFrameEvent(uint32_t eventId) { m_frameEvent = eventId; }
    uint32_t GetFrameEvent() const { return m_frameEvent; }

    bool IsTaskEnabled(int command) const;
    bool IsShowTiesEnabled() const { return m_shown != nullptr; }
    // The dialog the task opens now; kNone when the task does nothing now.
    Dialog DialogFor(int command) const;

    // A link of the page was clicked (its query, with or without "?"). Place-up, show and index
    // links are done here; the dialog the link asks for is returned.
    Dialog OnHtmlAction(const std::string& query);
    // The action of a query ("action=1&id=2", a leading "?" allowed).
    static Action ParseAction(const std::string& query);
    // The action of a clicked link: none (-1) for a link that leaves the page.
    static Action ParseLink(const std::string& href, const std::string& pageFile);

    // Moves the standing at the position (counted from 1) one place up and saves the
    // championship; nothing for a position outside 2 to the number of standings.
    void PlaceUp(int32_t position);
    // The new championship the details dialog has saved is shown when its record arrives.
    void ExpectNewChampionship(const Championship::CChampionship& created);
    // Deletes the shown championship and goes back to the index page; false, with nothing
    // changed, when the deletion could not be sent.
    bool DeleteShownChampionship();
    // Removes the selected round from the shown championship, shows the championship without
    // it at once and saves it.
    void DeleteSelectedRound();
    // Shows the championship again (after a dialog changed it).
    void RefreshShown() { ShowChampionship(m_shown); }

    // Writes the shown championship's standings, without links or tasks, to the file chosen
    // (see ExportFileName): 0, or the system's error.
    int ExportHtml(const std::string& chosen) const;
    // The file an export writes: the name chosen, with ".html" appended when it has none.
    static std::string ExportFileName(const std::string& chosen);
    // A new temporary file for the preview, named after the product, removed when the returned
    // owner goes; without a path when none can be made.
    static CTempFile MakePreviewFileName(const std::string& productName);
    // The combo's items for the list's championships: a header before each season.
    static std::vector<ChampionshipComboItem> GroupBySeason(CChampionshipList& list);

    // CChampionshipListObserver
    void OnChampionshipListChanged(int32_t kind,
                                   Championship::CChampionship* championship) override;
    void OnChampionshipNotSaved(Championship::CChampionship& championship) override;

private:
    void ReleaseList();
    void ShowChampionship(Championship::CChampionship* championship);
    void ShowPreview();
    void FillChampionshipCombo();
    void FillRoundList();
    void Save(Championship::CChampionship& championship);

    IChampionshipPageView& m_view;
    PreviewFileMaker m_previewFile;
    ZProfile* m_profile;
    bool m_canPublish;
    std::unique_ptr<CChampionshipList> m_list;
    Championship::CChampionship* m_shown = nullptr;
    int32_t m_shownRecordId = -1;
    Championship::CRound* m_round = nullptr;
    std::vector<ChampionshipComboItem> m_comboItems;
    std::vector<Championship::CRound*> m_rounds;
    bool m_showTies = false;
    uint32_t m_frameEvent = kNoEvent;
    // The key of the new championship to show when its record arrives; empty for none.
    std::string m_expectedKey;
};
