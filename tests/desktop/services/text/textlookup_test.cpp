// Text lookup: key names, the fallback to English, languages and locales, the
// small fixed tables, and user texts laid over English.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTextDocument>

#include <map>
#include <memory>
#include <string>

#include "services/text/itrn.h"
#include "services/text/textids.h"
#include "services/text/textkeys.h"
#include "services/text/textlookup.h"
#include "services/text/texttables.h"
#include "translationchecks.h"

namespace torvane {
namespace {

// A translation that carries a few ids only, one of them with an empty text.
class PartialTable : public ITrn {
public:
    void loadUnits(std::map<int, QString>&) override {}
    void loadTexts(std::map<int, QString>& texts) override
    {
        // An entry with an empty text is not the same as a missing one, and both have to fall back
        // to English.
        texts[TXT_About] = QString();
        texts[TXT_Add] = QStringLiteral("Hinzufügen");
    }
};

class TextLookupTest : public ::testing::Test {
protected:
    // The tables are shared by the whole process, so each test puts English back for the next one.
    void TearDown() override { loadLanguage(0); }
};

// The match is exact: other case, a blank before or after and a shortened key all give 272, the id
// of TXT_NA. The length 11 in the last case keeps the zero byte and the x after it; a plain C
// string would end at TXT_About and match.
TEST_F(TextLookupTest, KeyNamesGiveTheirIdsAndAnythingElseTheIdOfNA)
{
    const struct {
        std::string key;
        int id;
    } cases[] = {
        {"TXT_About", 1},    {"TXT_Legacy", 245},
        {"TXT_NA", 272},     {"TXT_yes_cancel", 535},
        {"txt_about", 272},  {"TXT_About ", 272},
        {" TXT_About", 272}, {"TXT_Abou", 272},
        {"", 272},           {std::string("TXT_About\0x", 11), 272},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textIdForKey(c.key), c.id) << '"' << c.key << '"';
    }
    // TXT_NA and an unknown key both give 272, so isTextKey() is what tells them apart.
    EXPECT_TRUE(isTextKey("TXT_NA"));
    EXPECT_FALSE(isTextKey("TXT_About "));
}

TEST_F(TextLookupTest, EveryKeyOfTheListIsFound)
{
    // The lookup searches the generated list in place, so this also holds
    // the list to byte order.
    ASSERT_GT(textKeyCount(), 0u);
    for (std::size_t i = 0; i < textKeyCount(); ++i) {
        EXPECT_EQ(textIdForKey(textKeys()[i].key), textKeys()[i].id) << textKeys()[i].key;
    }
}

TEST_F(TextLookupTest, TablesAreEmptyUntilLoadedThenEnglish)
{
    loadLanguage(0);
    const auto english = translationchecks::englishTexts();
    ASSERT_FALSE(english.empty());
    for (const auto& [id, text] : english) {
        EXPECT_EQ(tr(id), text) << id;
        EXPECT_EQ(englishText(id), text) << id;
    }
}

TEST_F(TextLookupTest, EmptyOrMissingTranslationFallsBackToEnglishAndUnknownIdsToEmpty)
{
    PartialTable partial;
    loadTextTables(&partial);
    EXPECT_FALSE(englishText(TXT_About).isEmpty());
    EXPECT_EQ(tr(TXT_About), englishText(TXT_About));
    EXPECT_EQ(tr(TXT_Add), QStringLiteral("Hinzufügen"));
    EXPECT_NE(englishText(TXT_Add), tr(TXT_Add));
    EXPECT_EQ(tr(TXT_Cancel), englishText(TXT_Cancel));
    EXPECT_EQ(tr(17), QString()); // an id no key names
    EXPECT_EQ(tr(-1), QString());
    // One past 535, the id of TXT_yes_cancel.
    EXPECT_EQ(tr(536), QString());
    EXPECT_EQ(englishText(536), QString());
}

TEST_F(TextLookupTest, EveryLanguageIndexGivesItsTableOverEnglish)
{
    const auto english = translationchecks::englishTexts();
    for (int index : {0, 1, 2, 3, 4, 5, 6, 10, 11, 14, 16, 19, 20, -1}) {
        PartialTable partial;
        loadTextTables(&partial); // what an earlier load left behind
        loadLanguage(index);
        // Builds the expected result by hand: English first, then the language's own texts over
        // it. An index with no table leaves plain English.
        std::map<int, QString> expected = english;
        if (auto table = createTextTable(index)) {
            table->loadTexts(expected);
        }
        for (const auto& [id, text] : english) {
            const QString& translated = expected[id];
            EXPECT_EQ(tr(id), translated.isEmpty() ? text : translated) << "index " << index << " id " << id;
            EXPECT_EQ(englishText(id), text);
        }
    }
}

TEST_F(TextLookupTest, IndexesWithoutALanguageAreEnglish)
{
    for (int index : {0, 4, 6, 20, -1, 1000}) {
        EXPECT_EQ(createTextTable(index), nullptr) << index;
        EXPECT_EQ(localeForLanguage(index).language(), QLocale::English) << index;
    }
}

TEST_F(TextLookupTest, LocalesOfTheLanguages)
{
    const struct {
        int index;
        QLocale::Language language;
    } cases[] = {
        {1, QLocale::Finnish},  {2, QLocale::Dutch},    {3, QLocale::German},   {5, QLocale::French},
        {10, QLocale::Spanish}, {11, QLocale::Swedish}, {16, QLocale::Italian}, {19, QLocale::Polish},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localeForLanguage(c.index), QLocale(c.language)) << c.index;
    }
    // Qt takes Portuguese without a country as that of Brazil, so the territory is checked by
    // itself here and not through QLocale(language).
    const QLocale portuguese = localeForLanguage(14);
    EXPECT_EQ(portuguese.name(), QStringLiteral("pt_PT"));
    EXPECT_EQ(portuguese.territory(), QLocale::Portugal);
}

