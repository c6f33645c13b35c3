#pragma once

#include "obd/services/isettings.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace torvane {

// What went wrong with the settings file, for the user to hear of.
struct SettingsProblem {
    enum class Kind {
        // The file could not be read cleanly: a copy of it was set aside
        // (`detail` is the copy's path) before anything was written.
        Damaged,
        // A write failed (`detail` is the system's reason): the changes live
        // in memory only.
        NotSaved,
    };
    Kind kind = Kind::NotSaved;
    QString file;
    QString detail;
};

// The program's key/value store: the native settings file of the user
// ($XDG_CONFIG_HOME/obdtorvane/OBDTorvane.conf), one object for the whole
// process whatever the number of Settings objects. The OBD library reads its
// "common/" keys through it from its own threads, so every call holds the
// store's lock.
//
// A file that cannot be read cleanly when the store opens it is copied aside
// as "OBDTorvane.conf.damaged-<time>" (moved aside when it cannot even be
// read) before anything is written; each failed write is told once. Both go to
// the problem handler.
class Settings : public obd::ISettings {
public:
    using ProblemHandler = std::function<void(const SettingsProblem&)>;

    Settings() = default;
    ~Settings() override = default;

    bool setInt(const std::string& key, int value) override;
    bool setString(const std::string& key, const std::string& value) override;
    // The value as an integer (0 when it is no number) and whether it
    // converted; false and the reference untouched when the key is absent.
    bool getInt(const std::string& key, int& value) override;
    // The value as text (a list joined with commas), cut after
    // kMaxStoredTextLength characters; false and the reference untouched
    // when the key is absent.
    bool getString(const std::string& key, std::string& value) override;
    // Removes the key, or the whole group when the key names one ("vehicles",
    // or "connection/" for every key of that group).
    bool remove(const std::string& key) override;
    bool childGroups(const std::string& group, std::vector<std::string>& names) override;

    // Writes pending changes to disk now; false (and the problem told) when
    // the write failed.
    bool sync();

    // Keeps a copy of the file as it is on disk, for a reader that found
    // part of it damaged; once a run.
    void setAsideDamagedFile();

    // Receives every problem, on the thread that met it, under a lock of its
    // own: a handler hands the problem on (queues it) and never calls the
    // store. Problems met before a handler was set are handed to the first
    // one set. An empty handler removes the current one.
    static void setProblemHandler(ProblemHandler handler);
    // Opens the file again as the program does when it starts (tests).
    static void reopen();
};

} // namespace torvane
