// The Spanish text table: the fixed rows, the English-equal ids, the fill
// rules and the layout of the list texts.
#include "services/text/textids.h"
#include "services/text/trnes.h"
#include "translationchecks.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <set>

namespace torvane {
namespace {

using namespace translationchecks;

// Pins the wording of chosen ids. The marks may move within the sentence: in row 103 %1 stands in
// the middle, after "Interface".
TEST(TrnEs, FixedRowsStandAsWritten)
{
    const struct {
        int id;
        const char* text;
    } rows[] = {
        {96, "Español"},
        {143, "Inglés"},
        {181, "Alemán"},
        {418, "Español"},
        {67, "Conectado al %1"},
        {93, "%1 se ha conectado a este vehículo por primera vez. Desea crear un perfil para este vehículo?"},
        {103, "Interface %1 detectada"},
        {104, "Scantool %1 detectada"},
        {244, "La última versión es %1. Está ejecutando la versión %2."},
        {334, "La contraseña no puede tener menos de %1 caracteres"},
        {463, "La versión de la aplicación que está utilizando ya no es compatible porque el dispositivo tiene una "
              "versión de %1 demasiado antigua. Alguna funcionalidad de la aplicación está deshabilitada."},
        {488, "Versión %1"},
        {494, "Bienvenido a %1"},
        {2, "Al utilizar esta aplicación, aceptas los <u>Términos de Servicio</u> y la <u>Política de "
            "Privacidad</u>."},
        {357, "<u>Política de privacidad</u>"},
        {434, "<u>Términos</u>"},
        {452, "Si tiene un adaptador WiFi, conéctese a la red WiFi del adaptador desde la configuración del "
              "teléfono.\n\nSi tiene un adaptador Bluetooth, asegúrese de tener el Bluetooth activado desde la "
              "configuración del teléfono."},
        {455, "Busque un conector en forma de D de 16 pines que coincida con el dongle.\n\nEl conector debe estar "
              "ubicado en o cerca del tablero, cerca del volante."},
        // Ids whose English texts are equal, worded apart.
        {5, "Sigue"},
        {85, "Continuar"},
        {241, "Lenguaje"},
        {522, "Idioma"},
        {15, "Sí"},
        {500, "Si"},
    };
    // Filling an empty map keeps English out of the comparison: at() throws for an id that the
    // Spanish table does not write.
    const auto texts = tableTexts<TrnEs>();
    for (const auto& row : rows)
        EXPECT_EQ(texts.at(row.id), QString::fromUtf8(row.text)) << "id " << row.id;

    // The adapter page: the Spanish lead-in before the English text's address.
    const QString english = englishTexts().at(TXT_For_more_info_and_adapters_check);
    // Taking the address from the English text keeps the two tables in step: if the English
    // address changes and the Spanish one does not, the comparison below fails.
    const QString address = english.mid(english.indexOf(QStringLiteral("<u>")));
    EXPECT_TRUE(address.endsWith(QStringLiteral("/obd-adapters</u>")));
    // fromUtf8 is needed for the accented letters of the lead-in. The space and line feed before
    // the address are part of the expected text.
    EXPECT_EQ(texts.at(TXT_For_more_info_and_adapters_check),
              QString::fromUtf8("Para obtener más información y adaptadores, visite \n") + address);
    EXPECT_TRUE(texts.at(TXT_Crash_help).contains(QLatin1Char('@')));
}

// Any change in which texts equal the English ones has to be made in this list too, whether a text
// gets translated or a new one keeps the English word.
TEST(TrnEs, EnglishWordingExactlyWhereTheWordIsTheSame)
{
    // These 18 ids differ from the German list, because each language shares other words with
    // English; 35 and 497, for example, stand in both.
    const std::set<int> expected = {33,  35,  38,  115, 129, 146, 156, 180, 218,
                                    226, 262, 266, 272, 277, 330, 381, 451, 497};
    EXPECT_EQ(idsEqualToEnglish<TrnEs>(), expected);
}

TEST(TrnEs, FillRules)
{
    // Among other things this fills the map twice and expects the same result, and it requires
    // that no unit labels are written.
    expectFillRules<TrnEs>();
    // Code 10 must give an object of this very type, which is checked with a dynamic_cast on the
    // factory's result.
    expectFactoryMakes<TrnEs>(10);
}

TEST(TrnEs, PlaceholdersLayoutAndEncoding)
{
    const auto texts = tableTexts<TrnEs>();
    EXPECT_EQ(texts.at(TXT_Latest_version_you_are_running).arg(QStringLiteral("5.5.0"), QStringLiteral("5.4.0")),
              QString::fromUtf8("La última versión es 5.5.0. Está ejecutando la versión 5.4.0."));
    // The mark has to come first, because the name put in for it opens the sentence, as the next
    // check shows with a sample name.
    EXPECT_TRUE(texts.at(TXT_Create_vehicle_profile).startsWith(QStringLiteral("%1 ")));
    EXPECT_TRUE(texts.at(TXT_Create_vehicle_profile)
                    .arg(QStringLiteral("OBD Torvane"))
                    .startsWith(QStringLiteral("OBD Torvane se ha")));

    // The bullet here includes a space, since the layout check wants a letter right after the
    // bullet; with "-" alone it would meet the space and fail. The next text has no space after
    // the dash.
    expectListLayout(texts.at(TXT_Clear_diagnostic_info_msg), 8, QStringLiteral("- "));
    expectListLayout(texts.at(TXT_Dtc_clear_description), 11, QStringLiteral("-"));
    // Two line feeds, as in the fixed row 452, where they leave one empty line between the WiFi
    // and the Bluetooth paragraph.
    EXPECT_EQ(texts.at(TXT_Tutorial_check_settings).count(QLatin1Char('\n')), 2);

    // "Español": 7 characters, 8 bytes of UTF-8.
    const QString name = texts.at(TXT_DNT_current_language);
    // The "ñ" is one character but two bytes in UTF-8, hence 7 and 8. Read as Latin-1, the same
    // bytes would give 8 characters.
    EXPECT_EQ(name.size(), 7);
    EXPECT_EQ(name.toUtf8().size(), 8);
}

} // namespace
} // namespace torvane
