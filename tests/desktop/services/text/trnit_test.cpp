// The Italian text table: the fixed rows, the rows that stay English, and how
// the table fills a text map.
#include "services/text/textids.h"
#include "services/text/textkeys.h"
#include "services/text/trnit.h"
#include "translationchecks.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <set>

namespace torvane {
namespace {

using namespace translationchecks;

// Near twins are pinned apart: TXT_Action_yes is "Sì" and TXT_Yes is "Si", while TXT_Text_files
// and TXT_text_files are two ids with different wording. Whole strings are compared, so the double
// blank in TXT_Help_troubleshoot_send and the comma that ends TXT_Sensor_data_mail_body count too.
TEST(TrnIt, FixedRowsStandAsWritten)
{
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {TXT_3rd_Party_Licenses_and_Credits, "Licenze e Crediti di terze parti"},
        {TXT_DNT_current_language, "Italiano"},
        {TXT_Italian, "Italiano"},
        {TXT_Always_on, "Sempre acceso"},
        {TXT_On_when_charging, "Acceso durante la ricarica"},
        {TXT_Connected_to_1, "Connesso a %1"},
        {TXT_Create_vehicle_profile, "%1 è stato connesso a questo veicolo per la prima volta. Vuoi creare un nuovo "
                                     "profilo per questo veicolo?"},
        {TXT_Detected_1_interface, "Trovata interfaccia %1"},
        {TXT_Detected_1_scantool, "Trovato scantool %1"},
        {TXT_Scantool, "Strumenti di analisi"},
        {TXT_Latest_version_you_are_running, "La versione più recente è %1. Stai utilizzando la versione %2."},
        {TXT_Password_at_least_chars, "La password non può essere più corta di %1 caratteri"},
        {TXT_Unsupported_app_version_msg,
         "La versione dell'app che stai utilizzando non è più supportata poiché il dispositivo ha una versione troppo "
         "vecchia di %1. Alcune funzionalità dell'app sono disabilitate."},
        {TXT_Version_xyz, "Versione %1"},
        {TXT_Welcome_to, "Benvenuti in %1"},
        {TXT_Accept_terms_and_privacy_policy, "Utilizzando questa applicazione, accetti i <u>Termini di Servizio</u> e "
                                              "la <u>Politica sulla Privacy</u>."},
        {TXT_Privacy_policy, "<u>Politica sulla privacy</u>"},
        {TXT_Terms, "<u>Termini</u>"},
        {TXT_Diagnostic_information_provided_by, "Informazioni diagnostiche fornite da OBD Torvane"},
        {TXT_Tutorial_separate_adapter,
         "Per comunicare con la vostra auto, OBD Torvane richiede un adattatore in vendita separatamente."},
        {TXT_New_vehicle_was_detected, "E' stato rilevato un nuovo veicolo"},
        {TXT_Action_yes, "Sì"},
        {TXT_Yes, "Si"},
        {TXT_Yes_rate_it, "Si, voto"},
        {TXT_Ok, "Ok"},
        {TXT_Help_histogram, "Questa vista mostra l'istogramma del sensore selezionato"},
        {TXT_Sensor_data_mail_body, "Consulta i dati dai sensori come allegato,"},
        {TXT_Help_troubleshoot_send, "Poi, tornare indietro e connettersi come al solito. Attendere che la connessione "
                                     "fallisca, quindi, inviare il registro dei dati agli sviluppatori, toccando il  "
                                     "pulsante qui sotto."},
        {TXT_Confirmed_DTCs, "DTCs confermati"},
        {TXT_Pending_DTCs, "DTCs in sospeso"},
        {TXT_Permanent_DTCs, "DTCs permanenti"},
        {TXT_Image_files, "Files immagine"},
        {TXT_Text_files, "Files di testo"},
        {TXT_text_files, "File di testo"},
        {TXT_Imperial, "Imperial (UK)"},
        {TXT_Imperial_long, "Imperial - Unità inglesi"},
    };
    const auto texts = overEnglish<TrnIt>();
    // A mismatch is recorded with its id and the loop continues, so one run reports all the
    // differing rows whose ids exist.
    for (const auto& c : cases)
        EXPECT_EQ(texts.at(c.id), u8(c.text)) << "id " << c.id;

    // These rows begin with the accented capital and a blank, unlike TXT_New_vehicle_was_detected
    // above, which is fixed with "E'". Making the two spellings uniform would break one check or
    // the other.
    for (int id : {TXT_Mandatory_app_update, TXT_No_internet_account, TXT_Recommended_app_update})
        EXPECT_TRUE(texts.at(id).startsWith(u8("È "))) << "id " << id;
    EXPECT_TRUE(texts.at(TXT_Tutorial_check_settings).contains(QStringLiteral("Wi-Fi")));
}

TEST(TrnIt, EndpointRowsCarryTheEnglishAddresses)
{
    const auto english = englishTexts();
    const auto texts = overEnglish<TrnIt>();

    // The support address, as the English text carries it.
    const QString englishHelp = english.at(TXT_Crash_help);
    // The closing blank belongs to the phrase, so the position computed from its size is the first
    // character of the address.
    const QString before = QStringLiteral("send email to ");
    // Start of the address: the place of the phrase plus its 14 characters. If the phrase is gone,
    // indexOf() gives -1 and the start becomes 13, some unrelated spot in the sentence, which the
    // check for '@' is there to catch.
    const qsizetype from = englishHelp.indexOf(before) + before.size();
    // Cuts up to the next blank. In "send email to X and" the start is 14, the next blank is at
    // 15, and the length 1 gives "X".
    const QString address = englishHelp.mid(from, englishHelp.indexOf(QLatin1Char(' '), from) - from);
    // Fatal, because the expected Italian sentence is assembled around this word.
    ASSERT_TRUE(address.contains(QLatin1Char('@')));
    EXPECT_EQ(
        texts.at(TXT_Crash_help),
        u8("Scusate. Sembra che l'applicazione non si sia chiusa in modo regolare. Si prega di inviare una e-mail a ") +
            address + u8(" e di fornire dettagli circa l'errore. Apprezziamo il vostro aiuto."));

    const QStringList lines = texts.at(TXT_For_more_info_and_adapters_check).split(QLatin1Char('\n'));
    // Guards the two index reads below; a text without its line feed would have just one line.
    ASSERT_EQ(lines.size(), 2);
    // The blank at the end of the first line, before the line feed, is part of the text.
    EXPECT_EQ(lines[0], u8("Per maggiori informazioni e adattatori, controllare "));
    EXPECT_EQ(lines[1], english.at(TXT_For_more_info_and_adapters_check).split(QLatin1Char('\n')).at(1));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("/obd-adapters</u>")));
}

