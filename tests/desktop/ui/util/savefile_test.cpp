// The save helper writing a large recording on the pool while the GUI turns.

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "languageguard.h"
#include "pages/livedata/sensordatalog.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "tvn/sensorvaluemodel.h"
#include "ui/util/savefile.h"
#include "waituntil.h"

using namespace torvane;

// Records 10 sensors 100000 times, which makes 1000000 values, and saves them while a timer counts
// turns of the GUI thread's loop. Both the quick return and the ticks matter: a save that blocked
// later, in the loop, would pass the first check alone.
TEST(SaveFileTest, TheEventLoopTurnsWhileAMillionValuesAreWritten)
{
    std::vector<std::shared_ptr<tvn::SensorModel>> sensors;
    // Both lists use the ids 100 to 109. The first describes the recorded sensors and has no
    // values; the second carries the value that add() stores on each round.
    std::vector<std::shared_ptr<tvn::SensorModel>> values;
    for (int i = 0; i < 10; ++i) {
        sensors.push_back(std::make_shared<tvn::SensorModel>(100 + i, "s", MeasurementUnit{}, nullptr, nullptr));
        values.push_back(
            std::make_shared<tvn::SensorModel>(100 + i, "s", MeasurementUnit{}, nullptr,
                                               std::make_shared<tvn::SensorValueModel>("1234.5", "", "", "", "")));
    }
    auto log = std::make_shared<SensorDataLog>(std::vector<std::shared_ptr<tvn::ParameterModel>>{
        std::make_shared<tvn::ParameterModel>(obd::ParameterIdentifier::Id(10), "P", sensors)});
    for (int i = 0; i < 100000; ++i)
        log->add(values);

    QTemporaryDir dir;
    const QString path = dir.filePath("big.csv");
    QWidget parent;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    bool done = false;
    bool saved = false;
    QElapsedTimer clock;
    clock.start();
    // The writer captures the log by value, so its shared pointer keeps the recording alive for as
    // long as the pool needs it. The callback sets locals, which the wait below reads.
    saveFileInBackground(
        &parent, path, [log](QIODevice& device) { return log->writeCsv(device); },
        [&](bool ok) {
            done = true;
            saved = ok;
        });
    // Returned at once; the GUI thread keeps running timers meanwhile.
    EXPECT_LT(clock.elapsed(), 100);
    // Minutes only where a sanitizer build shares two cores with other suites.
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 240000));
    EXPECT_TRUE(saved);
    // The timer fires only when this thread's loop turns, so a tick shows the loop ran between the
    // start of the save and its end.
    EXPECT_GT(ticks, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Header plus one row per value.
    int lines = 0;
    // Reading line by line keeps the large file out of memory. Each sensor value has a row of its
    // own, so ten values added together give ten rows.
    while (!file.atEnd()) {
        file.readLine();
        ++lines;
    }
    EXPECT_EQ(lines, 1 + 1000000);
}

// The writer puts ten bytes on the device and then reports failure. The old content must survive,
// which means those bytes may not go straight into the target file.
TEST(SaveFileTest, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QString error;
    EXPECT_FALSE(writeFileAtomically(
        path,
        [](QIODevice& device) {
            device.write("half of it");
            return false;
        },
        &error));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    // The folder must hold the old file alone, so a failed write leaves no temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.csv"});

    // The writer's return value decides whether the new content replaces the old, so it compares
    // the count written with the three bytes it meant to write.
    EXPECT_TRUE(writeFileAtomically(
        path, [](QIODevice& device) { return device.write("new") == 3; }, &error));
    // QFile refuses to open while it is already open, and this one stands at its end. Closing it
    // and opening the path again reads the file that is there now.
    old.close();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "new");
}

// Qt's own texts of the save dialog (its labels) and of a button box's
// standard buttons follow the program's language where the system has Qt's
// translation of it (German), and stay English where it has none (Swedish).
TEST(SaveFileTest, QtsOwnTextsFollowTheChosenLanguage)
{
    // The order matters a little: 11 expects English right after 3 gave German, so a translation
    // that lingered from the round before would show.
    const struct {
        int language;
        const char* lookIn;
        const char* cancel;
    } cases[] = {{3, "Suchen in:", "Abbrechen"}, {11, "Look in:", "Cancel"}, {0, "Look in:", "Cancel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The guard comes before the button box and the dialog, so both are built in the language
        // under test.
        test::LanguageGuard guard(c.language);
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), c.cancel);

        QStringList labels;
        QTimer poll;
        poll.setInterval(10);
        // askSaveFileName() does not return until its dialog closes, so the labels have to be read
        // from a timer that the dialog's own event loop runs. It must be started before the call.
        // Rejecting the dialog ends the call, and the empty name checked below is the result of
        // that.
        QObject::connect(&poll, &QTimer::timeout, [&labels] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(top);
                // Other top-level widgets fail the cast, and a dialog that is not on screen yet is
                // left for a later tick.
                if (!dialog || !dialog->isVisible())
                    continue;
                for (QLabel* label : dialog->findChildren<QLabel*>())
                    labels << label->text();
                dialog->reject();
            }
        });
        poll.start();
        QTemporaryDir folder;
        EXPECT_TRUE(askSaveFileName(nullptr, {QStringLiteral("Export"), folder.path(), QStringLiteral("Text (*.txt)"),
                                              QStringLiteral("txt")})
                        .isEmpty());
        EXPECT_TRUE(labels.contains(QString::fromUtf8(c.lookIn))) << labels.join(QLatin1Char('|')).toStdString();
    }
}
