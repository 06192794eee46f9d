/*
 * Gathers decoder ids and turns them into one tooltip text for the owner window. SetTool comes
 * first, AddDecoder then collects the ids, and UpdateText calls BuildText, which looks the records
 * up afresh and leaves the wording to DecoderTooltipText.
 */
#include "console/decoders/DMDecoderTooltip.h"

#include "console/decoders/DecoderTooltipText.h"
#include "core/comm/DMComm.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMPingBox.h"

#include <QString>
#include <QWidget>

#include <algorithm>

void CDMDecoderTooltip::SetTool(CDMComm* comm, QWidget* owner, int toolId) {
    m_comm = comm;
    m_owner = owner;
    m_toolId = toolId;
}

void CDMDecoderTooltip::AddDecoder(uint32_t decoderId) {
    // An id keeps its first place: adding 7, 3 and 7 again leaves 7, 3.
    if (std::find(m_decoderIds.begin(), m_decoderIds.end(), decoderId) == m_decoderIds.end()) {
        m_decoderIds.push_back(decoderId);
    }
}

std::string CDMDecoderTooltip::BuildText() const {
    std::vector<const CDMDecoder*> decoders;
    if (m_comm != nullptr) {
        for (uint32_t id : m_decoderIds) {
            decoders.push_back(m_comm->FindDecoder(id));
        }
    }
    // Without a client the list above stays empty, so there is no decoder to find boxes for.
    CDMComm* comm = m_comm;
    return DecoderTooltipText::Build(decoders, [comm](const CDMDecoder& decoder) {
        // The active loop-trigger boxes the decoder reports: strength, then the temperature in
        // tenths of a degree.
        std::vector<CDMPingBox*> found;
        comm->FindPingBoxes(decoder.GetDeviceNumber(), true, found);
        std::vector<DecoderTooltipText::LoopTriggerBox> boxes;
        for (const CDMPingBox* box : found) {
            boxes.push_back({box->GetName(), box->GetValue1(), box->GetValue2()});
        }
        return boxes;
    });
}

void CDMDecoderTooltip::UpdateText(bool show) {
    // With show false the text set earlier stays on the owner; it is not cleared.
    if (!show || m_owner == nullptr) {
        return;
    }
    // Qt breaks tooltip lines at "\n" alone.
    m_owner->setToolTip(QString::fromStdString(BuildText()).replace(QStringLiteral("\r\n"),
                                                                    QStringLiteral("\n")));
}
