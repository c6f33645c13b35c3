// The settings store over the user's settings file, the GUI settings on top of
// it, and the store's behaviour under several threads.
#include "services/constants.h"
#include "services/settings/guisettings.h"
#include "services/settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace torvane {
namespace {

QString settingsFile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("obdtorvane"),
                     QStringLiteral("OBDTorvane"))
        .fileName();
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every Settings object works on one store, so keys left by an earlier test would be seen
        // here unless they are removed.
        for (const char* group : {"gui", "connection", "vehicles", "bluetooth", "test", "common"})
            settings.remove(group);
    }

    Settings settings;
};

TEST_F(SettingsStoreTest, LivesInTheUserConfigFolderAsText)
{
    EXPECT_EQ(settingsFile(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/obdtorvane/OBDTorvane.conf"));
    settings.setInt(keys::kGuiRuntimes, 7);
    settings.setString("connection/tcp/address", "192.168.0.10");
    // Changes may still be in memory; the file is read directly next, so they have to be written
    // out.
    settings.sync();
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[gui]\nruntimes=7\n")) << text.toStdString();
    // The first part of a key becomes the section and the slashes after it are written as
    // backslashes, so connection/tcp/address stands under [connection] as tcp\address.
    EXPECT_TRUE(text.contains("tcp\\address=192.168.0.10")) << text.toStdString();
}

// A false result covers two cases with different effects: a missing key leaves value at 42, a word
// sets it to 0. A caller with a default of its own must therefore apply it after a failure, not
// before the call.
TEST_F(SettingsStoreTest, GetIntConvertsOrFails)
{
    int value = 42;
    EXPECT_FALSE(settings.getInt("test/missing", value));
    EXPECT_EQ(value, 42) << "an absent key leaves the reference untouched";

    settings.setString("test/word", "abc");
    EXPECT_FALSE(settings.getInt("test/word", value));
    EXPECT_EQ(value, 0) << "a value that is no number writes 0";

    settings.setString("test/number", "-17");
    EXPECT_TRUE(settings.getInt("test/number", value));
    EXPECT_EQ(value, -17);
}

TEST_F(SettingsStoreTest, GetStringGivesTextOfAnyValue)
{
    std::string text = "untouched";
    EXPECT_FALSE(settings.getString("test/missing", text));
    EXPECT_EQ(text, "untouched");

    settings.setInt("test/int", 5);
    EXPECT_TRUE(settings.getString("test/int", text));
    EXPECT_EQ(text, "5");

    settings.setString("test/utf8", "Škoda Fabia 1.2 – 2011");
    EXPECT_TRUE(settings.getString("test/utf8", text));
    EXPECT_EQ(text, "Škoda Fabia 1.2 – 2011");
}

TEST_F(SettingsStoreTest, HandEditedListReadsBackJoined)
{
    // A first key and a sync put the file on disk with nothing left to write, so the text appended
    // by hand is not overwritten.
    settings.setInt("gui/theme", 1);
    settings.sync();
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // An unquoted comma makes QSettings read a list of two strings, which getString() must join
    // again.
    file.write("\n[test]\nids=5,12\n");
    file.close();
    settings.sync();

    std::string text;
    ASSERT_TRUE(settings.getString("test/ids", text));
    EXPECT_EQ(text, "5,12");
}

TEST_F(SettingsStoreTest, AnOverlongValueIsCutAfterWholeCharacters)
{
    // A file edited by hand: 1 MB of text, and a character beyond the basic
    // plane (two UTF-16 units) across the limit.
    const QString huge(1 << 20, QLatin1Char('x'));
    // With a limit of N units, N - 1 are filled with y and the next character takes units N and N
    // + 1. A cut at N would keep half of it, so the whole character goes and N - 1 remain.
    QString straddling(kMaxStoredTextLength - 1, QLatin1Char('y'));
    straddling += QString::fromUtf8("\xF0\x9F\x9A\x97") + QStringLiteral("zz");
    settings.setString("test/huge", huge.toStdString());
    settings.setString("test/straddling", straddling.toStdString());
    const std::string fitting(kMaxStoredTextLength, 'w');
    settings.setString("test/fitting", fitting);

    std::string text;
    ASSERT_TRUE(settings.getString("test/huge", text));
    EXPECT_EQ(text, std::string(kMaxStoredTextLength, 'x'));
    ASSERT_TRUE(settings.getString("test/straddling", text));
    EXPECT_EQ(text, std::string(kMaxStoredTextLength - 1, 'y'));
    ASSERT_TRUE(settings.getString("test/fitting", text));
    EXPECT_EQ(text, fitting);
}

TEST_F(SettingsStoreTest, RemoveTakesKeyGroupOrGroupContents)
{
    const auto fill = [this] {
        settings.setInt("connection/bus", 2);
        settings.setInt("connection/tcp/port", 35000);
        settings.setString("vehicles/1/name", "Golf");
        settings.setInt("vehicles/size", 1);
        settings.setInt("gui/theme", 1);
    };
    int value = 0;
    std::string text;

    fill();
    settings.remove("connection/bus");
    EXPECT_FALSE(settings.getInt("connection/bus", value));
    EXPECT_TRUE(settings.getInt("connection/tcp/port", value));

    fill();
    settings.remove("vehicles");
    EXPECT_FALSE(settings.getString("vehicles/1/name", text));
    EXPECT_FALSE(settings.getInt("vehicles/size", value));
    EXPECT_TRUE(settings.getInt("connection/bus", value));

    fill();
    // The trailing slash asks for what the group holds, nested keys such as tcp/port included.
    settings.remove("connection/");
    EXPECT_FALSE(settings.getInt("connection/bus", value));
    EXPECT_FALSE(settings.getInt("connection/tcp/port", value));
    EXPECT_TRUE(settings.getInt("gui/theme", value));
    EXPECT_TRUE(settings.getString("vehicles/1/name", text));

    // The group is left as it was: later keys are not written inside it.
    settings.setInt("gui/runtimes", 3);
    EXPECT_TRUE(settings.getInt("gui/runtimes", value));
    EXPECT_EQ(value, 3);
}

// QSettings takes an empty key in remove() to mean everything in the current group, so passing one
// of these on would empty the whole store.
TEST_F(SettingsStoreTest, KeyOfOnlySlashesRemovesNothing)
{
    settings.setInt("gui/theme", 1);
    for (const char* key : {"", "/", "//"})
        settings.remove(key);
    int value = 0;
    EXPECT_TRUE(settings.getInt("gui/theme", value));
}

TEST_F(SettingsStoreTest, SeveralSettingsObjectsShareOneStore)
{
    Settings other;
    other.setInt("test/shared", 9);
    int value = 0;
    EXPECT_TRUE(settings.getInt("test/shared", value));
    EXPECT_EQ(value, 9);
}

// The OBD library reads "common/" keys from its threads while the GUI writes
// and removes groups: no call may see another's group or tear the store.
TEST_F(SettingsStoreTest, FourThreadsSetReadAndRemove)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value since the loop changes it while the threads run. Mismatches go
        // into an atomic counter, which is checked after all threads are joined.
        threads.emplace_back([t, &failures] {
            Settings store;
            // Only this thread writes this key, so the read right after the write has to give back
            // i whatever the others do.
            const std::string own = "test/thread" + std::to_string(t) + "/value";
            for (int i = 0; i < 300; ++i) {
                store.setInt(own, i);
                int value = -1;
                if (!store.getInt(own, value) || value != i)
                    ++failures;
                // All four threads write this key, so the text read may be another thread's and is
                // not compared.
                store.setString("common/unitsystem", std::to_string(t));
                std::string text;
                store.getString("common/unitsystem", text);
                store.setInt("connection/bus", i);
                // Threads 1 and 3 clear the contents of the group, 0 and 2 remove the one key, so
                // both ways of removing run against each other.
                store.remove(t % 2 ? "connection/" : "connection/bus");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    int value = 0;
    for (int t = 0; t < 4; ++t) {
        ASSERT_TRUE(settings.getInt("test/thread" + std::to_string(t) + "/value", value));
        EXPECT_EQ(value, 299);
    }
    // Nothing landed in a group that a remove had entered.
    std::string text;
    EXPECT_FALSE(settings.getString("connection/test/thread0/value", text));
    EXPECT_FALSE(settings.getString("vehicles/common/unitsystem", text));
}

// Notes each event together with the theme read from inside the callback, which shows whether the
// new value was already stored when the event went out. The settings must outlive the listener, as
// it keeps a reference.
class ThemeListener : public vantrel::IEventListener<GuiSettingsEvent> {
public:
    explicit ThemeListener(IGuiSettings& settings)
        : m_settings(settings)
    {
    }
    void onEvent(const GuiSettingsEvent& event) override
    {
        events.push_back(event);
        themes.push_back(m_settings.theme());
    }
    std::vector<GuiSettingsEvent> events;
    std::vector<int> themes;

private:
    IGuiSettings& m_settings;
};

TEST_F(SettingsStoreTest, GuiThemeReadsZeroUnlessZeroToTwo)
{
    GuiSettings gui(std::make_shared<Settings>());
    struct Case {
        const char* stored; // nullptr: absent
        int theme;
    };
    for (const Case& c : {Case{nullptr, 0}, Case{"abc", 0}, Case{"3", 0}, Case{"-1", 0}, Case{"2", 2}, Case{"1", 1}}) {
        settings.remove(keys::kGuiTheme);
        if (c.stored)
            settings.setString(keys::kGuiTheme, c.stored);
        // gui was made before the values were stored, so theme() has to read the store on each
        // call.
        EXPECT_EQ(gui.theme(), c.theme) << (c.stored ? c.stored : "absent");
    }
}

TEST_F(SettingsStoreTest, SetThemeStoresAsGivenThenNotifiesOnce)
{
    GuiSettings gui(std::make_shared<Settings>());
    ThemeListener listener(gui);
    gui.addListener(&listener);
    // 5 is out of range on purpose: setTheme() stores it unchanged, and theme() does the range
    // check when it reads.
    gui.setTheme(5);
    int stored = 0;
    EXPECT_TRUE(settings.getInt(keys::kGuiTheme, stored));
    EXPECT_EQ(stored, 5);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0], GuiSettingsEvent::ThemeChanged);
    EXPECT_EQ(static_cast<int>(listener.events[0]), 2);
    EXPECT_EQ(listener.themes[0], 0) << "the listener reads the new, out-of-range value as 0";

    // The listener is a local registered by address. Once it is taken off, the next theme must
    // reach the store without reaching the listener.
    gui.removeListener(&listener);
    gui.setTheme(2);
    EXPECT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(gui.theme(), 2);
}

TEST_F(SettingsStoreTest, RuntimesCountFromZero)
{
    GuiSettings gui(std::make_shared<Settings>());
    EXPECT_EQ(gui.runtimes(), 0);
    gui.incrementRuntimes();
    EXPECT_EQ(gui.runtimes(), 1);

    // A word counts as 0, so the next increment replaces it with 1 rather than failing.
    settings.setString(keys::kGuiRuntimes, "abc");
    EXPECT_EQ(gui.runtimes(), 0);
    gui.incrementRuntimes();
    EXPECT_EQ(gui.runtimes(), 1);
}

} // namespace
} // namespace torvane

