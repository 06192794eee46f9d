/*
 * Turns a code page number into an encoding name by binary search in a constant table. The
 * compiler checks the table's order, so the lookup needs no setup and keeps no state that changes.
 * Names may repeat (20932 and 51932 both give EUC-JP), but the number is the key.
 */
#include "platform/encoding/CodePageNames.h"

#include <algorithm>
#include <iterator>

namespace {

// The name points to a string literal, so a pointer returned by the lookup stays valid for the
// whole run and must not be freed.
struct CodePageName {
    unsigned codePage;
    const char* name;
};

// Sorted by code page number for the binary search below.
constexpr CodePageName kCodePageNames[] = {
    {37, "IBM037"},         {437, "IBM437"},         {500, "IBM500"},
    {708, "ASMO-708"},      {737, "CP737"},          {775, "IBM775"},
    {850, "IBM850"},        {852, "IBM852"},         {855, "IBM855"},
    {857, "IBM857"},        {858, "IBM858"},         {860, "IBM860"},
    {861, "IBM861"},        {862, "IBM862"},         {863, "IBM863"},
    {864, "IBM864"},        {865, "IBM865"},         {866, "IBM866"},
    {869, "IBM869"},        {870, "IBM870"},         {874, "WINDOWS-874"},
    {875, "IBM875"},        {932, "WINDOWS-31J"},    {936, "WINDOWS-936"},
    {949, "UHC"},           {950, "CP950"},          {1026, "IBM1026"},
    {1047, "IBM1047"},      {1140, "IBM1140"},       {1141, "IBM1141"},
    {1142, "IBM1142"},      {1143, "IBM1143"},       {1144, "IBM1144"},
    {1145, "IBM1145"},      {1146, "IBM1146"},       {1147, "IBM1147"},
    {1148, "IBM1148"},      {1149, "IBM1149"},       {1250, "WINDOWS-1250"},
    {1251, "WINDOWS-1251"}, {1252, "WINDOWS-1252"},  {1253, "WINDOWS-1253"},
    {1254, "WINDOWS-1254"}, {1255, "WINDOWS-1255"},  {1256, "WINDOWS-1256"},
    {1257, "WINDOWS-1257"}, {1258, "WINDOWS-1258"},  {1361, "JOHAB"},
    {10000, "MACINTOSH"},   {10007, "MAC-CYRILLIC"}, {10029, "MAC-CENTRALEUROPE"},
    {20127, "ASCII"},       {20273, "IBM273"},       {20277, "IBM277"},
    {20278, "IBM278"},      {20280, "IBM280"},       {20284, "IBM284"},
    {20285, "IBM285"},      {20290, "IBM290"},       {20297, "IBM297"},
    {20420, "IBM420"},      {20423, "IBM423"},       {20424, "IBM424"},
    {20866, "KOI8-R"},      {20871, "IBM871"},       {20880, "IBM880"},
    {20905, "IBM905"},      {20932, "EUC-JP"},       {21025, "IBM1025"},
    {21866, "KOI8-U"},      {28591, "ISO-8859-1"},   {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},   {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"},  {28605, "ISO-8859-15"},
    {50220, "ISO-2022-JP"}, {50225, "ISO-2022-KR"},  {51932, "EUC-JP"},
    {51936, "EUC-CN"},      {51949, "EUC-KR"},       {54936, "GB18030"},
    {65000, "UTF-7"},
};

// A new entry put in the wrong place stops the build here instead of making lookups miss at run
// time. Equal neighbours pass this check, and the search would then find the first of them.
static_assert(std::is_sorted(std::begin(kCodePageNames), std::end(kCodePageNames),
                             [](const CodePageName& a, const CodePageName& b) {
                                 return a.codePage < b.codePage;
                             }));

}  // namespace

const char* IconvNameOfCodePage(unsigned codePage) {
    const auto* found = std::lower_bound(
        std::begin(kCodePageNames), std::end(kCodePageNames), codePage,
        [](const CodePageName& entry, unsigned key) { return entry.codePage < key; });
    // The search stops at the first entry not below the key, which need not be a match: 1200 stops
    // at 1250 and gives nullptr. A key above the last entry, such as 65001, gives the end, so that
    // test must come before the entry is read.
    if (found == std::end(kCodePageNames) || found->codePage != codePage) {
        return nullptr;
    }
    return found->name;
}
