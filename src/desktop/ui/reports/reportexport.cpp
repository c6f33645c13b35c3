/*
 * Asks for a target file and writes a report to it on a pool thread. The task builds the text,
 * encodes it as UTF-8 and hands it to the atomic file writer. Success ends silently; a failure is
 * logged and, if there is a context object, shown from that object's thread.
 */
#include "ui/reports/reportexport.h"

#include <QDir>
#include <QIODevice>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include "common/tracelogger.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/savefile.h"

namespace torvane {

QString askReportFileName(QWidget* parent)
{
    SaveFileQuestion question;
    question.caption = torvane::tr(TXT_Export);
    question.directory = QDir::homePath();
    question.filter = torvane::tr(TXT_Text_files) + QStringLiteral(" (*.txt)");
    question.suffix = QStringLiteral("txt");
    return askSaveFileName(parent, question);
}

QByteArray reportFileContents(const QString& report)
{
    // The added newline means that even an empty report gives a file of one byte.
    return (report + QLatin1Char('\n')).toUtf8();
}

QFuture<void> startReportExport(QObject* context, QWidget* warningParent, const QString& path,
                                std::function<QString()> build)
{
    // The context outlives the task (its owner waits for the future), so the
    // plain pointer is safe here; the widget may go any time, hence its guard.
    QPointer<QWidget> guardedParent(warningParent);
    return QtConcurrent::run(QThreadPool::globalInstance(), [context, guardedParent, path, build = std::move(build)] {
        // Calling an empty std::function would throw, so a missing builder counts as an empty
        // report.
        const QByteArray contents = reportFileContents(build ? build() : QString());
        QString reason;
        // A short write counts as a failure too, because the count must equal the full size.
        const bool saved = writeFileAtomically(
            path, [&contents](QIODevice& device) { return device.write(contents) == contents.size(); }, &reason);
        if (saved)
            return;
        LOG_ERROR << "Failed to save the report " << path.toStdString() << ": " << reason.toStdString();
        if (!context)
            return;
        // Queued to the context's thread because widgets must not be used from a pool thread. The
        // guard is read only when the call runs, and may be null by then.
        QMetaObject::invokeMethod(
            context, [guardedParent, path, reason] { showSaveFailure(guardedParent.data(), path, reason); },
            Qt::QueuedConnection);
    });
}

} // namespace torvane
