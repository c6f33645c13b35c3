/*
 * Builds the ECU information page as a list of numbered rows, and the list of parameters the ECU
 * offers. The row helpers share cached rows and expect `m_infoLock` to be held by the public
 * method that calls them; parameters have a lock of their own. A helper reports a failed read by
 * setting the caller's flag to false and never sets it back to true, so one flag covers the whole
 * list. Rows that failed are returned but not cached, and connection or ECU events drop everything
 * cached.
 */
#include "tvn/ecurepository.h"

#include <utility>

#include "tvn/fetched.h"
#include "tvn/parametermodelbuilder.h"

namespace tvn {

namespace {

// Shown as the value of a row, like real data. Code that needs the real value must therefore ask
// whether it is supported and not look at the text alone.
constexpr const char* NOT_SUPPORTED = "Not supported by the vehicle";

std::shared_ptr<InfoDataModel> MakeRow(int id, std::string name, std::string value)
{
    return std::make_shared<InfoDataModel>(id, std::move(name), std::move(value));
}

} // namespace

EcuRepository::Services EcuRepository::build(const std::shared_ptr<obd::IObdTorvane>& facade)
{
    Services services;
    services.connection = obd::ConnectionServiceBuilder::create(facade);
    services.ecu = obd::EcuServiceBuilder::create(facade, services.connection);
    return services;
}

EcuRepository::EcuRepository(const std::shared_ptr<obd::IObdTorvane>& facade)
    : EcuRepository(build(facade))
{
}

EcuRepository::EcuRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                             std::shared_ptr<obd::IEcuService> ecuService)
    : EcuRepository(Services{std::move(connectionService), std::move(ecuService)})
{
}

EcuRepository::EcuRepository(Services services)
    : m_connectionService(std::move(services.connection))
    , m_ecuService(std::move(services.ecu))
{
    // Comes after the members are built, because an event may call clearCache, which takes the
    // locks and resets the items.
    if (m_connectionService)
        attachTo(m_connectionService.get());
}

EcuRepository::~EcuRepository()
{
    if (m_connectionService)
        detachFrom(m_connectionService.get());
}

EcuRepository::Rows EcuRepository::getEcuInfo(bool refresh, bool* ok)
{
    // Held across the requests too, so concurrent callers wait and then find the rows cached. The
    // mutex must not be taken again by the helpers below.
    std::lock_guard<std::mutex> lock(m_infoLock);
    bool read = true;
    Rows rows;
    // Null means that there is no such row to show, so it is left out without counting as a
    // failure.
    auto append = [&rows](std::shared_ptr<InfoDataModel> row) {
        if (row)
            rows.push_back(std::move(row));
    };
    append(getStandard());
    append(getProtocol());
    append(getEcuName());
    append(getEcuDescription());
    bool vinSupported = false;
    append(getVin(refresh, read, vinSupported));
    // getCalids returns a list of its own, so moving the pointers out of it leaves the cached rows
    // intact.
    for (auto& row : getCalids(refresh, read))
        append(std::move(row));
    for (auto& row : getCvns(refresh, read))
        append(std::move(row));
    using E = obd::IEcuService;
    // From here on the rows are optional: an item that the ECU does not support gives no row,
    // whereas the VIN and the two lists above give a "not supported" row.
    append(getItem(m_esn, 7, "Engine Serial Number", &E::isEngineSerialNumberSupported, &E::fetchEngineSerialNumber,
                   refresh, read));
    append(getItem(m_erotan, 8, "Exhaust Regulation Or Type Approval Number", &E::isErotanSupported, &E::fetchErotan,
                   refresh, read));
    append(getItem(m_gtrNumber, 9, "WWH-OBD GTR Number", &E::isGtrNumberSupported, &E::fetchGtrNumber, refresh, read));
    append(getItem(m_fueledEngineOperation, 10, "Fueled Engine Operation Ignition Cycle Counter",
                   &E::isFueledEngineOperationSupported, &E::fetchFueledEngineOperation, refresh, read));
    append(getItem(m_certificationTestGroup, 11, "Certification Test Group/Engine Family Number",
                   &E::isCertificationTestGroupSupported, &E::fetchCertificationTestGroup, refresh, read));
    append(getItem(m_distanceTraveledSinceEvap, 12, "Distance Traveled Since Evap Monitoring Decision",
                   &E::isDistanceTraveledSinceEvapSupported, &E::fetchDistanceTraveledSinceEvap, refresh, read));
    append(getItem(m_motorcycleCategoryTypeApproval, 13, "Applicable Motorcycle Category for Type Approval",
                   &E::isMotorcycleCategoryTypeApprovalSupported, &E::fetchMotorcycleCategoryTypeApproval, refresh,
                   read));
    SetOk(ok, read);
    return rows;
}

