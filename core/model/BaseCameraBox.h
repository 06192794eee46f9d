#pragma once

#include "core/foundation/VxObject.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A camera box (a finish camera with its recording unit) as the camera server describes it,
// keyed by its box id. The console shows its name and addresses and passes the rest on as it
// arrives.
class CBaseCameraBox : public CVxObject {
public:
    // The finish camera's number in frame requests.
    static constexpr uint32_t kFinishCamera = 0x101;
    static constexpr uint32_t kNoAddress = 0xFFFFFFFF;

    explicit CBaseCameraBox(int64_t boxId);
    ~CBaseCameraBox() override;
    CBaseCameraBox(const CBaseCameraBox&) = default;
    CBaseCameraBox& operator=(const CBaseCameraBox&) = default;
    CBaseCameraBox(CBaseCameraBox&&) = default;
    CBaseCameraBox& operator=(CBaseCameraBox&&) = default;

    // The record has no parameter form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Written: the box id and the record; read: the record, the reader having taken the id. A
    // short read sets the buffer's error flag and leaves the fields unusable.
    void Serialize(CVxBuffer& buffer, bool read) override;

    int64_t GetBoxId() const { return m_boxId; }
    // The dotted forms of the two addresses (network byte order).
    std::string AddressAText() const;
    std::string AddressBText() const;

    uint32_t cameraNumber = kFinishCamera;
    std::string name;
    uint8_t spareByteA = 0;
    uint8_t spareByteB = 1;
    std::string textA;
    std::string textB;
    uint32_t flags = 2;
    uint32_t imageWidth = 493;
    uint32_t imageHeight = 659;
    uint32_t secondWidth = 493;
    uint32_t secondHeight = 659;
    double scale = 1.0;
    uint32_t lineRate = 0;
    uint32_t spareValueB = 10000;
    std::array<uint32_t, 6> settings{0, 0, 16, 0, 0, 0xFFFFFFFF};
    int32_t spareValueC = 0;
    uint32_t spareValueD = 0;
    uint32_t spareValueE = 0;
    int32_t spareValueF = 0;
    uint32_t spareValueG = 0;
    std::array<int32_t, 3> spareValuesHToJ{};
    uint32_t spareValueK = 0;
    std::array<int32_t, 3> spareValuesLToN{};
    uint32_t spareValueO = 0;
    int32_t finishLineOffset = 0;
    uint32_t spareValueQ = 1;
    uint32_t spareValueR = 0;
    uint32_t spareValueS = 0;
    uint32_t addressA = kNoAddress;
    uint32_t addressB = kNoAddress;
    uint32_t spareValueT = 0xFFFFFFFF;
    uint32_t spareValueU = 0xFFFFFFFF;
    uint16_t spareShort = 0;
    std::string textC;
    uint32_t spareValueV = 0;
    int64_t spareTime = 0;
    std::vector<uint8_t> dataBytes;
    uint32_t spareValueW = 20;
    uint32_t spareValueX = 800;
    std::string textD;

    // The fields after the box id, in wire order.
    template <typename F>
    void WireFields(F& f) {
        f(cameraNumber);
        f(name);
        f(spareByteA);
        f(spareByteB);
        f(textA);
        f(textB);
        f(flags);
        f(imageWidth);
        f(imageHeight);
        f(secondWidth);
        f(secondHeight);
        f(scale);
        f(lineRate);
        f(spareValueB);
        for (uint32_t& setting : settings) {
            f(setting);
        }
        f(spareValueC);
        f(spareValueD);
        f(spareValueE);
        f(spareValueF);
        f(spareValueG);
        for (int32_t& value : spareValuesHToJ) {
            f(value);
        }
        f(spareValueK);
        for (int32_t& value : spareValuesLToN) {
            f(value);
        }
        f(spareValueO);
        f(finishLineOffset);
        f(spareValueQ);
        f(spareValueR);
        f(spareValueS);
        f(addressA);
        f(addressB);
        f(spareValueT);
        f(spareValueU);
        f(spareShort);
        f(textC);
        f(spareValueV);
        f(spareTime);
        f(dataBytes);
        f(spareValueW);
        f(spareValueX);
        f(textD);
        // Written as 0; what arrives is dropped.
        uint32_t spare = 0;
        f(spare);
    }

private:
    int64_t m_boxId;
};
