/*
 * Checks the Polish text table against literal expectations and against the English table, so that
 * a changed, missing or wrongly decoded row fails a test. Rows are looked up by TXT_ id in the map
 * from tableTexts, while checks needing no Polish wording are left to the translationchecks
 * templates. English serves two ends: it supplies the addresses embedded in two rows, and it is
 * the baseline for finding rows that read the same in both languages. Maps are local to each test,
 * so kNbsp is the only object shared in this file.
 */
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/text/trnpl.h"
#include "translationchecks.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <set>

namespace torvane {
namespace {

using namespace translationchecks;

// A no-break space looks like a plain space in source text, so it is built from its code and
// joined to literals where needed.
const QString kNbsp(QChar(0x00A0));

TEST(TrnPl, QuotedRowsStandExactly)
{
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {TXT_DNT_current_language, "Polski"},
        {TXT_Polish, "Polski"},
        {TXT_Portuguese_Brazil, "Portugalski (Brazylia)"},
        {TXT_Adapter, "Adapter"},
        {TXT_Ok, "OK"},
        {TXT_Wifi, "WiFi"},
        {TXT_About, "O programie"},
        {TXT_Connected_to_1, "Połączony w %1"},
        {TXT_Create_vehicle_profile, "%1 został podłączony do tego pojazdu po raz pierwszy. Czy chcesz stworzyć nowy "
                                     "profil dla tego pojazdu?"},
        {TXT_Detected_1_interface, "Wykryto %1 interfejsów"},
        {TXT_Detected_1_scantool, "Wykryto %1 narzędzi skanowania"},
        {TXT_Latest_version_you_are_running, "Najnowsza wersja to %1. Używasz wersji %2."},
        {TXT_Password_at_least_chars, "Hasło nie może być krótsze niż %1 znaków"},
        {TXT_Unsupported_app_version_msg,
         "Wersja aplikacji, którą używasz, nie jest już obsługiwana, ponieważ urządzenie ma zbyt starą wersję %1. "
         "Niektóre funkcje aplikacji są wyłączone."},
        {TXT_Version_xyz, "Wersja %1"},
        {TXT_Welcome_to, "Zapraszamy do %1"},
        {TXT_Accept_terms_and_privacy_policy, "Przy użyciu tej aplikacji, zgadzasz się na <u>Warunki korzystania z "
                                              "usługi</u> oraz <u>Politykę prywatności</u>."},
        {TXT_Privacy_policy, "<u>Polityka prywatności</u>"},
        {TXT_Terms, "<u>Warunki</u>"},
        {TXT_Diagnostic_information_provided_by, "Informacje diagnostyczne dostarczane przez OBD Torvane"},
        {TXT_Tutorial_separate_adapter, "OBD Torvane wymaga osobnego adaptera do komunikacji z twoim samochodem."},
        {TXT_Are_you_sure_you_want_to_close_the_application, "Czy na pewno chcesz wyłączyć aplikację?"},
        {TXT_Failed, "Nie udało się!"},
        {TXT_Avg, "Śr."},
        {TXT_NA, "b.d."},
        {TXT_PID, "Lp."},
        {TXT_Bus, "Szyna danych"},
        {TXT_Imperial_long, "Imperialne"},
        {TXT_Imperial, "Imperialne"},
        {TXT_Metric_long, "Metryczne"},
        {TXT_Metric, "Metryczne"},
        {TXT_Check_Engine_Light, "Kontrolka Check Engine"},
        {TXT_Help_performance_tracking, "Licznik pokazuje ile razy component lub stan systemu wystąpił."},
        {TXT_Notify_USB, "Jeśli używasz adaptera USB, wybierz Port Serial jako metodę połączenia z okna "
                         "dialogowego Open Connection."},
        {TXT_Serial_port, "Port szeregowy"},
        {TXT_Open_connection, "Nawiąż połączenie"},
        {TXT_Prepare_the_vehicle_for_reset, "Przygotuj pojazd do zrestartowania ustawień sprawdzając czy kluczyk "
                                            "jest w pozycji ON, a silnik jest WYŁĄCZONY."},
        {TXT_Tutorial_turn_ignition, "Obróć kluczem zapłonu w pozycję 'ON' lub uruchom silnik"},
    };
    const auto texts = tableTexts<TrnPl>();
    // Whole strings are compared, so placeholders, underline tags and punctuation count too.
    // fromUtf8 is needed because the literals are UTF-8 bytes: "Śr." is four bytes but three
    // characters.
    for (const Case& c : cases)
        EXPECT_EQ(texts.at(c.id), QString::fromUtf8(c.text)) << "id " << c.id;

