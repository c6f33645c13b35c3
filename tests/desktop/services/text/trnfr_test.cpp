// The French text table: its fixed rows, the rows that keep the English
// text, the fill over English, and the letter, spacing and list-line rules.
#include "services/text/textids.h"
#include "services/text/trnfr.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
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

// Named because it looks like a plain blank in an editor. The checks below use it as an allowed
// character, as part of an expected match and as a thing to count.
constexpr char16_t kNoBreakSpace = 0x00A0;

// The accents are part of what is fixed: "A propos" and "Eteint" stand with plain capitals, so
// adding an accent to either fails here. The same goes for wording such as "Freeze Frame capteurs"
// that keeps English words.
TEST(TrnFr, FixedRowsStandAsWritten)
{
    const struct {
        int id;
        const char16_t* text;
    } rows[] = {
        {TXT_DNT_current_language, u"Français"},
        {TXT_French, u"Français"},
        {TXT_Connected_to_1, u"Connecté à %1"},
        {TXT_Create_vehicle_profile, u"Il s'agit de la première connexion de %1 à ce véhicule. Voulez-vous créer un "
                                     u"profil pour ce véhicule\u00A0?"},
        {TXT_Detected_1_interface, u"Interface %1 détectée"},
        {TXT_Detected_1_scantool, u"Outil de diagnostic %1 détecté"},
        {TXT_Latest_version_you_are_running, u"La dernière version est %1. Vous utilisez la version %2."},
        {TXT_Password_at_least_chars, u"Le mot de passe ne peut pas être plus court que %1 caractères"},
        {TXT_Unsupported_app_version_msg,
         u"La version de l'application que vous utilisez n'est plus prise en charge car l'appareil possède une "
         u"version %1 trop ancienne. Certaines fonctionnalités de l'application sont désactivées."},
        {TXT_Version_xyz, u"Version %1"},
        {TXT_Welcome_to, u"Bienvenue à %1"},
        {TXT_Accept_terms_and_privacy_policy, u"En utilisant cette application, vous acceptez les <u>Conditions "
                                              u"d'utilisation</u> et la <u>Politique de confidentialité</u>."},
        {TXT_Privacy_policy, u"<u>Politique de confidentialité</u>"},
        {TXT_Terms, u"<u>Termes</u>"},
        {TXT_Diagnostic_information_provided_by, u"Information de diagnostic fournie par OBD Torvane"},
        {TXT_Tutorial_separate_adapter,
         u"OBD Torvane nécessite un adaptateur séparé pour communiquer avec votre véhicule."},
        {TXT_Tutorial_check_settings,
         u"Si vous avez un adaptateur WiFi, connectez le au réseau Wifi de votre mobile, à partir des réglages du "
         u"mobile. Si vous avez un adaptateur Bluetooth, assurez vous que le Bluetooth de votre mobile est bien "
         u"allumé."},
        {TXT_Adapter, u"l'adaptateur"},
        {TXT_Reset_trouble_codes_and_MIL, u"Resetter codes défauts & voyant MIL"},
        {TXT_NA, u"N.A."},
        {TXT_PID, u"Id."},
        {TXT_Tutorial_turn_ignition, u"Tournez la clé de contact en position 'ON' ou démarrez le moteur"},
        {TXT_Checking_for_updates, u"Vérification des mises à jour..."},
        {TXT_Freeze_Frame_Parameter_Snapshots, u"Freeze Frame capteurs"},
        {TXT_Since_reset, u"Depuis reset"},
        {TXT_Runtime_since_fault, u"Runtime depuis défaut"},
        {TXT_About, u"A propos"},
        {TXT_Off, u"Eteint"},
    };
    const auto texts = tableTexts<TrnFr>();
    for (const auto& row : rows)
        EXPECT_EQ(texts.at(row.id), QString::fromUtf16(row.text)) << "id " << row.id;

    // Words the other rows hold as written.
    const struct {
        // An id may appear more than once, as TXT_Dtc_clear_title does with "Etes-vous" and
        // "resetter"; each entry is looked up on its own.
        int id;
        // Must occur somewhere in the row's text, with the same case and blanks. The parts differ
        // on purpose in their details: "diagnostic:\n" has no blank before the colon, "effacera
        // :\n" has one.
        const char16_t* part;
    } parts[] = {
        {TXT_Clear_diagnostic_info_msg, u"L'effacement de l'info diagnostic:\n"},
        {TXT_Dtc_clear_description, u"effacera :\n"},
        {TXT_Help_confirmed_codes, u"vérifiés ; un service"},
        {TXT_Help_permanent_codes, u"permanente ; ils"},
        {TXT_Help_readiness_monitors, u"(Readiness Monitors)"},
        {TXT_Readiness_Monitors, u"Etat des Moniteurs"},
        {TXT_Dtc_clear_title, u"Etes-vous"},
        {TXT_Dtc_clear_title, u"resetter"},
        {TXT_Clear_diagnostic_info_msg, u"resette"},
        {TXT_Distance_since_reset, u"reset"},
        {TXT_Runtime_since_reset, u"Runtime"},
    };
    // Only a fragment is tested, so the remaining words of these longer rows can change without
    // failing here.
    for (const auto& part : parts)
        EXPECT_TRUE(texts.at(part.id).contains(QString::fromUtf16(part.part))) << "id " << part.id;

    // The rows that name an endpoint carry the English text's address.
    const auto english = englishTexts();
    // The fourteenth blank-separated word, as section() counts from zero. Rewording the English
    // sentence before the address moves it to another index.
    const QString address = english.at(TXT_Crash_help).section(QLatin1Char(' '), 13, 13);
    // A fatal check, since the next comparison is built from this word and would mean nothing if
    // it were not the address.
    ASSERT_TRUE(address.contains(QLatin1Char('@'))) << address.toStdString();
    EXPECT_EQ(texts.at(TXT_Crash_help),
              QStringLiteral("Désolé. Il semble que l'application ait planté précédemment. Veuillez envoyer un "
                             "e-mail à ") +
                  address + QStringLiteral(" et fournir des détails sur le plantage. Nous apprécions votre aide."));
    // Keeps all that follows the first line feed, so the link is compared with the English one and
    // is not spelled out a second time here.
    const QString link = english.at(TXT_For_more_info_and_adapters_check).section(QLatin1Char('\n'), 1);
    EXPECT_TRUE(link.endsWith(QStringLiteral("/obd-adapters</u>"))) << link.toStdString();
    EXPECT_EQ(texts.at(TXT_For_more_info_and_adapters_check),
              QStringLiteral("Pour plus d'informations et d'adaptateurs, consultez \n") + link);

    // Five texts drop the English text's closing full stop.
    for (int id : {TXT_Help_intro, TXT_Invalid_connection_settings_msg, TXT_Prepare_the_vehicle_for_reset,
                   TXT_Sensor_data_logging_disabled_msg, TXT_Sensor_data_mail_body}) {
        // Shows that the English text really ends in a full stop. Without this, the check on the
        // French text would still pass after the English one lost its stop, and the rows would no
        // longer differ in the way described.
        EXPECT_TRUE(english.at(id).endsWith(QLatin1Char('.'))) << "id " << id;
        EXPECT_FALSE(texts.at(id).endsWith(QLatin1Char('.'))) << "id " << id;
    }
}

