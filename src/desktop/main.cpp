// The program's entry: makes the process-wide objects in a fixed order (data
// folder, trace log, connection logger, crash handler, identity, settings,
// the OBD library's facade, locale, library log), runs the application and
// takes everything down again in reverse.
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSslSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

#include "app/app.h"
#include "app/crashdetector.h"
#include "app/crashhandler.h"
#include "app/quitsignals.h"
#include "app/threadpoolsize.h"
#include "common/tracelogger.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/itorvanesettings.h"
#include "services/account/utilities.h"
#include "services/constants.h"
#include "services/settings/localsettings.h"
#include "services/settings/settings.h"
#include "services/text/textlookup.h"
#include "transport/connectionlogger.h"
#include "tvn/obdhelpers.h"
#include "tvn/obdservices.h"
#include "ui/style/resources.h"

namespace {

vantrel::NullDebugStream s_debug;

// Makes the folder and every missing parent, each private to the user (0700),
// as the XDG base directory rules ask; an existing folder is left as it is.
void makePrivateFolder(const QString& path)
{
    const QString absolute = QDir::cleanPath(path);
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

// The program's data folder: the generic data location plus "/obdtorvane".
// A relative XDG_DATA_HOME is not valid (the XDG base directory rules): it is
// ignored for the default under the home folder.
QString dataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = base + QStringLiteral("/obdtorvane");
    makePrivateFolder(folder);
    return folder;
}

void logSystemInfo()
{
    const QLocale locale;
    LOG_INFO << QCoreApplication::applicationName().toStdString() << " version "
             << QCoreApplication::applicationVersion().toStdString();
    LOG_INFO << "Operating system: " << torvane::osName().toStdString() << ' ' << torvane::osVersion().toStdString();
    LOG_INFO << "Qt version: " << qVersion();
    LOG_INFO << "Locale: " << QLocale::system().name().toStdString();
    LOG_INFO << "SSL: " << QSslSocket::sslLibraryVersionString().toStdString()
             << " (supported=" << (QSslSocket::supportsSsl() ? "true" : "false") << ")";
    LOG_INFO << "Language: " << QLocale::languageToString(locale.language()).toStdString();
    LOG_INFO << "Territory: " << QLocale::territoryToString(locale.territory()).toStdString();
}

} // namespace

int main(int argc, char* argv[])
{
    torvane::initResources();

    const QString folder = dataFolder();
    vantrel::DebugLogger debugLogger;
    const std::string tracePath = (folder + QStringLiteral("/trace.log")).toStdString();
    debugLogger.open(tracePath);
    if (!debugLogger.isEnabled())
        std::fprintf(stderr, "obdtorvane: cannot write the trace log %s\n", tracePath.c_str());
    vantrel::setTraceLogger(&debugLogger);

    torvane::ConnectionLogger connectionLogger;
    torvane::CrashHandler* crashHandler =
        torvane::CrashHandler::create(&debugLogger, &connectionLogger, folder.toStdString());

    QCoreApplication::setApplicationVersion(QString::fromLatin1(torvane::kAppVersion));
    QCoreApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("obdtorvane.invalid"));

    auto settings = std::make_shared<torvane::Settings>();
    std::shared_ptr<obd::IObdTorvane> obd = tvn::CreateObdFacade(settings);
    obd->connectionManager()->addLogger(&connectionLogger);
    QLocale::setDefault(torvane::localeForLanguage(obd->settings()->language()));
    tvn::OpenObdLibrary((folder + QStringLiteral("/libobd.log")).toStdString());

    torvane::reserveThreadPool();

    int exitCode = 0;
    {
        torvane::App app(argc, argv, settings, obd);
        // After the application object: the SSL library's version loads
        // Qt's TLS back-end, which connects itself to that object.
        logSystemInfo();
        // The keyring read needs the application object; it runs during the splash.
        torvane::LocalSettings::instance();
        torvane::QuitSignals quitSignals;
        torvane::CrashDetector crashDetector;
        s_debug << "Application previously crashed: " << crashDetector.detect(folder);
        exitCode = app.exec();
    }

    tvn::CloseObdLibrary();
    delete crashHandler;
    LOG_INFO << "bye";
    vantrel::clearTraceLogger();
    obd->connectionManager()->removeLogger(&connectionLogger);
    obd.reset();
    settings.reset();
    return exitCode;
}
