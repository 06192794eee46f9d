#pragma once

#include "console/app/FrameLibraryPage.h"
#include "console/championship/ChampionshipPagePresenter.h"
#include "console/championship/IChampionshipPageView.h"
#include "console/ui/IHtmlViewOwner.h"
#include "console/ui/ZelTasksControl.h"
#include "core/foundation/TempFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBaseModule;
class CHtmlView;
class CRMComm;
class CUTF8ComboBoxEx;
class CUTF8ListCtrl;
class CZelStatic;
class IChampionshipUploadConnection;
class QCheckBox;

// The administration console's championship page: the championships by season in a combo, the
// rounds of the one shown, the task pane with the championship, round and publish tasks, and the
// standings (or the index of the championships) in the console's browser, whose command links
// come back to the page. The rules are ChampionshipPagePresenter's; the page makes its window,
// turns the operator's choices and the links into the presenter's calls and opens the dialogs
// the presenter asks for. The page follows the championships while it is shown and lets them go
// when it is hidden. Neither the module nor the comm is owned. User interface thread.
class CChampionshipPage : public CFrameLibraryPage,
                          private IChampionshipPageView,
                          private IHtmlViewOwner {
public:
    // Makes the online results connection the publish dialog talks through; none while no
    // results service address is set, which leaves publishing disabled.
    using UploadConnectionFactory = std::function<std::unique_ptr<IChampionshipUploadConnection>()>;

    static constexpr unsigned kTemplateId = 10098;
    static constexpr COLORREF kAccentStyle = 0x10000409;
    static constexpr int kLargeImage = 10118;
    static constexpr int kTabImage = 10121;
    static constexpr int kComboId = 10000;
    static constexpr int kComboLabelId = 10001;
    static constexpr int kRoundListId = 10026;
    static constexpr int kRoundLabelId = 10027;
    static constexpr int kShowTiesId = 10036;
    static constexpr int kBrowserId = 10045;
    static constexpr int kTasksId = 1000;
    // The page's 16 x 16 pictures (the task pane's, the combo's and the menu's) and the task
    // pane's header picture.
    static constexpr int kPageImages = 10091;
    static constexpr int kTasksHeaderImage = 10132;
    static constexpr COLORREF kTasksFrameColor = RGB(219, 180, 25);
    static constexpr int kSeasonImage = 12;
    static constexpr int kChampionshipImage = 39;
    // Indent levels of a championship under its season in the combo.
    static constexpr int kChampionshipIndent = 3;
    static constexpr int kComboDropWidth = 500;

    // Registers the template of the id; the id.
    static unsigned RegisterTemplate();

    CChampionshipPage(CBaseModule* module, CRMComm* comm, UploadConnectionFactory upload = {});
    ~CChampionshipPage() override;

    // IFrameLibraryPage
    int GetTemplateId() const override { return static_cast<int>(kTemplateId); }
    COLORREF GetAccentColor() override { return kAccentStyle; }
    int GetLargeImageId() override { return kLargeImage; }
    int GetTabImageId() override { return kTabImage; }
    std::string GetCaption() override;
    void OnEventSelected(CBaseEvent* event) override;

    // Null before the page window starts.
    ChampionshipPagePresenter* Presenter() const { return m_presenter.get(); }
    CZelTasksControl* Tasks() const { return m_tasks; }
    CUTF8ComboBoxEx* Combo() const { return m_combo; }
    CUTF8ListCtrl* RoundList() const { return m_rounds; }
    QCheckBox* ShowTiesBox() const { return m_showTies; }
    CHtmlView* Browser() const { return m_browser; }
    const std::string& GetPreviewPath() const { return m_preview.GetPath(); }

    // A task of the pane or of the round list's menu.
    bool OnCommand(uint32_t id) override;
    // The round list's menu at the screen point (a championship shown).
    void ShowRoundMenu(ZPoint screenPoint);

protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IChampionshipPageView
    void FillChampionshipCombo(const std::vector<ChampionshipComboItem>& items,
                               int selected) override;
    void FillRoundList(const std::vector<ChampionshipRoundRow>& rows) override;
    void UpdateTasks() override;
    void ShowPreviewFile(const std::string& path) override;
    void ShowStandingsPage(const std::string& path, const std::string& viewText) override;
    void CloseChampionshipDialogs() override;
    void ShowWarning(const std::string& text) override;
    // IHtmlViewOwner
    void OnHtmlAction(const std::string& query) override;
    bool CanOpenExternalLink(const std::string& url) override;

    void AddTasks();
    void Layout();
    // Opens what the presenter asked for and hands the outcome back to it.
    void Open(ChampionshipPagePresenter::Dialog dialog);
    // Runs the page's modal dialog, which a deletion elsewhere may cancel.
    int RunModal(CZelDialog& dialog);
    void ConfirmChampionshipDelete();
    void ConfirmRoundDelete();
    void ExportHtml();
    void OnRoundSelectionChanged();
    // The preview file, made when the presenter first writes it.
    std::string PreviewFile();

    CBaseModule* m_module;
    CRMComm* m_comm;
    UploadConnectionFactory m_upload;
    std::unique_ptr<ChampionshipPagePresenter> m_presenter;
    // The pages are made again after every reconnection, each with a preview file of its own:
    // the file goes with its page. None until the page first shows a preview, so that a console
    // ended before anyone looked at the page (even killed) leaves none.
    CTempFile m_preview;
    CZelTasksControl::ImageList m_taskImages;
    CZelTasksControl* m_tasks = nullptr;  // children of the page
    CUTF8ComboBoxEx* m_combo = nullptr;
    CZelStatic* m_comboLabel = nullptr;
    CUTF8ListCtrl* m_rounds = nullptr;
    QCheckBox* m_showTies = nullptr;
    CHtmlView* m_browser = nullptr;
    // The bytes of the page the browser shows: the index file's, or the standings' view form.
    std::string m_shownPage;
    // The page's dialog while it runs; a deletion elsewhere cancels it and those above it.
    CZelDialog* m_dialog = nullptr;
};
