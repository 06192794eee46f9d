#pragma once

#include "core/comm/FeedComm.h"

// The console's mirror of the multi-loop feed (and, with other ids, of the results-information
// feed).
class CVandrelComm : public CFeedComm {
public:
    static constexpr int32_t kDefaultTcpPort = 50003;
    static constexpr int kRateKinds = 10;

    explicit CVandrelComm(CDatafeedComm* owner);

    bool ReadExtraSettings(CMessage& message) override;
    bool SendSettings() override;
    bool RequestSettings() override;
    // Asks the module to reset the stream's rates to its defaults; not for every feed.
    virtual bool RequestDefaultRates();
    // The module's default rates, then OnDefaultRepeatRates.
    bool ReadDefaultRates(CMessage& message);

    // A kind outside 0 to 9 fails (false) and leaves the rate untouched.
    bool GetRepeatRate(int kind, int32_t& rate) const;
    bool SetRepeatRate(int kind, int32_t rate);
    bool GetDefaultRepeatRate(int kind, int32_t& rate) const;

    VandrelSettings& GetVandrelSettings() { return m_vandrel; }
    const std::array<std::string, 3>& GetInformationTexts() const { return m_information; }

protected:
    CVandrelComm(CDatafeedComm* owner, int32_t defaultTcpPort, uint16_t settingsId,
                 uint16_t setSettingsId);

private:
    uint16_t m_settingsId;
    uint16_t m_setSettingsId;
    VandrelSettings m_vandrel;
    std::array<std::string, 3> m_information;
    FeedRepeatRates m_rates;
    FeedRepeatRates m_defaultRates;
};
