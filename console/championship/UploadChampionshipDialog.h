#pragma once

#include "console/championship/ChampionshipUploadQueue.h"
#include "console/ui/ZelDialog.h"

#include <memory>

class CChampionshipCheckList;
class CChampionshipList;
class CRMComm;
class CUTF8Edit;
class IChampionshipUploadConnection;
class QCheckBox;

namespace Championship {
class CChampionship;
}

// "Publish Championships": the operator checks championships and enters the organisation account
// of the online results service; OK logs in and sends the checked championships one after the
// other (ChampionshipUploadQueue holds every rule), showing each row's status and the login's
// outcome beside the account fields. After the last one the dialog closes. User interface
// thread.
class CUploadChampionshipDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10111;
    static constexpr int kPictureId = 10019;
    static constexpr int kTitleId = 10015;
    static constexpr int kSubtitleId = 10013;
    static constexpr int kUserId = 10017;
    static constexpr int kPasswordId = 10022;
    static constexpr int kMessageId = 10018;
    static constexpr int kListId = 10037;
    static constexpr int kOpenAfterId = 10021;
    static constexpr int kBandId = 10020;
    static constexpr int kHeaderPicture = 10144;
    // The list's status column.
    static constexpr int kStatusColumn = 2;

    // The dialog owns the connection, which hears from the service for it.
    explicit CUploadChampionshipDialog(std::unique_ptr<IChampionshipUploadConnection> connection,
                                       QWidget* parent = nullptr);
    ~CUploadChampionshipDialog() override;

    // Before the modal run: the record facade (account settings), the championships offered and
    // the one checked at first (may be null).
    void SetContext(CRMComm* comm, CChampionshipList* list,
                    Championship::CChampionship* championship);

    ChampionshipUploadQueue& Queue() { return *m_queue; }
    CChampionshipCheckList& List() const;
    CUTF8Edit& UserEdit() const;
    CUTF8Edit& PasswordEdit() const;
    QCheckBox& OpenAfterBox() const;
    std::string GetMessageText() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    // Shows the queue's rows, state and message.
    void Refresh();

    std::unique_ptr<IChampionshipUploadConnection> m_connection;
    CRMComm* m_comm = nullptr;
    CChampionshipList* m_list = nullptr;
    Championship::CChampionship* m_championship = nullptr;
    std::unique_ptr<ChampionshipUploadQueue> m_queue;
};
