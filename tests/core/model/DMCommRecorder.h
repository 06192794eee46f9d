/*
 * Turns notices about ports and decoders into text lines, so a test can compare what was reported
 * and in which order. Each callback builds its line at once and keeps no pointer, so the lines
 * stay valid after a port or decoder is gone.
 */
#pragma once

#include "core/model/DMCommObserver.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMPort.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Records every notification of the decoder manager's client as a line of text.
class DMCommRecorder : public CDMCommObserver {
public:
    void OnPortsRefreshed() override { Add("ports refreshed"); }
    void OnPortAdded(CDMPort* port) override { Add("port added", port->GetId()); }
    void OnPortChanged(CDMPort* port) override { Add("port changed", port->GetId()); }
    void OnPortRemoved(CDMPort* port) override { Add("port removed", port->GetId()); }
    void OnDecoderAdded(CDMDecoder* decoder) override { Add("decoder added", decoder->GetId()); }
    void OnDecoderChanged(CDMDecoder* decoder) override {
        Add("decoder changed", decoder->GetId());
    }
    void OnDecoderTimelineChanged(CDMDecoder* decoder, uint32_t oldTimelineId) override {
        // The old id comes as an argument and the new one from the decoder, which must therefore
        // be updated before the notice. A change from 257 to 258 reads "timeline 257 -> 258".
        Add("timeline " + std::to_string(oldTimelineId) + " ->", decoder->GetTimelineId());
    }
    void OnDecoderSecondTimelineChanged(CDMDecoder* decoder, uint32_t oldId) override {
        Add("second timeline " + std::to_string(oldId) + " ->", decoder->GetSecondTimelineId());
    }
    void OnDecoderStateChanged(CDMDecoder* decoder) override {
        Add("decoder state", decoder->GetId());
    }

    std::vector<std::string> lines;

private:
    void Add(const std::string& what) { lines.push_back(what); }
    void Add(const std::string& what, uint32_t id) {
        lines.push_back(what + " " + std::to_string(id));
    }
};