namespace torvane {
namespace {

// The problems the store tells, as they come.
class ProblemLog {
public:
    // The handler refers to this object and belongs to the Settings class, so the destructor has
    // to take it off. The lock lets problems come from another thread than the one that calls
    // take().
    ProblemLog()
    {
        Settings::setProblemHandler([this](const SettingsProblem& problem) {
            std::lock_guard lock(m_lock);
            m_problems.push_back(problem);
        });
    }
    ~ProblemLog() { Settings::setProblemHandler({}); }
    // Hands over the problems and leaves the list empty, so a second call shows only what came in
    // between.
    std::vector<SettingsProblem> take()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_problems, {});
    }

private:
    std::mutex m_lock;
    std::vector<SettingsProblem> m_problems;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void removeCopies()
{
    const QFileInfo info(settingsFile());
    QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList({info.fileName() + QStringLiteral(".damaged-*")}))
        folder.remove(name);
}

class SettingsFileProblemTest : public SettingsStoreTest {
protected:
    void SetUp() override
    {
        SettingsStoreTest::SetUp();
        removeCopies();
    }
    void TearDown() override
    {
        // A test may have put a folder where the settings file belongs. When the path is a plain
        // file, QDir finds no folder and nothing is removed.
        QDir(settingsFile()).removeRecursively();
        removeCopies();
        // With the path free again, changes that could not be saved are written now and do not
        // fail in a later test.
        settings.sync();
    }
    // Built before SetUp() runs and destroyed after TearDown(), so it also catches problems told
    // in those two.
    ProblemLog problems;
};

} // namespace

