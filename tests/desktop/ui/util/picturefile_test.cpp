// Reading a vehicle's picture from the path its profile names: only a regular
// file within the cap is read, and nothing waits on what is not one.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fifowatchdog.h"
#include "ui/util/picturefile.h"
#include "unreadablepictures.h"

using namespace torvane;
using torvane::test::pngFile;

namespace {

bool write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

TEST(PictureFileTest, OnlyAPictureInARegularFileWithinTheCapIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray content;
        QSize read; // empty: null
    } files[] = {
        {"car.png", pngFile(QSize(40, 20)), QSize(40, 20)},
        // The suffix names no format: the content does.
        {"car.picture", pngFile(QSize(30, 10)), QSize(30, 10)},
        {"at-the-cap.png", pngFile(QSize(20, 20), kMaxPictureFileBytes), QSize(20, 20)},
        {"past-the-cap.png", pngFile(QSize(20, 20), kMaxPictureFileBytes + 1), QSize()},
        {"notes.png", "not a picture\n", QSize()},
        {"empty.png", QByteArray(), QSize()},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = dir.filePath(QString::fromLatin1(file.name));
        ASSERT_TRUE(write(path, file.content));
        const QImage image = readPictureFile(path);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), file.read);
    }

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    for (const QString& path : {dir.filePath(QStringLiteral("folder.png")), dir.filePath(QStringLiteral("gone.png")),
                                QStringLiteral("/dev/zero"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(readPictureFile(path).isNull());
    }
}

// Opening a FIFO to read waits for a writer: the reader never opens one, and
// returns at once.
TEST(PictureFileTest, AFifoIsNeverWaitedOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("car.png"));
    test::FifoWatchdog fifo(path.toStdString());
    ASSERT_TRUE(fifo.made());
    EXPECT_TRUE(readPictureFile(path).isNull());
    EXPECT_FALSE(fifo.fired()) << "the read waited on the FIFO";
}
