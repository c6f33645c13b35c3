#include "services/settings/settings.h"

#include "common/tracelogger.h"
#include "services/constants.h"
#include "services/settings/lockedsettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace torvane {
namespace {

struct Store {
    Store();

    // The problems met while opening, told once the store exists.
    std::vector<SettingsProblem> initial;
    std::atomic<bool> told{false};

    std::mutex lock;
    std::unique_ptr<LockedSettings> settings;
    // A write failed: the next call opens the file anew, so the status tells
    // of the writes after it.
    bool renew = false;
    bool setAside = false;
};

void report(const SettingsProblem& problem);

Store& store()
{
    static Store instance;
    // Told here rather than while the instance is made, so a handler may use
    // the store.
    if (!instance.told.exchange(true)) {
        for (const SettingsProblem& problem : instance.initial)
            report(problem);
        instance.initial.clear();
    }
    return instance;
}

QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

// A value longer than any the program writes comes from a file edited by
// hand or damaged: it is cut after whole characters.
std::string boundedText(const QString& key, QString text)
{
    if (text.size() <= kMaxStoredTextLength)
        return text.toStdString();
    LOG_ERROR << "The setting " << key.toStdString() << " holds " << text.size() << " characters; the first "
              << kMaxStoredTextLength << " are used";
    text.truncate(kMaxStoredTextLength);
    if (text.back().isHighSurrogate())
        text.chop(1);
    return text.toStdString();
}

std::mutex g_handlerLock;
Settings::ProblemHandler g_handler;
std::vector<SettingsProblem> g_pending;

// Caller holds no store lock: the handler may read the settings.
void report(const SettingsProblem& problem)
{
    if (problem.kind == SettingsProblem::Kind::Damaged)
        LOG_ERROR << "The settings file " << problem.file.toStdString()
                  << " could not be read cleanly; a copy was kept as " << problem.detail.toStdString();
    else
        LOG_ERROR << "Failed to save the settings to " << problem.file.toStdString() << ": "
                  << problem.detail.toStdString();
    // Called under the lock, so a handler being removed is never called
    // after: handlers only hand the problem on.
    std::lock_guard lock(g_handlerLock);
    if (g_handler)
        g_handler(problem);
    else
        g_pending.push_back(problem);
}

// Why a write of the file fails, in the system's words, as far as can be
// found without touching the file.
QString writeFailureReason(const QString& file)
{
    const QFileInfo info(file);
    const QFileInfo folder(info.absolutePath());
    if (info.isDir())
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    if (!folder.isDir())
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    if ((info.exists() && !info.isWritable()) || !folder.isWritable())
        return QString::fromLocal8Bit(std::strerror(EACCES));
    // A full disk: a write as large as the file fails.
    QSaveFile probe(file);
    if (!probe.open(QIODevice::WriteOnly))
        return probe.errorString();
    const QByteArray block(static_cast<qsizetype>(std::max<qint64>(info.size(), 4096)), '\n');
    QString reason;
    if (probe.write(block) != block.size() || !probe.flush())
        reason = probe.errorString();
    probe.cancelWriting();
    return reason.isEmpty() ? QStringLiteral("the file could not be written") : reason;
}

// Caller holds the lock; the problem, if any, is told after it is released.
bool checkWritten(Store& s, SettingsProblem& problem)
{
    if (s.settings->status() == QSettings::NoError)
        return true;
    problem.kind = SettingsProblem::Kind::NotSaved;
    problem.file = s.settings->fileName();
    problem.detail = writeFailureReason(problem.file);
    s.renew = true;
    return false;
}

void afterDeferredWrite()
{
    Store& s = store();
    SettingsProblem problem;
    bool written = true;
    {
        std::lock_guard lock(s.lock);
        written = !s.settings || checkWritten(s, problem);
    }
    if (!written)
        report(problem);
}

std::unique_ptr<LockedSettings> makeSettings(Store& s)
{
    auto settings =
        std::make_unique<LockedSettings>(QStringLiteral("obdtorvane"), QStringLiteral("OBDTorvane"), s.lock);
    settings->setAfterDeferredWrite(afterDeferredWrite);
    return settings;
}

// "<file>.damaged-<time>", a name no file has yet.
QString asideName(const QString& file)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = file + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = file + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    return name;
}

// A copy of the file, or the file itself moved when it cannot be copied (it
// could not be read either); the path it went to, empty when neither worked.
// Caller holds the lock.
QString setAside(const QString& file)
{
    const QString copy = asideName(file);
    if (QFileInfo(file).isFile() && QFile::copy(file, copy))
        return copy;
    if (QFile::rename(file, copy))
        return copy;
    return {};
}

