// The stored user: the file's format and checks, atomic replacement, its
// mode, and the observers of the store.
#include "logcapture.h"
#include "services/account/userdao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace torvane {
namespace {

using obd::test::LogCapture;

// Tests the stored user through the shared UserDao instance and the real file below the test's
// data folder. Each test starts with an empty folder and writes through insert or puts its own
// text in place, then reads back through load. A file is accepted only if its checksum matches its
// payload, and the tests change one thing at a time to find where that ends. This recorder
// attaches to the store when it is built and adds one line for each change to a list the test
// owns, which must outlive it.
class DaoRecorder : public vantrel::Observer<DaoObserver<UserDataModel>> {
public:
    DaoRecorder(std::vector<std::string>* calls, std::string name)
        : m_calls(calls)
        , m_name(std::move(name))
    {
        attachTo(UserDao::instance().get());
    }
    void onChanged(const std::shared_ptr<UserDataModel>& user) override
    {
        m_calls->push_back(m_name + ":" + (user ? user->id() : std::string("none")));
    }

private:
    std::vector<std::string>* m_calls;
    std::string m_name;
};

class UserDaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        ASSERT_FALSE(data.isEmpty());
        ASSERT_TRUE(data.contains("torvane-test-")) << "a test's own folder, never the user's";
        m_folder = data + "/obdtorvane";
        // The path may hold a folder or, after the failed-write test, a plain file. One call
        // handles each kind and the other then has no effect; TearDown repeats the pair.
        QFile::remove(m_folder);
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_path = m_folder + "/user.dat";
    }
    void TearDown() override
    {
        QFile::remove(m_folder);
        QDir(m_folder).removeRecursively();
    }

    QByteArray fileText() const
    {
        QFile file(m_path);
        // A file that can't be opened gives empty text, which the callers' own checks then catch.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& text) const
    {
        QFile file(m_path);
        // An ASSERT in a helper leaves only the helper; the calling test goes on and is marked as
        // failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed when the helper returns, so the whole text is on disk before load
        // reads it.
        file.write(text);
    }

    QString m_folder;
    QString m_path;
    std::shared_ptr<UserDataModel> m_user = std::make_shared<UserDataModel>("u-1", "ann@example.org", true);
};

TEST_F(UserDaoTest, InsertThenLoadGivesTheSameUser)
{
    const auto dao = UserDao::instance();
    // One shared instance, so observers attached through one call hear the changes made through
    // another.
    EXPECT_EQ(dao, UserDao::instance());
    ASSERT_TRUE(dao->insert(m_user));
    const auto loaded = dao->load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, *m_user);

    const QByteArray text = fileText();
    // The order of the keys is checked in the raw text, because a QJsonObject sorts its keys and
    // would hide it.
    const qsizetype checksum = text.indexOf("\"checksum\"");
    const qsizetype payload = text.indexOf("\"payload\"");
    // indexOf gives -1 for a missing key. With the checksum at 0 or later, the next check also
    // proves that the payload is there.
    ASSERT_GE(checksum, 0);
    EXPECT_LT(checksum, payload);
    const QJsonObject top = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(top.size(), 2);
    // An MD5 has 16 bytes, written as 32 lower-case hex digits.
    EXPECT_EQ(top.value("checksum").toString().size(), 32);
    EXPECT_EQ(top.value("checksum").toString(), top.value("checksum").toString().toLower());
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(m_path).constData(), &status), 0);
    // The mask keeps the permission bits and drops the file type; 0600 is read and write for the
    // owner, nothing for group and others.
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "readable by the user alone";
}

TEST_F(UserDaoTest, AFileInTheStoredFormatLoads)
{
    // The canonical payload text of {"_id": "u-7", "email": "x@y.example", "marketing": false}
    // and its MD5, written with another layout.
    const QByteArray payload =
        "{\n    \"_id\": \"u-7\",\n    \"email\": \"x@y.example\",\n    \"marketing\": false\n}\n";
    const QByteArray md5 = QCryptographicHash::hash(payload, QCryptographicHash::Md5).toHex();
    // The payload comes first, on one line and with its keys in another order than the hashed
    // text. It loads only if the checksum is taken over the payload parsed and written again in
    // canonical form, not over the bytes in the file.
    writeFile("{\"payload\":{\"marketing\":false,\"email\":\"x@y.example\",\"_id\":\"u-7\"},  \"checksum\":\"" + md5 +
              "\"}");
    const auto loaded = UserDao::instance()->load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, UserDataModel("u-7", "x@y.example", false));
}

