// The Dutch text table: a partial table, its key list, the fixed rows, and the
// keys it leaves in English.
#include "services/text/textids.h"
#include "services/text/trnnl.h"
#include "translationchecks.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <set>

namespace torvane {
namespace {

using namespace translationchecks;

// Every key the Dutch table writes; all others stay English.
// clang-format off
const std::set<int> kDutchKeys = {
    TXT_3rd_Party_Licenses_and_Credits, TXT_About, TXT_Acknowledged, TXT_Activate, TXT_Active,
    TXT_Active_sensors_limited, TXT_Add, TXT_Add_sensors_to_graph, TXT_All, TXT_All_rights_reserved,
    TXT_Are_you_sure_you_want_to_close_the_application, TXT_Automatic, TXT_Avg, TXT_Baud_rate, TXT_Bluetooth,
    TXT_Bluetooth_connection_settings, TXT_Bus, TXT_COM_port, TXT_Calibration_Identifications,
    TXT_Calibration_Verification_Numbers, TXT_Cancel, TXT_Check_for_updates, TXT_Check_the_adapter_compatibility,
    TXT_Check_the_connection_settings_and_the_adapter_attachment_to_the_vehicle, TXT_Checking_for_updates, TXT_Clear,
    TXT_Clear_the_DTCs, TXT_Close, TXT_Close_connection, TXT_Code, TXT_Command, TXT_Complete, TXT_Completed,
    TXT_Confirmed, TXT_Confirmed_DTCs, TXT_Confirmed_Diagnostic_Trouble_Codes, TXT_Connect, TXT_Connected_to_1,
    TXT_Connected_to_ECU, TXT_Connected_to_the_Electronic_Control_Unit, TXT_Connected_to_the_adapter,
    TXT_Connected_to_the_bus, TXT_Connection, TXT_Connection_Status, TXT_Connection_details, TXT_Connection_method,
    TXT_Connection_state, TXT_Connection_status_message, TXT_Console, TXT_Console_Command_Prompt, TXT_Continue,
    TXT_Count, TXT_Counter_Description, TXT_Crash_help, TXT_Create_a_new_profile, TXT_Create_new_vehicle_profile,
    TXT_Create_vehicle_profile, TXT_Curb_weight, TXT_Curb_weight_help, TXT_DTC_Database, TXT_Data, TXT_Data_Log,
    TXT_Description, TXT_Detect_automatically, TXT_Detected_1_interface, TXT_Detected_1_scantool, TXT_Device_address,
    TXT_Device_name, TXT_Diagnostic_Monitors, TXT_Diagnostic_Trouble_Code, TXT_Diagnostic_Trouble_Code_Database,
    TXT_Diagnostic_Trouble_Code_Filtering, TXT_Diagnostics, TXT_Diesel, TXT_Direction, TXT_Disabled, TXT_Discard,
    TXT_Discard_changes, TXT_Disconnect, TXT_Discover_the_best_baud_rate_automatically, TXT_Dtc_clear_description,
    TXT_Dtc_clear_title, TXT_Dutch, TXT_ECU, TXT_ECU_info, TXT_Edit, TXT_Electronic_Control_Unit_Description,
    TXT_Engine_Codes, TXT_Engine_Serial_Number, TXT_Engine_displacement, TXT_Engine_displacement_help, TXT_English,
    TXT_Error, TXT_Exhaust_Regulation_Or_Type_Approval_Number, TXT_Exit_the_application, TXT_Export, TXT_Extras,
    TXT_Failed, TXT_Failed_to_connect, TXT_Failed_to_connect_to_the_ECU, TXT_Failed_to_initialize_the_adapter,
    TXT_File, TXT_Filter_Column, TXT_Filter_Pattern, TXT_Finnish, TXT_Freeze_Frame,
    TXT_Freeze_Frame_Diagnostic_Trouble_Code, TXT_Freeze_Frame_Parameter_Snapshots, TXT_French, TXT_Fuel_Settings,
    TXT_Fuel_correction_factor, TXT_Fuel_correction_factor_help, TXT_Fuel_type, TXT_Gasoline, TXT_General,
    TXT_German, TXT_Get_to_know_your_car_better, TXT_Go_to_downloads, TXT_Graph_grid_help, TXT_Help,
    TXT_Help_confirmed_codes, TXT_Help_console, TXT_Help_data_log, TXT_Help_ecu_info, TXT_Help_freeze_frame,
    TXT_Help_freeze_frame_dtc, TXT_Help_histogram, TXT_Help_onboard_monitoring, TXT_Help_oscilloscope,
    TXT_Help_oxygen_sensors, TXT_Help_pending_codes, TXT_Help_performance_tracking, TXT_Help_permanent_codes,
    TXT_Help_readiness_monitors, TXT_Help_sensors, TXT_Help_service_08, TXT_Help_supported_sensors, TXT_Histogram,
    TXT_Hungarian, TXT_IP_address, TXT_Identification_number, TXT_Image_files, TXT_Imperial, TXT_Imperial_long,
    TXT_Incomplete, TXT_Initial_baud_rate, TXT_Initializing_connection, TXT_Interface, TXT_Italian,
    TXT_Langauge_errors, TXT_Language, TXT_Language_restart, TXT_Last_connected, TXT_Latest_version_you_are_running,
    TXT_License_plate, TXT_Manufacturer, TXT_Map_help, TXT_Max, TXT_Maximum, TXT_Metric, TXT_Metric_long, TXT_Min,
    TXT_Minimum, TXT_Model_year, TXT_Monitor_description, TXT_Monitoring, TXT_NA, TXT_New_vehicle_was_detected,
    TXT_No, TXT_No_Confirmed_Diagnostic_Trouble_Codes_detected, TXT_No_Freeze_Frame_Diagnostic_Trouble_Code_detected,
    TXT_No_Pending_Diagnostic_Trouble_Codes_detected, TXT_No_Permanent_Diagnostic_Trouble_Codes_detected,
    TXT_No_Trouble_Code, TXT_No_updates_available, TXT_Not_completed, TXT_Not_connected,
    TXT_Not_supported_by_the_ECU, TXT_Not_used, TXT_Notify_USB, TXT_OBD_II_protocol, TXT_OBD_protocol,
    TXT_OBD_standard, TXT_Ok, TXT_On_Board_System_Test_or_Component, TXT_On_Board_System_Test_or_Component_Status,
    TXT_On_Board_Tests, TXT_Open_connection, TXT_Operation_baud_rate, TXT_Options, TXT_Oxygen_Sensor,
    TXT_Oxygen_Sensor_Legend, TXT_Oxygen_Sensor_Monitors, TXT_PID, TXT_Parameter_values,
    TXT_Parameter_values_available_only_when_Diagnostic_Trouble_Code_detected, TXT_Passed, TXT_Pending,
    TXT_Pending_DTCs, TXT_Pending_Diagnostic_Trouble_Codes, TXT_Permanent, TXT_Permanent_DTCs,
    TXT_Permanent_Diagnostic_Trouble_Codes, TXT_Pick_a_parameter_above_a_graph,
    TXT_Please_restart_the_application_for_the_changes_to_take_effect,
    TXT_Polish, TXT_Port, TXT_Portuguese, TXT_Portuguese_Brazil, TXT_Preferences, TXT_Preferences_modified,
    TXT_Prepare_the_vehicle_for_reset, TXT_Protocol, TXT_Quick_Connect, TXT_Quit, TXT_Readiness_Monitors,
    TXT_Refresh, TXT_Remove, TXT_Request_timeout_or_failure, TXT_Result, TXT_Save, TXT_Scantool,
    TXT_Search_Bluetooth_devices, TXT_Search_again, TXT_Select_Vehicle_Profile, TXT_Select_device,
    TXT_Select_existing_vehicle_profile_or_create_a_new_one, TXT_Select_sensors, TXT_Select_sensors_to_monitor,
    TXT_Select_vehicle_image, TXT_Selected_sensors, TXT_Send, TXT_Sensor_Graph, TXT_Sensor_Graph_Grid,
    TXT_Sensor_Snapshots, TXT_Sensors, TXT_Serial_port, TXT_Serial_port_connection_settings, TXT_Show_Legend,
    TXT_Spanish, TXT_Start, TXT_Status, TXT_Status_since_DTC_cleared, TXT_Status_this_cycle, TXT_Stop, TXT_Summary,
    TXT_Supported, TXT_Supported_Sensors, TXT_Swedish, TXT_System, TXT_System_of_measurement, TXT_Target,
    TXT_Test_Description, TXT_Text_files, TXT_The_connection_is_still_open, TXT_Time, TXT_Timeout, TXT_Timestamp,
    TXT_Trouble_Code_reported, TXT_Trouble_Codes, TXT_Troubleshooting,
    TXT_Turn_the_ignition_to_the_ON_position_and_try_again, TXT_Unit, TXT_Units_of_measure, TXT_Unknown,
    TXT_Unrecognized_Vehicle, TXT_Update_available, TXT_Update_check_failed, TXT_Update_check_failed_check_manually,
    TXT_Use_manual_settings, TXT_Value, TXT_Vehicle, TXT_Vehicle_Details, TXT_Vehicle_Identification_Number,
    TXT_Vehicle_Profile, TXT_Vehicle_Profile_Settings, TXT_Vehicle_name, TXT_Vehicle_profiles, TXT_Version,
    TXT_Volumetric_efficiency, TXT_Volumetric_efficiency_help, TXT_Website, TXT_Welcome_to,
    TXT_WiFi_connection_settings, TXT_Wifi, TXT_Yes, TXT_You_already_have_the_latest_version, TXT_account_no_keyring,
    TXT_Edit_required_fields, TXT_Not_any_vehicle_profile, TXT_Url_no_web_browser,
    TXT_Not_answering_vehicle, TXT_Not_current_reading, TXT_reading,
};
// clang-format on

TEST(TrnNl, AnEmptyMapReceivesExactlyTheListedKeys)
{
    // The list is a std::set, which drops a repeated id without notice. The count shows that the
    // entries are 294 different ids and that none was lost in an edit; it must be raised or
    // lowered along with the list.
    ASSERT_EQ(kDutchKeys.size(), 294u);
    // Starting from an empty map is what makes the written keys visible. Over a map already filled
    // with English texts, a row the table skips could not be told from one it writes with the same
    // wording.
    std::map<int, QString> texts;
    TrnNl().loadTexts(texts);
    std::set<int> written;
    for (const auto& [id, text] : texts) {
        // Gathers the ids alone, so the final comparison is about which keys are written and not
        // about their wording.
        written.insert(id);
        // An empty text would still count as a written key and pass the set comparison, so it is
        // checked here.
        EXPECT_FALSE(text.isEmpty()) << "id " << id;
    }
    // Fails in both directions: for a key the table writes without being listed, and for a listed
    // key it does not write. Sets are sorted, so the order of the list above does not matter.
    EXPECT_EQ(written, kDutchKeys);
}

TEST(TrnNl, OtherKeysKeepEnglishAndExactlyTheListedRowsEqualEnglish)
{
    // Rows the table does write, but with the English wording. They are a different case from keys
    // missing in the table, which also read as English but are not in kDutchKeys. Both lists have
    // to be kept in step when a row is translated.
    const std::set<int> keptEnglish = {
        TXT_Code,
        TXT_Console,
        TXT_Diesel,
        TXT_Export,
        TXT_Histogram,
        TXT_Interface,
        TXT_Max,
        TXT_Maximum,
        TXT_Min,
        TXT_Minimum,
        TXT_OBD_II_protocol,
        TXT_OBD_protocol,
        TXT_Protocol,
        TXT_Start,
        TXT_Status,
        TXT_Stop,
        TXT_Website,
        TXT_Bluetooth,
        TXT_Wifi,
        TXT_ECU,
        TXT_PID,
        TXT_Baud_rate,
        TXT_Freeze_Frame,
        TXT_Freeze_Frame_Parameter_Snapshots,
        TXT_Imperial,
        TXT_Scantool,
        TXT_Sensor_Snapshots,
    };
    // Guards against an id repeated in the list, which the set would hide.
    ASSERT_EQ(keptEnglish.size(), 27u);
    const auto english = englishTexts();
    const auto texts = overEnglish<TrnNl>();
    // Shows that the fill adds no id that English lacks. The english.at(id) lookups below need
    // this, since at() throws on an unknown id; the check is not fatal, so in that case the
    // exception would end the test.
    EXPECT_EQ(texts.size(), english.size());

    std::set<int> equal;
    for (const auto& [id, text] : texts) {
        // Splits the result in two. A key outside the Dutch list must still hold its English text
        // untouched, which is how a partial table is meant to behave. A key inside it may equal
        // English, and is then collected for the comparison with the list above.
        if (!kDutchKeys.count(id)) {
            EXPECT_EQ(text, english.at(id)) << "id " << id;
        } else if (text == english.at(id)) {
            equal.insert(id);
        }
    }
    EXPECT_EQ(equal, keptEnglish);
    // Four samples of keys the Dutch table does not write, with their texts spelled out. The loop
    // compares only with the English map, so it would not notice a change on the English side;
    // these lines would. One result is that the current language reads "English" even with the
    // Dutch table loaded.
    EXPECT_EQ(texts.at(TXT_DNT_current_language), QStringLiteral("English"));
    EXPECT_EQ(texts.at(TXT_Terms), QStringLiteral("<u>Terms</u>"));
    EXPECT_EQ(texts.at(TXT_Version_xyz), QStringLiteral("Version %1"));
    EXPECT_EQ(texts.at(TXT_action_not_now), QStringLiteral("Skip"));
}

// TXT_Connected_to_the_Electronic_Control_Unit and TXT_Electronic_Control_Unit_Description keep
// the English term inside a Dutch sentence. They still differ from the English rows as a whole, so
// they are fixed here and not listed among the rows equal to English.
TEST(TrnNl, FixedRowsStandAsWritten)
{
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {TXT_Dutch, "Nederlands"},
        {TXT_Connected_to_1, "Verbonden met %1"},
        {TXT_Create_vehicle_profile, "%1 is voor de eerste keer verbonden met dit voertuig. Moet er een nieuw profiel "
                                     "aangemaakt worden voor dit voeruig?"},
        {TXT_Detected_1_interface, "Gevonden %1 interface"},
        {TXT_Detected_1_scantool, "Gevonden %1 scantool"},
        {TXT_Latest_version_you_are_running, "De nieuwste versie is %1. U werkt met versie %2."},
        {TXT_Welcome_to, "Welkom bij %1"},
        {TXT_NA, "N.v.t."},
        {TXT_Prepare_the_vehicle_for_reset, "Bereid het voertuig voor door zeker te stellen dat de contactsleutel in "
                                            "positie 1 is en de motor uit"},
        {TXT_Connected_to_the_Electronic_Control_Unit, "Aangesloten op de Electronic Control Unit (ECU)"},
        {TXT_Electronic_Control_Unit_Description, "Electronic Control Unit Beschrijving"},
        {TXT_Help_freeze_frame_dtc, "Freeze frame DTC is de oorzaak van het aanzetten van het Check Engine Light"},
        {TXT_Serial_port, "Seriële poort"},
        {TXT_You_already_have_the_latest_version, "U hebt al de nieuwste versie geïnstalleerd."},
    };
    const auto english = englishTexts();
    // Looked up in the English texts with the Dutch ones laid over them. A row dropped from the
    // table would therefore show its English text in the failure and not make at() throw.
    const auto texts = overEnglish<TrnNl>();
    for (const auto& c : cases)
        EXPECT_EQ(texts.at(c.id), u8(c.text)) << "id " << c.id;

