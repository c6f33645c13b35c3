#pragma once

// The texts of the program, addressed by text id (the constants of
// textids.h), with the English unit labels and two small fixed tables.
//
// The process-wide tables are written once on the GUI thread during the
// deferred start (loadLanguage or loadUserTexts), before any page exists, and
// are only read afterwards, also from pool tasks; nothing locks them.
// Inside a QObject subclass the free tr is hidden by QObject::tr: call it as
// torvane::tr.

#include <QLocale>
#include <QString>

#include <map>
#include <string>

#include "obd/ecus/iecu.h"
#include "transport/connectionmethod.h"

namespace torvane {

class ITrn;

// The active text of an id when it is not empty, else the English text, else
// an empty text.
QString tr(int id);
// The active text of an id with one blank each side, as table headers show it.
QString trPadded(int id);
// The English text of an id; empty when English has none.
QString englishText(int id);
// The English label of a measurement unit code (0 to 65); empty otherwise.
QString trUnit(int unitId);
// "Bluetooth", "Serial port" or "WiFi" in the current language; empty for a
// value that is not a connection method.
QString connectionMethodText(obd::ConnectionMethod method);
// "Bank B - Sensor S" (the same in every language); empty for an unknown location.
QString oxygenSensorLocationText(obd::OxygenSensorLocation location);
// The id of a text key name ("TXT_About" -> 1); exact, case-sensitive match.
// A name that is not a key gives the id of "TXT_NA" (272).
int textIdForKey(const std::string& key);
// True when the name is one of the text keys.
bool isTextKey(const std::string& key);

// Fills the tables for a language index ("common/language"): the English
// texts and unit labels, then the language's own table over the active texts
// (1 Finnish, 2 Dutch, 3 German, 5 French, 10 Spanish, 11 Swedish,
// 14 Portuguese, 16 Italian, 19 Polish). Any other index, or a language whose
// table is not built in, stays English; ids a table does not carry keep their
// English text. Qt's own texts follow (loadQtTranslation).
void loadLanguage(int languageIndex);
// Puts Qt's own texts (standard buttons, the file dialog) in a language: the
// system's Qt translation of it replaces the one loaded before; English, a
// language the system has no Qt translation of, or no application object
// leaves Qt's English texts. GUI thread only.
void loadQtTranslation(const QLocale& locale);
// The same with a given translation table (none: English only).
void loadTextTables(ITrn* translation);
// The default locale of a language index: the language alone, Portuguese of
// Portugal, English for every index without a language.
QLocale localeForLanguage(int languageIndex);
// Fills the tables with English and lays the non-empty texts of a user
// translation file over the active texts (a written "\n" becomes a line
// feed), each as userTextForDisplay makes it. A key name that is not a text
// key is skipped and reported on the standard error stream as "Unknown key:
// <key>". Returns true.
bool loadUserTexts(const std::map<std::string, std::string>& texts);
// A text of a user's translation file as the program shows it: plain text
// wherever a widget would guess its format (nothing of it read as markup),
// except where the English text carries <u> on purpose: then <u> and </u>
// stay tags and everything else is escaped to show as written.
QString userTextForDisplay(const QString& english, const QString& text);

} // namespace torvane
