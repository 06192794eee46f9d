#pragma once

#include <span>

#include "core/foundation/Languages.h"

// The built-in English texts, in ascending key order, for CLanguages::LoadLanguages.
std::span<const LanguagePair> GetEnglishTexts();
