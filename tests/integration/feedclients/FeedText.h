#pragma once

#include <optional>
#include <string>
#include <string_view>

// How a feed port writes its texts: the scoreboard port and Vandrel in windows-1252, the app
// feed and KDS in UTF-8. A feed client reads the bytes back into UTF-8 on its own, without the
// server's converters, so that a fault of theirs shows.
enum class FeedTextEncoding { kWindows1252, kUtf8 };

// The text in UTF-8; nothing when the bytes are no text of that encoding (a windows-1252 byte
// without a character, UTF-8 that is not well formed).
std::optional<std::string> DecodeFeedText(std::string_view bytes, FeedTextEncoding encoding);

// Bytes for a failure message: printable ASCII as it is, every other byte as \xHH.
std::string ShowFeedBytes(std::string_view bytes);