// Opens the file; one that was not read cleanly is set aside before anything
// is written. Caller holds the lock.
std::vector<SettingsProblem> open(Store& s)
{
    std::vector<SettingsProblem> problems;
    s.settings = makeSettings(s);
    s.renew = false;
    const QString file = s.settings->fileName();
    // QSettings reads the file on first use: its status tells of the read
    // only after it.
    s.settings->allKeys();
    const QSettings::Status status = s.settings->status();
    if (status == QSettings::NoError || !QFileInfo::exists(file))
        return problems;
    const QString copy = setAside(file);
    s.setAside = true;
    problems.push_back({SettingsProblem::Kind::Damaged, file, copy});
    if (status == QSettings::FormatError && !copy.isEmpty() && QFileInfo(file).isFile()) {
        // What could be read is written back whole, so the file is clean
        // again and a later status speaks of later writes only.
        for (const QString& key : s.settings->allKeys())
            s.settings->setValue(key, s.settings->value(key));
        s.settings->sync();
    }
    s.settings = makeSettings(s);
    s.settings->allKeys();
    SettingsProblem problem;
    if (s.settings->status() != QSettings::NoError && !checkWritten(s, problem))
        problems.push_back(problem);
    return problems;
}

Store::Store()
{
    std::lock_guard guard(lock);
    initial = open(*this);
}

// Caller holds the lock.
LockedSettings& settingsOf(Store& s)
{
    if (s.renew) {
        // The old object may still be in its deferred write on the
        // application's thread: it goes there, after it.
        LockedSettings* old = s.settings.release();
        if (QCoreApplication::instance())
            old->deleteLater();
        else
            delete old;
        s.settings = makeSettings(s);
        s.renew = false;
    }
    return *s.settings;
}

} // namespace

bool Settings::setInt(const std::string& key, int value)
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    settingsOf(s).setValue(toQString(key), value);
    return true;
}

bool Settings::setString(const std::string& key, const std::string& value)
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    settingsOf(s).setValue(toQString(key), toQString(value));
    return true;
}

bool Settings::getInt(const std::string& key, int& value)
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    const QVariant stored = settingsOf(s).value(toQString(key));
    if (!stored.isValid())
        return false;
    bool ok = false;
    value = stored.toInt(&ok);
    return ok;
}

bool Settings::getString(const std::string& key, std::string& value)
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    const QVariant stored = settingsOf(s).value(toQString(key));
    if (!stored.isValid())
        return false;
    // An unquoted "5,12" in the file reads back as a list.
    if (stored.typeId() == QMetaType::QStringList)
        value = boundedText(toQString(key), stored.toStringList().join(QLatin1Char(',')));
    else
        value = boundedText(toQString(key), stored.toString());
    return true;
}

bool Settings::remove(const std::string& key)
{
    const QStringList parts = toQString(key).split(QLatin1Char('/'));
    // A key of nothing but slashes names the root: it would wipe every setting.
    if (parts.join(QString()).isEmpty())
        return true;
    Store& s = store();
    std::lock_guard lock(s.lock);
    LockedSettings& settings = settingsOf(s);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        settings.beginGroup(parts[i]);
    settings.remove(parts.last());
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        settings.endGroup();
    return true;
}

bool Settings::childGroups(const std::string& group, std::vector<std::string>& names)
{
    names.clear();
    const QStringList parts = toQString(group).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    Store& s = store();
    std::lock_guard lock(s.lock);
    LockedSettings& settings = settingsOf(s);
    for (const QString& part : parts)
        settings.beginGroup(part);
    const QStringList groups = settings.childGroups();
    for (qsizetype i = 0; i < parts.size(); ++i)
        settings.endGroup();
    names.reserve(static_cast<std::size_t>(groups.size()));
    for (const QString& name : groups)
        names.push_back(name.toStdString());
    return true;
}

bool Settings::sync()
{
    Store& s = store();
    SettingsProblem problem;
    {
        std::lock_guard lock(s.lock);
        settingsOf(s).sync();
        if (checkWritten(s, problem))
            return true;
    }
    report(problem);
    return false;
}

void Settings::setAsideDamagedFile()
{
    Store& s = store();
    SettingsProblem problem;
    {
        std::lock_guard lock(s.lock);
        if (s.setAside)
            return;
        s.setAside = true;
        const QString file = settingsOf(s).fileName();
        if (!QFileInfo(file).isFile())
            return;
        QString copy = asideName(file);
        if (!QFile::copy(file, copy))
            copy.clear();
        problem = {SettingsProblem::Kind::Damaged, file, copy};
    }
    report(problem);
}

void Settings::setProblemHandler(ProblemHandler handler)
{
    std::lock_guard lock(g_handlerLock);
    g_handler = std::move(handler);
    if (!g_handler)
        return;
    for (const SettingsProblem& problem : g_pending)
        g_handler(problem);
    g_pending.clear();
}

void Settings::reopen()
{
    Store& s = store();
    std::vector<SettingsProblem> problems;
    {
        std::lock_guard lock(s.lock);
        // Not synced first: that would read a file changed on disk into the
        // object that goes, and the new one would take it as read cleanly.
        s.settings.reset();
        s.setAside = false;
        problems = open(s);
    }
    for (const SettingsProblem& problem : problems)
        report(problem);
}

} // namespace torvane
