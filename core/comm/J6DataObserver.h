#pragma once

#include "core/model/SubjectList.h"

#include <cstdint>
#include <string>

class CJ6DataComm;
class CVxBuffer;

// A window that follows the onboard feed derives from it and attaches to the J6 data client.
// It leaves every client when it is destroyed.
class CJ6DataObserver {
public:
    CJ6DataObserver() = default;
    CJ6DataObserver(const CJ6DataObserver&) = delete;
    CJ6DataObserver& operator=(const CJ6DataObserver&) = delete;
    virtual ~CJ6DataObserver();

    // The buffer stands after the message's key and kind: the observer builds the record of the
    // kind and reads it (OnboardMessage::ReadHeader, then the kind's body).
    virtual void OnOnboardMessage(uint32_t /*transponder*/, uint16_t /*kind*/,
                                  uint8_t /*sequenceNumber*/, CVxBuffer& /*message*/) {}
    virtual void OnOnboardStatus(uint32_t /*transponder*/, uint16_t /*kind*/, uint16_t /*status*/,
                                 uint8_t /*sequenceNumber*/, int64_t /*time*/) {}
    // Latitude and longitude in units of 1e-7 degree.
    virtual void OnTransponderPosition(uint32_t /*transponder*/, uint32_t /*latitude*/,
                                       uint32_t /*longitude*/, int32_t /*value*/,
                                       const std::string& /*owner*/) {}

    void AttachComm(CJ6DataComm* comm);
    void DetachComm(CJ6DataComm* comm);
    // Called only by a dying client.
    void SubjectDestroyed(CJ6DataComm* comm);

private:
    CSubjectList<CJ6DataComm> m_comms;
};
