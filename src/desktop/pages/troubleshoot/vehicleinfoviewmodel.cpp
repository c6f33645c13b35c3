/*
 * Turns the ECU repository's records into the rows of the information page. A load takes a number
 * from the token, reads the parameters on the calling thread and starts a pool task that carries
 * the number. The task reads the records, builds the rows and delivers them through the token, so
 * a load that has been replaced or discarded brings nothing.
 */
#include "pages/troubleshoot/vehicleinfoviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <string>

#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/ecurepository.h"
#include "tvn/infodatamodel.h"

namespace torvane {

namespace {

// The record ids of the repository's rows that the page shows.
enum RecordId {
    kEcuName = 2,
    kEcuDescription = 3,
    kVin = 4,
    kCalibrationId = 5,
    kVerificationNumber = 6,
    kEngineSerialNumber = 7,
    kTypeApprovalNumber = 8,
    kLastItem = 13,
};

// The pointer still belongs to the records and is good only while they live; null when no record
// has the id.
const tvn::InfoDataModel* firstRecord(const VehicleInfoViewModel::Records& records, int id)
{
    for (const auto& record : records) {
        if (record && record->id == id)
            return record.get();
    }
    return nullptr;
}

// Every value of the records of that id, " / " after every non-empty text;
// "NA" without a record.
QString joinedValues(const VehicleInfoViewModel::Records& records, int id)
{
    // Tells records with empty texts, which give an empty string, from no record at all, which
    // gives "NA". The values "A", "" and "B" join to "A /  / B", while "" and "B" give just "B".
    bool found = false;
    QString text;
    for (const auto& record : records) {
        if (!record || record->id != id)
            continue;
        found = true;
        if (!text.isEmpty())
            text += QStringLiteral(" / ");
        text += QString::fromStdString(record->value);
    }
    return found ? text : torvane::tr(TXT_NA);
}

QString itemCaption(const tvn::InfoDataModel& record)
{
    switch (record.id) {
    case kEngineSerialNumber:
        return torvane::tr(TXT_Engine_Serial_Number);
    case kTypeApprovalNumber:
        return torvane::tr(TXT_Exhaust_Regulation_Or_Type_Approval_Number);
    default:
        return QString::fromStdString(record.name);
    }
}

} // namespace

VehicleInfoViewModel::VehicleInfoViewModel(std::shared_ptr<tvn::EcuRepository> repository)
    : m_repository(std::move(repository))
{
    // The row lists may cross threads in a queued connection: known to the
    // meta-object system under the names the signals give them.
    static const bool registered = [] {
        // The static initializer runs once, in the first view model's constructor; later ones find
        // the types registered.
        qRegisterMetaType<Parameters>("torvane::VehicleInfoViewModel::Parameters");
        qRegisterMetaType<Items>("torvane::VehicleInfoViewModel::Items");
        return true;
    }();
    (void)registered;
}

VehicleInfoViewModel::~VehicleInfoViewModel()
{
    // Tasks read the repository and deliver to this object: let them end.
    m_token.invalidate();
    // Invalidating first lets tasks that have not begun their read return at once; the wait then
    // lasts only for a read already running, which still uses this object.
    m_token.waitForAll();
}

bool VehicleInfoViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

void VehicleInfoViewModel::load(bool refresh)
{
    // Numbered before the connection check, so that a load without a connection also retires an
    // older one still running.
    const int generation = m_token.next();
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    Parameters parameters;
    for (const auto& parameter : m_repository->getParameters(refresh))
        parameters.append(buildParameterItemViewModel(parameter, m_repository->isSupported(parameter)));
    emit parametersUpdated(parameters);
    // The task holds its own reference to the repository but a plain pointer to this object, which
    // is why it is tracked for the destructor's wait.
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &VehicleInfoViewModel::loadInfo, this, m_repository,
                                    refresh, generation));
}

void VehicleInfoViewModel::discardPending()
{
    m_token.invalidate();
}

void VehicleInfoViewModel::loadInfo(const std::shared_ptr<tvn::EcuRepository>& repository, bool refresh, int generation)
{
    // A task that sat in the pool until its number was outdated ends here without asking the ECU
    // for anything.
    if (!m_token.isCurrent(generation))
        return;
    bool read = true;
    const Records records = repository->getEcuInfo(refresh, &read);
    Items items = buildItemViewModels(records, !read);
    // Rows and the end of busy travel in one delivery, so an outdated load loses both and cannot
    // end a newer load's busy state.
    m_token.deliver(this, generation, [this, items = std::move(items)] {
        emit itemsUpdated(items);
        emit busy(false);
    });
}

VehicleInfoViewModel::Items VehicleInfoViewModel::buildItemViewModels(const Records& records, bool failed)
{
    Items items;
    // With a failed read, a missing VIN arrives here as "NA" and is shown as a timeout or failure;
    // a VIN that was read keeps its text.
    const auto append = [&items, failed](const QString& caption, QString value) {
        if (failed && (value.isEmpty() || value == torvane::tr(TXT_NA)))
            value = torvane::tr(TXT_Request_timeout_or_failure);
        items.append(buildInfoItemViewModel(caption, value));
    };

    const tvn::InfoDataModel* name = firstRecord(records, kEcuName);
    const tvn::InfoDataModel* description = firstRecord(records, kEcuDescription);
    // Needs both records, otherwise the row is left out. "ECM" and "Engine" give "ECM - Engine";
    // an empty description gives "ECM" alone.
    if (name && description) {
        QString value = QString::fromStdString(name->value);
        if (!description->value.empty())
            value += QStringLiteral(" - ") + QString::fromStdString(description->value);
        append(torvane::tr(TXT_Electronic_Control_Unit_Description), value);
    }
    append(torvane::tr(TXT_Vehicle_Identification_Number), joinedValues(records, kVin));
    append(torvane::tr(TXT_Calibration_Identifications), joinedValues(records, kCalibrationId));
    append(torvane::tr(TXT_Calibration_Verification_Numbers), joinedValues(records, kVerificationNumber));
    // Ids 7 to 13, both included. One without a record gets no row, unlike the three rows above,
    // which are always present; of several records with one id the first is shown.
    for (int id = kEngineSerialNumber; id <= kLastItem; ++id) {
        if (const tvn::InfoDataModel* record = firstRecord(records, id))
            append(itemCaption(*record), QString::fromStdString(record->value));
    }
    return items;
}

} // namespace torvane
