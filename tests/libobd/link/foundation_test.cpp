/*
 * Checks the base layer of the OBD library: protocol lookups, trace logging, ticks, date values,
 * and the conversions between bytes, hex text, numbers and VIN model years. Rule-heavy functions
 * are driven by tables of inputs and expected results, with SCOPED_TRACE naming the row that
 * failed. Some tests change state the whole process shares, namely the trace logger, the TZ
 * variable and the global locale. They put it back or clear it before they end, because later
 * tests in the same run would otherwise inherit it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/tracelogger.h"
#include "obd/framework/cdatetime.h"
#include "obd/libobd.h"
#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"

using namespace obd;

namespace {

class CaptureLogger : public vantrel::TraceLogger {
public:
    CaptureLogger() { enabled = true; }
    void write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// One byte per character, with no hex parsing: "41" becomes 0x34 0x31, not 0x41.
ByteVector bytes(const std::string& text)
{
    return ByteVector(text.begin(), text.end());
}

std::string text(const ByteVector& v)
{
    return std::string(v.begin(), v.end());
}

// Runs a test body in a fixed time zone and restores the previous one.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        // Kept apart from the text so that an unset TZ is restored by unsetting it, not by setting
        // it to an empty string, which is a different state.
        m_had = old != nullptr;
        // The text is copied because the setenv below may invalidate the pointer getenv returned.
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library may keep using the zone it read earlier until tzset reads TZ again, hence
        // the call after both the change and the restore.
        tzset();
    }
    ~TimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(DataLinkProtocol, TableOfChecksTextsAndFamilies)
{
    struct Row {
        int value;
        bool valid;
        const char* text;
        TransportProtocol transport;
    };
    // -1 and 10 sit just outside the valid range 0 to 9. They still have defined results: an empty
    // text and the same transport as Automatic.
    const Row rows[] = {
        {-1, false, "", TP_CAN_11BIT},
        {0, true, "Automatic", TP_CAN_11BIT},
        {1, true, "SAE J1850 PWM", TP_J1850},
        {2, true, "SAE J1850 VPW", TP_J1850},
        {3, true, "ISO 9141-2", TP_ISO_9141},
        {4, true, "ISO 14230-4 KWP (5 baud init)", TP_KWP2000},
        {5, true, "ISO 14230-4 KWP (fast init)", TP_KWP2000},
        {6, true, "ISO 15765-4 CAN (11bit, 500kb)", TP_CAN_11BIT},
        {7, true, "ISO 15765-4 CAN (29bit, 500kb)", TP_CAN_29BIT},
        {8, true, "ISO 15765-4 CAN (11bit, 250kb)", TP_CAN_11BIT},
        {9, true, "ISO 15765-4 CAN (29bit, 250kb)", TP_CAN_29BIT},
        {10, false, "", TP_CAN_11BIT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(IsValidDataLinkProtocol(row.value), row.valid);
        EXPECT_EQ(GetDataLinkProtocolDescription(static_cast<DataLinkProtocol>(row.value)), row.text);
        EXPECT_EQ(GetTransportProtocol(static_cast<DataLinkProtocol>(row.value)), row.transport);
    }
}

TEST(DataLinkProtocol, InvalidValueBecomesAutomaticWithLogLine)
{
    CaptureLogger logger;
    vantrel::setTraceLogger(&logger);
    EXPECT_EQ(GetDataLinkProtocol(12), DLP_AUTOMATIC);
    EXPECT_EQ(GetDataLinkProtocol(7), DLP_ISO_15765_4_CAN_29BIT_500K);
    // Cleared before the assertion below, which can leave the test early and destroy the logger
    // while it is still registered.
    vantrel::clearTraceLogger();
    // Exactly one line also proves that the valid value 7 logged nothing, and it guards the index
    // below.
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_NE(logger.lines[0].find("ERROR - Invalid protocol value: 12\n"), std::string::npos);
}

TEST(LibObd, OpenAndCloseWriteTheirLines)
{
    const std::string path = ::testing::TempDir() + "libobd_open.log";
    LIBOBDOpen(path);
    LIBOBDClose();
    // Logged after LIBOBDClose, so this text must not reach the file.
    LOG_INFO << "not written";
    vantrel::debugLogger().close();
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buffer[512] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    const std::string content(buffer, n);
    EXPECT_NE(content.find("INFO - Lib OBD init\n"), std::string::npos);
    EXPECT_NE(content.find("INFO - Lib OBD cleanup done\n"), std::string::npos);
    EXPECT_EQ(content.find("not written"), std::string::npos);
    std::remove(path.c_str());
    std::remove((path + ".1").c_str());
}

TEST(LibObd, TickDifferencesSurviveTheWrap)
{
    const uint32_t before = 0xFFFFFFF0u;
    const uint32_t after = 0x00000010u;
    // Unsigned subtraction works modulo 2^32: 0x10 steps up to the wrap plus 0x10 after it give
    // 0x20.
    EXPECT_EQ(static_cast<uint32_t>(after - before), 0x20u);

    const uint32_t t0 = GetTickMs();
    SleepMs(5);
    const uint32_t elapsed = GetTickMs() - t0;
    EXPECT_GE(elapsed, 5u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(CDateTime, TextForms)
{
    EXPECT_EQ(CDateTime(2024, 3, 7, 9, 5, 2).toString(), "2024-03-07 09:05:02");
    // The year is not padded to four digits, while the other fields are padded to two.
    EXPECT_EQ(CDateTime(999, 12, 31, 23, 59, 59).toString(), "999-12-31 23:59:59");
    const CDateTime value(2024, 3, 7, 9, 5, 2);
    EXPECT_EQ(value.year(), 2024u);
    EXPECT_EQ(value.month(), 3u);
    EXPECT_EQ(value.day(), 7u);
    EXPECT_EQ(value.hour(), 9u);
    EXPECT_EQ(value.minute(), 5u);
    EXPECT_EQ(value.second(), 2u);
}

TEST(CDateTime, SecondsRoundTripInWinterAndSummer)
{
    TimeZone zone("Europe/Berlin");
    // 2024-01-15 12:00:00 UTC (winter) and 2024-07-15 12:00:00 UTC (summer time).
    for (int seconds : {1705320000, 1721044800, 0}) {
        SCOPED_TRACE(seconds);
        const CDateTime value(seconds);
        EXPECT_EQ(value.toSeconds(), static_cast<unsigned>(seconds));
    }
    // The constructor takes UTC seconds and the text shows local time: 12:00 UTC is 14:00 in
    // summer (UTC+2) and 13:00 in winter (UTC+1).
    EXPECT_EQ(CDateTime(1721044800).toString(), "2024-07-15 14:00:00");
    EXPECT_EQ(CDateTime(1705320000).toString(), "2024-01-15 13:00:00");
}

TEST(CDateTime, UnconvertibleDateGivesZero)
{
    TimeZone zone("UTC");
    // One minute before the epoch would be -60, which the unsigned result cannot hold, so 0 comes
    // back. A real epoch time also gives 0, so callers cannot tell the two apart.
    EXPECT_EQ(CDateTime(1969, 12, 31, 23, 59, 0).toSeconds(), 0u);
    EXPECT_EQ(CDateTime(1970, 1, 1, 0, 0, 10).toSeconds(), 10u);
}

TEST(ByteConversion, HexInAndOut)
{
    // Old content shows that BytesToHex replaces its output, whereas HexToBytes further down
    // appends.
    ByteVector out = bytes("stale");
    BytesToHex({0x01, 0x00}, out);
    EXPECT_EQ(text(out), "0100");
    BytesToHex({0x0A, 0xFF}, out);
    EXPECT_EQ(text(out), "0AFF");
    BytesToHex({}, out);
    EXPECT_TRUE(out.empty());

    struct Row {
        const char* in;
        ByteVector out;
    };
    // Characters are paired by position and spaces are not skipped: "41 0C" splits into "41", " 0"
    // and a lone "C", giving 0x41, 0x00 and nothing for the leftover. A pair counts up to its
    // first non-hex character, so "1G" is 1 and "G1" is 0.
    const Row rows[] = {
        {"7E8", {0x7E}},
        {"41 0C", {0x41, 0x00}},
        {"410C1AF8", {0x41, 0x0C, 0x1A, 0xF8}},
        {"G1", {0x00}},
        {"1G", {0x01}},
        {"ff", {0xFF}},
        {"", {}},
        {"A", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        ByteVector result{0x99};
        HexToBytes(bytes(row.in), result);
        ByteVector expected{0x99};
        expected.insert(expected.end(), row.out.begin(), row.out.end());
        EXPECT_EQ(result, expected); // appended, never replaced
    }
}

TEST(ByteConversion, TextAndNumbers)
{
    EXPECT_EQ(BytesToText({0x41, 0x00, 0x42, 0x7F, 0x7E}), "A?B?~");
    // The high byte comes first and extra bytes are ignored: 0x1A * 256 + 0xF8 = 6656 + 248 =
    // 6904.
    EXPECT_EQ(BytesToUint16({0x1A, 0xF8, 0x00}), 6904);
    EXPECT_EQ(BytesToUint32({0xBE, 0x1F, 0xA8, 0x13, 0x55}), 0xBE1FA813u);
    EXPECT_THROW(BytesToUint16({0x01}), std::out_of_range);
    EXPECT_THROW(BytesToUint16({}), std::out_of_range);
    EXPECT_THROW(BytesToUint32({0x01, 0x02, 0x03}), std::out_of_range);
    try {
        BytesToUint32({});
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector subscript");
    }
}

TEST(ByteConversion, NumberToStringIsPlainDecimalWhateverTheProgramLocale)
{
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale owns the facet by reference count, so nothing deletes it here. Streams created
    // from now on would print 1234567 as 1.234.567.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    EXPECT_EQ(NumberToString(1234567), "1234567");
    EXPECT_EQ(NumberToString(-40), "-40");
    EXPECT_EQ(NumberToString(0), "0");
    // The minimum has no positive counterpart in int, so negating it first would overflow.
    EXPECT_EQ(NumberToString(std::numeric_limits<int>::min()), "-2147483648");
    std::locale::global(previous);
}

TEST(ByteConversion, VehicleModelYear)
{
    struct Row {
        const char* vin;
        int year;
    };
    // The 10th character repeats every 30 years and the 7th picks the cycle: a digit means 1980 to
    // 2009, a letter 2010 to 2039. So 'L' is 1990 or 2020. A 10th character that is no year code
    // (U, I, 0, lower case) or a wrong length gives 0.
    const Row rows[] = {
        {"1HGCM5633LA000000", 1990}, // 7th '5', 10th 'L'
        {"1HGCM5F33LA000000", 2020}, // 7th 'F'
        {"1HGCM5633AA000000", 1980},
        {"1HGCM5F33AA000000", 2010},
        {"1HGCM5633YA000000", 2000},
        {"1HGCM5F33YA000000", 2030},
        {"1HGCM5633"
         "1A000000",
         2001},
        {"1HGCM5F33"
         "9A000000",
         2039},
        {"1HGCM5633UA000000", 0},
        {"1HGCM5633IA000000", 0},
        {"1HGCM56330A000000", 0},
        {"1HGCM5633lA000000", 0},
        {"1HGCM5633LA00000", 0}, // 16 characters
        {"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.vin);
        EXPECT_EQ(GetVehicleModelYear(row.vin), row.year);
    }

    // Outside North America the 7th character tells nothing: the later year
    // that is not after next year.
    struct Dated {
        const char* vin;
        int currentYear;
        int year;
    };
    // The limit is currentYear + 1: 'Y' means 2000 or 2030, so 2026 yields 2000 (2030 > 2027) and
    // 2029 yields 2030.
    const Dated dated[] = {
        {"WVWZZZ1KZBW123456", 2026, 2011}, // 'B'; its 7th character is a digit
        {"WVWZZZ1KZYW123456", 2026, 2000}, // 'Y': 2030 is after next year
        {"WVWZZZ1KZYW123456", 2029, 2030}, {"VF1AAAAAA9A000000", 2026, 2009},
        {"JHMZZZZZZSA000000", 2026, 2025}, {"JHMZZZZZZVA000000", 2026, 2027}, // next year's models are sold now
        {"1HGCM5633BA000000", 2026, 1981},                                    // North America keeps its rule
    };
    for (const Dated& row : dated) {
        SCOPED_TRACE(row.vin);
        // The year is passed in, so the expected results do not depend on when the test runs.
        EXPECT_EQ(GetVehicleModelYear(row.vin, row.currentYear), row.year);
    }
}