TEST_F(TextLookupTest, ConnectionMethodsAndUnitLabels)
{
    loadLanguage(0);
    EXPECT_EQ(connectionMethodText(obd::CONNECTION_METHOD_BLUETOOTH), tr(TXT_Bluetooth));
    EXPECT_EQ(connectionMethodText(obd::CONNECTION_METHOD_SERIAL_PORT), tr(TXT_Serial_port));
    EXPECT_EQ(connectionMethodText(obd::CONNECTION_METHOD_WIFI), tr(TXT_Wifi));
    EXPECT_FALSE(tr(TXT_Serial_port).isEmpty());
    // A cast can bring in values that name no method, and they must give an empty text.
    EXPECT_EQ(connectionMethodText(static_cast<obd::ConnectionMethod>(3)), QString());
    EXPECT_EQ(connectionMethodText(static_cast<obd::ConnectionMethod>(-1)), QString());

    EXPECT_EQ(trUnit(0), QString());
    EXPECT_EQ(trUnit(66), QString());
    EXPECT_EQ(trUnit(-1), QString());
    EXPECT_EQ(trUnit(2), QStringLiteral("km/h"));
    EXPECT_EQ(trUnit(15), QStringLiteral("°"));
}

// The banks are not of equal size: 0 to 3 are bank 1, 4 starts bank 2, and 10 starts bank 4 after
// two sensors in bank 3. Four sensors to a bank would make 10 sensor 3 of bank 3, so the number
// cannot be split by dividing by four.
TEST_F(TextLookupTest, OxygenSensorLocations)
{
    const struct {
        int location;
        const char* text;
    } cases[] = {
        {0, "Bank 1 - Sensor 1"},
        {3, "Bank 1 - Sensor 4"},
        {4, "Bank 2 - Sensor 1"},
        {9, "Bank 3 - Sensor 2"},
        {10, "Bank 4 - Sensor 1"},
        {11, "Bank 4 - Sensor 2"},
        {12, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oxygenSensorLocationText(static_cast<obd::OxygenSensorLocation>(c.location)),
                  QString::fromUtf8(c.text))
            << c.location;
    }
}