// A file with a line QSettings cannot read: the file as it was is copied
// aside before anything is written, the user hears of it once, what could be
// read stays readable, and the file is clean afterwards.
TEST_F(SettingsFileProblemTest, ADamagedFileIsSetAsideOnceBeforeItIsWritten)
{
    const QByteArray damaged = "[connection]\ntcp\\address=10.1.2.3\n\x01\x02 stray line\n[gui]\nruntimes=4\n";
    // Pending changes are written first, or they might land over the damaged bytes later.
    settings.sync();
    writeAll(settingsFile(), damaged);
    Settings::reopen();

    const std::vector<SettingsProblem> told = problems.take();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, SettingsProblem::Kind::Damaged);
    EXPECT_EQ(told[0].file, settingsFile());
    EXPECT_TRUE(told[0].detail.startsWith(settingsFile() + QStringLiteral(".damaged-")))
        << told[0].detail.toStdString();
    EXPECT_EQ(readAll(told[0].detail), damaged);

    std::string address;
    // One key stands before the unreadable line and one after it, so reading has to go on past the
    // bad line.
    EXPECT_TRUE(settings.getString("connection/tcp/address", address));
    EXPECT_EQ(address, "10.1.2.3");
    int runtimes = 0;
    EXPECT_TRUE(settings.getInt("gui/runtimes", runtimes));
    EXPECT_EQ(runtimes, 4);

    // Clean now: a second start finds nothing to tell.
    Settings::reopen();
    EXPECT_TRUE(problems.take().empty());
}

