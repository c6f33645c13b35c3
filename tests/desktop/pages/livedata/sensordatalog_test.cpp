// The live data log's CSV text against the real log with the time of day set.

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include "pages/livedata/livetimeofday.h"
#include "pages/livedata/sensordatalog.h"
#include "qstringprinter.h"
#include "services/text/textlookup.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "tvn/sensorvaluemodel.h"

using namespace torvane;

namespace {

// A sensor as the header needs it: the uid that later readings are matched by, the text for the
// title and the number cast to MeasurementUnit. A test that leaves the unit out gets 0.
struct S {
    int uid;
    std::string description;
    int unit = 0;
};

// The sensors carry null values because they describe columns only; the values come later through
// reading(), with the same uids.
std::shared_ptr<tvn::ParameterModel> parameter(int pid, const std::string& name, const std::vector<S>& sensors)
{
    std::vector<std::shared_ptr<tvn::SensorModel>> models;
    for (const S& s : sensors)
        models.push_back(std::make_shared<tvn::SensorModel>(s.uid, s.description, static_cast<MeasurementUnit>(s.unit),
                                                            nullptr, nullptr));
    return std::make_shared<tvn::ParameterModel>(static_cast<obd::ParameterIdentifier::Id>(pid), name, models);
}

// The description stays empty: the log finds the column by uid, so a reading needs no more than
// that and its text.
std::shared_ptr<tvn::SensorModel> reading(int uid, const std::string& raw)
{
    return std::make_shared<tvn::SensorModel>(uid, "", MeasurementUnit{}, nullptr,
                                              std::make_shared<tvn::SensorValueModel>(raw, raw, "", "", ""));
}

// A sensor that was described but not read. Its null value must add no row to the log.
std::shared_ptr<tvn::SensorModel> described(int uid)
{
    return std::make_shared<tvn::SensorModel>(uid, "", MeasurementUnit{}, nullptr, nullptr);
}

// Fixture that replaces the time of day the log stamps its rows with. A test sets the time with
// at() before it adds readings, and the time stands still until the next call.
class SensorDataLogTest : public testing::Test {
protected:
    SensorDataLogTest()
    {
        loadLanguage(0);
        setLiveTimeOfDaySource([this] { return m_now; });
    }
    ~SensorDataLogTest() override
    {
        // The source set in the constructor holds this fixture's address, so it has to go before
        // the fixture does. The language is put back as well, since a test may have loaded
        // another.
        setLiveTimeOfDaySource({});
        loadLanguage(0);
    }
    void at(int h, int m, int s, int ms) { m_now = QTime(h, m, s, ms); }

    QTime m_now{0, 0};
};

// The log written through a device, for comparison with toCsv(). The check is an EXPECT because an
// ASSERT cannot be used in a function that returns a value.
QString written(const SensorDataLog& log)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(log.writeCsv(buffer));
    return QString::fromUtf8(buffer.data());
}

} // namespace

TEST_F(SensorDataLogTest, FourLineExampleByteExactInBothForms)
{
    SensorDataLog log({parameter(5, "A", {{50, "A"}}), parameter(12, "B", {{120, "B"}})});
    at(10, 15, 2, 31);
    log.add({reading(120, "812")});
    at(10, 15, 2, 94);
    log.add({reading(50, " 87")});
    at(10, 15, 2, 172);
    log.add({reading(120, "815")});
    // Every reading makes a row, and a column keeps its last value until the next one. A is bare
    // in the first row because it has not been read yet; " 87" then appears trimmed and is
    // repeated in the third row.
    const QString expected = "\"Time\",\"A\",\"B\"\n"
                             "10:15:02.031,,\"812\"\n"
                             "10:15:02.094,\"87\",\"812\"\n"
                             "10:15:02.172,\"87\",\"815\"\n";
    EXPECT_EQ(log.toCsv(), expected);
    EXPECT_EQ(written(log), expected);
}