std::shared_ptr<std::string> EcuRepository::getIdentificationNumber(bool refresh, bool* ok)
{
    std::lock_guard<std::mutex> lock(m_infoLock);
    bool read = true;
    bool supported = false;
    const auto row = getVin(refresh, read, supported);
    SetOk(ok, read);
    // Three results are possible: an unsupported VIN gives null with `ok` true, a failed read
    // gives an empty string with `ok` false, and a read VIN gives its text with `ok` true.
    return supported ? std::make_shared<std::string>(row->value) : nullptr;
}

std::shared_ptr<InfoDataModel> EcuRepository::getStandard()
{
    const std::string text = m_ecuService ? m_ecuService->standardDescription() : std::string();
    return text.empty() ? nullptr : MakeRow(0, "OBD Requirements", text);
}

std::shared_ptr<InfoDataModel> EcuRepository::getProtocol()
{
    const std::string text = m_ecuService ? m_ecuService->transportProtocolDescription() : std::string();
    return text.empty() ? nullptr : MakeRow(1, "Protocol", text);
}

std::shared_ptr<InfoDataModel> EcuRepository::getEcuName()
{
    // Unlike the standard and the protocol, this row is made even when its text is empty. None of
    // these first four rows is cached here.
    return MakeRow(2, "ECU Name", m_ecuService ? m_ecuService->ecuName() : std::string());
}

std::shared_ptr<InfoDataModel> EcuRepository::getEcuDescription()
{
    return MakeRow(3, "ECU Description", m_ecuService ? m_ecuService->ecuDescription() : std::string());
}

std::shared_ptr<InfoDataModel> EcuRepository::getVin(bool refresh, bool& ok, bool& supported)
{
    if (!refresh && m_vin) {
        supported = m_vinSupported;
        return *m_vin;
    }
    supported = m_ecuService && m_ecuService->isVinSupported();
    std::string value = NOT_SUPPORTED;
    // Stays true for an unsupported VIN, so the "not supported" row is cached like a real one and
    // is not worked out again on each call.
    bool read = true;
    if (supported) {
        value = m_ecuService->fetchVin();
        // A vehicle that supports the VIN always has one.
        read = !value.empty();
    }
    auto row = MakeRow(4, "Vehicle Identification Number", std::move(value));
    if (read) {
        // The row and its flag are stored together, as a cached row is returned with the flag that
        // belongs to it. After a failed read both keep their earlier values, while the caller gets
        // the row with the empty text.
        m_vin = row;
        m_vinSupported = supported;
    } else {
        ok = false;
    }
    return row;
}

EcuRepository::Rows EcuRepository::getCalids(bool refresh, bool& ok)
{
    return getRowList(m_calids, 5, "Calibration Identification", "Calibration Identifications",
                      &obd::IEcuService::isCalibrationIdsSupported, &obd::IEcuService::fetchCalibrationIds, refresh,
                      ok);
}

EcuRepository::Rows EcuRepository::getCvns(bool refresh, bool& ok)
{
    return getRowList(m_cvns, 6, "Calibration Verification Number", "Calibration Verification Numbers",
                      &obd::IEcuService::isCalibrationVerificationNumbersSupported,
                      &obd::IEcuService::fetchCalibrationVerificationNumbers, refresh, ok);
}

