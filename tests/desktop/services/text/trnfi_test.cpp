// The Finnish text table: its fixed rows, the rows that keep the English
// text, the fill over English, and the letter, case and line rules.
#include "services/text/textids.h"
#include "services/text/trnfi.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <string>

#include "qstringprinter.h"
#include "translationchecks.h"

namespace torvane {
namespace {

using namespace translationchecks;

// Rows are compared as whole strings, so a changed blank, letter, placeholder or <u> tag fails.
// Both TXT_DNT_current_language and TXT_Finnish must give "Suomi": the table names its own
// language the same way in both places.
TEST(TrnFi, FixedRowsStandAsWritten)
{
    const struct {
        int id;
        // UTF-16 text that QString::fromUtf16 reads up to the terminating null, so ä and ö reach
        // the comparison without an 8-bit decoding step.
        const char16_t* text;
    } rows[] = {
        {TXT_DNT_current_language, u"Suomi"},
        {TXT_Finnish, u"Suomi"},
        {TXT_Connected_to_1, u"Yhdistetty %1"},
        {TXT_Create_vehicle_profile,
         u"%1 yhdistettiin tähän ajoneuvoon ensimmäistä kertaa. Haluatko luoda ajoneuvolle ajoneuvoprofiilin?"},
        {TXT_Detected_1_interface, u"Havaittiin %1 -rajapinta"},
        {TXT_Detected_1_scantool, u"Havaittiin %1 -sovitin"},
        {TXT_Latest_version_you_are_running, u"Uusin versio on %1. Sinulla on käytössä versio %2."},
        {TXT_Password_at_least_chars, u"Salasanan tulee olla vähintään %1 merkkiä pitkä"},
        {TXT_Unsupported_app_version_msg,
         u"Käyttämäsi sovellusversiota ei enää tueta, koska käytössäsi on liian vanha %1 versio. Osa "
         u"toiminnallisuudesta on pois käytöstä."},
        {TXT_Version_xyz, u"Versio %1"},
        {TXT_Welcome_to, u"Tervetuloa käyttämään %1ia"},
        {TXT_Accept_terms_and_privacy_policy,
         u"Käyttämällä tätä sovellusta hyväksyt <u>Käyttöehdot</u> ja <u>Tietosuojalausekkeen</u>."},
        {TXT_Privacy_policy, u"<u>Tietosuojalauseke</u>"},
        {TXT_Terms, u"<u>Käyttöehdot</u>"},
        {TXT_Diagnostic_information_provided_by, u"Diagnostiikkatiedot tuotettu OBD Torvane -ohjelmistolla"},
        {TXT_Tutorial_separate_adapter, u"OBD Torvane tarvitsee erillisen adapterin auton kanssa kommunikointiin."},
        {TXT_Change_password_email, u"Vaihda salasanasi sähköpostiisi lähetetyllä linkillä"},
        {TXT_Clear_diagnostic_info, u"Resetoi diagnostiikkatiedot"},
        {TXT_Error_check_credentials, u"Tarkista kirjautumistiedot ja yritä uudelleen."},
        {TXT_Graph_grid_help, u"Tämä näkymä esittää useita sensoriarvoja graafisesti"},
        {TXT_Help_oscilloscope, u"Tämä näkymä esittää sensoriarvoja graafisesti"},
        {TXT_No_Service_Routines_supported, u"Palvelurutiineja ei tueta."},
        {TXT_Recommended_app_update,
         u"Suositeltu päivitys on saatavilla. Päivitäthän sovelluksen, kun se sinulle sopii."},
    };
    const auto texts = tableTexts<TrnFi>();
    // at() throws for an id the table lacks and so ends the test there. A wrong text only records
    // a failure with its id, and the loop goes on to the next row.
    for (const auto& row : rows)
        EXPECT_EQ(texts.at(row.id), QString::fromUtf16(row.text)) << "id " << row.id;

    // The rows that name an endpoint carry the English text's address.
    const auto english = englishTexts();
    // section() counts from zero, so 13, 13 picks the fourteenth blank-separated word of the
    // English sentence. The index depends on the English wording: a word added or removed before
    // the address shifts it.
    const QString address = english.at(TXT_Crash_help).section(QLatin1Char(' '), 13, 13);
    // Stops the test when the picked word is no address, for instance after the English sentence
    // was reworded. Without it the next comparison would fail with a misleading difference in the
    // Finnish text.
    ASSERT_TRUE(address.contains(QLatin1Char('@'))) << address.toStdString();
    EXPECT_EQ(texts.at(TXT_Crash_help),
              QStringLiteral("Pahoittelut. Näyttää siltä, että sovellus on kaatunut aikaisemmin. Arvostamme kovasti, "
                             "jos voit lähettää sähköpostia osoitteeseen ") +
                  address + QStringLiteral(" ja kertoa lisätietoja ongelmasta."));
    // Takes everything after the first line feed: "a\nb" gives "b". A text with no line feed gives
    // an empty string, which the check of the ending then reports.
    const QString link = english.at(TXT_For_more_info_and_adapters_check).section(QLatin1Char('\n'), 1);
    EXPECT_TRUE(link.endsWith(QStringLiteral("/obd-adapters</u>"))) << link.toStdString();
    EXPECT_EQ(texts.at(TXT_For_more_info_and_adapters_check),
              QStringLiteral("Katso lisätiedot ja adapterit osoitteesta \n") + link);
}

TEST(TrnFi, ExactlyTheTenListedRowsEqualTheEnglishText)
{
    const auto english = englishTexts();
    const auto texts = tableTexts<TrnFi>();
    std::set<int> equal;
    for (const auto& [id, text] : texts) {
        // count() comes first because at() would throw for an id that the table holds and the
        // English map does not.
        if (english.count(id) && english.at(id) == text)
            equal.insert(id);
    }
    // The sets must match both ways. Translating one of these rows fails the test just as a new
    // row left in English does, so the list has to change together with the table.
    const std::set<int> listed = {TXT_Bluetooth, TXT_Data,    TXT_Diesel, TXT_Max, TXT_Min,
                                  TXT_NA,        TXT_Offline, TXT_Ok,     TXT_PID, TXT_Wifi};
    EXPECT_EQ(equal, listed);
}

TEST(TrnFi, FillOverEnglishReplacesEveryTextAndKeepsOtherIds)
{
    expectFillOverEnglish<TrnFi>(1);
}

TEST(TrnFi, UnitLabelsStayAsTheyAre)
{
    expectNoUnits<TrnFi>();
}

TEST(TrnFi, LettersAndInitialCase)
{
    const std::set<int> small = {TXT_Bus, TXT_Codes, TXT_Ios_bluetooth_support_msg, TXT_Only, TXT_Or, TXT_Website};
    for (const auto& [id, text] : tableTexts<TrnFi>()) {
        for (const QChar c : text) {
            // Beyond ASCII only ä (U+00E4) and ö (U+00F6) pass. A capital Ä, an å, a typographic
            // dash or a no-break space fails. std::hex follows the id in the message, so the id
            // prints in decimal and the code unit in hexadecimal.
            EXPECT_TRUE(c.unicode() < 0x80 || c == QChar(0x00E4) || c == QChar(0x00F6))
                << "id " << id << ": U+" << std::hex << static_cast<int>(c.unicode());
        }
        // at(0) needs a text that is not empty.
        const QChar first = text.at(0);
        // The listed ids must begin with a small letter. For the rest, '%' and '<' are let through
        // because isUpper() is false for them, as in "%1 yhdistettiin" and "<u>Käyttöehdot</u>".
        if (small.count(id))
            EXPECT_TRUE(first.isLower()) << "id " << id;
        else
            EXPECT_TRUE(first.isUpper() || first == QLatin1Char('%') || first == QLatin1Char('<')) << "id " << id;
        // The condition groups as (A || B) ? 1 : 0, so the two named rows need one run of three
        // dots and other rows none. count() includes overlapping matches, so four dots would count
        // as 2 and fail.
        EXPECT_EQ(text.count(QStringLiteral("...")), id == TXT_Checking_for_updates || id == TXT_reading ? 1 : 0)
            << "id " << id;
    }
}

TEST(TrnFi, ClearDescriptionHasElevenLinesWithoutTheMonitoringItem)
{
    // split() keeps empty parts, so the blank line before the closing sentence appears as an entry
    // of its own. It equals the QString() in the expected list, since a null and an empty QString
    // compare equal. One heading, eight items, the blank line and the closing sentence make
    // eleven.
    const QStringList lines = tableTexts<TrnFi>().at(TXT_Dtc_clear_description).split(QLatin1Char('\n'));
    const QStringList expected = {
        QStringLiteral("Vikakoodien resetointikomennon suorittaminen resetoi myös:"),
        QStringLiteral(" -Vikavalon ja vikakoodien lukumäärän"),
        QStringLiteral(" -Valvontajärjestelmän valmiustilan tiedot"),
        QStringLiteral(" -Vahvistetut vikakoodit"),
        QStringLiteral(" -Häilyvät vikakoodit"),
        QStringLiteral(" -Jäädytetyn kehyksen tiedot"),
        QStringLiteral(" -Itsetestien tilan"),
        QStringLiteral(" -Laskurit liittyen vikavaloon ja vikakoodeihin"),
        QStringLiteral(" -Palamiskatkosten lukumäärän"),
        QString(),
        QStringLiteral("Lisäksi ajoneuvo saattaa käydä hetken aikaa kehnosti, kun uudelleenkalibrointia suoritetaan."),
    };
    EXPECT_EQ(lines, expected);
}

TEST(TrnFi, PlaceholdersFillInPlace)
{
    const auto texts = tableTexts<TrnFi>();
    // The two-argument arg() fills %1 and %2 in one pass, so a %2 inside the first value would not
    // be replaced again.
    EXPECT_EQ(texts.at(TXT_Latest_version_you_are_running).arg(QStringLiteral("A"), QStringLiteral("B")),
              QStringLiteral("Uusin versio on A. Sinulla on käytössä versio B."));
    // The ending "ia" is joined straight to the placeholder, so the name and the ending run
    // together without a blank.
    EXPECT_EQ(texts.at(TXT_Welcome_to).arg(QStringLiteral("OBD Torvane")),
              QStringLiteral("Tervetuloa käyttämään OBD Torvaneia"));
    EXPECT_EQ(texts.at(TXT_Detected_1_interface).arg(QStringLiteral("X")), QStringLiteral("Havaittiin X -rajapinta"));
    EXPECT_EQ(texts.at(TXT_Detected_1_scantool).arg(QStringLiteral("X")), QStringLiteral("Havaittiin X -sovitin"));
}

} // namespace
} // namespace torvane
