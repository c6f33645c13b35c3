// Shots of the boxes that tell of a settings file that could not be read
// cleanly, of a save that failed, and of a sign-in kept without a keyring.
#include "screenshot.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "app/nokeyringbox.h"
#include "app/settingsproblembox.h"
#include "services/settings/settings.h"

namespace torvane::test {

namespace {

QWidget* problemBox(SettingsProblem::Kind kind, const char* detail)
{
    QCoreApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    const QString file = QStringLiteral("/home/user/.config/obdtorvane/OBDTorvane.conf");
    return createSettingsProblemBox({kind, file, QString::fromUtf8(detail)}, nullptr);
}

const int settingsShots = registerScreenshots({
    {"settings-damaged", QSize(),
     [] {
         return problemBox(SettingsProblem::Kind::Damaged,
                           "/home/user/.config/obdtorvane/OBDTorvane.conf.damaged-20261214-101500");
     }},
    {"settings-not-saved", QSize(), [] { return problemBox(SettingsProblem::Kind::NotSaved, "Permission denied"); }},
    {"settings-no-keyring", QSize(),
     [] {
         QCoreApplication::setApplicationName(QStringLiteral("OBD Torvane"));
         return createNoKeyringBox(nullptr);
     }},
});

} // namespace

} // namespace torvane::test
