/*
 * Pins the Portuguese text table: exact wording for selected rows, line layout for the two long
 * lists, and the set of rows that equal their English counterparts. The expectations come from
 * literals in the tests or are derived from the English table, which provides the embedded
 * addresses and the line counts. The fill test then loads the table over English and compares the
 * complete map, and the remaining checks go through the translationchecks templates shared with
 * other languages.
 */
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/text/trnpt.h"
#include "translationchecks.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <set>

namespace torvane {
namespace {

using namespace translationchecks;

TEST(TrnPt, QuotedRowsStandExactly)
{
    struct Case {
        int id;
        const char* text;
    };
    // Closely related ids can have different texts, such as "Ficheiros de Texto" for
    // TXT_Text_files and "Arquivos de texto" for TXT_text_files. Giving such a pair one wording
    // fails this test.
    const Case cases[] = {
        {TXT_DNT_current_language, "Português"},
        {TXT_Portuguese, "Português"},
        {TXT_Portuguese_Brazil, "Português Brasil"},
        {TXT_Continue, "Continue"},
        {TXT_Action_continue, "Continuar"},
        {TXT_Ok, "Ok"},
        {TXT_Connected_to_1, "Ligado ao %1"},
        {TXT_Create_vehicle_profile,
         "%1 ligou-se a este veículo pela primeira vez. Pretende criar um perfil do veículo "
         "para este veículo?"},
        {TXT_Detected_1_interface, "Detectado %1 interface"},
        {TXT_Detected_1_scantool, "Detectado %1 scantool"},
        {TXT_Latest_version_you_are_running, "A versão mais recente é %1. Você está executando a versão %2."},
        {TXT_Password_at_least_chars, "A senha não pode ter menos de %1 caracteres"},
        {TXT_Unsupported_app_version_msg,
         "A versão do aplicativo que você está usando não é mais suportada, pois o dispositivo possui uma versão muito "
         "antiga de %1. Algumas funcionalidades do aplicativo estão desativadas."},
        {TXT_Version_xyz, "Versão %1"},
        {TXT_Welcome_to, "Bem-vindo a %1"},
        {TXT_Accept_terms_and_privacy_policy, "Ao usar este aplicativo, você concorda com os <u>Termos de Serviço</u> "
                                              "e a <u>Política de Privacidade</u>."},
        {TXT_Privacy_policy, "<u>Política de Privacidade</u>"},
        {TXT_Terms, "<u>Termos</u>"},
        {TXT_Diagnostic_information_provided_by, "Informações de diagnóstico fornecidas pelo OBD Torvane"},
        {TXT_Tutorial_separate_adapter, "OBD Torvane requer um adaptador separado para comunicar com o seu carro."},
        {TXT_Please_restart_the_application_for_the_changes_to_take_effect,
         "Por favor, reinicie a aplicação para que as alterações surtam efeito."},
        {TXT_Tutorial_turn_ignition, "Gire a chave de ignição para a posição 'ON' ou ligue o motor"},
        {TXT_Prepare_the_vehicle_for_reset, "Preparar o veículo para condições de reposição, certificando-se a chave "
                                            "está na ignição ON e o motor está desligado."},
        {TXT_Text_files, "Ficheiros de Texto"},
        {TXT_text_files, "Arquivos de texto"},
        {TXT_User_manual, "Manual do utilizador"},
        {TXT_Full_user_manual, "Manual do usuário completo"},
        {TXT_Connected_to_the_bus, "Ligado ao barramento"},
        {TXT_Connected_to_the_vehicle, "Conectado ao veículo"},
        {TXT_Sensor_data_logging, "Registro de dados do sensor"},
        {TXT_Sensor_data_logging_disabled, "Registo de dados do sensor desativado"},
        {TXT_Oxygen_Sensor_Legend, "Legenda do Sensor de Oxigénio"},
        {TXT_Oxygen_Sensor_Monitors, "Monitores do Sensor de Oxigênio"},
        {TXT_Exit_the_application, "Sair da aplicação"},
        {TXT_Press_back_again_to_exit_the_app, "Pressione novamente para sair do aplicativo"},
        {TXT_Screen_lock, "Ecra"},
        {TXT_Initializing_connection, "Inicializando ligação"},
        {TXT_Password_reset_details, "Iremos enviar-lhe um email com um link para redefinir sua senha se tiver uma "
                                     "conta connosco."},
    };
    const auto texts = tableTexts<TrnPt>();
    for (const Case& c : cases)
        EXPECT_EQ(texts.at(c.id), QString::fromUtf8(c.text)) << "id " << c.id;
    // Only the missing full stop is fixed for these two help texts; their wording is not compared
    // here.
    for (int id : {TXT_Help_onboard_monitoring, TXT_Help_oxygen_sensors})
        EXPECT_FALSE(texts.at(id).endsWith(QLatin1Char('.'))) << "id " << id;

    const auto english = englishTexts();
    // The address is read from the English row as its word number 13, counted from zero, so the
    // Portuguese row must carry the same one. If English has fewer words, section returns an empty
    // string and the assertion stops the test.
    const QString address = english.at(TXT_Crash_help).section(QLatin1Char(' '), 13, 13);
    ASSERT_TRUE(address.contains(QLatin1Char('@')));
    EXPECT_EQ(
        texts.at(TXT_Crash_help),
        QStringLiteral("Desculpe. Parece que o aplicativo falhou anteriormente. Por favor, envie um e-mail para ") +
            address + QStringLiteral(" e forneça detalhes sobre a falha. Agradecemos sua ajuda."));

    for (int id : {TXT_Clear_diagnostic_info_msg, TXT_Dtc_clear_description}) {
        const QStringList lines = texts.at(id).split(QLatin1Char('\n'));
        const QStringList englishLines = english.at(id).split(QLatin1Char('\n'));
        // The translation must keep the English line structure. A mismatch ends the whole test,
        // not just this round of the loop.
        ASSERT_EQ(lines.size(), englishLines.size()) << "id " << id;
        for (int i = 1; i < lines.size() - 2; ++i) {
            EXPECT_TRUE(lines[i].startsWith(QStringLiteral(" -"))) << lines[i].toStdString();
            // Index 2 is the character right after the space and dash, so the bullet text must
            // follow the dash directly.
            EXPECT_NE(lines[i].at(2), QLatin1Char(' ')) << lines[i].toStdString();
        }
        EXPECT_TRUE(lines[lines.size() - 2].isEmpty()) << "id " << id;
    }
}

TEST(TrnPt, AdapterAddressEndsWithASlash)
{
    const auto english = englishTexts();
    const QString englishMore = english.at(TXT_For_more_info_and_adapters_check);
    const QString address = englishMore.mid(englishMore.indexOf(QStringLiteral("<u>")));
    // Guards the cut below, which relies on the English address ending in a four-character closing
    // tag.
    ASSERT_TRUE(address.endsWith(QStringLiteral("/obd-adapters</u>")));
    // chopped(4) drops the closing tag so that a slash can go in before it: an ending of
    // "/obd-adapters</u>" becomes "/obd-adapters/</u>". The Portuguese address is therefore one
    // character longer than the English one.
    EXPECT_EQ(tableTexts<TrnPt>().at(TXT_For_more_info_and_adapters_check),
              QStringLiteral("Para mais informações e adaptadores, verifique \n") + address.chopped(4) +
                  QStringLiteral("/</u>"));
}

TEST(TrnPt, EnglishEqualRowsAreExactlyTheListedOnes)
{
    const std::set<int> expected = {TXT_Bluetooth, TXT_Diesel, TXT_ECU, TXT_Extras, TXT_Imperial, TXT_Interface,
                                    TXT_Max,       TXT_Min,    TXT_NA,  TXT_PID,    TXT_Wifi,     TXT_Continue};
    const auto english = englishTexts();
    std::set<int> equal;
    for (const auto& [id, text] : tableTexts<TrnPt>()) {
        // The comparison is case-sensitive and looks at the full text. at throws for an id that
        // English lacks, so a stray id in the Portuguese table also fails the test.
        if (english.at(id) == text)
            equal.insert(id);
    }
    EXPECT_EQ(equal, expected);
}

TEST(TrnPt, EveryEnglishKeyHasAPortugueseTextAndTrNeverFallsBack)
{
    // The callback fills both placeholders in one arg call, the first argument going to %1 and the
    // second to %2, so swapped placeholders in the row would show up as swapped version numbers.
    expectEveryEnglishIdServed<TrnPt>([] {
        EXPECT_EQ(tr(TXT_Latest_version_you_are_running).arg(QStringLiteral("5.5.0"), QStringLiteral("5.4.0")),
                  QStringLiteral("A versão mais recente é 5.5.0. Você está executando a versão 5.4.0."));
    });
}

TEST(TrnPt, FillOverEnglishReplacesKeepsGapEntriesAndRepeatsTheSame)
{
    auto texts = overEnglish<TrnPt>({{17, QStringLiteral("kept")}});
    EXPECT_EQ(texts.at(17), QStringLiteral("kept"));
    EXPECT_EQ(texts.size(), 484u + 1u);
    // The lambda is called on the spot and returns the bare table plus entry 17. Equality with it
    // means that no differing English text and no additional English id is left after the fill.
    EXPECT_EQ(texts, [] {
        auto expected = tableTexts<TrnPt>();
        expected[17] = QStringLiteral("kept");
        return expected;
    }());

    const auto once = texts;
    // The second load runs over an already filled map, and the copy taken before it shows whether
    // anything changed.
    TrnPt().loadTexts(texts);
    EXPECT_EQ(texts, once);
}

TEST(TrnPt, LoadUnitsWritesNothing)
{
    expectNoUnits<TrnPt>();
}

TEST(TrnPt, LettersArriveAsSingleCharacters)
{
    const QString name = tableTexts<TrnPt>().at(TXT_DNT_current_language);
    // The nine letters include one ê, which takes two bytes in UTF-8, hence ten bytes. If those
    // bytes were read as Latin-1, the name would have ten characters instead.
    EXPECT_EQ(name.size(), 9);
    EXPECT_EQ(name.toUtf8().size(), 10);

    const QString allowed = QStringLiteral("áàâãçéêíóôõúÉÚ");
    for (const auto& [id, text] : tableTexts<TrnPt>()) {
        for (QChar c : text) {
            // Letters built from a base letter and a combining accent fail as well, since the
            // accent is a separate character outside the allowed set.
            if (c.unicode() >= 0x80)
                EXPECT_TRUE(allowed.contains(c))
                    << "id " << id << ": U+" << QString::number(c.unicode(), 16).toStdString();
        }
    }
}

TEST(TrnPt, TableForCode14)
{
    expectFactoryFillsAs<TrnPt>(14);
}

} // namespace
} // namespace torvane