TEST(TrnIt, ClearingListsKeepTheirLinesAndTrailingBlanks)
{
    const auto texts = overEnglish<TrnIt>();
    // Seven of the nine items end in a blank; "-Codici Guasto confermato" and "-Stato dei test del
    // sistema di controllo" do not. The items start with the hyphen itself, without a blank in
    // front. Trimming or evening out these lines in the table fails the comparison.
    const QStringList expected = {
        u8("Rilasciando il comando di cancellazione della spia di guasto (MIL) verranno cancellati:"),
        u8("-spia di guasto (MIL) e il numero di codici del guasto "),
        u8("-segnali relativi a Ispezione / Manutenzione "),
        u8("-Codici Guasto confermato"),
        u8("-Codici Guasto in sospeso "),
        u8("-dati di Analisi Statica memorizzati "),
        u8("-Stato dei test del sistema di controllo"),
        u8("-risultati dei test di controllo integrati "),
        u8("-Contatori relativi a MIL e DTC "),
        u8("-Numero di accensioni irregolari a zero "),
        QString(),
        u8("Inoltre, il veicolo potrebbe funzionare male per un breve periodo di tempo mentre si esegue una nuova "
           "taratura."),
    };
    const QStringList lines = texts.at(TXT_Dtc_clear_description).split(QLatin1Char('\n'));
    // Must hold before the loop, which reads both lists with the same index. Comparing line by
    // line then names the differing line, counted from 1.
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;

    // The other clearing text keeps the English " -" list lines.
    const QStringList other = texts.at(TXT_Clear_diagnostic_info_msg).split(QLatin1Char('\n'));
    // Nine lines: the heading at 0, the items at 1 to 6, an empty line at 7 and the closing
    // sentence at 8. Fatal, since the indexes below rely on it.
    ASSERT_EQ(other.size(), 9);
    EXPECT_EQ(other[1], u8(" -reset Controllo spia motore"));
    for (qsizetype i = 1; i <= 6; ++i)
        EXPECT_TRUE(other[i].startsWith(QStringLiteral(" -"))) << "line " << i + 1;
    EXPECT_TRUE(other[7].isEmpty());
}

TEST(TrnIt, EveryKeyInItalianAndExactlyTheListedRowsEqualEnglish)
{
    // TXT_Ok is absent although its Italian text is "Ok": the comparison is case-sensitive, so
    // that row has to differ from the English one by its exact letters.
    const std::set<int> keptEnglish = {
        TXT_No,      TXT_Bus,  TXT_Console,    TXT_Diesel,       TXT_Max, TXT_Min,
        TXT_Account, TXT_File, TXT_Newsletter, TXT_OBD_standard, TXT_On,  TXT_Off,
        TXT_Start,   TXT_Stop, TXT_Bluetooth,  TXT_Wifi,         TXT_ECU, TXT_PID,
    };
    // Catches an id entered twice, which the set would otherwise swallow: three lines of six make
    // 18.
    ASSERT_EQ(keptEnglish.size(), 18u);
    const auto english = englishTexts();
    const auto texts = overEnglish<TrnIt>();
    // The table was laid over the English texts, so an equal size means it brought in no id that
    // English lacks. The lookup english.at(id) in the loop depends on that, as it would throw for
    // such an id.
    EXPECT_EQ(texts.size(), english.size());

    std::set<int> equal;
    for (const auto& [id, text] : texts) {
        EXPECT_FALSE(text.isEmpty()) << "id " << id;
        if (text == english.at(id))
            equal.insert(id);
    }
    EXPECT_EQ(equal, keptEnglish);

    // An empty map receives one entry per key with a text.
    EXPECT_EQ(tableTexts<TrnIt>(), texts);

    // The integer overload of arg() writes the number in decimal, so 8 takes the place of %1 and
    // no other character changes.
    EXPECT_EQ(texts.at(TXT_Password_at_least_chars).arg(8), u8("La password non può essere più corta di 8 caratteri"));
    EXPECT_EQ(texts.at(TXT_Latest_version_you_are_running).arg(QStringLiteral("5.5.0"), QStringLiteral("5.4.0")),
              u8("La versione più recente è 5.5.0. Stai utilizzando la versione 5.4.0."));
}

TEST(TrnIt, FillIsRepeatableAndLeavesOtherIdsAndUnitsAlone)
{
    expectRepeatableFillLeavingOtherIds<TrnIt>(16);
}

} // namespace
} // namespace torvane