TEST(TrnFr, ExactlyTheListedRowsEqualTheEnglishText)
{
    const auto english = englishTexts();
    std::set<int> equal;
    for (const auto& [id, text] : tableTexts<TrnFr>()) {
        // The comparison is exact, placeholder included: "Version %1" is the same in both
        // languages and therefore belongs in the list. count() keeps at() from throwing for an id
        // unknown to the English map.
        if (english.count(id) && english.at(id) == text)
            equal.insert(id);
    }
    const std::set<int> listed = {
        TXT_Bluetooth,      TXT_Bus,          TXT_Code,        TXT_Codes,      TXT_Console,
        TXT_Description,    TXT_Diagnostics,  TXT_Diesel,      TXT_Direction,  TXT_ECU,
        TXT_Extras,         TXT_Freeze_Frame, TXT_Information, TXT_Interface,  TXT_Max,
        TXT_Maximum,        TXT_Min,          TXT_Minimum,     TXT_Monitoring, TXT_Ok,
        TXT_Options,        TXT_Permanent,    TXT_Port,        TXT_Version,    TXT_Version_xyz,
        TXT_identification,
    };
    // A std::set silently drops a repeated id, so a duplicate in the list above would go unnoticed
    // without this count: five lines of five ids and one more make 26.
    EXPECT_EQ(listed.size(), 26u);
    EXPECT_EQ(equal, listed);
}