    const auto english = englishTexts();
    const QString crash = texts.at(TXT_Crash_help);
    // section counts from zero, so 13 picks the fourteenth space-separated word. Rewording the
    // English text before the address can shift that word, which the '@' check catches before the
    // comparison.
    const QString address = english.at(TXT_Crash_help).section(QLatin1Char(' '), 13, 13);
    ASSERT_TRUE(address.contains(QLatin1Char('@')));
    EXPECT_EQ(crash,
              QStringLiteral("Przepraszam. Wygląda na to, że aplikacja wcześniej się rozbiła. Wysyłaj e -mail na "
                             "adres ") +
                  address + QStringLiteral(" i podaj szczegóły dotyczące wypadku. Doceniamy twoją pomoc."));
    const QString englishMore = english.at(TXT_For_more_info_and_adapters_check);
    // Everything from the English underline tag onwards is reused, so only the Polish lead-in,
    // with its space before the line break, is spelled out here.
    EXPECT_EQ(texts.at(TXT_For_more_info_and_adapters_check),
              QStringLiteral("Dla więcej informacji i adapterów, sprawdź \n") +
                  englishMore.mid(englishMore.indexOf(QStringLiteral("<u>"))));
    EXPECT_TRUE(texts.at(TXT_For_more_info_and_adapters_check).endsWith(QStringLiteral("/obd-adapters</u>")));

    const QStringList clear = texts.at(TXT_Clear_diagnostic_info_msg).split(QLatin1Char('\n'));
    // A wrong line count must end the test here, because the indexing below would run past the
    // list. Expected are a heading, six bullets, an empty line and one last line.
    ASSERT_EQ(clear.size(), 9);
    EXPECT_EQ(clear[0], QStringLiteral("Wyczyszczenie informacji diagnostycznych spowoduje:"));
    EXPECT_EQ(clear[1], QStringLiteral("-zresetowanie kontrolki Check Engine"));
    EXPECT_EQ(clear[6], QStringLiteral("-zresetowanie wyników testów"));
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(clear[i].startsWith(QLatin1Char('-'))) << clear[i].toStdString();
    EXPECT_TRUE(clear[7].isEmpty());