TEST_F(UserDaoTest, FilesThatFailTheChecksGiveNoUser)
{
    ASSERT_TRUE(UserDao::instance()->insert(m_user));
    // Most rows are derived from a file that loads, so each fails for the one thing changed.
    const QByteArray good = fileText();
    const QString checksum = QJsonDocument::fromJson(good).object().value("checksum").toString();
    struct Case {
        const char* name;
        QByteArray text;
        // Null means that load must log nothing at any level.
        const char* logLine;
    };
    QByteArray changedValue = good;
    // The new address has the same length and the JSON stays well formed, so only the checksum can
    // reveal the change.
    changedValue.replace("ann@example.org", "bob@example.org");
    QByteArray upperCase = good;
    // The digits are the same and only their case differs: the comparison is exact.
    upperCase.replace(checksum.toLatin1(), checksum.toUpper().toLatin1());
    // A wrong checksum is an error in the log. Text that isn't JSON, or in which a field has the
    // wrong type, gives no user and no log line.
    const Case cases[] = {
        {"changed value", changedValue, "User checksum mismatch"},
        {"upper-case checksum", upperCase, "User checksum mismatch"},
        {"payload array", "{\"checksum\": \"" + checksum.toLatin1() + "\", \"payload\": []}", nullptr},
        {"checksum number", "{\"checksum\": 5, \"payload\": {}}", nullptr},
        {"not JSON", "garbage", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.text);
        LogCapture log;
        EXPECT_FALSE(UserDao::instance()->load());
        if (c.logLine) {
            EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), std::vector<std::string>{c.logLine});
        } else {
            EXPECT_TRUE(log.texts().empty());
        }
    }

    // A missing file, unlike a malformed one, is logged.
    QFile::remove(m_path);
    LogCapture log;
    EXPECT_FALSE(UserDao::instance()->load());
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), std::vector<std::string>{"Failed to load user from file"});
}

TEST_F(UserDaoTest, ChangedWhiteSpaceStillLoads)
{
    ASSERT_TRUE(UserDao::instance()->insert(m_user));
    // Removes the indentation from the whole file, payload included; the checksum was computed
    // over the indented text and still has to match.
    const QByteArray compact = QJsonDocument::fromJson(fileText()).toJson(QJsonDocument::Compact);
    writeFile(compact);
    const auto loaded = UserDao::instance()->load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, *m_user);
}

TEST_F(UserDaoTest, RecordReadsLeniently)
{
    // The missing id becomes an empty string, and "true" as text is not a boolean, so marketing
    // stays false.
    const auto lenient = UserDataModel::fromJson(R"({"email": "e@x.example", "marketing": "true"})");
    EXPECT_EQ(*lenient, UserDataModel("", "e@x.example", false));
    // Empty input gives a record with default values, not a null pointer, so the result can be
    // dereferenced.
    EXPECT_EQ(*UserDataModel::fromJson(""), UserDataModel("", "", false));
    // A number as id and a null email both read as empty strings, and the unknown key is ignored;
    // the real boolean is taken.
    EXPECT_EQ(*UserDataModel::fromJson(R"({"_id": 7, "email": null, "marketing": true, "x": 1})"),
              UserDataModel("", "", true));
}

TEST_F(UserDaoTest, ObserversHearWritesAndRemovalsInAttachOrder)
{
    std::vector<std::string> calls;
    {
        DaoRecorder first(&calls, "first");
        DaoRecorder second(&calls, "second");
        ASSERT_TRUE(UserDao::instance()->insert(m_user));
        // Reading is no change: the expected list has no entry for this call.
        UserDao::instance()->load();
        UserDao::instance()->remove();
        EXPECT_FALSE(QFile::exists(m_path));
        UserDao::instance()->remove(); // no file: still told
    }
    UserDao::instance()->remove(); // nobody attached any more
    // One insert and two removals, each heard by two observers, make six entries; the load and the
    // last removal add none.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:u-1", "second:u-1", "first:none", "second:none", "first:none",
                                               "second:none"}));
}

TEST_F(UserDaoTest, AFailedWriteReportsFailureAndTellsNobody)
{
    std::vector<std::string> calls;
    DaoRecorder recorder(&calls, "r");

    // The data folder's path is a plain file: nothing can be written below it.
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    {
        // The inner scope closes the file, so an empty plain file stands at the folder's path when
        // insert runs.
        QFile blocker(m_folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    LogCapture log;
    EXPECT_FALSE(UserDao::instance()->insert(std::make_shared<UserDataModel>("u-2", "b@x.example", false)));
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), std::vector<std::string>{"Failed to insert user to file"});
    // Observers hear of a user only once it has been written; telling them earlier would announce
    // one that a later load doesn't find.
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace torvane
