#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDMComm;
class QWidget;

// The tooltip of a timeline's decoders: the owner window fills it with the decoders of the
// timeline under the mouse, and the text (DecoderTooltipText) becomes the owner's tooltip, which
// Qt shows while the mouse rests. Decoders are held by id and looked up when the text is built.
// User interface thread.
class CDMDecoderTooltip {
public:
    // Neither is owned. The tool id names the owner's tool (the track overview uses 30000).
    void SetTool(CDMComm* comm, QWidget* owner, int toolId);
    // Appends the decoder unless it is already there.
    void AddDecoder(uint32_t decoderId);
    // Before the decoders of another timeline are added.
    void RemoveAllDecoders() { m_decoderIds.clear(); }
    const std::vector<uint32_t>& GetDecoderIds() const { return m_decoderIds; }
    // With show set, the text becomes the owner's tooltip; nothing happens otherwise.
    void UpdateText(bool show);
    // The text for the decoders the client still holds.
    std::string BuildText() const;
    int GetToolId() const { return m_toolId; }

private:
    CDMComm* m_comm = nullptr;
    QWidget* m_owner = nullptr;
    int m_toolId = 0;
    std::vector<uint32_t> m_decoderIds;
};
