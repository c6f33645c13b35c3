/*
 * Answers trouble-code lookups from two containers filled once out of the compiled-in table. Each
 * public lookup first runs init through mInitFlag and then takes a shared lock on mMutex. mData
 * keeps the records in make order, and mIndex points to the same objects by code text, so a lookup
 * by code needs no scan. Where no stored record fits, a fresh record is made from the code's first
 * two characters.
 */
#include "obd/framework/dtcreader.h"

#include <algorithm>
#include <utility>

#include "common/tracelogger.h"
#include "obd/framework/dtctable.h"

namespace obd {

namespace {

// The compiled-in table: address of the first record and the record count.
std::pair<const DtcTableRecord*, std::size_t> dtcTable()
{
    return {kDtcTable, kDtcTableSize};
}

const char* const RESERVED_DESCRIPTION = "ISO/SAE Reserved";
const char* const UNKNOWN_DESCRIPTION = "Unknown Trouble Code";
const char* const GENERIC = "Generic";
const char* const UNKNOWN = "Unknown";

} // namespace

// Owns the records together with mIndex: both hold shared pointers to the same objects, so a
// change made through one is seen through the other.
std::multimap<Manufacturer::AutoManufacturer, std::shared_ptr<DtcDataModel>, DtcReader::comparer> DtcReader::mData;
std::unordered_map<std::string, DtcReader::CodeEntry> DtcReader::mIndex;
std::shared_mutex DtcReader::mMutex;
std::once_flag DtcReader::mInitFlag;

void DtcReader::init()
{
    // Exclusive, while lookups take the lock shared. They must take theirs after call_once
    // returns: a thread already holding it would block itself here.
    std::unique_lock lock(mMutex);
    LOG_INFO << "Init DTC db";

    try {
        const auto [records, count] = dtcTable();
        for (std::size_t i = 0; i < count; ++i) {
            const DtcTableRecord& record = records[i];
            const auto make = static_cast<Manufacturer::AutoManufacturer>(record.make);
            const std::string code = record.code;
            auto model = std::make_shared<DtcDataModel>(code, record.description, getSystem(code),
                                                        Manufacturer::manufacturerToString(make));
            // A multimap inserts after the elements with an equal key: table order within a make.
            mData.emplace(make, std::move(model));
        }

        // There are at most as many distinct codes as records, so the index never rehashes while
        // it is filled.
        mIndex.reserve(mData.size());
        // Walking mData in key order gives each entry its make order. The generic records come
        // first only as long as Generic is the smallest make; getGenericCode and getTroubleCode
        // depend on that.
        for (const auto& [make, model] : mData) {
            CodeEntry& entry = mIndex[model->code];
            entry.records.push_back(model);
            if (make == Manufacturer::Generic)
                ++entry.genericCount;
        }
    } catch (...) {
        // Out of memory: leave nothing half-loaded; the next lookup loads again.
        mIndex.clear();
        mData.clear();
        // Leaving by exception keeps mInitFlag unset, which is what lets the next call_once run
        // init again.
        throw;
    }
}

std::string DtcReader::getSystem(const std::string& code)
{
    if (code.empty())
        return "Undefined";
    switch (code[0]) {
    case 'B':
        return "Body";
    case 'C':
        return "Chassis";
    case 'P':
        return "Powertrain";
    case 'U':
        return "Network";
    default:
        return "Undefined";
    }
}

// Decides by the first two characters whether an unlisted code belongs to a make. "P1234" gives
// "Unknown" because of P and 1, "P0420" gives "Generic", and so does a text shorter than two
// characters or with another first letter.
std::string DtcReader::getDefaultManufacturer(const std::string& code)
{
    if (code.size() < 2)
        return GENERIC;
    const char system = code[0];
    const char digit = code[1];
    bool manufacturerControlled = false;
    switch (system) {
    case 'P':
        manufacturerControlled = digit == '1' || digit == '3';
        break;
    case 'B':
    case 'C':
        manufacturerControlled = digit == '1' || digit == '2';
        break;
    case 'U':
        manufacturerControlled = digit == '1' || digit == '2' || digit == '3';
        break;
    default:
        break;
    }
    return manufacturerControlled ? UNKNOWN : GENERIC;
}

std::shared_ptr<DtcDataModel> DtcReader::makeDefaultRecord(const std::string& code)
{
    const std::string manufacturer = getDefaultManufacturer(code);
    // The description follows the manufacturer: an unlisted "P0xxx" reads as reserved, an unlisted
    // "P1xxx" as unknown. The comparison is by content, since the left side is a std::string.
    const char* description = manufacturer == GENERIC ? RESERVED_DESCRIPTION : UNKNOWN_DESCRIPTION;
    return std::make_shared<DtcDataModel>(code, description, getSystem(code), manufacturer);
}

std::shared_ptr<DtcDataModel> DtcReader::getGenericCode(const std::string& code)
{
    std::call_once(mInitFlag, init);
    std::shared_lock lock(mMutex);

    std::string description = RESERVED_DESCRIPTION;
    std::string manufacturer = GENERIC;
    const auto found = mIndex.find(code);
    // An entry may exist with makes' records only, so finding the code is not enough; genericCount
    // tells whether the front record is generic.
    if (found != mIndex.end() && found->second.genericCount > 0) {
        const DtcDataModel& first = *found->second.records.front();
        description = first.description;
        manufacturer = first.manufacturer;
    }
    // Builds a separate object, so a caller that alters it leaves the stored record untouched.
    return std::make_shared<DtcDataModel>(code, description, getSystem(code), manufacturer);
}

std::vector<std::shared_ptr<DtcDataModel>> DtcReader::getTroubleCodes(const std::string& code)
{
    std::call_once(mInitFlag, init);
    std::shared_lock lock(mMutex);

    const auto found = mIndex.find(code);
    if (found != mIndex.end())
        return found->second.records;

    return {makeDefaultRecord(code)};
}

std::shared_ptr<DtcDataModel> DtcReader::getTroubleCode(const std::string& code, Manufacturer::AutoManufacturer make)
{
    std::call_once(mInitFlag, init);
    std::shared_lock lock(mMutex);

    const auto found = mIndex.find(code);
    if (found != mIndex.end()) {
        const CodeEntry& entry = found->second;
        if (make != Manufacturer::Generic) {
            const std::string name = Manufacturer::manufacturerToString(make);
            // Starts behind the generic records: with one generic and two make records, it checks
            // indexes 1 and 2. Records carry the make's name and not its number, hence the text
            // comparison.
            for (std::size_t i = entry.genericCount; i < entry.records.size(); ++i) {
                if (entry.records[i]->manufacturer == name)
                    return entry.records[i];
            }
        }
        // Also reached when the make has no record of its own. With genericCount 0 the entry holds
        // other makes' records only, and the default record is returned instead.
        if (entry.genericCount > 0)
            return entry.records.front();
    }
    return makeDefaultRecord(code);
}

std::vector<std::shared_ptr<DtcDataModel>> DtcReader::getTroubleCodes()
{
    std::call_once(mInitFlag, init);
    std::shared_lock lock(mMutex);

    std::vector<std::shared_ptr<DtcDataModel>> result;
    result.reserve(mData.size());
    for (const auto& entry : mData)
        result.push_back(entry.second);
    // mData is ordered by make, so the copied pointers need sorting by code. Records equal in both
    // code and manufacturer may come out in either order.
    std::sort(result.begin(), result.end(),
              [](const std::shared_ptr<DtcDataModel>& a, const std::shared_ptr<DtcDataModel>& b) {
                  const int byCode = a->code.compare(b->code);
                  if (byCode != 0)
                      return byCode < 0;
                  return a->manufacturer < b->manufacturer;
              });
    return result;
}

} // namespace obd
