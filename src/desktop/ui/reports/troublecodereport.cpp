/*
 * Turns the codes and freeze frames of a repository into one text. The confirmed, pending and
 * permanent lists are read first, with a flag beside each that tells a failed read from an empty
 * list, and are then written in that order under the heading. The freeze frames follow: the scan
 * calls back with a frame and its code, the frame's parameters are read one by one, and their
 * lines go under that code. A null repository still gives a complete report, with three sections
 * that say the read failed.
 */
#include "ui/reports/troublecodereport.h"

#include "obd/framework/dtcdatamodel.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "tvn/sensorvaluemodel.h"
#include "tvn/troublecoderepository.h"
#include "ui/reports/freezeframescan.h"
#include "ui/reports/reporttext.h"

namespace torvane {

QString troubleCodeLine(const obd::DtcDataModel& code)
{
    // The four texts go in through a single arg() call, which replaces the markers in one pass;
    // with chained calls a "%2" inside a description would be taken for a marker.
    return QStringLiteral(" * %1: %2 (%3, %4)\n")
        .arg(QString::fromStdString(code.code), QString::fromStdString(code.description),
             QString::fromStdString(code.system), QString::fromStdString(code.manufacturer));
}

QString troubleCodeSection(const QString& title, const std::vector<std::shared_ptr<obd::DtcDataModel>>& codes,
                           bool read)
{
    QString section = reportSection(title);
    // The read flag counts only for an empty list: codes that did arrive are listed whatever it
    // says.
    if (codes.empty()) {
        section +=
            QStringLiteral(" * ") + torvane::tr(read ? TXT_none : TXT_Request_timeout_or_failure) + QLatin1Char('\n');
        return section;
    }
    for (const auto& code : codes) {
        // A null entry is left out without a line of its own, so a list of nothing but null
        // entries gives the bare title.
        if (code)
            section += troubleCodeLine(*code);
    }
    return section;
}

QString sensorValueLine(const QString& label, const tvn::SensorModel& sensor)
{
    const QString value = sensor.value ? QString::fromStdString(sensor.value->current) : QStringLiteral("--");
    return QStringLiteral(" * %1: %2\n").arg(label, value);
}

QString freezeFrameParameterLines(const tvn::ParameterModel& parameter)
{
    QString lines;
    // Counts null sensors too: with two sensors of which one is null, the line that remains is
    // still labelled "name / description". A parameter without sensors also counts as several, but
    // then the loop adds nothing.
    const bool several = parameter.sensors.size() != 1;
    const QString name = QString::fromStdString(parameter.name);
    for (const auto& sensor : parameter.sensors) {
        if (!sensor)
            continue;
        const QString label =
            several ? name + QStringLiteral(" / ") + QString::fromStdString(sensor->description) : name;
        lines += sensorValueLine(label, *sensor);
    }
    return lines;
}

QString failedFreezeFrameParameterName(obd::ParameterIdentifier::Id pid,
                                       const std::shared_ptr<tvn::ParameterModel>& described)
{
    return QString::fromStdString(described ? described->name : obd::ParameterIdentifier(pid).toString());
}

QString failedFreezeFrameParameterLine(obd::ParameterIdentifier::Id pid,
                                       const std::shared_ptr<tvn::ParameterModel>& described)
{
    return QStringLiteral(" * %1: %2\n")
        .arg(failedFreezeFrameParameterName(pid, described), torvane::tr(TXT_Request_timeout_or_failure));
}

QString freezeFrameSection(const QString& title, const obd::DtcDataModel& code, const QString& valueLines)
{
    return reportSection(title) + troubleCodeLine(code) + valueLines;
}

QString buildTroubleCodeReport(const std::shared_ptr<tvn::TroubleCodeRepository>& repository)
{
    // The flags start as false so that, without a repository, the empty lists read as failed and
    // not as "none".
    bool confirmedRead = false;
    bool pendingRead = false;
    bool permanentRead = false;
    tvn::TroubleCodeRepository::Codes confirmed;
    tvn::TroubleCodeRepository::Codes pending;
    tvn::TroubleCodeRepository::Codes permanent;
    if (repository) {
        confirmed = repository->getConfirmedCodes(false, &confirmedRead);
        pending = repository->getPendingCodes(false, &pendingRead);
        permanent = repository->getPermanentCodes(false, &permanentRead);
    }

    QString report = reportHeading(torvane::tr(TXT_Trouble_Codes));
    report += troubleCodeSection(torvane::tr(TXT_Confirmed_Diagnostic_Trouble_Codes), confirmed, confirmedRead);
    report += troubleCodeSection(torvane::tr(TXT_Pending_Diagnostic_Trouble_Codes), pending, pendingRead);
    report += troubleCodeSection(torvane::tr(TXT_Permanent_Diagnostic_Trouble_Codes), permanent, permanentRead);

    // Frames are stored from 0 up; the first without a code ends them. A read
    // that failed ends them too, but the frame it failed on gets its section:
    // the frames after the last one written are not known to be none.
    if (repository) {
        const auto frameTitle = [](int frame) {
            return torvane::tr(TXT_Freeze_Frame) + QStringLiteral(" #") + QString::number(frame);
        };
        const FreezeFrameScanEnd end = scanFreezeFrames(
            [&](uint8_t frame, bool* read) { return repository->getFreezeFrameTroubleCode(frame, false, read); },
            [&](int frame, const std::shared_ptr<obd::DtcDataModel>& code) {
                // The scan counts frames as int, while the repository is asked with an eight-bit
                // number; the title keeps the int.
                const auto number = static_cast<uint8_t>(frame);
                // A value that could not be read keeps its line, saying so.
                QString values;
                for (const auto pid : repository->getFreezeFramePids(number, false)) {
                    // Starts as true, so only a call that clears the flag counts as failed. A
                    // failed value gets its line even when the parameter is null, named by its PID
                    // then; a null parameter without a failure leaves no line.
                    bool read = true;
                    const auto parameter = repository->getFreezeFrameParameter(number, pid, false, &read);
                    if (!read)
                        values += failedFreezeFrameParameterLine(pid, parameter);
                    else if (parameter)
                        values += freezeFrameParameterLines(*parameter);
                }
                // Dereferences the code, so this relies on the scan calling back only for frames
                // that have one.
                report += freezeFrameSection(frameTitle(frame), *code, values);
                return true;
            });
        // An empty list with the read flag false gives this frame the same failure line as a
        // failed code list, under a title numbered by end.visited.
        if (end.failed)
            report += troubleCodeSection(frameTitle(end.visited), {}, false);
    }
    return report + reportClosingLine();
}

} // namespace torvane