TEST_F(TextLookupTest, UserTextsGoOverEnglishAndUnknownKeysAreReported)
{
    PartialTable partial;
    loadTextTables(&partial);
    const QString na = englishText(TXT_NA);
    ASSERT_FALSE(na.isEmpty());

    // The first text holds a backslash and an n, two characters that loading turns into a line
    // break. The other entries are an empty text, two keys that match nothing, and a good one.
    const std::map<std::string, std::string> texts = {
        {"TXT_About", "Über\\nzwei Zeilen"}, {"TXT_Cancel", ""},      {"TXT_Abuot", "typo"},
        {"TXT_Close ", "trailing blank"},    {"TXT_Clear", "Leeren"},
    };
    testing::internal::CaptureStderr();
    // Unknown keys are reported on stderr but do not make the load fail.
    EXPECT_TRUE(loadUserTexts(texts));
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(tr(TXT_About), QStringLiteral("Über\nzwei Zeilen"));
    EXPECT_EQ(tr(TXT_Clear), QStringLiteral("Leeren"));
    EXPECT_EQ(tr(TXT_Cancel), englishText(TXT_Cancel));
    EXPECT_EQ(tr(TXT_Add), englishText(TXT_Add)); // the earlier table is gone
    EXPECT_EQ(tr(TXT_Close), englishText(TXT_Close));
    // An unknown key resolves to the id of TXT_NA, so storing its text without a check would
    // overwrite this one with the typo's.
    EXPECT_EQ(tr(TXT_NA), na);
    // The report comes in the order of the map, which is sorted by key; the trailing blank stays
    // visible before the line break.
    EXPECT_EQ(errors, "Unknown key: TXT_Abuot\nUnknown key: TXT_Close \n");
}

// A user's texts never become markup: the text a widget would guess rich
// keeps its look but is no longer rich; a text whose English carries <u>
// keeps exactly that tag, everything else escaped.
TEST_F(TextLookupTest, UserTextsShowAsPlainTextExceptTheUnderline)
{
    // The word joiner has no width. Put after the sign that opens a tag or an entity, it keeps Qt
    // from seeing markup while the text looks the same.
    const QChar joiner(0x2060);
    const struct {
        const char* english;
        const char* text;
        QString shown;
    } cases[] = {
        {"Vehicle", "<font color=red>Auto</font>", QString("<%1font color=red>Auto<%1/font>").arg(joiner)},
        {"Vehicle", "<img src=\"/etc/hosts\">", QString("<%1img src=\"/etc/hosts\">").arg(joiner)},
        {"Vehicle", "a &lt; b", QString("a &%1lt; b").arg(joiner)},
        {"Vehicle", "A & B", "A & B"},
        {"<u>Terms</u>", "<u>Bedingungen</u> & <a href=\"x\">mehr</a>",
         "<u>Bedingungen</u> &amp; &lt;a href=&quot;x&quot;&gt;mehr&lt;/a&gt;"},
        {"<u>Terms</u>", "<U>Bedingungen</U>", "&lt;U&gt;Bedingungen&lt;/U&gt;"},
    };
    for (const auto& c : cases) {
        const QString shown = userTextForDisplay(c.english, c.text);
        EXPECT_EQ(shown, c.shown) << c.text;
        // The English text picks the way. Without the underline tag the result stays plain text
        // and gives back the user's text once the joiners are removed; with it the result is rich
        // text, so everything but the exact lower-case tag is escaped.
        if (!QString(c.english).contains("<u>")) {
            EXPECT_FALSE(Qt::mightBeRichText(shown)) << c.text;
            EXPECT_EQ(QString(shown).remove(joiner), c.text);
        }
    }
    loadTextTables(nullptr);
    // The same rules hold for texts loaded by key, where the English text of each id decides: that
    // of TXT_Terms carries the underline, that of TXT_Vehicle does not.
    ASSERT_TRUE(loadUserTexts({{"TXT_Terms", "<u>Bedingungen</u><img src=x>"}, {"TXT_Vehicle", "<b>Auto</b>"}}));
    EXPECT_EQ(tr(TXT_Terms), "<u>Bedingungen</u>&lt;img src=x&gt;");
    EXPECT_FALSE(Qt::mightBeRichText(tr(TXT_Vehicle)));
}

} // namespace
} // namespace torvane