// A save that cannot reach the disk is told with the file and the system's
// reason; once the file can be written again, the changes land.
TEST_F(SettingsFileProblemTest, AFailedSaveIsToldWithTheFileAndTheReason)
{
    settings.setInt("test/kept", 1);
    ASSERT_TRUE(settings.sync());
    QFile::remove(settingsFile());
    // A folder in place of the file makes opening it for writing fail with EISDIR, even for root,
    // whom missing permissions would not stop.
    ASSERT_TRUE(QDir().mkpath(settingsFile()));

    settings.setInt("test/lost", 2);
    EXPECT_FALSE(settings.sync());
    const std::vector<SettingsProblem> told = problems.take();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, SettingsProblem::Kind::NotSaved);
    EXPECT_EQ(told[0].file, settingsFile());
    EXPECT_EQ(told[0].detail, QString::fromLocal8Bit(std::strerror(EISDIR)));

    ASSERT_TRUE(QDir(settingsFile()).removeRecursively());
    settings.setInt("test/later", 3);
    EXPECT_TRUE(settings.sync());
    EXPECT_TRUE(problems.take().empty());
    EXPECT_TRUE(readAll(settingsFile()).contains("later=3"));
}

// Groups are listed as the file holds them, whatever a size key says.
TEST_F(SettingsStoreTest, ChildGroupsListWhatTheFileHolds)
{
    settings.setString("test/list/1/name", "a");
    settings.setString("test/list/7/name", "b");
    // The size is a key, not a group, and is neither listed nor used as a count: the answer is 1
    // and 7, gap included.
    settings.setInt("test/list/size", 2147483647);
    std::vector<std::string> names;
    ASSERT_TRUE(settings.childGroups("test/list", names));
    EXPECT_EQ(names, (std::vector<std::string>{"1", "7"}));
    // names still holds 1 and 7 here. A group that does not exist is no failure, but the list has
    // to be emptied.
    ASSERT_TRUE(settings.childGroups("test/none", names));
    EXPECT_TRUE(names.empty());
}

} // namespace torvane
