#pragma once

#include "console/app/IRegistrationView.h"
#include "console/ui/ZelFormView.h"
#include "core/model/CompetitorsObserver.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <string>

class CClassListCtrl;
class CEventRunCompetitorListCtrl;
class CRegistrationHeaderCtrl;
class CUTF8Button;
class CUTF8Edit;

// The right pane of the registration page: the header of the chosen group or run, a search over
// every column of the competitor list, the competitor list itself and the class list below it.
// It keeps the owner's competitor list mirrored while it shows it, so the list's commands and
// drops see the competitors. User interface thread.
class CRegistrationView : public CZelFormView,
                          public IRegistrationView,
                          public CCompetitorsObserver {
public:
    static constexpr unsigned kTemplate = 10116;
    static constexpr int kSearchId = 10030;
    static constexpr int kShowAllId = 10034;
    static constexpr int kCompetitorListId = 10005;
    static constexpr int kClassListId = 10002;
    static constexpr uint32_t kNoOwner = 0xFFFFFFFF;
    static constexpr int kClassPictures = 10088;
    static constexpr uint32_t kIconViewCommand = 10000;
    static constexpr uint32_t kListViewCommand = 10001;

    explicit CRegistrationView(QWidget* parent = nullptr);
    // Saves the competitor list's columns; the start places this console still owed are forgotten.
    ~CRegistrationView() override;

    QWidget& GetWindow() override { return *this; }
    void Init(CMain* module, CRMComm* comm) override;
    void SetSelection(uint32_t id, const std::string& classFilter) override;
    uint32_t GetOwnerId() const override { return m_owner; }
    CZelListCtrl* GetCompetitorList() override;
    void PrintCompetitors() override;
    bool IsIconView() const override;
    void SetIconView(bool iconView) override;

    // The icon or details menu; the choice switches the list.
    void ShowViewMenu();
    // The competitor list is filtered to rows with the text in any column; empty shows all.
    void Search(const std::string& text);
    void ShowAll();

    CRegistrationHeaderCtrl& GetHeader() const { return *m_header; }
    CEventRunCompetitorListCtrl& GetList() const { return *m_list; }
    CClassListCtrl& GetClassList() const { return *m_classes; }
    CUTF8Edit& GetSearchBox() const { return *m_search; }
    CUTF8Button& GetShowAllButton() const { return *m_showAll; }

    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void OnSearchTextChanged();
    void LayOut();

    CRegistrationHeaderCtrl* m_header;
    CEventRunCompetitorListCtrl* m_list;
    CClassListCtrl* m_classes;
    CUTF8Button* m_showAll;
    CUTF8Edit* m_search;
    CRMComm* m_comm = nullptr;
    ZImageList m_classImages;
    uint32_t m_owner = kNoOwner;
};
