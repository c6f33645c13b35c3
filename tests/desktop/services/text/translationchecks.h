#pragma once

// Checks shared by the tests of the translated text tables: the fill rules
// every table follows, its English-equal ids, and the layout of list texts.

#include "services/text/itrn.h"
#include "services/text/textlookup.h"
#include "services/text/texttables.h"
#include "services/text/trnen.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <set>

namespace torvane::translationchecks {

// A text written in UTF-8 in the test source.
inline QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// The texts a table writes into an empty map.
template <typename Table>
std::map<int, QString> tableTexts()
{
    std::map<int, QString> texts;
    Table().loadTexts(texts);
    return texts;
}

inline std::map<int, QString> englishTexts()
{
    return tableTexts<TrnEn>();
}

// The English texts, then the given entries, then the table filled over them,
// as the text service fills its one map at start.
template <typename Table>
std::map<int, QString> overEnglish(const std::map<int, QString>& entries = {})
{
    auto texts = englishTexts();
    for (const auto& [id, text] : entries)
        texts[id] = text;
    Table().loadTexts(texts);
    return texts;
}

// The ids whose text is the English one after the English table and then the
// translation filled one map, as the text service does at start.
template <typename Table>
std::set<int> idsEqualToEnglish()
{
    const auto english = englishTexts();
    const auto active = overEnglish<Table>();
    std::set<int> same;
    for (const auto& [id, text] : english) {
        if (active.at(id) == text)
            same.insert(id);
    }
    return same;
}

// The table writes no unit labels: an empty map stays empty, and the English
// labels stay as they are.
template <typename Table>
void expectNoUnits()
{
    std::map<int, QString> empty;
    Table().loadUnits(empty);
    EXPECT_TRUE(empty.empty());
    std::map<int, QString> units;
    TrnEn().loadUnits(units);
    const auto englishUnits = units;
    Table().loadUnits(units);
    EXPECT_EQ(units, englishUnits);
}

// The factory's table for the language code is this table.
template <typename Table>
void expectFactoryMakes(int code)
{
    const auto table = createTextTable(code);
    ASSERT_NE(table, nullptr);
    EXPECT_NE(dynamic_cast<Table*>(table.get()), nullptr);
}

// The factory's table for the language code writes this table's texts.
template <typename Table>
void expectFactoryFillsAs(int code)
{
    const auto table = createTextTable(code);
    ASSERT_NE(table, nullptr);
    std::map<int, QString> viaFactory;
    table->loadTexts(viaFactory);
    EXPECT_EQ(viaFactory, tableTexts<Table>());
}

// Over English with an entry under an id without a key (17): the table
// replaces every English text with a non-empty one of its own, keeps the other
// entry, a second fill changes nothing, and the factory's table for the code
// writes the same texts.
template <typename Table>
void expectFillOverEnglish(int code)
{
    const auto english = englishTexts();
    const auto own = tableTexts<Table>();
    ASSERT_EQ(english.size(), 484u);
    EXPECT_EQ(own.size(), 484u);

    std::map<int, QString> texts = english;
    texts[17] = QStringLiteral("kept"); // an id without a key
    Table().loadTexts(texts);
    EXPECT_EQ(texts.size(), 485u);
    EXPECT_EQ(texts.at(17), QStringLiteral("kept"));
    for (const auto& [id, text] : english) {
        ASSERT_EQ(own.count(id), 1u) << "id " << id;
        EXPECT_FALSE(own.at(id).isEmpty()) << "id " << id;
        EXPECT_EQ(texts.at(id), own.at(id)) << "id " << id;
    }

    const auto once = texts;
    Table().loadTexts(texts);
    EXPECT_EQ(texts, once);

    expectFactoryFillsAs<Table>(code);
}

// Over English with entries under an id without a key (17) and one past the
// last id (900): both stay, a second fill changes nothing, no unit labels are
// written, and the factory makes this table for the code.
template <typename Table>
void expectRepeatableFillLeavingOtherIds(int code)
{
    auto texts = overEnglish<Table>({{17, QStringLiteral("kept")}, {900, QStringLiteral("beyond")}});
    EXPECT_EQ(texts.at(17), QStringLiteral("kept"));
    EXPECT_EQ(texts.at(900), QStringLiteral("beyond"));
    const auto once = texts;
    Table().loadTexts(texts);
    EXPECT_EQ(texts, once);

    expectNoUnits<Table>();
    expectFactoryMakes<Table>(code);
}

// Every English id has a non-empty text in the table; with the table loaded as
// the active one, tr() gives the table's text under every id, and whileLoaded
// runs before the table is unloaded again.
template <typename Table, typename WhileLoaded>
void expectEveryEnglishIdServed(WhileLoaded&& whileLoaded)
{
    const auto english = englishTexts();
    const auto texts = tableTexts<Table>();
    EXPECT_EQ(texts.size(), english.size());
    for (const auto& [id, text] : english) {
        ASSERT_EQ(texts.count(id), 1u) << "id " << id;
        EXPECT_FALSE(texts.at(id).isEmpty()) << "id " << id;
    }

    Table table;
    loadTextTables(&table);
    for (const auto& [id, text] : texts)
        EXPECT_EQ(tr(id), text) << "id " << id;
    whileLoaded();
    loadTextTables(nullptr);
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
    ASSERT_EQ(own.size(), 484u);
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

    expectNoUnits<Table>();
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
