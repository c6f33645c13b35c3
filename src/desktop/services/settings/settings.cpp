#include "services/settings/settings.h"

#include "services/settings/lockedsettings.h"

#include <QStringList>
#include <QVariant>

#include <mutex>

namespace torvane {
namespace {

struct Store {
    std::mutex lock;
    LockedSettings settings{QStringLiteral("obdtorvane"), QStringLiteral("OBDTorvane"), lock};
};

Store& store()
{
    static Store instance;
    return instance;
}

QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

bool Settings::setInt(const std::string& key, int value)
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    s.settings.setValue(toQString(key), value);
    return true;
}

bool Settings::setString(const std::string& key, const std::string& value)
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    s.settings.setValue(toQString(key), toQString(value));
    return true;
}

bool Settings::getInt(const std::string& key, int& value)
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    const QVariant stored = s.settings.value(toQString(key));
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
    const QVariant stored = s.settings.value(toQString(key));
    if (!stored.isValid())
        return false;
    // An unquoted "5,12" in the file reads back as a list.
    if (stored.typeId() == QMetaType::QStringList)
        value = stored.toStringList().join(QLatin1Char(',')).toStdString();
    else
        value = stored.toString().toStdString();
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
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        s.settings.beginGroup(parts[i]);
    s.settings.remove(parts.last());
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        s.settings.endGroup();
    return true;
}

void Settings::sync()
{
    Store& s = store();
    std::lock_guard lock(s.lock);
    s.settings.sync();
}

} // namespace torvane
