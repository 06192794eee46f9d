#pragma once

#include "core/model/DMCommObserver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CDMComm;
class CRMComm;

// The club transponders on the J6 timing appliance, apart from the translations window: the
// short numbers written to the appliance's transponder list through the server's decoder manager,
// and the appliance's numbers read back as translations.
//
// A write waits for the server's answer; the window stays disabled meanwhile. The wait also ends
// when no answer came within ten seconds or the connection to the server went, so that the window
// never stays disabled. A short number that is no number is not written (it would become 0 on the
// appliance) and is reported instead. Without a decoder-manager client nothing can be sent. User
// interface thread.
class ApplianceTranslations : public CDMCommObserver {
public:
    static constexpr int64_t kAnswerTimeoutUs = 10'000'000;

    // How a write ended, or what stopped it from starting.
    enum class Notice {
        kWritten,       // the server wrote the numbers to the appliance
        kNotWritten,    // the server could not (no appliance connection)
        kNoAnswer,      // no answer within the time-out
        kDisconnected,  // the connection went before the answer
        kNotSent,       // nothing could be sent: no client or no server
    };
    using Listener = std::function<void(Notice)>;

    struct Numbers {
        // Transponder code to the number written for it.
        std::map<uint32_t, uint32_t> values;
        // The short numbers that are no number, in the store's order.
        std::vector<std::string> notNumbers;
    };

    // The clients are not owned and outlive this; the decoder-manager client may be null.
    ApplianceTranslations(CRMComm& comm, CDMComm* dmComm);
    ~ApplianceTranslations() override;

    // The listener hears how every write ended.
    void SetListener(Listener listener) { m_listener = std::move(listener); }

    // Whether the appliance tasks can be offered at all.
    bool Available() const { return m_dmComm != nullptr; }
    bool Waiting() const { return m_waiting; }

    // A short number as the appliance's number: an optional sign and decimal digits in the
    // 32-bit range, nothing else.
    static std::optional<int32_t> ReadNumber(const std::string& shortNumber);
    static Numbers NumbersOf(CRMComm& comm);

    // Writes every stored translation whose short number is a number; the others are left in
    // the returned list. Starts the wait when the message went; otherwise the listener hears
    // kNotSent at once.
    Numbers Write();
    // Asks the server to read the appliance's numbers; they come back as translations. No
    // answer is awaited. False when nothing could be sent.
    bool Read();
    // Called by the window's timer: ends a wait that is over its time-out.
    void Poll();

    // The operator's message for a notice, and its caption; for the numbers left out.
    static std::string Text(Notice notice);
    static bool IsFailure(Notice notice) { return notice != Notice::kWritten; }
    static std::string NotNumbersText(const std::vector<std::string>& notNumbers);

    // CDMCommObserver
    void OnTranspondersWritten(int32_t result) override;
    void OnDisconnected() override;

private:
    void End(Notice notice);

    CRMComm& m_comm;
    CDMComm* m_dmComm;
    Listener m_listener;
    bool m_waiting = false;
    int64_t m_deadlineUs = 0;
};
