// The German text table: the fixed rows, the English-equal ids, the fill
// rules and the layout of the list texts.
#include "services/text/textids.h"
#include "services/text/trnde.h"
#include "translationchecks.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <set>

namespace torvane {
namespace {

using namespace translationchecks;

// Pins the wording of chosen ids: language names, texts with %1 or %2, marked-up texts and pairs
// that share one English text.
TEST(TrnDe, FixedRowsStandAsWritten)
{
    const struct {
        int id;
        const char* text;
    } rows[] = {
        {96, "Deutsch"},
        {143, "Englisch"},
        {181, "Deutsch"},
        {418, "Spanisch"},
        {67, "Verbunden mit %1"},
        {93, "%1 ist zum 1.Mal mit diesem Fahrzeug verbunden. Wollen Sie für dieses Fahrzeug ein Profil anlegen?"},
        {103, "Gefunden %1 Interface"},
        {104, "Gefunden %1 Diagnosegerät"},
        {244, "Die neueste Version ist %1. Sie verwenden Version %2."},
        {334, "Das Passwort darf nicht kürzer als %1 Zeichen sein"},
        {463, "Die von Ihnen verwendete App-Version wird nicht mehr unterstützt, da das Gerät eine zu alte "
              "%1-Version aufweist. Einige App-Funktionen sind deaktiviert."},
        {488, "Version %1"},
        {494, "Willkommen bei %1"},
        {2, "Durch die Nutzung dieser Anwendung stimmen Sie den <u>Nutzungsbedingungen</u> und "
            "<u>Datenschutzrichtlinien</u> zu."},
        {357, "<u>Datenschutzrichtlinie</u>"},
        {434, "<u>Begriffe</u>"},
        {452, "Je nachdem ob Sie einen WiFi Adapter oder einen Bluetooth Adapter verwenden wollen, wählen Sie bitte "
              "die enstprechende Funktion in dem Einstellungsmenü des von Ihnen verwendeten Gerätes."},
        {455, "Suche nach einem 16-poligen D-förmigen Stecker, der zum Dongle passt.\n\nDer Stecker sollte sich im "
              "Armaturenbrett oder in der Nähe befinden, in der Nähe des Lenkrads."},
        // Ids whose English texts are equal, worded apart or alike.
        {5, "Weiter"},
        {85, "Fortsetzen"},
        {241, "Sprachen"},
        {522, "Sprache"},
        {15, "Ja"},
        {500, "Ja"},
    };
    // The table fills an empty map, so an id it does not write makes at() throw and fails the test
    // instead of quietly showing the English text.
    const auto texts = tableTexts<TrnDe>();
    for (const auto& row : rows)
        EXPECT_EQ(texts.at(row.id), QString::fromUtf8(row.text)) << "id " << row.id;

    // The adapter page: the German lead-in before the English text's address.
    const QString english = englishTexts().at(TXT_For_more_info_and_adapters_check);
    // The address is cut from the English text, from <u> to the end, so this test need not repeat
    // it and follows a change made there.
    const QString address = english.mid(english.indexOf(QStringLiteral("<u>")));
    EXPECT_TRUE(address.endsWith(QStringLiteral("/obd-adapters</u>")));
    // The lead-in ends in a space and a line feed, as the English one does, and the address must
    // match the English one exactly.
    EXPECT_EQ(texts.at(TXT_For_more_info_and_adapters_check),
              QStringLiteral("Weitere Informationen und Adapter finden Sie hier: \n") + address);
    EXPECT_TRUE(texts.at(TXT_Crash_help).contains(QLatin1Char('@')));
}

// The sets must match both ways. A text left in English adds its id, and so does an id the table
// does not write, because the English entry then shows through. Translating one of the listed
// texts means taking its id out.
TEST(TrnDe, EnglishWordingExactlyWhereTheWordIsTheSame)
{
    const std::set<int> expected = {22,  35,  57,  115, 155, 156, 226, 245, 263, 267, 274,
                                    310, 311, 330, 349, 419, 420, 423, 430, 487, 488, 497};
    EXPECT_EQ(idsEqualToEnglish<TrnDe>(), expected);
}

TEST(TrnDe, FillRules)
{
    // An ASSERT that fails inside the helper ends the helper but not this test, so the factory
    // check below still runs.
    expectFillRules<TrnDe>();
    expectFactoryMakes<TrnDe>(3);
}

TEST(TrnDe, PlaceholdersLayoutAndEncoding)
{
    const auto texts = tableTexts<TrnDe>();
    // The two-argument arg() fills both marks in one pass: %1 becomes 5.5.0 and %2 becomes 5.4.0.
    EXPECT_EQ(texts.at(TXT_Latest_version_you_are_running).arg(QStringLiteral("5.5.0"), QStringLiteral("5.4.0")),
              QStringLiteral("Die neueste Version ist 5.5.0. Sie verwenden Version 5.4.0."));
    EXPECT_TRUE(texts.at(TXT_Create_vehicle_profile).startsWith(QStringLiteral("%1 ")));
    EXPECT_TRUE(texts.at(TXT_Create_vehicle_profile)
                    .arg(QStringLiteral("OBD Torvane"))
                    .startsWith(QStringLiteral("OBD Torvane ist")));

    // Eight line feeds make nine lines: the heading, six bullets, the empty line and the closing
    // sentence. The next text has eleven, so nine bullets.
    expectListLayout(texts.at(TXT_Clear_diagnostic_info_msg), 8, QStringLiteral("-"));
    expectListLayout(texts.at(TXT_Dtc_clear_description), 11, QStringLiteral("-"));
    // The German text is one paragraph, unlike the Spanish one, which has two line feeds.
    EXPECT_FALSE(texts.at(TXT_Tutorial_check_settings).contains(QLatin1Char('\n')));
    EXPECT_EQ(texts.at(TXT_Tutorial_search_for).count(QLatin1Char('\n')), 2);

    // "Gerät": 5 characters, 6 bytes of UTF-8.
    const QString device = texts.at(TXT_Device);
    EXPECT_EQ(device, QString::fromUtf8("Gerät"));
    // If the UTF-8 bytes had been read as Latin-1, the two bytes of "ä" would become two
    // characters, giving 6 here and 8 bytes below.
    EXPECT_EQ(device.size(), 5);
    EXPECT_EQ(device.toUtf8().size(), 6);
}

} // namespace
} // namespace torvane