TEST(TrnFr, FillOverEnglishReplacesEveryTextAndKeepsOtherIds)
{
    expectFillOverEnglish<TrnFr>(5);
}

TEST(TrnFr, UnitLabelsStayAsTheyAre)
{
    expectNoUnits<TrnFr>();
}

TEST(TrnFr, LettersCapitalsAndSpacingBeforePunctuation)
{
    // The complete set of characters allowed beyond ASCII. Other letters and signs, such as À, œ
    // or a curly apostrophe, fail until they are added here.
    const QString letters = QStringLiteral("éèêàùûîôçÉ") + QChar(kNoBreakSpace);
    int withCapitalE = 0;
    int noBreakSpaces = 0;
    // A blank of any kind before ? ! : ; stands only where listed.
    const QRegularExpression spaced(QStringLiteral("[ \u00A0][?!:;]"));
    // Each value is the full list of matches expected in that text, in order. A second blank
    // before a colon in TXT_Dtc_clear_description would give two entries and fail. The one entry
    // with a no-break space also fails if a plain blank replaces it.
    const std::map<int, QStringList> spacedAllowed = {
        {TXT_Create_vehicle_profile, {QString(QChar(kNoBreakSpace)) + QLatin1Char('?')}},
        {TXT_Dtc_clear_description, {QStringLiteral(" :")}},
        {TXT_Help_confirmed_codes, {QStringLiteral(" ;")}},
        {TXT_Help_permanent_codes, {QStringLiteral(" ;")}},
    };
    for (const auto& [id, text] : tableTexts<TrnFr>()) {
        for (const QChar c : text) {
            EXPECT_TRUE(c.unicode() < 0x80 || letters.contains(c))
                << "id " << id << ": U+" << std::hex << static_cast<int>(c.unicode());
        }
        // Summed over the whole table and compared after the loop, because the rule is about the
        // total and not about a single row.
        noBreakSpaces += static_cast<int>(text.count(QChar(kNoBreakSpace)));
        // U+00C9 is É. A row that holds it must open with "Échec" or "Écran" and hold it just
        // once, so it cannot turn up later in the sentence. Rows such as "Etat des Moniteurs" have
        // a plain E and skip this block.
        if (text.contains(QChar(0x00C9))) {
            ++withCapitalE;
            EXPECT_TRUE(text.startsWith(QStringLiteral("Échec")) || text.startsWith(QStringLiteral("Écran")))
                << "id " << id;
            EXPECT_EQ(text.count(QChar(0x00C9)), 1) << "id " << id;
        }
        QStringList found;
        // Collects each match as the blank and the sign together: "effacera :\n" gives " :". The
        // iterator moves on only through next(), so the call in the body is what ends the loop.
        for (auto it = spaced.globalMatch(text); it.hasNext();)
            found.append(it.next().captured());
        const auto allowed = spacedAllowed.find(id);
        // A row without an entry must have no match at all, hence the empty list as the default.
        EXPECT_EQ(found, allowed == spacedAllowed.end() ? QStringList() : allowed->second) << "id " << id;
        EXPECT_EQ(text.count(QStringLiteral("...")), id == TXT_Checking_for_updates || id == TXT_reading ? 1 : 0)
            << "id " << id;
    }
    // Pins how many rows carry the accented capital. A new "Échec" or "Écran" row needs this
    // number raised, even though it passes the checks inside the loop.
    EXPECT_EQ(withCapitalE, 6);
    EXPECT_EQ(noBreakSpaces, 1);
    const QString question = tableTexts<TrnFr>().at(TXT_Create_vehicle_profile);
    // The total above says there is a single no-break space in the table; this says where it
    // stands, as the last character but one, right before the question mark.
    EXPECT_EQ(question.right(2), QString(QChar(kNoBreakSpace)) + QLatin1Char('?'));
}