    const QStringList dtc = texts.at(TXT_Dtc_clear_description).split(QLatin1Char('\n'));
    ASSERT_EQ(dtc.size(), 12);
    EXPECT_EQ(dtc[0], QStringLiteral("Wydaj polecenie, aby usunąć:"));
    // These bullets start with a no-break space, a plain space, a dash and another space, unlike
    // the bare dash required in the text above.
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(dtc[i].startsWith(kNbsp + QStringLiteral(" - "))) << dtc[i].toStdString();
    EXPECT_TRUE(dtc[10].isEmpty());
    EXPECT_EQ(dtc[11], QStringLiteral("Pojazd może działać niewłaściwie do czasu wykonania autokalibracji."));
}

// The sets must match both ways: a row that becomes equal to English adds an unexpected id, and a
// listed row that gets a different text goes missing.
TEST(TrnPl, EnglishEqualRowsAreExactlyTheListedOnes)
{
    const std::set<int> expected = {TXT_Adapter, TXT_Bluetooth, TXT_Diesel, TXT_ECU,  TXT_Histogram,
                                    TXT_Max,     TXT_Min,       TXT_Ok,     TXT_Port, TXT_Start,
                                    TXT_Status,  TXT_Stop,      TXT_System, TXT_Wifi};
    const auto english = englishTexts();
    const auto texts = tableTexts<TrnPl>();
    std::set<int> equal;
    for (const auto& [id, text] : texts) {
        if (english.at(id) == text)
            equal.insert(id);
    }
    EXPECT_EQ(equal, expected);
}

TEST(TrnPl, EveryEnglishKeyHasAPolishTextAndTrNeverFallsBack)
{
    // TXT_About is not among the rows equal to English, so an English fallback from tr could not
    // satisfy this callback.
    expectEveryEnglishIdServed<TrnPl>([] { EXPECT_EQ(tr(TXT_About), QStringLiteral("O programie")); });
}

TEST(TrnPl, FillOverEnglishReplacesKeepsGapEntriesAndRepeatsTheSame)
{
    auto texts = overEnglish<TrnPl>({{17, QStringLiteral("kept")}});
    EXPECT_EQ(texts.at(17), QStringLiteral("kept"));
    // The table's 484 rows and the gap entry 17 make 485, so 17 must not be the id of a row.
    EXPECT_EQ(texts.size(), 484u + 1u);
    EXPECT_EQ(texts.at(TXT_Adapter), QStringLiteral("Adapter"));
    EXPECT_EQ(texts.at(TXT_About), QStringLiteral("O programie"));

    const auto once = texts;
    TrnPl().loadTexts(texts);
    EXPECT_EQ(texts, once);
}

TEST(TrnPl, LoadUnitsWritesNothing)
{
    expectNoUnits<TrnPl>();
}

TEST(TrnPl, NoBreakSpaceOnlyInTheTwoRows)
{
    const auto texts = tableTexts<TrnPl>();
    const QString baud = texts.at(TXT_Baud_rate);
    // The two words and the space between them give 8 + 1 + 10 = 19 characters. In UTF-8 ę, ś, ć
    // and the no-break space take two bytes each, hence 19 + 4 = 23.
    EXPECT_EQ(baud.size(), 19);
    EXPECT_EQ(baud.toUtf8().size(), 23);
    EXPECT_EQ(baud.at(8), QChar(0x00A0));
    EXPECT_EQ(baud, QStringLiteral("Prędkość") + kNbsp + QStringLiteral("transmisji"));
    for (const auto& [id, text] : texts) {
        if (id != TXT_Baud_rate && id != TXT_Dtc_clear_description)
            EXPECT_FALSE(text.contains(kNbsp)) << "id " << id;
    }
    // The nine bullet lines use one each, so none may stand elsewhere in this text.
    EXPECT_EQ(texts.at(TXT_Dtc_clear_description).count(kNbsp), 9);
}

TEST(TrnPl, LettersAndOnlyCapitalAOgonekInOneRow)
{
    const QString allowed = QStringLiteral("ąćęłńóśźżĄŁŚ") + kNbsp;
    for (const auto& [id, text] : tableTexts<TrnPl>()) {
        for (QChar c : text) {
            // ASCII is skipped. Wrongly decoded text fails here: the bytes of ó read as Latin-1
            // become U+00C3 and U+00B3, and neither is allowed.
            if (c.unicode() >= 0x80)
                EXPECT_TRUE(allowed.contains(c))
                    << "id " << id << ": U+" << QString::number(c.unicode(), 16).toStdString();
        }
        // U+0104 is in the allowed set only for the sake of one word in capitals, WYŁĄCZONY, in
        // the excepted row.
        if (id != TXT_Prepare_the_vehicle_for_reset)
            EXPECT_FALSE(text.contains(QChar(0x0104))) << "id " << id;
    }
}

TEST(TrnPl, VersionFilledAndTableForCode19)
{
    EXPECT_EQ(tableTexts<TrnPl>().at(TXT_Version_xyz).arg(QStringLiteral("5.4.0")), QStringLiteral("Wersja 5.4.0"));
    expectFactoryFillsAs<TrnPl>(19);
}

} // namespace
} // namespace torvane
