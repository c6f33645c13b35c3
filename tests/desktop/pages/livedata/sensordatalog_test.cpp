// The live data log's CSV text against the real log with the time of day set.

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "pages/livedata/livetimeofday.h"
#include "pages/livedata/sensordatalog.h"
#include "qstringprinter.h"
#include "services/text/textlookup.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "tvn/sensorvaluemodel.h"

using namespace torvane;

namespace {

struct S {
    int uid;
    std::string description;
    int unit = 0;
};

std::shared_ptr<tvn::ParameterModel> parameter(int pid, const std::string& name, const std::vector<S>& sensors)
{
    std::vector<std::shared_ptr<tvn::SensorModel>> models;
    for (const S& s : sensors)
        models.push_back(std::make_shared<tvn::SensorModel>(s.uid, s.description, static_cast<MeasurementUnit>(s.unit),
                                                            nullptr, nullptr));
    return std::make_shared<tvn::ParameterModel>(static_cast<obd::ParameterIdentifier::Id>(pid), name, models);
}

std::shared_ptr<tvn::SensorModel> reading(int uid, const std::string& raw)
{
    return std::make_shared<tvn::SensorModel>(uid, "", MeasurementUnit{}, nullptr,
                                              std::make_shared<tvn::SensorValueModel>(raw, raw, "", "", ""));
}

std::shared_ptr<tvn::SensorModel> described(int uid)
{
    return std::make_shared<tvn::SensorModel>(uid, "", MeasurementUnit{}, nullptr, nullptr);
}

class SensorDataLogTest : public testing::Test {
protected:
    SensorDataLogTest()
    {
        loadLanguage(0);
        setLiveTimeOfDaySource([this] { return m_now; });
    }
    ~SensorDataLogTest() override
    {
        setLiveTimeOfDaySource({});
        loadLanguage(0);
    }
    void at(int h, int m, int s, int ms) { m_now = QTime(h, m, s, ms); }

    QTime m_now{0, 0};
};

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
    EXPECT_EQ(log.titles(), (QMap<int, QString>{{30, "Fuel system"},
                                                {120, "Engine RPM [" + label + "]"},
                                                {200, "O2 B1S1 / Voltage [" + label + "]"},
                                                {201, "O2 B1S1 / Trim"}}));
}

TEST_F(SensorDataLogTest, RowsShareTheTimeOfOneReadKeepTheEntryUntrimmedAndSkipSensorsWithoutValues)
{
    SensorDataLog log({parameter(0x14, "O2", {{200, "V"}, {201, "T"}})});
    at(8, 0, 0, 5);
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
    log.add({reading(10, "x")}); // no column for it
    EXPECT_EQ(log.toCsv(), "\"Time\"\n01:02:03.004\n");
    EXPECT_EQ(written(log), log.toCsv());
}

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
    const QString time = torvane::tr(443);
    SensorDataLog log({});
    EXPECT_EQ(log.toCsv(), "\"" + time + "\"\n");
}

TEST_F(SensorDataLogTest, QuotesAreDoubledAndPythonReadsTheCellsBack)
{
    SensorDataLog log({parameter(5, "Say \"hi\"", {{50, "x"}}), parameter(6, "B, c", {{60, "y"}})});
    at(12, 0, 0, 0);
    log.add({reading(50, "5\" wide")});
    log.add({reading(60, "a,b")});
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(log.writeCsv(file));
    file.close();

    QProcess python;
    python.start("python3", {"-c",
                             "import csv,sys,json\n"
                             "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                             "print(json.dumps(rows))",
                             path});
    ASSERT_TRUE(python.waitForFinished(10000));
    EXPECT_EQ(
        QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        R"([["Time", "Say \"hi\"", "B, c"], ["12:00:00.000", "5\" wide", ""], ["12:00:00.000", "5\" wide", "a,b"]])");
}
