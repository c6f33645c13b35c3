#pragma once

#include <memory>
#include <vector>

#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/parameterdatamodel.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/framework/sensordatamodel.h"
#include "obd/obdexport.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"

namespace obd {

// The trouble codes of the current ECU: the code lists, the lamp, distances
// and run times, freeze frames, and clearing. Every call sends its request
// and waits for the answer; failures come back as empty results.
class OBD_EXPORT ITroubleCodeService {
public:
    // The malfunction indicator lamp; handed out as a pointer so that a
    // missing answer (empty) differs from a lamp that is off.
    enum MilStatus {
        Off = 0,
        On = 1,
    };

    ITroubleCodeService();
    ITroubleCodeService(const ITroubleCodeService& other);
    ITroubleCodeService& operator=(const ITroubleCodeService& other);
    virtual ~ITroubleCodeService();

    // Service 03, 07 and 0A: one record per database entry of each code, in
    // the order of the answer. An empty list is "no codes" only when `ok`
    // (if given) is set true; it is set false when the list could not be
    // read (not connected, no answer of the current ECU, an unusable answer).
    virtual std::vector<std::shared_ptr<DtcDataModel>> fetchConfirmedCodes(bool* ok = nullptr) = 0;
    virtual std::vector<std::shared_ptr<DtcDataModel>> fetchPendingCodes(bool* ok = nullptr) = 0;
    virtual std::vector<std::shared_ptr<DtcDataModel>> fetchPermanentCodes(bool* ok = nullptr) = 0;
    // Empty when the current ECU's status could not be read.
    virtual std::shared_ptr<MilStatus> fetchMilStatus() = 0;
    // Distance with the lamp on (true) or since the codes were cleared (false);
    // empty when the ECU does not report it or the read failed.
    virtual std::shared_ptr<SensorDataModel> fetchDistance(bool milOn) = 0;
    // Engine run time with the lamp on (true) or since the codes were cleared (false).
    virtual std::shared_ptr<SensorDataModel> fetchRuntime(bool milOn) = 0;
    // The code that stored the frame; empty when there is none. `ok` (if
    // given) tells whether the frame was read: the current ECU answered it,
    // or answered nothing for it twice but answered its status (PID 01) in
    // between, as ECUs do for a frame they do not hold.
    virtual std::shared_ptr<DtcDataModel> fetchFreezeFrameTroubleCode(unsigned char frame, bool* ok = nullptr) = 0;
    // The PIDs that the frame holds, without the status, code and bitmap PIDs.
    virtual std::vector<ParameterIdentifier::Id> fetchFreezeFramePids(unsigned char frame) = 0;
    // One parameter of the frame with its sensors and values. `ok` (if
    // given) tells whether the value was read: false when there is no
    // current ECU, the request failed or the current ECU's answer could not
    // be decoded; true for an id the library has no parameter for (empty:
    // nothing of it can be read).
    virtual std::shared_ptr<ParameterDataModel>
    fetchFreezeFrameParameter(unsigned char frame, ParameterIdentifier::Id id, bool* ok = nullptr) = 0;
    // Service 04; true when the current ECU acknowledged the clearing.
    virtual bool resetCodes() const = 0;
    // The same; when the ECU refused, `refusal` is the text of its
    // negative-response code, else empty (no answer, or cleared).
    virtual bool resetCodes(std::string& refusal) const
    {
        refusal.clear();
        return resetCodes();
    }
};

namespace TroubleCodeServiceBuilder {

// A new service on every call; empty only when it could not be made.
OBD_EXPORT std::shared_ptr<ITroubleCodeService> create(const std::shared_ptr<IObdTorvane>& facade,
                                                       std::shared_ptr<IConnectionService> connectionService);

} // namespace TroubleCodeServiceBuilder

} // namespace obd
