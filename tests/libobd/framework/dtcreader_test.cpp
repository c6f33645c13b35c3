/*
 * Checks the trouble code lookups of DtcReader, and the make names and VIN codes of Manufacturer,
 * largely against the tab-separated file that TORVANE_DTC_DATA names. The file is parsed once into
 * records, which are grouped by code in make order; file records and library records are both
 * turned into Fields tuples and compared as a whole. A record's make number indexes MAKE_NAMES for
 * the name the library should report. The first use by several threads runs in a child process,
 * because in this process another test may have loaded the database already.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/tracelogger.h"
#include "obd/ecus/manufacturer.h"
#include "obd/framework/dtcreader.h"

using namespace obd;

namespace {

// The index is the make number: 0 is Generic, 14 GM, 44 Volvo. Order and spelling are compared
// with the library's own names, so an entry can't be moved or respelled here alone.
const char* const MAKE_NAMES[45] = {
    "Generic", "Acura",  "Alfa Romeo", "Audi",   "BMW",        "Buick",   "Cadillac", "Chrysler",   "Citroen",
    "Daewoo",  "Dodge",  "Fiat",       "Ford",   "Geo",        "GM",      "Honda",    "Hyundai",    "Infinity",
    "Isuzu",   "Jaguar", "Jeep",       "Kia",    "Land Rover", "Lexus",   "Lincoln",  "Mazda",      "Mercedes-Benz",
    "Mercury", "Mini",   "Mitsubishi", "Nissan", "Oldsmobile", "Peugeot", "Plymouth", "Pontiac",    "Porsche",
    "Saab",    "Saturn", "Scion",      "Skoda",  "Subaru",     "Suzuki",  "Toyota",   "Volkswagen", "Volvo",
};

struct FileRecord {
    // Used as an index into MAKE_NAMES without a check, so the data file must keep to 0 to 44.
    unsigned make;
    std::string code;
    std::string description;
};

// The data file the library's table was generated from, read independently.
const std::vector<FileRecord>& fileRecords()
{
    // Filled on the first call and shared by all later ones; callers get a reference to the same
    // vector.
    static const std::vector<FileRecord> records = [] {
        std::vector<FileRecord> result;
        // If the file can't be opened, the loop ends at once and the list stays empty; tests
        // assert on that before they rely on it.
        std::ifstream in(TORVANE_DTC_DATA, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // getline leaves the '\r' of a CRLF line, which would end up in the description. It
            // goes before the empty check, so that a blank CRLF line is skipped too.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line[0] == '#')
                continue;
            const auto tab1 = line.find('\t');
            const auto tab2 = line.find('\t', tab1 + 1);
            // For "14\tP1399\tText" the tabs are at 2 and 8: the make is the first 2 characters,
            // the code the 5 from position 3, the description the rest from 9. A further tab would
            // stay in the description. stoul throws if the line does not start with a number.
            result.push_back({static_cast<unsigned>(std::stoul(line.substr(0, tab1))),
                              line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
        }
        return result;
    }();
    return records;
}

// The records of each code, in make order (stable: file order within a make).
std::map<std::string, std::vector<FileRecord>> fileByCode()
{
    // A copy, so that the shared list stays in file order.
    std::vector<FileRecord> sorted = fileRecords();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FileRecord& a, const FileRecord& b) { return a.make < b.make; });
    std::map<std::string, std::vector<FileRecord>> byCode;
    for (const FileRecord& r : sorted)
        byCode[r.code].push_back(r);
    return byCode;
}

using Fields = std::tuple<std::string, std::string, std::string, std::string>;

Fields fields(const DtcDataModel& m)
{
    return {m.code, m.description, m.system, m.manufacturer};
}

// The file has no system column, so the system comes from the library itself. A comparison of
// these tuples therefore can't prove the system right; SystemByFirstLetter does that with fixed
// values.
Fields fields(const FileRecord& r)
{
    return {r.code, r.description, DtcReader::getSystem(r.code), MAKE_NAMES[r.make]};
}

class CaptureLogger : public vantrel::TraceLogger {
public:
    CaptureLogger() { enabled = true; }
    void write(const std::string& line) override
    {
        // Threads that use the database at the same time may log at the same time, and push_back
        // on a shared vector needs the lock.
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Runs in a fresh process: threads that meet at the first use of the database.
[[noreturn]] void concurrentFirstUse()
{
    // Installed before anything touches DtcReader; otherwise the line that reports the load would
    // be missed and the count would be 0.
    CaptureLogger logger;
    vantrel::setTraceLogger(&logger);
    // Both counts come from the file helpers, which don't call DtcReader, so the database is still
    // unused when the threads start. The tuples of fields() would break this, as they ask
    // DtcReader for the system.
    const std::size_t expected = fileRecords().size();
    const std::size_t expectedP0420 = fileByCode()["P0420"].size();

    constexpr int THREADS = 8;
    std::latch start(THREADS);
    // One slot per thread: each writes only its own string, so no lock is needed, and the slots
    // are read after the joins.
    std::vector<std::string> problems(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            // Nobody passes until the eighth thread has arrived, so the first calls overlap
            // instead of the first thread loading everything before the others start.
            start.arrive_and_wait();
            // The threads spread over three entry points, each of which may be the one that
            // triggers the load: 0, 3 and 6 take the full list, 1, 4 and 7 the lookup by code, 2
            // and 5 the generic lookup.
            if (t % 3 == 0) {
                if (DtcReader::getTroubleCodes().size() != expected)
                    problems[t] = "incomplete full list";
            } else if (t % 3 == 1) {
                if (DtcReader::getTroubleCodes("P0420").size() != expectedP0420)
                    problems[t] = "incomplete lookup";
            } else if (DtcReader::getGenericCode("P0420")->description == "ISO/SAE Reserved") {
                // getGenericCode() falls back to this text when it finds no generic record. P0420
                // has one, so the text means that the lookup saw an unfinished table.
                problems[t] = "generic record missing";
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    vantrel::clearTraceLogger();

    int loads = 0;
    // Counts only lines with both texts, so the same message at another level does not count as a
    // second load.
    for (const std::string& line : logger.lines)
        if (line.find("Init DTC db") != std::string::npos && line.find("INFO") != std::string::npos)
            ++loads;
    // The exit code carries the result to the parent: 1 for a wrong answer, 2 for a wrong number
    // of loads, 0 for success. _Exit ends the process without running destructors or going back
    // into the test framework.
    for (const std::string& problem : problems)
        if (!problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            std::_Exit(1);
        }
    if (loads != 1) {
        std::fprintf(stderr, "loaded %d times\n", loads);
        std::_Exit(2);
    }
    std::_Exit(0);
}

} // namespace

TEST(DtcReader, ConcurrentFirstUseLoadsOnceAndAnswersCompletely)
{
    ASSERT_GT(fileRecords().size(), 0u) << "cannot read " << TORVANE_DTC_DATA;
    // This style starts the test program anew for the child and runs just this test there. A plain
    // fork would inherit a database that earlier tests have loaded, and the load would not be
    // seen.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(concurrentFirstUse(), ::testing::ExitedWithCode(0), "");
}

TEST(DtcReader, EveryCodeOfTheDataFileGivesItsRecordsInMakeOrder)
{
    const auto byCode = fileByCode();
    ASSERT_FALSE(byCode.empty());
    for (const auto& [code, expected] : byCode) {
        // The position counts as well as the content: records come by rising make number, and
        // within one make in file order.
        const auto found = DtcReader::getTroubleCodes(code);
        ASSERT_EQ(found.size(), expected.size()) << code;
        for (std::size_t i = 0; i < found.size(); ++i)
            ASSERT_EQ(fields(*found[i]), fields(expected[i])) << code << " #" << i;

        // Stored records are shared, not copied.
        const auto again = DtcReader::getTroubleCodes(code);
        for (std::size_t i = 0; i < found.size(); ++i)
            ASSERT_EQ(found[i].get(), again[i].get()) << code;

        const auto generic = DtcReader::getGenericCode(code);
        // The group is in make order, so a generic record, make 0, can only be at the front.
        // Without one the lookup makes up a record that still names Generic as its make, even if
        // other makes list the code.
        if (expected.front().make == 0)
            ASSERT_EQ(fields(*generic), fields(expected.front())) << code;
        else
            ASSERT_EQ(fields(*generic), Fields(code, "ISO/SAE Reserved", DtcReader::getSystem(code), "Generic"))
                << code;
    }
}

TEST(DtcReader, KnownRowsOfTheData)
{
    const auto p0420 = DtcReader::getTroubleCodes("P0420");
    ASSERT_FALSE(p0420.empty());
    EXPECT_EQ(fields(*p0420.front()),
              Fields("P0420", "Catalyst System Efficiency Below Threshold Bank 1", "Powertrain", "Generic"));

    // A code that a make lists twice keeps both records.
    const auto byCode = fileByCode();
    const auto& p1399 = byCode.at("P1399");
    // Make 14 is GM. The count in the file is asserted first, so a change in the data shows up as
    // such and not as a fault of the lookup.
    const auto gm = std::count_if(p1399.begin(), p1399.end(), [](const FileRecord& r) { return r.make == 14; });
    ASSERT_EQ(gm, 2);
    const auto found = DtcReader::getTroubleCodes("P1399");
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const auto& m) { return m->manufacturer == "GM"; }), 2);
}

TEST(DtcReader, CodesNotInTheDatabaseGiveADefaultRecord)
{
    // First letter and second character choose the default: P0, P2, B3, C0 and U0 give the
    // reserved text, P1, P3, B1, C2 and U3 the unknown one. A code without a second character, or
    // with a first letter other than P, B, C or U, gets the reserved text. The match is exact, so
    // "p0420" and "P0420 " both miss the stored P0420; only the second keeps its system.
    const std::vector<Fields> cases = {
        {"P0FFF", "ISO/SAE Reserved", "Powertrain", "Generic"},
        {"P1FFF", "Unknown Trouble Code", "Powertrain", "Unknown"},
        {"P2FFF", "ISO/SAE Reserved", "Powertrain", "Generic"},
        {"P3FFF", "Unknown Trouble Code", "Powertrain", "Unknown"},
        {"B1FFF", "Unknown Trouble Code", "Body", "Unknown"},
        {"B3FFF", "ISO/SAE Reserved", "Body", "Generic"},
        {"C2FFF", "Unknown Trouble Code", "Chassis", "Unknown"},
        {"C0FFF", "ISO/SAE Reserved", "Chassis", "Generic"},
        {"U0FFF", "ISO/SAE Reserved", "Network", "Generic"},
        {"U3FFF", "Unknown Trouble Code", "Network", "Unknown"},
        {"X1234", "ISO/SAE Reserved", "Undefined", "Generic"},
        {"P", "ISO/SAE Reserved", "Powertrain", "Generic"},
        {"", "ISO/SAE Reserved", "Undefined", "Generic"},
        {"p0420", "ISO/SAE Reserved", "Undefined", "Generic"},
        {"P0420 ", "ISO/SAE Reserved", "Powertrain", "Generic"},
    };
    const auto byCode = fileByCode();
    for (const Fields& c : cases) {
        const std::string& code = std::get<0>(c);
        // Should the data gain one of these codes, the case would test a stored record and no
        // longer the default, so it stops here.
        ASSERT_EQ(byCode.count(code), 0u) << code << " is in the data";
        const auto found = DtcReader::getTroubleCodes(code);
        ASSERT_EQ(found.size(), 1u) << code;
        EXPECT_EQ(fields(*found.front()), c);
        // A default record is new on every call.
        EXPECT_NE(found.front().get(), DtcReader::getTroubleCodes(code).front().get()) << code;
        // The generic lookup never says "Unknown".
        EXPECT_EQ(fields(*DtcReader::getGenericCode(code)), Fields(code, "ISO/SAE Reserved", std::get<2>(c), "Generic"))
            << code;
    }
}

// Unlike getTroubleCodes(), which hands out the stored record each time, the generic lookup builds
// its own even for a stored code. Both records are held while the addresses are compared, so an
// address can't be reused and look like sharing.
TEST(DtcReader, GenericLookupMakesANewRecord)
{
    const auto first = DtcReader::getGenericCode("P0420");
    const auto second = DtcReader::getGenericCode("P0420");
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), DtcReader::getTroubleCodes("P0420").front().get());
    EXPECT_EQ(fields(*first), fields(*second));
}

TEST(DtcReader, FullListHoldsEveryRecordSortedByCodeThenMakeName)
{
    const auto all = DtcReader::getTroubleCodes();
    const auto& file = fileRecords();
    ASSERT_EQ(all.size(), file.size());

    for (std::size_t i = 1; i < all.size(); ++i) {
        const auto& a = *all[i - 1];
        const auto& b = *all[i];
        // Makes sort by name here, not by number as in the lookup of one code: "GM" (14) comes
        // before "Geo" (13), since 'M' sorts before 'e'. Equal neighbours are allowed because a
        // make can list a code twice.
        ASSERT_LE(std::tie(a.code, a.manufacturer), std::tie(b.code, b.manufacturer)) << i;
    }

    // A multiset, because a plain set would hide the loss of one of two equal records. Order plays
    // no part, as the loop above has checked it.
    std::multiset<Fields> expected;
    std::map<std::string, std::size_t> perMake;
    for (const FileRecord& r : file) {
        expected.insert(fields(r));
        ++perMake[MAKE_NAMES[r.make]];
    }
    std::multiset<Fields> actual;
    std::map<std::string, std::size_t> actualPerMake;
    for (const auto& m : all) {
        actual.insert(fields(*m));
        ++actualPerMake[m->manufacturer];
    }
    // Compared inside EXPECT_TRUE, so a failure does not print both lists in full; the counts per
    // make below then narrow down where they differ.
    EXPECT_TRUE(actual == expected);
    EXPECT_EQ(actualPerMake, perMake);
    // Daewoo has a number, 9, but no records: a make in the table need not occur in the list.
    EXPECT_EQ(actualPerMake.count("Daewoo"), 0u);

    // The smallest code comes first; its generic record precedes any make's.
    const auto smallest = std::min_element(file.begin(), file.end(), [](const FileRecord& a, const FileRecord& b) {
        return std::tie(a.code, MAKE_NAMES[a.make]) < std::tie(b.code, MAKE_NAMES[b.make]);
    });
    EXPECT_EQ(all.front()->code, smallest->code);
    EXPECT_EQ(all.front()->manufacturer, MAKE_NAMES[smallest->make]);

    // The list shares the stored records.
    std::set<const DtcDataModel*> pointers;
    for (const auto& m : all)
        pointers.insert(m.get());
    // Looks for addresses, not texts, so a copy with equal content would fail.
    for (const auto& m : DtcReader::getTroubleCodes("P0420"))
        EXPECT_EQ(pointers.count(m.get()), 1u);
}

TEST(DtcReader, SystemByFirstLetter)
{
    // The first letter alone decides, and only in upper case: "P" is enough for Powertrain, while
    // "b0001" and the empty code are Undefined.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"B0001", "Body"},   {"C1234", "Chassis"},   {"P0420", "Powertrain"}, {"U0100", "Network"},
        {"P", "Powertrain"}, {"b0001", "Undefined"}, {"X1234", "Undefined"},  {"", "Undefined"},
    };
    for (const auto& [code, system] : cases)
        EXPECT_EQ(DtcReader::getSystem(code), system) << code;
}

TEST(Manufacturer, NamesByNumberAndUnknownOutsideTheTable)
{
    for (std::uint32_t m = 0; m < 45; ++m)
        EXPECT_EQ(Manufacturer::manufacturerToString(static_cast<Manufacturer::AutoManufacturer>(m)), MAKE_NAMES[m]);
    EXPECT_EQ(Manufacturer::manufacturerToString(Manufacturer::Infinity), "Infinity");
    EXPECT_EQ(Manufacturer::manufacturerToString(Manufacturer::Volvo), "Volvo");
    // 45 is the first number past the table. 0xFFFFFFFF would be -1 if taken as signed and could
    // slip past a check of the upper bound alone.
    EXPECT_EQ(Manufacturer::manufacturerToString(static_cast<Manufacturer::AutoManufacturer>(45)), "Unknown");
    EXPECT_EQ(Manufacturer::manufacturerToString(static_cast<Manufacturer::AutoManufacturer>(0xFFFFFFFFu)), "Unknown");
}

// One record per code for a car of a make: that make's own text, else the
// generic one, else the default record; never another make's text.
TEST(DtcReader, OneRecordForTheCarsMake)
{
    const auto byCode = fileByCode();
    // Gives the first record of the make in file order, since the grouping is stable; the last
    // check of this test relies on that. A code absent from the data makes at() throw; a missing
    // make is reported, and the empty tuple then fails the comparison too.
    const auto fileRecord = [&](const std::string& code, unsigned make) {
        for (const FileRecord& r : byCode.at(code)) {
            if (r.make == make)
                return fields(r);
        }
        ADD_FAILURE() << code << " has no record of make " << make;
        return Fields();
    };
    // When neither the make nor Generic has a record, the default follows the code, not the make:
    // P1500 for a Volvo becomes Unknown although Volkswagen has a text for it, and P0FFF becomes
    // the reserved one. Make 99 lies outside the table and is treated like a make without records.
    const struct {
        const char* code;
        Manufacturer::AutoManufacturer make;
        Fields expected;
    } cases[] = {
        // Generic and Audi texts: a Volkswagen gets the generic one, an Audi its own.
        {"P0300", Manufacturer::Volkswagen, fileRecord("P0300", Manufacturer::Generic)},
        {"P0300", Manufacturer::Audi, fileRecord("P0300", Manufacturer::Audi)},
        {"P0300", Manufacturer::Generic, fileRecord("P0300", Manufacturer::Generic)},
        {"P0171", Manufacturer::Buick, fileRecord("P0171", Manufacturer::Buick)},
        {"P0171", Manufacturer::Volkswagen, fileRecord("P0171", Manufacturer::Generic)},
        {"P1101", Manufacturer::Volkswagen, fileRecord("P1101", Manufacturer::Volkswagen)},
        // No generic record: the make's, else the default one.
        {"P1500", Manufacturer::Volkswagen, fileRecord("P1500", Manufacturer::Volkswagen)},
        {"P1500", Manufacturer::Volvo, Fields("P1500", "Unknown Trouble Code", "Powertrain", "Unknown")},
        {"P1500", Manufacturer::Generic, Fields("P1500", "Unknown Trouble Code", "Powertrain", "Unknown")},
        {"P0FFF", Manufacturer::Audi, Fields("P0FFF", "ISO/SAE Reserved", "Powertrain", "Generic")},
        {"P1397", static_cast<Manufacturer::AutoManufacturer>(99),
         Fields("P1397", "Unknown Trouble Code", "Powertrain", "Unknown")},
    };
    for (const auto& c : cases) {
        // Names the code and make in any failure of this round, as the checks below don't print
        // them.
        SCOPED_TRACE(std::string(c.code) + " for " + Manufacturer::manufacturerToString(c.make));
        const auto record = DtcReader::getTroubleCode(c.code, c.make);
        ASSERT_TRUE(record);
        EXPECT_EQ(fields(*record), c.expected);
    }
    // A make with two texts for one code: the first in table order.
    EXPECT_EQ(DtcReader::getTroubleCode("P1397", Manufacturer::Gm)->description,
              std::get<1>(fileRecord("P1397", Manufacturer::Gm)));
}

TEST(Manufacturer, MakeFromTheVinsMakerCode)
{
    // The first three characters decide, so "ZFA" is enough and "WV" is not; the case of letters
    // does not matter. All three are needed: 1G4 is Buick, 1GC is GM. A VIN that can't be matched
    // gives Generic, which makes the lookup for such a car fall back to the generic text.
    const struct {
        const char* vin;
        Manufacturer::AutoManufacturer make;
    } cases[] = {
        {"WVWZZZ1KZBW123456", Manufacturer::Volkswagen},
        {"wvwzzz1kzbw123456", Manufacturer::Volkswagen},
        {"WAUZZZ8K9BA123456", Manufacturer::Audi},
        {"1G4HP54K714123456", Manufacturer::Buick},
        {"1GCEK19T3XE123456", Manufacturer::Gm},
        {"WDD2040021A543210", Manufacturer::MercedesBenz},
        {"JT2AE09B9S0123456", Manufacturer::Toyota},
        {"YS3FB49S861012345", Manufacturer::Saab},
        {"WF0WXXGCDW1234567", Manufacturer::Ford},
        {"ZFA", Manufacturer::Fiat},
        {"YV4", Manufacturer::Volvo},
        {"19U", Manufacturer::Acura},
        // Makers without codes of their own, unknown codes, too short.
        {"VF1BB0A0526123456", Manufacturer::Generic},
        {"SCBFA63W26C012345", Manufacturer::Generic},
        {"WV", Manufacturer::Generic},
        {"", Manufacturer::Generic},
        {"???", Manufacturer::Generic},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Manufacturer::fromVin(c.vin), c.make) << c.vin;
}

TEST(DtcDataModel, ThreeTextConstructorMeansGeneric)
{
    // Without a fourth text the manufacturer is "Generic", the same name that file records of make
    // 0 get.
    const DtcDataModel generic("P0133", "O2 Sensor Circuit Slow Response Bank 1 Sensor 1", "Powertrain");
    EXPECT_EQ(fields(generic),
              Fields("P0133", "O2 Sensor Circuit Slow Response Bank 1 Sensor 1", "Powertrain", "Generic"));
    const DtcDataModel copy(DtcDataModel("P1500", "Idle Air Control", "Powertrain", "Audi"));
    EXPECT_EQ(fields(copy), Fields("P1500", "Idle Air Control", "Powertrain", "Audi"));
}
