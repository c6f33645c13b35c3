/*
 * Holds the Swedish text table to fixed wording, to a common layout and to its relation with
 * English. Selected rows are compared with literals, and others with each other, so that ids meant
 * to read alike cannot drift apart. A sweep over all rows checks outer whitespace and non-ASCII
 * letters, which also covers rows that are quoted nowhere. Lookup through tr, the absence of units
 * and the choice of the table by its numeric code are handed to the translationchecks templates.
 */
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/text/trnsv.h"
#include "translationchecks.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <utility>

namespace torvane {
namespace {

using namespace translationchecks;

TEST(TrnSv, QuotedRowsStandExactly)
{
    struct Case {
        int id;
        const char* text;
    };
    // Both long lists are quoted in full, line breaks included, so a lost empty line or a changed
    // bullet fails the comparison directly. Mixed wording such as "Freeze Frame Sensor Snapshot"
    // is part of the expected text, and translating it further means changing the row here too.
    const Case cases[] = {
        {TXT_DNT_current_language, "Svenska"},
        {TXT_Connected_to_1, "Uppkopplad mot %1"},
        {TXT_Create_vehicle_profile,
         "%1 har för första gången kopplats till det här fordonet. Vill du skapa en ny fordonsprofil?"},
        {TXT_Detected_1_interface, "Upptäckte %1 interface"},
        {TXT_Detected_1_scantool, "%1 Detekterade skanverktyg"},
        {TXT_Latest_version_you_are_running, "Den senaste versionen är %1. Du kör version %2."},
        {TXT_Password_at_least_chars, "Lösenordet kan inte vara kortare än %1 tecken"},
        {TXT_Unsupported_app_version_msg,
         "Den appversion du använder stöds inte längre eftersom enheten har för gammal "
         "%1-version. Viss appfunktionalitet är inaktiverad."},
        {TXT_Version_xyz, "Version %1"},
        {TXT_Welcome_to, "Välkommen till %1"},
        {TXT_Accept_terms_and_privacy_policy, "Genom att använda denna applikation godkänner du "
                                              "<u>Användarvillkoren</u> och <u>Integritetspolicyn</u>."},
        {TXT_Privacy_policy, "<u>Integritetspolicy</u>"},
        {TXT_Terms, "<u>Villkor</u>"},
        {TXT_Diagnostic_information_provided_by, "Diagnostisk information tillhandahållen av OBD Torvane"},
        {TXT_Tutorial_separate_adapter, "OBD Torvane kräver en separat adapter för att kommunicera med din bil."},
        {TXT_Clear_diagnostic_info_msg,
         "Rensa den diagnostiska informationen kommer att:\n-återställa kontrollampor för motor\n-radera diagnostiska "
         "felkoder\n-radera all diagnostisk data\n-radera parameterdata\n-radera lagrad frysbildsdata\n-återställa "
         "status för testresultat\n\nDessutom kan ditt fordon fungera dåligt medan det utför omkalibrering."},
        {TXT_Dtc_clear_description,
         "Släckning av Felkodslampan kommer nollställa:\n-Lampan samt antalet felkoder\n-Felsöknings "
         "bits\n-Bekräftade Felkoder\n-Väntande Felkoder\n-Alla sparade Freeze Frames\n-Systemövervaknings test "
         "status\n-On-board övervaknings testresultat\n-Räknare kopplade till lampan samt Felkoder\n-Nollställa "
         "antalet feltändningar till noll\n\nNotera att fordonet kan gå ojämnt under en kortare period medans "
         "systemet återställs."},
        {TXT_Connected_to_the_Electronic_Control_Unit, "Ansluten till Electronic Control Unit (ECU)"},
        {TXT_Electronic_Control_Unit_Description, "Electronic Control Unit Beskrivning"},
        {TXT_Connected_to_the_bus, "Uppkopplad mot bus"},
        {TXT_Help_freeze_frame_dtc, "Freeze frame DTC är orsaken till att Check Engine tänts"},
        {TXT_Help_readiness_monitors, "Readiness monitorer är självkontrollrutiner som identifierar om systemet som "
                                      "testas är redo eller inte."},
        {TXT_Freeze_Frame_Parameter_Snapshots, "Freeze Frame Sensor Snapshot"},
        {TXT_Sensor_Snapshots, "Sensor Snapshot"},
        {TXT_Sensor_data_logging_disabled, "Sensor data logging inaktiverad"},
        {TXT_On_Board_System_Test_or_Component, "On-Board System, Test eller komponent"},
        {TXT_On_Board_System_Test_or_Component_Status, "On-Board System, Test eller komponentstatus"},
        {TXT_On_Board_Tests, "On-Board Aktivering"},
        {TXT_Tutorial_turn_ignition, "Vrid tändningsnyckeln till 'ON'-läget eller starta motorn"},
        {TXT_Imperial_long, "Imperial - engelska enheter"},
        {TXT_Metric_long, "Metric - internationella enhetssystemet"},
        {TXT_Ios_bluetooth_support_msg, "IOS stöder endast utvalda Bluetooth och Bluetooth Low Energy OBD2-adapter."},
        {TXT_Ok, "Ok"},
        {TXT_Prepare_the_vehicle_for_reset, "Förbered fordonet för återställning genom att sätta tändningen i "
                                            "tändningsläge och se till att motorn är AVSTÄNGD."},
        {TXT_Not_supported_by_the_ECU_short, "Ej stött av ECU:n"},
        {TXT_Portuguese_Brazil, "Portugisiska - Brasilien"},
        {TXT_Vehicle_Identification_Number, "VIN - Nummer"},
    };
    const auto texts = tableTexts<TrnSv>();
    // The literals hold UTF-8 bytes and must be decoded before the comparison, or å, ä and ö would
    // each count as two characters. The id is printed because the text alone does not tell which
    // row failed.
    for (const Case& c : cases)
        EXPECT_EQ(texts.at(c.id), QString::fromUtf8(c.text)) << "id " << c.id;

    const auto english = englishTexts();
    // Takes the word at index 13, counted from zero, from the English sentence. Two spaces in a
    // row would count as an empty word between them, so even a change of spacing in the English
    // text can move the address to another index.
    const QString address = english.at(TXT_Crash_help).section(QLatin1Char(' '), 13, 13);
    // Without this stop, a shifted word would be built into the expected sentence and the failure
    // would seem to come from the Swedish row.
    ASSERT_TRUE(address.contains(QLatin1Char('@')));
    EXPECT_EQ(texts.at(TXT_Crash_help),
              QStringLiteral("Ledsen. Det verkar som att applikationen har kraschat tidigare. Skicka e-post till ") +
                  address + QStringLiteral(" och ange detaljer om kraschen. Vi uppskattar din hjälp."));
    const QString englishMore = english.at(TXT_For_more_info_and_adapters_check);
    // The Swedish row must end exactly as the English one does from the underline tag on, so an
    // address changed in one table has to be changed in the other.
    EXPECT_EQ(texts.at(TXT_For_more_info_and_adapters_check),
              QStringLiteral("För mer information och adaptrar, besök \n") +
                  englishMore.mid(englishMore.indexOf(QStringLiteral("<u>"))));
}

TEST(TrnSv, EnglishEqualRowsAreExactlyTheListedOnes)
{
    // TXT_Version_xyz belongs here because its Swedish text "Version %1" is the same in English,
    // placeholder included. TXT_Ok is absent although it looks alike: the Swedish row is "Ok", and
    // the comparison is case-sensitive.
    const std::set<int> expected = {TXT_Adapter,
                                    TXT_Data,
                                    TXT_Diesel,
                                    TXT_Export,
                                    TXT_Histogram,
                                    TXT_Information,
                                    TXT_Max,
                                    TXT_Maximum,
                                    TXT_Min,
                                    TXT_Minimum,
                                    TXT_OBD_standard,
                                    TXT_Permanent,
                                    TXT_Port,
                                    TXT_Start,
                                    TXT_Status,
                                    TXT_System,
                                    TXT_Version,
                                    TXT_Version_xyz,
                                    TXT_Bluetooth,
                                    TXT_Wifi,
                                    TXT_ECU,
                                    TXT_ECU_info,
                                    TXT_NA,
                                    TXT_PID,
                                    TXT_Bus,
                                    TXT_COM_port,
                                    TXT_Data_Log,
                                    TXT_Freeze_Frame,
                                    TXT_Imperial,
                                    TXT_Metric,
                                    TXT_Sensor_data_mail_subject,
                                    TXT_Timeout};
    // A set silently drops repeated values, so an id entered twice, or two ids with the same
    // number, would leave fewer than 32 entries. When a row is added or removed, this count has to
    // change with the list.
    ASSERT_EQ(expected.size(), 32u);
    const auto english = englishTexts();
    std::set<int> equal;
    for (const auto& [id, text] : tableTexts<TrnSv>()) {
        // The lookup throws if English has no such id, so every Swedish id must also exist in
        // English for this test to pass.
        if (english.at(id) == text)
            equal.insert(id);
    }
    EXPECT_EQ(equal, expected);
}

// The two rows of a pair are compared with each other and not with a literal. Rewording both in
// the same way passes here, while rewording just one fails.
TEST(TrnSv, ListedPairsShareOneText)
{
    const std::pair<int, int> pairs[] = {
        {TXT_Activate, TXT_Active},
        {TXT_Confirmed_DTCs, TXT_Confirmed_Diagnostic_Trouble_Codes},
        {TXT_Pending_DTCs, TXT_Pending_Diagnostic_Trouble_Codes},
        {TXT_DTC_Database, TXT_Diagnostic_Trouble_Code_Database},
        {TXT_Connection_Status, TXT_Connection_state},
        {TXT_Disconnected, TXT_Offline},
        {TXT_Device, TXT_Unit},
        {TXT_Preferences, TXT_Settings},
        {TXT_Time, TXT_Timestamp},
        {TXT_Get_to_know_your_car_better, TXT_Login_selection_title},
        {TXT_DNT_current_language, TXT_Swedish},
    };
    const auto texts = tableTexts<TrnSv>();
    for (const auto& [a, b] : pairs)
        EXPECT_EQ(texts.at(a), texts.at(b)) << a << " and " << b;
}

TEST(TrnSv, LayoutOfEveryText)
{
    const QString allowed = QStringLiteral("åäöÅÄÖ");
    for (const auto& [id, text] : tableTexts<TrnSv>()) {
        // trimmed strips whitespace at the two ends only. The space before the line break in
        // TXT_For_more_info_and_adapters_check is inside the text and therefore passes.
        EXPECT_EQ(text, text.trimmed()) << "id " << id;
        for (QChar c : text) {
            // The six letters are the only non-ASCII characters accepted, so a no-break space or a
            // typographic dash fails. So does wrong decoding: the bytes of ä read as Latin-1 give
            // U+00C3 and U+00A4.
            if (c.unicode() >= 0x80)
                EXPECT_TRUE(allowed.contains(c)) << "id " << id;
        }
    }
    const auto texts = tableTexts<TrnSv>();
    for (int id : {TXT_Clear_diagnostic_info_msg, TXT_Dtc_clear_description}) {
        // The check on whole texts above cannot see spaces after an inner line break, so the two
        // lists are split and each line is looked at. An empty separator line passes, since it
        // does not start with a space.
        for (const QString& line : texts.at(id).split(QLatin1Char('\n')))
            EXPECT_FALSE(line.startsWith(QLatin1Char(' '))) << line.toStdString();
    }
}

TEST(TrnSv, EveryEnglishKeyHasASwedishTextAndTrNeverFallsBack)
{
    // None of these three rows equals its English text, so a fallback to English would fail each
    // check. Two of them read "Svenska", in line with their entry among the pairs above.
    expectEveryEnglishIdServed<TrnSv>([] {
        EXPECT_EQ(tr(TXT_DNT_current_language), QStringLiteral("Svenska"));
        EXPECT_EQ(tr(TXT_Swedish), QStringLiteral("Svenska"));
        EXPECT_EQ(tr(TXT_Latest_version_you_are_running).arg(QStringLiteral("5.5.0"), QStringLiteral("5.4.0")),
                  QStringLiteral("Den senaste versionen är 5.5.0. Du kör version 5.4.0."));
    });
}

TEST(TrnSv, FillOverEnglishReplacesKeepsGapEntriesAndRepeatsTheSame)
{
    auto texts = overEnglish<TrnSv>({{17, QStringLiteral("kept")}});
    auto expected = tableTexts<TrnSv>();
    // Assigning through the index adds the gap entry to the bare table, which gives the full
    // result expected after loading over English.
    expected[17] = QStringLiteral("kept");
    EXPECT_EQ(texts, expected);

    // Loading again must change nothing, so the result is held against the same expected map and
    // no copy of the first result is needed.
    TrnSv().loadTexts(texts);
    EXPECT_EQ(texts, expected);
}

TEST(TrnSv, LoadUnitsWritesNothing)
{
    expectNoUnits<TrnSv>();
}

TEST(TrnSv, TableForCode11)
{
    // 11 is the code under which the factory is expected to supply this table; renumbering the
    // languages means changing it here as well.
    expectFactoryFillsAs<TrnSv>(11);
}

} // namespace
} // namespace torvane