EcuRepository::Rows EcuRepository::getRowList(RowList& item, int id, const char* singular, const char* plural,
                                              SupportQuery supportQuery, ListRead read, bool refresh, bool& ok)
{
    if (!refresh && item)
        return *item;
    Rows rows;
    if (!m_ecuService || !(m_ecuService.get()->*supportQuery)()) {
        // "Not supported" is a valid answer, so it is cached and `ok` is left alone.
        rows.push_back(MakeRow(id, plural, NOT_SUPPORTED));
        item = rows;
        return rows;
    }
    const std::vector<std::string> texts = (m_ecuService.get()->*read)();
    // A single text gets the plain name, such as "Calibration Identification". Two texts are
    // numbered from zero: "Calibration Identification #0" and "Calibration Identification #1".
    if (texts.size() == 1) {
        rows.push_back(MakeRow(id, singular, texts.front()));
    } else {
        for (std::size_t i = 0; i < texts.size(); ++i)
            rows.push_back(MakeRow(id, std::string(singular) + " #" + std::to_string(i), texts[i]));
    }
    // A supported list always holds at least one entry: none is a failed read.
    if (texts.empty())
        ok = false;
    else
        item = rows;
    return rows;
}

std::shared_ptr<InfoDataModel> EcuRepository::getItem(Row& item, int id, const char* name, SupportQuery supportQuery,
                                                      TextRead read, bool refresh, bool& ok)
{
    if (!refresh && item)
        return *item;
    // Without support no request is sent. A row from an earlier read is still returned, even on a
    // refresh; otherwise the result is null and the page has no such row.
    if (!m_ecuService || !(m_ecuService.get()->*supportQuery)())
        return item ? *item : nullptr;
    auto row = MakeRow(id, name, (m_ecuService.get()->*read)());
    // An empty text from a supported item counts as a failed read. The row is shown with no value,
    // and the item keeps what it held, so a first failure is asked again next time.
    if (row->value.empty()) {
        ok = false;
        return row;
    }
    item = row;
    return row;
}

std::vector<std::shared_ptr<ParameterModel>> EcuRepository::getParameters(bool refresh)
{
    // Separate from `m_infoLock`, so reading the parameters does not wait for a running read of
    // the information rows.
    std::lock_guard<std::mutex> lock(m_parametersLock);
    if (!refresh && m_parameters)
        return *m_parameters;
    std::vector<std::shared_ptr<ParameterModel>> parameters;
    if (m_ecuService) {
        for (const auto& data : m_ecuService->fetchParameters()) {
            if (data)
                parameters.push_back(ParameterModelBuilder::build(data));
        }
    }
    // An empty list is not stored, so the next call asks again. When a refresh comes back empty,
    // the caller gets the empty list but the earlier one stays for calls without refresh.
    if (!parameters.empty())
        m_parameters = parameters;
    return parameters;
}

bool EcuRepository::isSupported(const std::shared_ptr<ParameterModel>& parameter) const
{
    // Asks the service by the parameter's `pid` on each call, without the cached list or its lock.
    // A null parameter or a missing service gives false.
    return parameter && m_ecuService && m_ecuService->isSupported(parameter->pid);
}

bool EcuRepository::isConnected() const
{
    return m_connectionService && m_connectionService->isConnected();
}

void EcuRepository::clearCache()
{
    {
        // The inner block frees this lock before the next one is taken. The two are never held
        // together, so there is no lock order to keep.
        std::lock_guard<std::mutex> lock(m_infoLock);
        m_vin.reset();
        m_vinSupported = false;
        m_calids.reset();
        m_cvns.reset();
        m_esn.reset();
        m_erotan.reset();
        m_gtrNumber.reset();
        m_fueledEngineOperation.reset();
        m_certificationTestGroup.reset();
        m_distanceTraveledSinceEvap.reset();
        m_motorcycleCategoryTypeApproval.reset();
    }
    std::lock_guard<std::mutex> lock(m_parametersLock);
    m_parameters.reset();
}

void EcuRepository::onConnectionOpened()
{
    clearCache();
}

void EcuRepository::onEcuChanged()
{
    // Cached rows and parameters are not marked with their ECU, so they must go when it changes.
    clearCache();
}

void EcuRepository::onConnectionClosed()
{
    clearCache();
}

} // namespace tvn
