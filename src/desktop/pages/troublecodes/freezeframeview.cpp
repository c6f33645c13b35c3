/*
 * Shows the freeze frames read from the car: a selector of frames, the trouble code of the current
 * frame and its sensor values, with refresh and export. The view model does the reading; its busy
 * signal drives updateState, its results go to updateItems and its failures to showFailure.
 * updateItems may be called repeatedly during a read and adds what the page does not have yet.
 * m_chosenFrame is the frame the user picked and m_shownFrame the one whose rows are in the trees,
 * and the two can differ until the picked frame has been found.
 */
#include "pages/troublecodes/freezeframeview.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "pages/troublecodes/troublecodecolumns.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/reports/reportexport.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/frameseparator.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/readonlytree.h"

namespace torvane {

namespace {

// The columns of the sensor snapshot.
enum ParameterColumn { PidColumn, NameColumn, ValueColumn };

QString frameText(int frame)
{
    return torvane::tr(TXT_Freeze_Frame) + QStringLiteral("  #") + QString::number(frame);
}

} // namespace

FreezeFrameView::FreezeFrameView(IApplicationController* controller, PageHeaderView* header, QWidget* parent)
    : PageView(controller, header, parent)
    , m_dark(appliedDarkTheme())
    , m_frameComboBox(new QComboBox(this))
    , m_failureLabel(new QLabel(this))
    , m_troubleCodeTree(new CTreeWidget(this))
    , m_parameterTree(new CTreeWidget(this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_refreshButton(createButton(torvane::tr(TXT_Refresh), this))
    , m_viewModel(std::make_unique<FreezeFrameViewModel>(controller->troubleCodeRepository()))
{
}

FreezeFrameView::~FreezeFrameView() = default;

void FreezeFrameView::createLayout()
{
    // The frame card: its title, a line and the selector strip.
    auto* frameCard = new QFrame(this);
    frameCard->setProperty("class", "TableFrame");
    auto* frameTitle = new QLabel(torvane::tr(TXT_Freeze_Frame) + QStringLiteral(" #"), frameCard);
    frameTitle->setProperty("class", "TableLabel");
    QFrame* strip = createPanel(frameCard, m_dark);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(12, 12, 12, 12);
    stripLayout->setSpacing(12);
    stripLayout->addWidget(m_frameComboBox, 1);
    m_failureLabel->setObjectName(QStringLiteral("frameFailure"));
    m_failureLabel->hide();
    stripLayout->addWidget(m_failureLabel, 0);
    auto* frameLayout = new QVBoxLayout(frameCard);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(frameTitle);
    frameLayout->addWidget(new FrameSeparator(frameCard));
    frameLayout->addWidget(strip);

    // The content card: the frame's trouble code over its snapshot.
    setUpReadOnlyTree(m_troubleCodeTree, {trPadded(TXT_Code), trPadded(TXT_System), trPadded(TXT_Manufacturer),
                                          trPadded(TXT_Description)});
    QHeaderView* codeHeader = m_troubleCodeTree->header();
    for (int column : {CodeColumn, SystemColumn, ManufacturerColumn})
        codeHeader->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    codeHeader->setStretchLastSection(true);
    // The tree shows one code at a time, in a height fixed for the header and a single row.
    m_troubleCodeTree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    setUpReadOnlyTree(m_parameterTree, {trPadded(TXT_PID), trPadded(TXT_Description), trPadded(TXT_Value)});
    m_parameterTree->setAlternatingRowColors(true);
    QHeaderView* parameterHeader = m_parameterTree->header();
    // A stretched last section would override the fit to contents set for the values below; the
    // name column takes the spare width instead.
    parameterHeader->setStretchLastSection(false);
    parameterHeader->setSectionResizeMode(PidColumn, QHeaderView::ResizeToContents);
    parameterHeader->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    parameterHeader->setSectionResizeMode(ValueColumn, QHeaderView::ResizeToContents);

    auto* contentCard = new QFrame(this);
    contentCard->setProperty("class", "TableFrame");
    auto* contentTitle =
        new QLabel(torvane::tr(TXT_Diagnostic_Trouble_Code) + QStringLiteral(" & ") + torvane::tr(TXT_Sensor_Snapshots),
                   contentCard);
    contentTitle->setProperty("class", "TableLabel");
    auto* help = new HelpWidget(torvane::tr(TXT_Help_freeze_frame) + QLatin1Char(' ') +
                                    torvane::tr(TXT_Help_freeze_frame_dtc) + QLatin1Char('.'),
                                contentCard);
    help->setProperty("class", "TableLabel");
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(contentTitle, 1);
    titleRow->addWidget(help, 0);
    auto* contentLayout = new QVBoxLayout(contentCard);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addLayout(titleRow);
    contentLayout->addWidget(m_troubleCodeTree);
    // The spare height goes to the snapshot, since the code tree has a fixed height.
    contentLayout->addWidget(m_parameterTree, 1);

    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    QFrame* buttonFrame = createButtonFrame(this, {{m_exportButton}, {m_refreshButton}});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(frameCard);
    layout->addWidget(contentCard, 1);
    layout->addWidget(buttonFrame);
    // Leaves 28 pixels for the code row under the header: a header hint of 26 gives a height of
    // 54.
    m_troubleCodeTree->setFixedHeight(m_troubleCodeTree->header()->sizeHint().height() + 28);
}

void FreezeFrameView::createConnections()
{
    // The signal carries the busy state alone, so the link is asked for at the same moment; a read
    // may have ended because the connection went away.
    connect(m_viewModel.get(), &FreezeFrameViewModel::busy, this,
            [this](bool busy) { updateState(busy, linkUp(m_viewModel->isConnected())); });
    connect(m_viewModel.get(), &FreezeFrameViewModel::updated, this, &FreezeFrameView::updateItems);
    connect(m_viewModel.get(), &FreezeFrameViewModel::failed, this, &FreezeFrameView::showFailure);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so the selection
    // that updateItems makes starts no further read. The selector is not cleared on this path,
    // which keeps the picked frame current.
    connect(m_frameComboBox, &QComboBox::activated, this, [this] {
        m_chosenFrame = currentFrame();
        m_viewModel->load(false);
    });
    connect(m_exportButton, &QPushButton::clicked, this, &FreezeFrameView::exportReport);
    connect(m_refreshButton, &QPushButton::clicked, this, &FreezeFrameView::reload);
}

void FreezeFrameView::load()
{
    // The header's size hint can differ from the one createLayout saw, for instance once a style
    // or font has been applied, so the height is taken again.
    m_troubleCodeTree->setFixedHeight(m_troubleCodeTree->header()->sizeHint().height() + 28);
    reload();
}

void FreezeFrameView::ecuChanged()
{
    reload();
}

void FreezeFrameView::ecuChosen()
{
    // A frame number picked on one ECU says nothing about the frames of another. 0 is also what
    // currentFrame returns for an empty selector.
    m_chosenFrame = 0;
}

// Starts a full new read. m_chosenFrame survives the clearing of the selector, so updateItems can
// return to the same frame when the scan finds it again.
void FreezeFrameView::reload()
{
    // Frames of an earlier read (or of the ECU shown before) may be gone.
    m_frameComboBox->clear();
    m_viewModel->load(true);
}

void FreezeFrameView::setControlsEnabled(bool enabled)
{
    m_frameComboBox->setEnabled(enabled);
    m_exportButton->setEnabled(enabled);
    m_refreshButton->setEnabled(enabled);
}

void FreezeFrameView::clearTrees()
{
    for (CTreeWidget* tree : {m_troubleCodeTree, m_parameterTree}) {
        tree->setMessage(QString());
        tree->clear();
    }
    // currentFrame gives 0 for an empty selector, so -1 makes the next update count as a change of
    // frame even when it shows frame 0.
    m_shownFrame = -1;
}

void FreezeFrameView::showFailure(int frame)
{
    // A read that failed is no proof that no frame, or no further frame, is
    // stored. Before any frame it stands where the frame would be; after
    // one, the frames read stay shown and the strip names the frame that
    // could not be read.
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    // At frame 0 nothing has been read, so the message takes the place of the code. If frame 2
    // fails, the rows already shown remain and the label beside the selector names frame 2.
    if (frame == 0) {
        m_troubleCodeTree->setMessage(failure);
        return;
    }
    m_failureLabel->setText(frameText(frame) + QStringLiteral(": ") + failure);
    m_failureLabel->show();
}

void FreezeFrameView::showNotConnected()
{
    // Nothing was read: say so, as the code lists beside this tab do.
    m_frameComboBox->clear();
    m_failureLabel->hide();
    clearTrees();
    // Must follow clearTrees, which also empties the messages.
    m_troubleCodeTree->setMessage(torvane::tr(TXT_Not_connected));
}

// Tells three states apart: idle with a link enables the controls, busy disables them and empties
// the page, and idle without a link shows that there is no connection. Busy is tested before the
// missing link, so a running read does not bring up the not-connected message.
void FreezeFrameView::updateState(bool busy, bool connected)
{
    if (!busy && connected) {
        setControlsEnabled(true);
        setEcuChoiceEnabled(true);
        return;
    }
    setControlsEnabled(false);
    if (busy) {
        setEcuChoiceEnabled(false);
        // The old failure and rows go when a read begins, so what updateItems and showFailure put
        // on the page afterwards belongs to the new read.
        m_failureLabel->hide();
        clearTrees();
        return;
    }
    showNotConnected();
}

void FreezeFrameView::updateItems(const FreezeFrameViewModel::Dtcs& dtcs,
                                  const FreezeFrameViewModel::Parameters& parameters)
{
    // Without codes both trees carry a message in place of rows, and the selector offers no frame.
    if (dtcs.isEmpty()) {
        m_frameComboBox->clear();
        m_troubleCodeTree->setMessage(torvane::tr(TXT_No_Freeze_Frame_Diagnostic_Trouble_Code_detected));
        m_parameterTree->setMessage(
            torvane::tr(TXT_Parameter_values_available_only_when_Diagnostic_Trouble_Code_detected));
        m_parameterTree->expandAll();
        return;
    }
    for (auto it = dtcs.cbegin(); it != dtcs.cend(); ++it) {
        // An update can repeat frames that are already listed. With 0 and 1 in the selector and 0,
        // 1 and 2 in the map, just 2 is added, and the existing entries keep their places.
        if (m_frameComboBox->findData(it.key(), Qt::UserRole, Qt::MatchExactly) < 0)
            m_frameComboBox->addItem(frameText(it.key()), it.key());
    }
    // The chosen frame as soon as the scan has found it again; until then
    // (or when the car no longer holds it) the first one.
    const int chosen = m_frameComboBox->findData(m_chosenFrame, Qt::UserRole, Qt::MatchExactly);
    if (chosen >= 0)
        m_frameComboBox->setCurrentIndex(chosen);
    const int frame = currentFrame();
    // Rows are kept while the frame stays the same, so repeated updates extend the snapshot.
    // Another frame starts from empty trees.
    if (frame != m_shownFrame) {
        clearTrees();
        // Set after clearTrees, which resets it to -1; in the opposite order each later update
        // would see a change of frame and clear the rows again.
        m_shownFrame = frame;
    }
    // The code row is replaced as a whole. When the map has no code for this frame, the tree is
    // left as it is.
    const auto code = dtcs.value(frame);
    if (code) {
        m_troubleCodeTree->clear();
        createHeaderItem({code->code, code->system, code->manufacturer, code->description}, m_troubleCodeTree);
    }
    for (const auto& item : parameters.value(frame)) {
        // Rows accumulate by id: with rows for 4 and 5 present, an update holding 4, 5 and 12 adds
        // 12. A row that exists keeps the value it was created with.
        if (item && !findParameterItem(item->id))
            m_parameterTree->addTopLevelItem(createParameterItem(*item));
    }
    m_parameterTree->expandAll();
}

// Returns the frame number stored with the entry, not its position: with frames 0 and 2 listed,
// index 1 gives 2. An empty selector gives 0.
int FreezeFrameView::currentFrame() const
{
    const int index = m_frameComboBox->currentIndex();
    return index < 0 ? 0 : m_frameComboBox->itemData(index, Qt::UserRole).toInt();
}

// Searches the top-level rows alone. Sensor rows keep their uid in the same column and role, but
// as children they cannot be mistaken for a parameter with that id.
QTreeWidgetItem* FreezeFrameView::findParameterItem(int id) const
{
    for (int i = 0; i < m_parameterTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_parameterTree->topLevelItem(i);
        if (row->data(PidColumn, Qt::UserRole).toInt() == id)
            return row;
    }
    return nullptr;
}

// The row is made without a parent; the tree takes ownership when updateItems adds it.
QTreeWidgetItem* FreezeFrameView::createParameterItem(const ParameterItemViewModel& item)
{
    QTreeWidgetItem* row = createHeaderItem({item.identifier, item.name}, nullptr);
    row->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    row->setData(PidColumn, Qt::UserRole, static_cast<int>(item.id));
    // A single sensor puts its value on the parameter's own row, and a null one leaves the value
    // blank. Two or more become child rows, and with none the row shows just identifier and name.
    if (item.sensors.size() == 1) {
        if (item.sensors.front())
            row->setText(ValueColumn, item.sensors.front()->value);
        return row;
    }
    for (const auto& sensor : item.sensors) {
        if (sensor)
            row->addChild(createSensorItem(*sensor));
    }
    return row;
}

QTreeWidgetItem* FreezeFrameView::createSensorItem(const SensorItemViewModel& sensor)
{
    // The first cell stays empty because the parent row above shows the identifier; name and value
    // then fall under their own columns.
    QTreeWidgetItem* row = createHeaderItem({QString(), sensor.name, sensor.value}, nullptr);
    row->setData(PidColumn, Qt::UserRole, sensor.uid);
    return row;
}

void FreezeFrameView::exportReport()
{
    const QString fileName = askReportFileName(this);
    // An empty name means that no file was picked, so nothing is exported.
    if (fileName.isEmpty())
        return;
    m_viewModel->exportReport(fileName, this);
}

void FreezeFrameView::onDisconnected()
{
    // Comes before the page is reset, since a pending result arriving later would put frames back
    // over the not-connected message.
    m_viewModel->discardPending();
    setEcuChoiceEnabled(false);
    m_exportButton->setEnabled(false);
    m_refreshButton->setEnabled(false);
    m_frameComboBox->setEnabled(false);
    // The picked frame belonged to the lost connection, so the next one does not try to return to
    // it.
    m_chosenFrame = 0;
    showNotConnected();
}

} // namespace torvane
