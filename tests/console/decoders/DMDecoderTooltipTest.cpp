/*
 * Checks that a tooltip object writes the text for its decoders onto the owner widget. Ids are
 * collected first, and the text is made from the client's records when UpdateText(true) is called.
 */
#include "console/decoders/DMDecoderTooltip.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Script = DecoderManagerScript;

// Sets only the id and the name; the test connects these decoders without ports.
Script::Decoder Connected(uint32_t id, const std::string& name) {
    Script::Decoder decoder;
    decoder.id = id;
    decoder.values.name = name;
    return decoder;
}

TEST(DMDecoderTooltipTest, TheOwnersTooltipNamesTheDecodersItHolds) {
    OffscreenApplication::Get();
    EnglishLanguage english;
    Script script;
    script.Connect({}, {Connected(1, "North"), Connected(2, "South")});
    QWidget owner;
    CDMDecoderTooltip tooltip;
    tooltip.SetTool(&script.Comm(), &owner, 30000);
    tooltip.UpdateText(true);
    EXPECT_EQ(owner.toolTip().toStdString(), "No decoder selected");

    tooltip.AddDecoder(2);
    tooltip.AddDecoder(1);
    tooltip.AddDecoder(2);
    // The second 2 is ignored, and the ids stay in the order they were added.
    EXPECT_EQ(tooltip.GetDecoderIds(), (std::vector<uint32_t>{2, 1}));
    // With false the owner keeps its old text, even though decoders were added.
    tooltip.UpdateText(false);
    EXPECT_EQ(owner.toolTip().toStdString(), "No decoder selected");
    tooltip.UpdateText(true);
    const std::string text = owner.toolTip().toStdString();
    // Decoder 2 was added first, so South opens the text.
    EXPECT_EQ(text.find("TYPE\tSouth 4.2\nMAC\t"), 0u) << text;
    EXPECT_NE(text.find("\nTYPE\tNorth 4.2\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // A decoder the client no longer holds gives no text.
    script.Comm().OnServerConnection(3, Script::kProcess, Script::kComputer, false);
    tooltip.UpdateText(true);
    EXPECT_EQ(owner.toolTip().toStdString(), "No decoder selected");
    tooltip.RemoveAllDecoders();
    EXPECT_TRUE(tooltip.GetDecoderIds().empty());
}

}  // namespace
