// How template texts become the operator's language.
#include "console/ui/DialogTextTranslator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Stands in for the language texts. A missing key comes back unchanged, which is how the cases
// express "no translation".
std::string Lookup(const std::string& key) {
    static const std::map<std::string, std::string> texts = {
        {"lgLabel_Name", "Name"},
        {"lgLabel_Upload", "Upload results"},
        {"lgCaption_Event", "Event"},
        {"lgLabel_StartTime", "Start time"},
        {"Link to update", "Link to update"},
    };
    const auto found = texts.find(key);
    return found == texts.end() ? key : found->second;
}

}  // namespace

TEST(DialogTextTranslatorTest, ControlTexts) {
    // The colon is taken out of the key and put behind the translation: "lgLabel_Start:Time" is
    // looked up as "lgLabel_StartTime" and shown as "Start time:". For a link only the text
    // between the tags is the key, and the result always carries both tags, even if the template
    // lacks the closing one.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"lgLabel_Name", "Name"},
        {"lgLabel_Name:", "Name:"},
        {"lgLabel_Start:Time", "Start time:"},     // the colon in the middle leaves the key
        {"lgLabel_Unknown:", "lgLabel_Unknown:"},  // no translation: the key shows itself
        {"lgLabel_Unknown", "lgLabel_Unknown"},
        {"<a>lgLabel_Upload</a>", "<a>Upload results</a>"},
        {"<a>Link to update</a>", "<a>Link to update</a>"},
        {"<a>lgLabel_Name", "<a>Name</a>"},  // no closing tag
        {"<a>lgLabel_Missing</a>", "<a>lgLabel_Missing</a>"},
        {"Plain text", "Plain text"},
        {"lg", "lg"},
        {"LGLabel_Name", "LGLabel_Name"},  // keys start with lower-case "lg"
        {"", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(DialogTextTranslator::TranslateControlText(row.text, Lookup), row.shown)
            << row.text;
    }
}

TEST(DialogTextTranslatorTest, TheCaptionIsAlwaysLookedUp) {
    EXPECT_EQ(DialogTextTranslator::TranslateCaption("lgCaption_Event", Lookup), "Event");
    EXPECT_EQ(DialogTextTranslator::TranslateCaption("Link to update", Lookup), "Link to update");
    // This lookup changes a text without the "lg" prefix, which shows that captions reach the
    // lookup whatever they start with.
    const auto upper = [](const std::string& key) { return key == "Event" ? "EVENT" : key; };
    EXPECT_EQ(DialogTextTranslator::TranslateCaption("Event", upper), "EVENT");
    // A caption with a colon is looked up whole.
    EXPECT_EQ(DialogTextTranslator::TranslateCaption("lgLabel_Name:", Lookup), "lgLabel_Name:");
}

TEST(DialogTextTranslatorTest, ALinkTooLongForTheControlKeepsItsTemplateText) {
    // With the 7 characters of both tags this link would be 1107 long, so the template text stays,
    // untranslated.
    const auto longText = [](const std::string&) { return std::string(1100, 'x'); };
    EXPECT_EQ(DialogTextTranslator::TranslateControlText("<a>lgLabel_Upload</a>", longText),
              "<a>lgLabel_Upload</a>");
    // 1016 characters plus "<a>" and "</a>" make 1023, a length that is still accepted.
    const auto fits = [](const std::string&) { return std::string(1016, 'x'); };
    EXPECT_EQ(DialogTextTranslator::TranslateControlText("<a>lgLabel_Upload</a>", fits).size(),
              1023u);
}
