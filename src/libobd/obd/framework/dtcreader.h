#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "obd/ecus/manufacturer.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/obdexport.h"

namespace obd {

// The built-in trouble-code database. Loaded once, on the first lookup from
// any thread; read-only afterwards, so any number of threads may look up at once.
class DtcReader {
public:
    DtcReader() = delete;

    // "Body", "Chassis", "Powertrain" or "Network" by the code's first letter,
    // "Undefined" otherwise. Does not load the database.
    static std::string getSystem(const std::string& code);

    // A new record of the code with its generic description; "ISO/SAE Reserved"
    // when the database has no generic entry for it.
    static std::shared_ptr<DtcDataModel> getGenericCode(const std::string& code);

    // Every stored record of the code (exact, case-sensitive match) in make
    // order, shared with all callers; a single default record when none is stored.
    OBD_EXPORT static std::vector<std::shared_ptr<DtcDataModel>> getTroubleCodes(const std::string& code);

    // The one record of the code for a car of the make: that make's stored
    // record when there is one (the first in table order), else the generic
    // one, else the default record that getTroubleCodes(code) gives for a
    // code the database does not hold. Other makes' records are never
    // chosen; Generic asks for the generic record.
    OBD_EXPORT static std::shared_ptr<DtcDataModel> getTroubleCode(const std::string& code,
                                                                   Manufacturer::AutoManufacturer make);

    // Every stored record, sorted by code and then by make name.
    OBD_EXPORT static std::vector<std::shared_ptr<DtcDataModel>> getTroubleCodes();

private:
    struct comparer {
        bool operator()(Manufacturer::AutoManufacturer a, Manufacturer::AutoManufacturer b) const { return a < b; }
    };

    // The records of one code text, in make order; the generic ones come first.
    struct CodeEntry {
        std::vector<std::shared_ptr<DtcDataModel>> records;
        std::size_t genericCount = 0;
    };

    static void init();
    static std::string getDefaultManufacturer(const std::string& code);
    // The record of a code the database does not hold.
    static std::shared_ptr<DtcDataModel> makeDefaultRecord(const std::string& code);

    static std::multimap<Manufacturer::AutoManufacturer, std::shared_ptr<DtcDataModel>, comparer> mData;
    // Index of mData by code text, built with it.
    static std::unordered_map<std::string, CodeEntry> mIndex;
    static std::shared_mutex mMutex;
    static std::once_flag mInitFlag;
};

} // namespace obd
