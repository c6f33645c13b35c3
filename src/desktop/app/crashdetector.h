#pragma once

#include <QObject>
#include <QString>

namespace torvane {

// Finds the dumps an earlier crash left in the data folder ("*.dmp", by name
// ignoring case; regular files only, never a link) and sends each, with its
// log "<dump>.log" when that is a regular file, through one CrashUploader.
// A dump and its log are removed once the service has accepted them;
// otherwise they stay for the next start. A log without its dump is never
// touched.
//
// The folder keeps at most kMaxKeptDumps dumps: older ones (by modification
// time) are removed with their logs before anything is sent. Without a
// crash-upload address nothing is sent and the dumps are kept.
class CrashDetector : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxKeptDumps = 10;

    explicit CrashDetector(QObject* parent = nullptr);
    ~CrashDetector() override;

    // True when at least one dump was found.
    bool detect(const QString& dataFolder);

    // Tests: the transfer time-out of the uploads this detector starts.
    void setTransferTimeout(int milliseconds);

    // Removes a file; an empty name does nothing.
    static void removeFile(const QString& file);

public slots:
    void onUploadFinished(bool success, const QString& dumpFile, const QString& logFile);

private:
    int m_transferTimeoutMs;
};

} // namespace torvane
