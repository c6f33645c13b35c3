/*
 * Sends the dumps of earlier crashes and deletes them once delivered. detect() lists the dumps,
 * trims the folder and starts one uploader per dump without waiting for any; each outcome arrives
 * later in onUploadFinished(), through the event loop. A failed upload changes nothing on disk, so
 * the next detect() finds the same files again.
 */
#include "app/crashdetector.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include "app/crashuploader.h"
#include "services/constants.h"

namespace torvane {

namespace {

// The log beside a dump, when it is a regular file (a link is never read).
QString logOf(const QString& dumpPath)
{
    const QString log = dumpPath + QStringLiteral(".log");
    const QFileInfo info(log);
    // isFile() follows links, so the link test is needed as well.
    return info.isFile() && !info.isSymLink() ? log : QString();
}

} // namespace

CrashDetector::CrashDetector(QObject* parent)
    : QObject(parent)
    , m_transferTimeoutMs(CrashUploader::kTransferTimeoutMs)
{
}

CrashDetector::~CrashDetector() = default;

void CrashDetector::setTransferTimeout(int milliseconds)
{
    m_transferTimeoutMs = milliseconds;
}

bool CrashDetector::detect(const QString& dataFolder)
{
    QFileInfoList dumps =
        QDir(dataFolder)
            .entryInfoList({QStringLiteral("*.dmp")}, QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    if (dumps.isEmpty())
        return false;

    // The newest ones are kept; the rest go with their logs.
    if (dumps.size() > kMaxKeptDumps) {
        QFileInfoList byAge = dumps;
        // Newest first, on a copy, so that the upload list keeps its name order. With 12 dumps,
        // indexes 10 and 11 here, the two oldest, are removed.
        std::stable_sort(byAge.begin(), byAge.end(),
                         [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
        for (int i = kMaxKeptDumps; i < byAge.size(); ++i) {
            const QString dump = byAge.at(i).absoluteFilePath();
            removeFile(dump);
            removeFile(logOf(dump));
            dumps.removeOne(byAge.at(i));
        }
    }

    const QUrl url(crashIngestUrl());
    // Trimming is already done by now, and the result tells of dumps found, not of uploads
    // started.
    if (url.isEmpty())
        return true;
    for (const QFileInfo& entry : dumps) {
        // Made without a parent: it deletes itself after finished, even when the detector is gone
        // by then.
        auto* uploader = new CrashUploader(url);
        uploader->setTransferTimeout(m_transferTimeoutMs);
        connect(uploader, &CrashUploader::finished, this, &CrashDetector::onUploadFinished);
        connect(uploader, &CrashUploader::finished, uploader, &QObject::deleteLater);
        const QString dump = entry.absoluteFilePath();
        uploader->upload(dump, logOf(dump));
    }
    return true;
}

void CrashDetector::onUploadFinished(bool success, const QString& dumpFile, const QString& logFile)
{
    if (!success)
        return;
    removeFile(dumpFile);
    // Empty when there was no log or it could not be read for the upload, so an unsent log is
    // kept.
    removeFile(logFile);
}

void CrashDetector::removeFile(const QString& file)
{
    if (file.isEmpty())
        return;
    QFile::remove(file);
}

} // namespace torvane
