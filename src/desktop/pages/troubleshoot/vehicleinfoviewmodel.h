#pragma once

#include <QList>
#include <QObject>

#include <memory>
#include <vector>

#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/loadtoken.h"

namespace tvn {
class EcuRepository;
struct InfoDataModel;
} // namespace tvn

namespace torvane {

// The information of the current ECU for the vehicle information page: the
// parameters the software knows, each marked supported or not by the ECU
// (read from the repository's catalogue on the calling thread; it sends
// nothing to the car), and the ECU's identification rows (ECU description,
// VIN, calibration ids and verification numbers, the optional service 09
// items), read on the global thread pool.
//
// Loads are numbered (LoadToken): only the newest load's rows reach the page
// and only its end reports busy(false), so an earlier, slower load (the
// previous ECU, the previous connection) never overwrites newer rows or ends
// the busy state of a load still running. The destructor waits for the tasks.
class VehicleInfoViewModel : public QObject {
    Q_OBJECT
public:
    using Parameters = QList<std::shared_ptr<ParameterItemViewModel>>;
    using Items = QList<std::shared_ptr<InfoItemViewModel>>;
    using Records = std::vector<std::shared_ptr<tvn::InfoDataModel>>;

    explicit VehicleInfoViewModel(std::shared_ptr<tvn::EcuRepository> repository);
    ~VehicleInfoViewModel() override;

    // GUI thread. busy(true); without a connection busy(false) and nothing
    // else. Otherwise parametersUpdated at once, then itemsUpdated and
    // busy(false) when the pool task has read the ECU.
    void load(bool refresh);
    // GUI thread. Drops whatever is still on its way (the link went down).
    void discardPending();
    bool isConnected() const;

    // The information rows of the records, in display order. `failed`: the
    // repository could not read every item, so a row left empty or "NA" says
    // the read failed instead of claiming the ECU has nothing.
    static Items buildItemViewModels(const Records& records, bool failed = false);

signals:
    void busy(bool busy);
    void parametersUpdated(const torvane::VehicleInfoViewModel::Parameters& parameters);
    void itemsUpdated(const torvane::VehicleInfoViewModel::Items& items);

private:
    void loadInfo(const std::shared_ptr<tvn::EcuRepository>& repository, bool refresh, int generation);

    std::shared_ptr<tvn::EcuRepository> m_repository;
    LoadToken m_token;
};

} // namespace torvane