TEST_F(SensorDataLogTest, TitlesFromNamesDescriptionsAndUnits)
{
    // Unit 1 is a labelled unit, 0 has no label.
    const QString label = trUnit(1);
    ASSERT_FALSE(label.isEmpty());
    SensorDataLog log({parameter(0x0C, "Engine RPM", {{120, "Engine RPM", 1}}),
                       parameter(0x14, "O2 B1S1", {{200, "Voltage", 1}, {201, "Trim", 0}}),
                       parameter(0x03, "Fuel system", {{30, "Fuel system", 0}})});
    // A parameter with a single sensor is titled by its name alone, one with several as name /
    // description. The label in brackets is left out for unit 0.
    EXPECT_EQ(log.titles(), (QMap<int, QString>{{30, "Fuel system"},
                                                {120, "Engine RPM [" + label + "]"},
                                                {200, "O2 B1S1 / Voltage [" + label + "]"},
                                                {201, "O2 B1S1 / Trim"}}));
}

TEST_F(SensorDataLogTest, RowsShareTheTimeOfOneReadKeepTheEntryUntrimmedAndSkipSensorsWithoutValues)
{
    SensorDataLog log({parameter(0x14, "O2", {{200, "V"}, {201, "T"}})});
    at(8, 0, 0, 5);
    // One call with two values gives two rows of the same time. The first is written before 201 is
    // taken in, so its T cell is still bare; 202 has no value and gives no row, hence two entries.
    log.add({reading(200, "0.45 "), reading(201, "\t-3.1"), described(202)});
    log.add({}); // a failed read logs nothing
    EXPECT_EQ(log.entryCount(), 2);
    EXPECT_EQ(log.toCsv(), "\"Time\",\"O2 / V\",\"O2 / T\"\n"
                           "08:00:00.005,\"0.45\",\n"
                           "08:00:00.005,\"0.45\",\"-3.1\"\n");
}

TEST_F(SensorDataLogTest, EmptyLogsAndParametersWithoutSensors)
{
    EXPECT_EQ(SensorDataLog({}).toCsv(), "\"Time\"\n");
    SensorDataLog log({parameter(1, "Monitor", {})});
    at(1, 2, 3, 4);
    // The reading still makes a row, with the time and no cells.
    log.add({reading(10, "x")}); // no column for it
    EXPECT_EQ(log.toCsv(), "\"Time\"\n01:02:03.004\n");
    EXPECT_EQ(written(log), log.toCsv());
}

// A comes first although B was given first, and the second B adds no column. The reading of 120
// fills the second cell and leaves the 1 of A in place.
TEST_F(SensorDataLogTest, DuplicateAndUnsortedParametersStayAligned)
{
    // Parameters out of order and one met twice: columns follow the header.
    SensorDataLog log(
        {parameter(12, "B", {{120, "B"}}), parameter(5, "A", {{50, "A"}}), parameter(12, "B", {{120, "B"}})});
    at(0, 0, 0, 0);
    log.add({reading(50, "1")});
    log.add({reading(120, "2")});
    EXPECT_EQ(log.toCsv(), "\"Time\",\"A\",\"B\"\n00:00:00.000,\"1\",\n00:00:00.000,\"1\",\"2\"\n");
}

TEST_F(SensorDataLogTest, HeaderFollowsTheInterfaceLanguage)
{
    loadLanguage(3); // German
    // Looked up after the language is loaded, so that it is the German word the header must show.
    const QString time = torvane::tr(443);
    SensorDataLog log({});
    EXPECT_EQ(log.toCsv(), "\"" + time + "\"\n");
}

TEST_F(SensorDataLogTest, QuotesAreDoubledAndPythonReadsTheCellsBack)
{
    // Both parameters have one sensor, so the descriptions x and y do not show in the titles.
    SensorDataLog log({parameter(5, "Say \"hi\"", {{50, "x"}}), parameter(6, "B, c", {{60, "y"}})});
    at(12, 0, 0, 0);
    log.add({reading(50, "5\" wide")});
    log.add({reading(60, "a,b")});
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(log.writeCsv(file));
    // Closing flushes the file; Python opens it by its path and must find all of it.
    file.close();

    QProcess python;
    python.start("python3", {"-c",
                             "import csv,sys,json\n"
                             "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                             "print(json.dumps(rows))",
                             path});
    ASSERT_TRUE(python.waitForFinished(60000));
    // A cell not read yet comes back from Python as an empty string, like a quoted empty one.
    EXPECT_EQ(
        QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        R"([["Time", "Say \"hi\"", "B, c"], ["12:00:00.000", "5\" wide", ""], ["12:00:00.000", "5\" wide", "a,b"]])");
}

