#pragma once

// Checks shared by the tests of the translated text tables: the fill rules
// every table follows, its English-equal ids, and the layout of list texts.

#include "services/text/itrn.h"
#include "services/text/trnen.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <set>

namespace torvane::translationchecks {

inline std::map<int, QString> englishTexts()
{
    std::map<int, QString> texts;
    TrnEn().loadTexts(texts);
    return texts;
}

// The ids whose text is the English one after the English table and then the
// translation filled one map, as the text service does at start.
template <typename Table>
std::set<int> idsEqualToEnglish()
{
    const auto english = englishTexts();
    std::map<int, QString> active;
    TrnEn().loadTexts(active);
    Table().loadTexts(active);
    std::set<int> same;
    for (const auto& [id, text] : english) {
        if (active.at(id) == text)
            same.insert(id);
    }
    return same;
}

// The table writes a non-empty text under every id English has, and no other;
// a second fill changes nothing and entries under ids without a text survive;
// it writes no unit labels; and it leaves a map filled by English alone as is.
template <typename Table>
void expectFillRules()
{
    const auto english = englishTexts();

    std::map<int, QString> own;
    Table().loadTexts(own);
    ASSERT_EQ(own.size(), 476u);
    for (const auto& [id, text] : english) {
        ASSERT_EQ(own.count(id), 1u) << "id " << id;
        EXPECT_FALSE(own.at(id).isEmpty()) << "id " << id;
        EXPECT_EQ(own.at(id), own.at(id).trimmed()) << "id " << id;
        EXPECT_FALSE(own.at(id).contains(QLatin1Char('{'))) << "id " << id << ": field left in the text";
    }

    // Over English, with a stray entry under an id that has no text (17).
    std::map<int, QString> active = english;
    active[17] = QStringLiteral("kept");
    Table().loadTexts(active);
    EXPECT_EQ(active.at(17), QStringLiteral("kept"));
    for (const auto& [id, text] : own)
        EXPECT_EQ(active.at(id), text) << "id " << id;
    const auto once = active;
    Table().loadTexts(active);
    EXPECT_EQ(active, once);

    // The tables share nothing: a map filled by English alone stays English.
    std::map<int, QString> englishOnly;
    TrnEn().loadTexts(englishOnly);
    EXPECT_EQ(englishOnly, english);

    std::map<int, QString> noUnits;
    Table().loadUnits(noUnits);
    EXPECT_TRUE(noUnits.empty());
    std::map<int, QString> units;
    TrnEn().loadUnits(units);
    const auto englishUnits = units;
    Table().loadUnits(units);
    EXPECT_EQ(units, englishUnits);
}

// A heading line ending in a colon, the listed lines each starting with the
// bullet and then a letter, an empty line, and a closing sentence.
inline void expectListLayout(const QString& text, int lineFeeds, const QString& bullet)
{
    EXPECT_EQ(text.count(QLatin1Char('\n')), lineFeeds) << text.toStdString();
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines.first().endsWith(QLatin1Char(':'))) << lines.first().toStdString();
    for (qsizetype i = 1; i + 2 < lines.size(); ++i) {
        const QString& line = lines.at(i);
        EXPECT_TRUE(line.startsWith(bullet) && line.size() > bullet.size() && line.at(bullet.size()).isLetter())
            << line.toStdString();
    }
    EXPECT_TRUE(lines.at(lines.size() - 2).isEmpty());
    EXPECT_FALSE(lines.last().isEmpty());
    EXPECT_TRUE(lines.last().endsWith(QLatin1Char('.'))) << lines.last().toStdString();
}

} // namespace torvane::translationchecks
