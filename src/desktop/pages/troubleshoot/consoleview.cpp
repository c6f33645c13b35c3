/*
 * Builds the adapter console page and runs its exchange of commands and replies. Return or the
 * Send button leads to send(), which hands the typed line and the time-out to the view model. The
 * view model's signals come back in a fixed order: busy on, the reply, busy off. The first prints
 * the request line and locks the inputs, the second adds the reply behind it, the third unlocks
 * them. The connection callbacks switch the same inputs, so Send is usable only with an adapter
 * connected and no command running.
 */
#include "pages/troubleshoot/consoleview.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

#include "pages/troubleshoot/consoleviewmodel.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/fonts.h"
#include "ui/widgets/button.h"
#include "ui/widgets/cplaintextedit.h"
#include "ui/widgets/frameseparator.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageframes.h"

namespace torvane {

namespace {

constexpr int kBarMargin = 12;
constexpr int kBarSpacing = 12;
constexpr int kBoxPlain = QFrame::Box | QFrame::Plain;

} // namespace

// The widgets are made here as children of the page and only arranged later, in createLayout(),
// which moves them into their frames. The view model shares the repository taken from the
// controller.
ConsoleView::ConsoleView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    : PageView(context, header, parent, EcuChoice::Hidden)
    , m_dark(appliedDarkTheme())
    , m_command(new QLineEdit(this))
    , m_transcript(new CPlainTextEdit(this))
    , m_send(createButton(torvane::tr(TXT_Send), this))
    , m_timeout(new QDoubleSpinBox(this))
    , m_viewModel(std::make_unique<ConsoleViewModel>(context->dongleRepository()))
{
}

// Defined here because the unique_ptr member needs the complete ConsoleViewModel type to delete
// it, and the header only declares that class.
ConsoleView::~ConsoleView() = default;

int ConsoleView::timeoutMs(double seconds)
{
    // Truncation alone would turn a product a hair below a whole number into one millisecond less,
    // so half a millisecond is added first: 0.1 s gives 100.5, cut to 100.
    return static_cast<int>(std::trunc(seconds * 1000.0 + 0.5));
}

void ConsoleView::createLayout()
{
    m_timeout->setDecimals(1);
    // With these limits timeoutMs() yields 100 to 10000, so a zero or negative time-out cannot
    // come from the box. The starting value gives 3000.
    m_timeout->setRange(0.1, 10.0);
    m_timeout->setSingleStep(0.1);
    m_timeout->setValue(3.0);
    m_timeout->setSuffix(QStringLiteral(" sec"));
    m_timeout->setEnabled(false);
    m_send->setEnabled(false);
    m_command->setEnabled(false);
    if (!m_viewModel->isConnected())
        m_transcript->setPlaceholderText(torvane::tr(TXT_Open_connection_to_get_information));

    auto* barFrame = new QFrame(this);
    // Without auto-fill the frame would not paint the background brush set in its palette below.
    barFrame->setAutoFillBackground(true);
    barFrame->setLineWidth(0);
    // Line width 0 makes this box borderless, while the transcript's frame uses the same style
    // with a width of 1.
    barFrame->setFrameStyle(kBoxPlain);
    barFrame->setContentsMargins(0, 0, 0, 0);
    QPalette palette = barFrame->palette();
    palette.setBrush(QPalette::All, barFrame->backgroundRole(), m_dark ? QColor(1, 1, 1, 12) : QColor(Qt::white));
    barFrame->setPalette(palette);
    auto* bar = new QHBoxLayout(barFrame);
    bar->setContentsMargins(kBarMargin, kBarMargin, kBarMargin, kBarMargin);
    bar->setSpacing(kBarSpacing);
    bar->addWidget(new QLabel(torvane::tr(TXT_Command) + QLatin1Char(':'), barFrame));
    bar->addWidget(m_command);
    bar->addWidget(new QLabel(torvane::tr(TXT_Timeout) + QLatin1Char(':'), barFrame));
    bar->addWidget(m_timeout);
    bar->addWidget(m_send);

    auto* upper = new QFrame(this);
    upper->setProperty("class", QStringLiteral("TableFrame"));
    auto* titleRow = new QHBoxLayout;
    // The stretch of 1 gives the label all the spare width and so pushes the help widget to the
    // right edge.
    titleRow->addWidget(createTableLabel(torvane::tr(TXT_Console_Command_Prompt), upper), 1);
    auto* help = new HelpWidget(torvane::tr(TXT_Help_console), upper);
    help->setProperty("class", QStringLiteral("TableLabel"));
    titleRow->addWidget(help);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(0);
    upperLayout->addLayout(titleRow);
    upperLayout->addWidget(new FrameSeparator(upper));
    upperLayout->addWidget(barFrame);

    // Read-only stops the user's typing only; text inserted by the code still goes in.
    m_transcript->setReadOnly(true);
    m_transcript->setFrameStyle(QFrame::NoFrame);
    // Replies are hex bytes in columns: only a fixed-width font keeps them
    // lined up from one line to the next. The transcript was polished with
    // the page, before this set-up, and is moved into its frame below: a font
    // set with setFont() alone would not outlast the move.
    setLastingFont(m_transcript, fixedPitchFont());
    auto* transcriptFrame = new QFrame(this);
    transcriptFrame->setLineWidth(1);
    transcriptFrame->setFrameStyle(kBoxPlain);
    transcriptFrame->setContentsMargins(0, 0, 0, 0);
    auto* transcriptLayout = new QVBoxLayout(transcriptFrame);
    transcriptLayout->setContentsMargins(0, 0, 0, 0);
    transcriptLayout->setSpacing(0);
    transcriptLayout->addWidget(m_transcript);

    auto* lower = new QFrame(this);
    lower->setProperty("class", QStringLiteral("TableFrame"));
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    lowerLayout->addWidget(createTableLabel(torvane::tr(TXT_Console), lower));
    lowerLayout->addWidget(transcriptFrame, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(upper);
    // Only the lower part stretches, so extra page height goes to the transcript.
    layout->addWidget(lower, 1);
}

void ConsoleView::createConnections()
{
    connect(m_viewModel.get(), &ConsoleViewModel::busy, this, [this](bool busy, const QString& request) {
        // The connection is asked for again at each signal, since it may have changed while the
        // command was running.
        setBusy(busy, linkUp(m_viewModel->isConnected()));
        // The request starts a new paragraph, and its reply is later inserted at the end of that
        // same line. The closing signal carries an empty request, which would add a blank line if
        // it were appended.
        if (busy)
            m_transcript->appendPlainText(request);
    });
    connect(m_viewModel.get(), &ConsoleViewModel::updated, this, &ConsoleView::appendResponse);
    connect(m_send, &QPushButton::clicked, this, &ConsoleView::send);
}

void ConsoleView::keyPressEvent(QKeyEvent* event)
{
    // A line edit lets Return and the keypad's Enter pass on to its parents, which is how the key
    // gets here from the command box. It is accepted even while Send is disabled, so it goes no
    // further.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_send->isEnabled())
            send();
        event->accept();
        return;
    }
    PageView::keyPressEvent(event);
}

void ConsoleView::send()
{
    const QString command = m_command->text();
    // A line of blanks would reach the adapter as a bare carriage return,
    // which repeats its previous command: nothing is sent and the line stays.
    if (command.trimmed().isEmpty())
        return;
    // The busy signal is emitted inside this call, so Send is already disabled when it returns and
    // a second Return does nothing until the reply is in. The text goes out as typed, not trimmed.
    m_viewModel->send(command, timeoutMs(m_timeout->value()));
    m_command->clear();
}

void ConsoleView::setBusy(bool busy, bool connected)
{
    const bool ready = !busy && connected;
    // The command box is left alone here, so the next command can be typed while one is running.
    m_send->setEnabled(ready);
    m_timeout->setEnabled(ready);
}

void ConsoleView::appendResponse(const QString& response)
{
    // The user may have clicked or selected text in the transcript, and insertPlainText() writes
    // at the cursor and replaces a selection. Moving to the end drops the selection. textCursor()
    // returns a copy, so the moved cursor has to be set back.
    QTextCursor cursor = m_transcript->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_transcript->setTextCursor(cursor);
    m_transcript->insertPlainText(response);
}

void ConsoleView::onConnected()
{
    m_transcript->setPlaceholderText(QString());
    m_send->setEnabled(true);
    m_timeout->setEnabled(true);
    m_command->setEnabled(true);
}

void ConsoleView::onDisconnected()
{
    m_send->setEnabled(false);
    m_timeout->setEnabled(false);
    m_command->setEnabled(false);
    m_transcript->clear();
    // The empty transcript says what to do first.
    m_transcript->setPlaceholderText(torvane::tr(TXT_Open_connection_to_get_information));
}

} // namespace torvane
