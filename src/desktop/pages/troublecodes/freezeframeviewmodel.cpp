#include "pages/troublecodes/freezeframeviewmodel.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "obd/framework/dtcdatamodel.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/parametermodel.h"
#include "tvn/troublecoderepository.h"
#include "ui/reports/freezeframescan.h"
#include "ui/reports/reportexport.h"
#include "ui/reports/troublecodereport.h"

namespace torvane {

namespace {

// The row of a value of the frame that could not be read, named as the
// report names it, with the failure as its one value.
std::shared_ptr<ParameterItemViewModel> failedParameterItem(obd::ParameterIdentifier::Id pid,
                                                            const std::shared_ptr<tvn::ParameterModel>& described)
{
    auto item = std::make_shared<ParameterItemViewModel>();
    item->supported = true;
    item->id = pid;
    item->identifier = QString::fromStdString(obd::ParameterIdentifier(pid).toString());
    item->name = failedFreezeFrameParameterName(pid, described);
    auto value = std::make_shared<SensorItemViewModel>();
    value->uid = static_cast<int>(pid) * 10;
    value->name = item->name;
    value->value = torvane::tr(TXT_Request_timeout_or_failure);
    item->sensors.append(value);
    return item;
}

} // namespace

FreezeFrameViewModel::FreezeFrameViewModel(std::shared_ptr<tvn::TroubleCodeRepository> repository)
    : m_repository(std::move(repository))
{
}

FreezeFrameViewModel::~FreezeFrameViewModel()
{
    // Tasks read the repository and deliver to this object: let them end.
    m_token.invalidate();
    m_token.waitForAll();
}

bool FreezeFrameViewModel::isConnected() const
{
    return m_repository && m_repository->isConnected();
}

void FreezeFrameViewModel::load(bool refresh)
{
    const int generation = m_token.next();
    emit busy(true);
    if (!isConnected()) {
        emit busy(false);
        return;
    }
    m_token.track(QtConcurrent::run(QThreadPool::globalInstance(), &FreezeFrameViewModel::loadTask, this, m_repository,
                                    refresh, generation));
}

void FreezeFrameViewModel::loadTask(const std::shared_ptr<tvn::TroubleCodeRepository>& repository, bool refresh,
                                    int generation)
{
    Dtcs dtcs;
    Parameters parameters;
    const auto publish = [&] {
        m_token.deliver(this, generation, [this, dtcs, parameters] { emit updated(dtcs, parameters); });
    };
    // The first frame without a code ends the scan; so does a read that
    // failed, which the page is told of: it says nothing of that frame or of
    // the frames after it, and the frames before it stay shown.
    const FreezeFrameScanEnd end = scanFreezeFrames(
        [&](uint8_t frame, bool* read) {
            if (!m_token.isCurrent(generation))
                return std::shared_ptr<obd::DtcDataModel>();
            return repository->getFreezeFrameTroubleCode(frame, refresh, read);
        },
        [&](int frame, const std::shared_ptr<obd::DtcDataModel>& code) {
            const auto number = static_cast<uint8_t>(frame);
            dtcs.insert(frame, buildTroubleCodeItemViewModel(code));
            publish();
            for (const auto pid : repository->getFreezeFramePids(number, refresh)) {
                if (!m_token.isCurrent(generation))
                    return false;
                // A value the frame holds but that could not be read keeps
                // its row, saying so; one the library has no parameter for
                // is left out.
                bool read = true;
                const auto parameter = repository->getFreezeFrameParameter(number, pid, refresh, &read);
                if (!read)
                    parameters[frame].push_back(failedParameterItem(pid, parameter));
                else if (parameter)
                    parameters[frame].push_back(buildParameterItemViewModel(parameter, true));
                else
                    continue;
                publish();
            }
            return m_token.isCurrent(generation);
        });
    publish();
    if (end.failed)
        m_token.deliver(this, generation, [this, frame = end.visited] { emit failed(frame); });
    m_token.deliver(this, generation, [this] { emit busy(false); });
}

void FreezeFrameViewModel::exportReport(const QString& fileName, QWidget* warningParent)
{
    if (fileName.isEmpty())
        return;
    auto repository = m_repository;
    m_token.track(
        startReportExport(this, warningParent, fileName, [repository] { return buildTroubleCodeReport(repository); }));
}

void FreezeFrameViewModel::discardPending()
{
    m_token.invalidate();
}

} // namespace torvane