TEST_F(SensorDataLogTest, EveryTextComesBackAsReadPastPageBordersAndAlongLongRecordings)
{
    // Texts that read as numbers and texts that only look like them, the
    // same text over and over, in other columns and back, and texts long
    // and many enough to cross the store's page borders.
    const std::vector<std::string> texts = {"0",
                                            "-0",
                                            "0.05",
                                            "10",
                                            "-12.340",
                                            "1234.5",
                                            "007",
                                            "00.5",
                                            "1.",
                                            ".5",
                                            "+5",
                                            "1e5",
                                            "-",
                                            "",
                                            " 87",
                                            "12 ",
                                            "1,5",
                                            "0x1F",
                                            "nan",
                                            "-0.0000001",
                                            "1.12345678",
                                            "1234567890123456789",
                                            "12345678901234567890",
                                            "18446744073709551616",
                                            "5\" wide",
                                            "a,b",
                                            "Closed loop",
                                            "Closed loop",
                                            "90 \xc2\xb0"
                                            "C",
                                            "\xff\xfe",
                                            std::string("a\0b", 3),
                                            "Closed loop"};
    SensorDataLog log({parameter(1, "A", {{10, "A"}}), parameter(2, "B", {{20, "B"}, {30, "C"}})});
    // 40 has no column: its readings must add rows that repeat the cells as they are.
    const std::vector<int> uids = {10, 20, 30, 40};
    // The expected last text of each column. An unread one stays bare, while a reading of an empty
    // text turns it into a pair of quotes.
    std::vector<QString> cells(3);
    QString expected = "\"Time\",\"A\",\"B / B\",\"B / C\"\n";
    auto expectRow = [&](int uid, const std::string& raw) {
        // The search stops before 40, so for that uid the result is 3 and no cell changes.
        const auto column = std::find(uids.begin(), uids.begin() + 3, uid) - uids.begin();
        if (column < 3) {
            // Bytes that are not valid UTF-8 become replacement characters here, and the log must
            // give the same ones.
            QString cell = QString::fromStdString(raw).trimmed();
            cell.replace("\"", "\"\"");
            cells[column] = "\"" + cell + "\"";
        }
        // An invalid time formats as an empty text, so the row of i = 7 begins with its first
        // comma.
        expected += m_now.toString("hh:mm:ss.zzz");
        for (const QString& cell : cells)
            expected += "," + cell;
        expected += "\n";
    };
    for (int i = 0; i < 9000; ++i) {
        // The times pass midnight once: i = 8664 gives 86406072 ms, which wraps to 00:00:06.072.
        // Rows must stay in the order they were added, not in that of their times.
        m_now = i == 7 ? QTime() : QTime::fromMSecsSinceStartOfDay(i * 9973 % 86400000);
        // Two readings in a row go to the same uid: i = 0 and 1 to 10, 2 and 3 to 20, 6 and 7 to
        // 40.
        const int uid = uids[(i / 2) % uids.size()];
        // Of five readings one is from the list, one is a text not used before, such as "Open loop
        // 3", and three are numbers that repeat every 250 steps: i = 2 and i = 252 both give 2.2.
        std::string raw = i % 5 == 4   ? texts[(i / 5) % texts.size()]
                          : i % 5 == 3 ? "Open loop " + std::to_string(i)
                                       : std::to_string(i % 250) + "." + std::to_string(i % 10);
        // Happens at i = 2000, 5000 and 8000, with a quote at the end that must still be doubled.
        if (i % 3000 == 2000)
            raw = std::string(70000, char('a' + i % 26)) + "\"";
        log.add({reading(uid, raw)});
        expectRow(uid, raw);
        if (i % 1000 == 0) {
            // Two readings of one read share its time.
            log.add({reading(30, "-40"), reading(10, "Closed loop")});
            expectRow(30, "-40");
            expectRow(10, "Closed loop");
            // A text again after a number.
            for (const std::string raw : {"Open", "7", "Open"}) {
                log.add({reading(30, raw)});
                expectRow(30, raw);
            }
        }
    }
    // 9000 readings of the loop, and 5 more at each of the 9 multiples of 1000 from 0 to 8000.
    EXPECT_EQ(log.entryCount(), 9045);
    EXPECT_EQ(log.toCsv(), expected);
    EXPECT_EQ(written(log), expected);
}
