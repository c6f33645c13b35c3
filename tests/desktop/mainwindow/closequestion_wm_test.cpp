// The quit question under a real window manager: openbox on a virtual X
// display of the test's own (with_window_manager.sh, which holds the test,
// the X server and openbox to one core), with a thread keeping that core
// busy, as on a loaded machine. Shown and answered many times in a row, in
// languages whose titles are longer than their texts, the box's window is
// made at its size and never resized, the window manager frames it every
// time, it keeps the size its texts and buttons need, shows its buttons
// inside it, and the screen shows it as it draws itself.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "languageguard.h"
#include "mainwindow/mainview.h"
#include "titlebarwidth.h"
#include "waituntil.h"

namespace torvane {

namespace {

// The longest wait for the window manager to take a window in and for the
// screen to show it (milliseconds on a quiet machine).
constexpr int kShownWaitMs = 5000;

// Spins one thread for its lifetime on the test's core: the window manager,
// the X server and the program then share it with a busy loop.
class BusyCore {
public:
    BusyCore()
        : m_thread([this] {
            while (!m_stop.load(std::memory_order_relaxed)) {}
        })
    {
    }
    ~BusyCore()
    {
        m_stop = true;
        m_thread.join();
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The window manager has put a frame with a title bar around the window
// (its _NET_FRAME_EXTENTS, which Qt reads again after each configure event).
bool framed(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle && handle->frameMargins().top() > 0;
}

// The screen, where the window lies, shows what the window draws: all but a
// few pixels alike (a button's icon is drawn in another state under the
// pointer).
bool onScreen(QWidget* window)
{
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect at = window->geometry();
    const QImage shown = window->screen()
                             ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (drawn.isNull() || shown.size() != drawn.size())
        return false;
    qsizetype unlike = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x)
            unlike += a[x] != b[x];
    }
    return unlike * 50 <= qsizetype(drawn.width()) * drawn.height();
}

// Every size the box takes from the moment its window is made.
class SizeLog : public QObject {
public:
    explicit SizeLog(QWidget* box) { box->installEventFilter(this); }
    // Its size when its window was made, and the sizes it changed to after.
    const QList<QSize>& sizes() const { return m_sizes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface && m_sizes.isEmpty())
            m_sizes << static_cast<QWidget*>(watched)->size();
        else if (event->type() == QEvent::Resize && !m_sizes.isEmpty() &&
                 static_cast<QResizeEvent*>(event)->size() != m_sizes.last())
            m_sizes << static_cast<QResizeEvent*>(event)->size();
        return false;
    }

private:
    QList<QSize> m_sizes;
};

// What one showing of the box looked like once the window manager had it.
struct Showing {
    bool managed = false;
    bool framed = false;
    bool active = false;
    bool onScreen = false;
    QRect geometry;
    QRect frame;
    QSize hint;
    int titleWidth = 0;
    QStringList buttonsOutside;
    QList<QSize> sizes;
};

std::string describe(const Showing& shown)
{
    const auto rect = [](const QRect& r) {
        return QStringLiteral("%1x%2%3%4%5%6")
            .arg(r.width())
            .arg(r.height())
            .arg(r.x() < 0 ? "" : "+")
            .arg(r.x())
            .arg(r.y() < 0 ? "" : "+")
            .arg(r.y());
    };
    QStringList sizes;
    for (const QSize& size : shown.sizes)
        sizes << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    return QStringLiteral("%1, %2; window %3, frame %4, size hint %5x%6, title bar needs %7, sizes %8")
        .arg(QLatin1String(shown.framed ? "framed" : "not framed"),
             QLatin1String(shown.active ? "active" : "not active"), rect(shown.geometry), rect(shown.frame))
        .arg(shown.hint.width())
        .arg(shown.hint.height())
        .arg(shown.titleWidth)
        .arg(sizes.join(QStringLiteral(" -> ")))
        .toStdString();
}

class CloseQuestionUnderWindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display with a window manager (with_window_manager.sh)";
        m_window.setWindowTitle(QStringLiteral("OBD Torvane"));
        m_window.setCentralWidget(new QLabel(QStringLiteral("OBD Torvane"), &m_window));
        m_window.resize(800, 560);
        m_window.show();
        // The window manager starts beside the test: its first frame tells it runs.
        ASSERT_TRUE(test::waitUntil([this] { return framed(&m_window); }, 4 * kShownWaitMs))
            << "no window manager framed the main window";
    }

    // Shows the quit question as the main window does (exec), waits for the
    // window manager to take it in and the screen to show it, records it,
    // then answers No.
    Showing showAndAnswer()
    {
        std::unique_ptr<QMessageBox> box(createCloseQuestion(&m_window));
        const SizeLog log(box.get());
        Showing shown;
        QTimer::singleShot(0, box.get(), [&shown, box = box.get()] {
            shown.managed = test::waitUntil([box] { return box->isVisible() && box->isActiveWindow() && framed(box); },
                                            kShownWaitMs);
            shown.framed = framed(box);
            shown.active = box->isActiveWindow();
            shown.onScreen = shown.managed && test::waitUntil([box] { return onScreen(box); }, kShownWaitMs);
            shown.geometry = box->geometry();
            shown.frame = box->windowHandle()->frameGeometry();
            shown.hint = box->sizeHint();
            shown.titleWidth = test::titleBarWidth(box->windowTitle());
            const QRect inside = box->rect();
            for (QAbstractButton* button : box->buttons()) {
                if (!button->isVisible() || !inside.contains(QRect(button->mapTo(box, QPoint(0, 0)), button->size())))
                    shown.buttonsOutside << button->text();
            }
            box->button(QMessageBox::Cancel)->click();
        });
        EXPECT_EQ(box->exec(), QMessageBox::Cancel);
        shown.sizes = log.sizes();
        return shown;
    }

    QMainWindow m_window;
};

// French and Dutch were seen broken on a busy machine: one drawn without a
// frame, one framed but 30 pixels high, without its text and buttons. The
// box's window was then made at a default 100x30 and resized four times, the
// last two after it was mapped; Italian and Swedish have titles longer than
// their questions too.
TEST_F(CloseQuestionUnderWindowManagerTest, IsFramedWholeEveryTimeOnABusyCore)
{
    const BusyCore busy;
    constexpr int kShows = 30;
    const int languages[] = {5, test::kDutch, 16, 11};
    for (int show = 0; show < kShows; ++show) {
        const int language = languages[show % std::size(languages)];
        SCOPED_TRACE(testing::Message() << "showing " << show << ", language " << language);
        const test::LanguageGuard guard(language);
        const Showing shown = showAndAnswer();
        // Made at its size and never resized while the window manager maps it.
        EXPECT_EQ(shown.sizes.size(), 1) << describe(shown);
        EXPECT_TRUE(shown.managed) << "not framed and active in time: " << describe(shown);
        EXPECT_TRUE(shown.onScreen) << "the screen does not show the box as drawn: " << describe(shown);
        EXPECT_GE(shown.geometry.height(), shown.hint.height()) << describe(shown);
        EXPECT_GE(shown.geometry.width(), shown.titleWidth) << describe(shown);
        EXPECT_TRUE(shown.buttonsOutside.isEmpty())
            << shown.buttonsOutside.join(QLatin1Char(' ')).toStdString() << ": " << describe(shown);
    }
}

} // namespace

} // namespace torvane