TEST(TrnFr, LineFeedsAndListLines)
{
    const auto texts = tableTexts<TrnFr>();
    EXPECT_FALSE(texts.at(TXT_Tutorial_check_settings).contains(QLatin1Char('\n')));
    // count() includes overlapping matches, so three line feeds in a row would count as 2 and
    // fail, as would a second empty line elsewhere.
    EXPECT_EQ(texts.at(TXT_Tutorial_search_for).count(QStringLiteral("\n\n")), 1);

    // Heading, list lines, an empty line, the closing sentence; the list lines
    // begin with the hyphen, right before the word or followed by one blank.
    const struct {
        int id;
        // Number of list lines only; the heading, the empty line and the closing sentence are
        // added in the size check.
        int items;
        // [a-z] covers unaccented small letters only, so an item starting with a capital or an
        // accented letter fails. "^-[a-z]" rejects a blank after the hyphen and "^- [a-z]" demands
        // exactly one.
        const char* pattern;
    } lists[] = {
        {TXT_Clear_diagnostic_info_msg, 6, "^-[a-z]"},
        {TXT_Dtc_clear_description, 9, "^- [a-z]"},
    };
    for (const auto& list : lists) {
        const QStringList lines = texts.at(list.id).split(QLatin1Char('\n'));
        // Six items give 9 lines and nine give 12. The check is fatal because the lines are then
        // read by index; a failure on the first list also leaves the second one unchecked.
        ASSERT_EQ(lines.size(), list.items + 3) << "id " << list.id;
        EXPECT_TRUE(lines.first().endsWith(QLatin1Char(':'))) << "id " << list.id;
        const QRegularExpression item(QString::fromLatin1(list.pattern));
        for (int i = 1; i <= list.items; ++i)
            EXPECT_TRUE(item.match(lines.at(i)).hasMatch()) << "id " << list.id << " line " << i;
        // With six items the list lines are 1 to 6, the empty line is 7 and the closing sentence
        // is 8.
        EXPECT_TRUE(lines.at(list.items + 1).isEmpty()) << "id " << list.id;
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("De plus, "))) << "id " << list.id;
    }
}

TEST(TrnFr, PlaceholdersAndEncoding)
{
    const auto texts = tableTexts<TrnFr>();
    EXPECT_EQ(texts.at(TXT_Latest_version_you_are_running).arg(QStringLiteral("5.5.0"), QStringLiteral("5.4.0")),
              QStringLiteral("La dernière version est 5.5.0. Vous utilisez la version 5.4.0."));
    const QString name = texts.at(TXT_DNT_current_language);
    // "Français" has 8 UTF-16 units but 9 UTF-8 bytes, since ç takes two. Had the bytes been read
    // one by one as Latin-1, the size would be 9 here.
    EXPECT_EQ(name.size(), 8);
    EXPECT_EQ(name.toUtf8().size(), 9);
}

} // namespace
} // namespace torvane
