#include "services/text/textlookup.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QLibraryInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>

#include "common/tracelogger.h"
#include "services/text/itrn.h"
#include "services/text/textids.h"
#include "services/text/textkeys.h"
#include "services/text/texttables.h"
#include "services/text/trnen.h"

namespace torvane {

namespace {

// Written during the deferred start only, read afterwards (see the header).
std::map<int, QString> s_texts;
std::map<int, QString> s_englishTexts;
std::map<int, QString> s_unitLabels;
// Qt's own texts (the standard buttons, the file dialog) in the program's
// language; owned by the application object.
QPointer<QTranslator> s_qtTranslator;

struct OxygenSensorLocationRow {
    std::int32_t location;
    std::uint32_t bank;
    std::uint32_t sensor;
};

constexpr std::array<OxygenSensorLocationRow, 12> kOxygenSensorLocations = {{
    {obd::OSL_B1S1, 1, 1},
    {obd::OSL_B1S2, 1, 2},
    {obd::OSL_B1S3, 1, 3},
    {obd::OSL_B1S4, 1, 4},
    {obd::OSL_B2S1, 2, 1},
    {obd::OSL_B2S2, 2, 2},
    {obd::OSL_B2S3, 2, 3},
    {obd::OSL_B2S4, 2, 4},
    {obd::OSL_B3S1, 3, 1},
    {obd::OSL_B3S2, 3, 2},
    {obd::OSL_B4S1, 4, 1},
    {obd::OSL_B4S2, 4, 2},
}};

QString lookup(const std::map<int, QString>& table, int id)
{
    const auto it = table.find(id);
    return it == table.end() ? QString() : it->second;
}

// The key list is generated sorted by key name in byte order, so it is
// searched in place; nothing is built at run time.
const TextKey* findTextKey(const std::string& key)
{
    const TextKey* begin = textKeys();
    const TextKey* end = begin + textKeyCount();
    const auto byteLess = [](const TextKey& entry, const std::string& name) {
        return std::strcmp(entry.key, name.c_str()) < 0;
    };
    const TextKey* it = std::lower_bound(begin, end, key, byteLess);
    if (it == end || key.size() != std::strlen(it->key) || key.compare(it->key) != 0) {
        return nullptr;
    }
    return it;
}

void loadEnglish()
{
    TrnEn english;
    english.loadTexts(s_texts);
    english.loadTexts(s_englishTexts);
    english.loadUnits(s_unitLabels);
}

} // namespace

QString tr(int id)
{
    const auto it = s_texts.find(id);
    if (it != s_texts.end() && !it->second.isEmpty()) {
        return it->second;
    }
    return englishText(id);
}

QString trPadded(int id)
{
    return QStringLiteral(" ") + tr(id) + QStringLiteral(" ");
}

QString englishText(int id)
{
    return lookup(s_englishTexts, id);
}

QString trUnit(int unitId)
{
    return lookup(s_unitLabels, unitId);
}

QString connectionMethodText(obd::ConnectionMethod method)
{
    switch (method) {
    case obd::CONNECTION_METHOD_BLUETOOTH:
        return tr(TXT_Bluetooth);
    case obd::CONNECTION_METHOD_SERIAL_PORT:
        return tr(TXT_Serial_port);
    case obd::CONNECTION_METHOD_WIFI:
        return tr(TXT_Wifi);
    }
    return {};
}

QString oxygenSensorLocationText(obd::OxygenSensorLocation location)
{
    for (const auto& row : kOxygenSensorLocations) {
        if (row.location == static_cast<std::int32_t>(location)) {
            return QStringLiteral("Bank %1 - Sensor %2").arg(row.bank).arg(row.sensor);
        }
    }
    return {};
}

int textIdForKey(const std::string& key)
{
    const TextKey* entry = findTextKey(key);
    return entry ? entry->id : TXT_NA;
}

bool isTextKey(const std::string& key)
{
    return findTextKey(key) != nullptr;
}

void loadTextTables(ITrn* translation)
{
    loadEnglish();
    if (translation) {
        translation->loadTexts(s_texts);
    }
}

void loadLanguage(int languageIndex)
{
    const std::unique_ptr<ITrn> translation = createTextTable(languageIndex);
    loadTextTables(translation.get());
    loadQtTranslation(localeForLanguage(languageIndex));
}

void loadQtTranslation(const QLocale& locale)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    if (s_qtTranslator) {
        QCoreApplication::removeTranslator(s_qtTranslator);
        delete s_qtTranslator;
    }
    if (locale.language() == QLocale::English)
        return;
    auto* translator = new QTranslator(application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        LOG_INFO << "No Qt translation for " << locale.name().toStdString() << " in " << folder.toStdString();
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    s_qtTranslator = translator;
}

QLocale localeForLanguage(int languageIndex)
{
    switch (languageIndex) {
    case 1:
        return QLocale(QLocale::Finnish);
    case 2:
        return QLocale(QLocale::Dutch);
    case 3:
        return QLocale(QLocale::German);
    case 5:
        return QLocale(QLocale::French);
    case 10:
        return QLocale(QLocale::Spanish);
    case 11:
        return QLocale(QLocale::Swedish);
    case 14:
        return QLocale(QLocale::Portuguese, QLocale::Portugal);
    case 16:
        return QLocale(QLocale::Italian);
    case 19:
        return QLocale(QLocale::Polish);
    default:
        return QLocale(QLocale::English);
    }
}

QString userTextForDisplay(const QString& english, const QString& text)
{
    const QLatin1String open("<u>");
    if (english.contains(open)) {
        // Meant as rich text for its underline: that one tag is kept, the
        // rest is escaped so that it shows as written.
        static const QRegularExpression underline(QStringLiteral("</?u>"));
        QString out;
        qsizetype from = 0;
        for (auto it = underline.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            out += text.mid(from, match.capturedStart() - from).toHtmlEscaped() + match.captured();
            from = match.capturedEnd();
        }
        return out + text.mid(from).toHtmlEscaped();
    }
    // A label left to guess the format takes text whose first tag is a
    // known element, or one with "&lt;", as rich text: a word joiner after
    // each '<' and in each "&lt;" keeps it plain and looks the same.
    QString out = text;
    const QChar joiner(0x2060);
    out.replace(QLatin1String("&lt;"), QString(QLatin1Char('&')) + joiner + QLatin1String("lt;"));
    out.replace(QLatin1Char('<'), QString(QLatin1Char('<')) + joiner);
    return out;
}

bool loadUserTexts(const std::map<std::string, std::string>& texts)
{
    loadEnglish();
    for (const auto& [key, text] : texts) {
        if (text.empty()) {
            continue;
        }
        const TextKey* entry = findTextKey(key);
        if (!entry) {
            // A typo or a stray blank in a key must not replace a text that
            // every page shows (the "N/A" of unknown keys).
            std::cerr << "Unknown key: " << vantrel::escapeControlCharacters(key) << std::endl;
            continue;
        }
        QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        value.replace(QLatin1String("\\n"), QLatin1String("\n"));
        s_texts[entry->id] = userTextForDisplay(s_englishTexts[entry->id], value);
    }
    return true;
}

} // namespace torvane