    // "Seriële poort" has 13 UTF-16 units and 14 UTF-8 bytes, because ë takes two bytes. If the
    // two bytes had been read as two Latin-1 characters, the first size would be 14.
    EXPECT_EQ(texts.at(TXT_Serial_port).size(), 13);
    EXPECT_EQ(texts.at(TXT_Serial_port).toUtf8().size(), 14);
    EXPECT_EQ(texts.at(TXT_Welcome_to).arg(QStringLiteral("OBD Torvane")), QStringLiteral("Welkom bij OBD Torvane"));
    // Both values go in with one call, %1 first and %2 second, so the check also fails if the
    // Dutch sentence swaps the two placeholders.
    EXPECT_EQ(texts.at(TXT_Latest_version_you_are_running).arg(QStringLiteral("5.5.0"), QStringLiteral("5.4.0")),
              QStringLiteral("De nieuwste versie is 5.5.0. U werkt met versie 5.4.0."));

    // The support address stands where the English text has it.
    const QString englishHelp = english.at(TXT_Crash_help);
    const QString before = QStringLiteral("send email to ");
    // The search phrase ends in a blank, so adding its size lands on the first character of the
    // address. When the phrase is not found, -1 plus 14 gives 13, and the word cut from there
    // should fail the '@' check.
    const qsizetype from = englishHelp.indexOf(before) + before.size();
    // The second argument of mid() is a length, hence the subtraction. With the address starting
    // at 40 and the next blank at 60, it takes 20 characters.
    const QString address = englishHelp.mid(from, englishHelp.indexOf(QLatin1Char(' '), from) - from);
    // Ends the test if the English sentence no longer has the expected form, before a Dutch text
    // is compared with a sentence built from the wrong word.
    ASSERT_TRUE(address.contains(QLatin1Char('@')));
    EXPECT_EQ(texts.at(TXT_Crash_help),
              QStringLiteral("Sorry. Het lijkt erop dat de applicatie eerder is gecrasht. Stuur e -mail naar ") +
                  address + QStringLiteral(" en geef details over de crash. Wij waarderen uw hulp."));
}

TEST(TrnNl, ClearingDescriptionIsTheOnlyRowWithLineFeeds)
{
    const auto texts = overEnglish<TrnNl>();
    const QStringList lines = texts.at(TXT_Dtc_clear_description).split(QLatin1Char('\n'));
    // Index 0 is the heading, 1 to 9 are the list lines, 10 is the empty line and 11 the closing
    // sentence. The check is fatal because the following lines read by these indexes.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_FALSE(lines[0].isEmpty());
    // Only the blank and hyphen that open each item are tested, so the wording of the items is
    // free to change, but their number is not.
    for (qsizetype i = 1; i <= 9; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral(" -"))) << "line " << i + 1;
    EXPECT_TRUE(lines[10].isEmpty());
    EXPECT_FALSE(lines[11].isEmpty());

    // Goes through the Dutch keys only. Texts left in English may contain line feeds, as
    // TXT_For_more_info_and_adapters_check does, and would fail if the whole map were searched. A
    // Dutch row that gains a line feed needs an exception here.
    for (int id : kDutchKeys) {
        if (id != TXT_Dtc_clear_description) {
            EXPECT_FALSE(texts.at(id).contains(QLatin1Char('\n'))) << "id " << id;
        }
    }
}

TEST(TrnNl, FillIsRepeatableAndLeavesOtherIdsAndUnitsAlone)
{
    expectRepeatableFillLeavingOtherIds<TrnNl>(2);
}

} // namespace
} // namespace torvane
