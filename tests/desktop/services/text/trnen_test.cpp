/*
 * Checks the English table, over which the translations are laid, together with the sorted key
 * list and the factory's answer for codes without a table. Most tests fill a fresh map through the
 * table and compare it with fixed numbers: ids run from 0 to 535, 52 of them are gaps, and 484
 * carry a text. The key list has 494 entries, the 484 with a text and ten without. Adding or
 * removing a text therefore means changing the gap list and these counts together, and the shared
 * checks in translationchecks.h use 484 as well.
 */
#include "services/text/textids.h"
#include "services/text/textkeys.h"
#include "services/text/texttables.h"
#include "services/text/trnen.h"
#include "translationchecks.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace torvane {
namespace {

// Ids from 0 to 535 that carry no English text: those no key is assigned to,
// and the ten keys that have a name but no text.
const std::set<int> kGapIds = {17, 18, 39, 132, 135, 136, 167, 234, 235, 236, 237, 238, 239, 246, 247, 248, 298, 318,
                               319, 343, 344, 345, 347, 359, 360, 361, 369, 411, 412, 442, 462, 472, 473, 474, 475, 495,
                               502, 505, 514, 515, 528, 531,
                               // keys without a text
                               29, 84, 227, 228, 253, 255, 410, 490, 524, 535};

using translationchecks::englishTexts;

// The size and the loop work together: 536 ids less 52 gaps are 484, so once each of those is
// found, no room is left for an id outside 0 to 535.
TEST(TrnEn, WritesEveryTextIdAndNoGapId)
{
    // A set drops duplicates, so an id listed twice by mistake shows up here as a smaller size.
    ASSERT_EQ(kGapIds.size(), 52u);
    const auto texts = englishTexts();
    EXPECT_EQ(texts.size(), 484u);
    for (int id = 0; id <= 535; ++id) {
        EXPECT_EQ(texts.count(id), kGapIds.count(id) ? 0u : 1u) << "id " << id;
    }
    for (const auto& [id, text] : texts) {
        EXPECT_FALSE(text.isEmpty()) << "id " << id;
        const std::string utf8 = text.toStdString();
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // would pass as less than 0x80.
        EXPECT_TRUE(std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            << "id " << id << ": " << utf8;
        EXPECT_EQ(text, text.trimmed()) << "id " << id;
        EXPECT_FALSE(text.contains(QLatin1Char('{'))) << "id " << id << ": field left in the text";
    }
}

TEST(TrnEn, FillInsertsOrReplacesAndLeavesOtherIdsAlone)
{
    // One entry of each kind: a gap id, an id with a text, and an id past the last one.
    std::map<int, QString> texts{{17, QStringLiteral("kept")}, {1, QStringLiteral("old")}, {900, QString()}};
    TrnEn().loadTexts(texts);
    EXPECT_EQ(texts.at(17), QStringLiteral("kept"));
    EXPECT_EQ(texts.at(1), QStringLiteral("About"));
    EXPECT_EQ(texts.count(900), 1u);
    // Id 1 is replaced in place, so just 17 and 900 come on top of the 484.
    EXPECT_EQ(texts.size(), 484u + 2u);

    const auto once = texts;
    TrnEn().loadTexts(texts);
    EXPECT_EQ(texts, once);
}

TEST(TrnEn, LineFeedsTagsAndPlaceholdersAreKept)
{
    struct Case {
        int id;
        int lineFeeds;
        int underlines; // pairs of <u> and </u>
        // The digits after each % in order of appearance, so a text with %1 and then %2 has "12".
        const char* placeholders;
    };
    const Case cases[] = {
        {53, 8, 0, ""},    {126, 11, 0, ""},  {165, 1, 1, ""},  {452, 2, 0, ""},  {455, 2, 0, ""},  {2, 0, 2, ""},
        {357, 0, 1, ""},   {434, 0, 1, ""},   {67, 0, 0, "1"},  {93, 0, 0, "1"},  {103, 0, 0, "1"}, {104, 0, 0, "1"},
        {244, 0, 0, "12"}, {334, 0, 0, "1"},  {463, 0, 0, "1"}, {488, 0, 0, "1"}, {494, 0, 0, "1"}, {250, 0, 0, "1"},
        {424, 0, 0, "12"}, {425, 0, 0, "12"}, {301, 0, 0, "1"},
    };
    const auto texts = englishTexts();
    // Remembers the ids checked here so that the second loop can hold all other texts to having
    // none of these marks.
    std::set<int> listed;
    for (const Case& c : cases) {
        listed.insert(c.id);
        const QString& text = texts.at(c.id);
        EXPECT_EQ(text.count(QLatin1Char('\n')), c.lineFeeds) << "id " << c.id;
        EXPECT_EQ(text.count(QStringLiteral("<u>")), c.underlines) << "id " << c.id;
        EXPECT_EQ(text.count(QStringLiteral("</u>")), c.underlines) << "id " << c.id;
        QString marks;
        for (qsizetype at = text.indexOf(QLatin1Char('%')); at >= 0; at = text.indexOf(QLatin1Char('%'), at + 1)) {
            // The size check comes first because a % may be the last character. A % without a
            // digit after it is plain text and is not collected.
            if (at + 1 < text.size() && text.at(at + 1).isDigit())
                marks += text.at(at + 1);
        }
        EXPECT_EQ(marks, QString::fromLatin1(c.placeholders)) << "id " << c.id;
    }
    // No other text has line feeds, mark-up or placeholders.
    for (const auto& [id, text] : texts) {
        if (listed.count(id))
            continue;
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << "id " << id;
        EXPECT_FALSE(text.contains(QLatin1Char('<'))) << "id " << id;
        EXPECT_FALSE(text.contains(QStringLiteral("%1"))) << "id " << id;
    }

    EXPECT_EQ(texts.at(TXT_Latest_version_you_are_running).arg(QStringLiteral("5.5.0"), QStringLiteral("5.4.0")),
              QStringLiteral("The latest version is 5.5.0. You are running version 5.4.0."));
    EXPECT_TRUE(
        texts.at(53).startsWith(QStringLiteral("Clearing the diagnostic info will:\n -reset Check Engine Light\n")));
    EXPECT_TRUE(texts.at(53).endsWith(
        QStringLiteral("\n\nIn addition, your vehicle may run poorly while it performs recalibration.")));
    // The German and Spanish tests cut the address out at this <u>, so it has to stay where the
    // address begins.
    EXPECT_TRUE(texts.at(165).startsWith(QStringLiteral("For more info and adapters, check \n<u>")));
    EXPECT_TRUE(texts.at(165).endsWith(QStringLiteral("/obd-adapters</u>")));
    EXPECT_FALSE(texts.at(165).contains(QStringLiteral("://")));
    EXPECT_TRUE(texts.at(90).contains(QLatin1Char('@')));
    EXPECT_EQ(texts.at(2), QStringLiteral("By using this application, you agree to the <u>Terms of Service</u> and "
                                          "<u>Privacy Policy</u>."));
}

// The entries must not be merged, since translations may word them apart: ids 5 and 85 are equal
// in English but "Weiter" and "Fortsetzen" in German.
TEST(TrnEn, TextsRepeatedUnderTwoIdsAreSeparateEntries)
{
    const auto texts = englishTexts();
    const std::pair<int, int> pairs[] = {{5, 85},   {7, 257},  {8, 251},   {11, 371},  {13, 392},  {14, 415},
                                         {15, 500}, {96, 143}, {209, 211}, {241, 522}, {417, 506}, {436, 532}};
    for (const auto& [a, b] : pairs)
        EXPECT_EQ(texts.at(a), texts.at(b)) << a << " and " << b;
    EXPECT_EQ(texts.at(TXT_DNT_current_language), QStringLiteral("English"));
}

TEST(TrnEn, UnitLabels)
{
    std::map<int, QString> units{{100, QStringLiteral("other")}, {15, QStringLiteral("old")}};
    TrnEn().loadUnits(units);
    // The table writes ids 0 to 65, which makes 66. The old entry under 15 is replaced, and the
    // one under 100 is the extra.
    EXPECT_EQ(units.size(), 66u + 1u);
    EXPECT_EQ(units.at(100), QStringLiteral("other"));
    // Id 0 has an entry with an empty label, so at(0) works; the loop below starts at 1 for that
    // reason.
    EXPECT_TRUE(units.at(0).isEmpty());
    EXPECT_EQ(units.at(15), QString(QChar(0x00B0)));
    EXPECT_EQ(units.at(11), QString(QChar(0x00B0)) + QLatin1Char('C'));
    EXPECT_EQ(units.at(47), QStringLiteral("H20"));
    EXPECT_EQ(units.at(43), QStringLiteral("inH2O"));
    EXPECT_EQ(units.at(32).size(), 2);
    // The first character is the micro sign U+00B5, not the Greek letter mu, which looks alike but
    // compares as different.
    EXPECT_EQ(units.at(32), QString(QChar(0x00B5)) + QLatin1Char('s'));
    EXPECT_EQ(units.at(65), QString(QChar(0x00B0)) + QStringLiteral("C/kg/s"));
    for (int id = 1; id <= 65; ++id)
        EXPECT_FALSE(units.at(id).isEmpty()) << "unit " << id;
    // The next id after 65 is 100, so nothing was written in between. The entry set above also
    // keeps upper_bound from returning end().
    EXPECT_EQ(units.upper_bound(65)->first, 100);

    // Texts and unit labels go to their own maps.
    std::map<int, QString> texts;
    TrnEn().loadUnits(texts);
    EXPECT_EQ(texts.size(), 66u);
}

TEST(TextKeys, SortedByKeyWithTheirIds)
{
    const TextKey* keys = textKeys();
    const std::size_t count = textKeyCount();
    // Stops the test here on a wrong count, before the fixed positions and the loops below rely on
    // it.
    ASSERT_EQ(count, 494u);
    for (std::size_t i = 1; i < count; ++i) {
        // Strictly less rules out duplicates as well as disorder. The binary search below needs
        // this byte order, in which capitals come before small letters.
        EXPECT_LT(std::strcmp(keys[i - 1].key, keys[i].key), 0) << keys[i].key;
        EXPECT_LT(keys[i - 1].id, keys[i].id) << keys[i].key;
    }
    EXPECT_EQ(keys[0].id, 0);
    EXPECT_EQ(keys[count - 1].id, 535);

    // lower_bound gives the first key not less than the wanted one, which may be a different key
    // or the end, so both are checked before its id is used. An unknown key gives -1.
    const auto idOf = [&](const char* key) {
        const TextKey* end = keys + count;
        const TextKey* found = std::lower_bound(
            keys, end, key, [](const TextKey& k, const char* wanted) { return std::strcmp(k.key, wanted) < 0; });
        return found != end && std::strcmp(found->key, key) == 0 ? found->id : -1;
    };
    EXPECT_EQ(idOf("TXT_About"), 1);
    EXPECT_EQ(idOf("TXT_Legacy"), 245);
    EXPECT_EQ(idOf("TXT_yes_cancel"), 535);
    EXPECT_EQ(idOf("TXT_Application_will_exit_now"), 29);
    // Keys differ by case: TXT_Language and TXT_language are two entries, while TXT_about matches
    // nothing.
    EXPECT_EQ(idOf("TXT_Language"), 241);
    EXPECT_EQ(idOf("TXT_language"), 522);
    EXPECT_EQ(idOf("TXT_about"), -1);
    EXPECT_EQ(TXT_About, 1);
    EXPECT_EQ(TXT_yes_cancel, 535);

    // Every key with a text is written by TrnEn under its id; the ten without are not.
    const auto texts = englishTexts();
    std::size_t withText = 0;
    for (std::size_t i = 0; i < count; ++i)
        withText += texts.count(keys[i].id);
    EXPECT_EQ(withText, 484u);
    for (int id : {29, 84, 227, 228, 253, 255, 410, 490, 524, 535})
        EXPECT_EQ(texts.count(id), 0u) << id;
}

TEST(TextTables, NoTableForEnglishOrUnknownCodes)
{
    // A null pointer is the regular answer here, for English (0) as well as for unknown codes, so
    // callers must expect it.
    for (int code : {0, 4, -1, 6, 20, 1000})
        EXPECT_EQ(createTextTable(code), nullptr) << code;
}

} // namespace
} // namespace torvane
