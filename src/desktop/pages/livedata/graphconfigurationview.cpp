/*
 * The dialog keeps its choice in m_selectedUids and mirrors it as rows in the tree and as disabled
 * entries in the two combo boxes. init connects the signals and then asks the view model for the
 * parameters; filling the parameter box makes an entry current, which starts a sensor read, whose
 * result fills the sensor box. addSensor and removeSensor change rows, entries and list together.
 * A parameter is disabled once its sensors are taken, and with no free parameter left the Add
 * button is locked too. The profile stays untouched until Ok passes the list to save.
 */
#include "pages/livedata/graphconfigurationview.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "pages/livedata/graphconfigurationviewmodel.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/qcombobox-ext.h"
#include "ui/util/standardbuttons.h"
#include "ui/widgets/button.h"
#include "ui/widgets/frameseparator.h"
#include "ui/widgets/hoverimage.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/panel.h"

namespace torvane {

namespace {

const QString kSeparator = QStringLiteral(" / ");

// Reads the enabled flag from the QStandardItemModel a QComboBox uses by default. Another kind of
// model, or index -1 as an empty box reports it, counts as not enabled, so addSensor can pass
// currentIndex() without checking it.
bool itemEnabled(QComboBox* combo, int index)
{
    const auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    const QStandardItem* item = model && index >= 0 ? model->item(index, 0) : nullptr;
    return item && item->flags().testFlag(Qt::ItemIsEnabled);
}

// True for an empty box too, so a box without entries is treated like one whose entries are all
// taken.
bool allItemsDisabled(QComboBox* combo)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (itemEnabled(combo, i))
            return false;
    }
    return true;
}

} // namespace

GraphConfigurationView::GraphConfigurationView(IApplicationController* controller, QWidget* parent)
    : Dialog(parent, true)
    , m_parameterCombo(new QComboBox(this))
    , m_sensorCombo(new QComboBox(this))
    , m_addButton(createButton(torvane::tr(TXT_Add), this))
    , m_buttonBox(new QDialogButtonBox(this))
    , m_tree(new QTreeWidget(this))
    , m_viewModel(std::make_unique<GraphConfigurationViewModel>(
          controller->parameterRepository(), controller->ecuManager(), controller->vehicleManager(), nullptr))
{
    // Named after the page it sets up: the live table's selection dialog is
    // the one that picks sensors to monitor.
    setHeader(QPixmap(QStringLiteral(":/image/monitoring.png")), torvane::tr(TXT_Sensor_Graph));

    m_parameterCombo->setObjectName(QStringLiteral("parameterCombo"));
    m_sensorCombo->setObjectName(QStringLiteral("sensorCombo"));
    m_addButton->setObjectName(QStringLiteral("addButton"));
    // Long parameter names must not widen the dialog beyond its size.
    for (QComboBox* combo : {m_parameterCombo, m_sensorCombo}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(20);
    }

    QFrame* panel = createPanel(this, appliedDarkTheme());
    panel->setLineWidth(1);
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setContentsMargins(0, 0, 0, 0);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    panelLayout->setSpacing(4);
    panelLayout->addWidget(m_parameterCombo);
    panelLayout->addWidget(m_sensorCombo);
    panelLayout->addWidget(m_addButton);
    QFrame* addSection =
        createTitledFrame(this, torvane::tr(TXT_Add_sensors_to_graph), {new FrameSeparator(this), panel});

    m_tree->setColumnCount(1);
    m_tree->setHeaderLabels({torvane::tr(TXT_Description)});
    m_tree->setRootIsDecorated(false);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    // Without a current profile the choice lasts for this run only: say so.
    QLabel* sessionNote = nullptr;
    if (m_viewModel->keepsChoicesForSessionOnly()) {
        sessionNote = new QLabel(torvane::tr(TXT_Edit_choices_kept_for_session), this);
        sessionNote->setObjectName(QStringLiteral("sessionNote"));
        sessionNote->setWordWrap(true);
        sessionNote->setContentsMargins(8, 6, 8, 6);
    }
    QFrame* selectedSection = createTitledFrame(this, torvane::tr(TXT_Selected_sensors), {m_tree, sessionNote});

    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    nameStandardButtons(*m_buttonBox);
    // Enter confirms the dialog, as in every other dialog; Add is a click
    // (or Space) on its own button.
    m_addButton->setAutoDefault(false);
    m_buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    QFrame* buttonFrame = createButtonFrame(this, m_buttonBox);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(addSection, 0);
    layout->addWidget(selectedSection, 1);
    layout->addWidget(buttonFrame, 0);
    setContentWidget(content);

    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The parameters are loaded on the event loop's next turn, after the constructor has returned.
    // With this as the context object, the call is dropped if the dialog is destroyed before then.
    QTimer::singleShot(0, this, &GraphConfigurationView::init);
}

GraphConfigurationView::~GraphConfigurationView() = default;

QSize GraphConfigurationView::sizeHint() const
{
    // Scales the tree's own hint, and the casts cut off the fraction: a tree hint of 256 x 192
    // gives 563 x 556.
    const QSize tree = m_tree->sizeHint();
    return QSize(static_cast<int>(tree.width() * 2.2), static_cast<int>(tree.height() * 2.9));
}

void GraphConfigurationView::init()
{
    connect(m_viewModel.get(), &GraphConfigurationViewModel::loaded, this, &GraphConfigurationView::updateParameters);
    connect(m_viewModel.get(), &GraphConfigurationViewModel::updated, this, &GraphConfigurationView::updateSensors);
    connect(m_parameterCombo, &QComboBox::currentIndexChanged, this, &GraphConfigurationView::onParameterChanged);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, [this] {
        // The whole list is saved, including stored uids that got no row, so pressing Ok does not
        // lose sensors that are not offered at the moment.
        m_viewModel->save(m_selectedUids);
        dismiss();
    });
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &Dialog::dismiss);
    connect(m_addButton, &QPushButton::clicked, this, &GraphConfigurationView::addSensor);
    // Has to come after the connections: load emits loaded before it returns, and updateParameters
    // would miss it.
    m_viewModel->load();
}

void GraphConfigurationView::updateParameters(QList<std::shared_ptr<ParameterItemViewModel>> parameters,
                                              QList<int> selectedUids)
{
    m_selectedUids = selectedUids;

    m_parameterCombo->clear();
    // The first entry added to the empty box becomes current at once, so onParameterChanged
    // already starts reading its sensors during this loop.
    for (const auto& parameter : parameters)
        m_parameterCombo->addItem(QIcon(), parameter->name, static_cast<int>(parameter->id));

    // A parameter with nothing left to add is disabled. With sensors 11 and 12, it stays free
    // while just 11 is chosen and is disabled once both are. An empty sensor list passes all_of as
    // well.
    for (int i = 0; i < parameters.size(); ++i) {
        const auto& sensors = parameters[i]->sensors;
        const bool allChosen = std::all_of(sensors.cbegin(), sensors.cend(),
                                           [this](const auto& sensor) { return m_selectedUids.contains(sensor->uid); });
        if (allChosen) {
            setItemEnabled(m_parameterCombo, i, false);
            selectNearestEnabledItem(m_parameterCombo, i);
        }
    }
    // With no parameters at all, allItemsDisabled is true, so the box and Add are locked in that
    // case too.
    const bool enabled = !allItemsDisabled(m_parameterCombo);
    m_parameterCombo->setEnabled(enabled);
    m_addButton->setEnabled(enabled);

    // A stored uid that no offered sensor has keeps its place in the list
    // (and counts toward the limit) but gets no row.
    for (const int uid : std::as_const(m_selectedUids)) {
        // Walking the stored uids in the outer loop gives the rows the order in which the sensors
        // were saved. A uid stored twice gets two rows, which removeSensor takes away one at a
        // time.
        for (const auto& parameter : parameters) {
            for (const auto& sensor : parameter->sensors) {
                if (sensor->uid != uid)
                    continue;
                // The sensor's name is needed only to tell several sensors of one parameter apart:
                // "Voltage" with two sensors gives "Voltage / Sensor 2", with a single one just
                // "Voltage". addSensor builds its text in the same form.
                const QString text =
                    parameter->sensors.size() > 1 ? parameter->name + kSeparator + sensor->name : parameter->name;
                addRow(static_cast<int>(parameter->id), uid, text);
            }
        }
    }
}

void GraphConfigurationView::updateSensors(QList<std::shared_ptr<SensorItemViewModel>> sensors)
{
    // Going from one parameter to another and back can deliver the first one's list twice, since
    // both reads match the parameter last asked for. Emptying the box here keeps the entries from
    // doubling.
    m_sensorCombo->clear();
    for (const auto& sensor : sensors)
        m_sensorCombo->addItem(QIcon(), sensor->name, sensor->uid);
    for (int i = 0; i < sensors.size(); ++i) {
        if (m_selectedUids.contains(sensors[i]->uid)) {
            setItemEnabled(m_sensorCombo, i, false);
            selectNearestEnabledItem(m_sensorCombo, i);
        }
    }
    // A lone sensor leaves nothing to pick, so the box is hidden; its entry is still the current
    // one, and addSensor reads the uid from it.
    m_sensorCombo->setVisible(sensors.size() > 1);
}

void GraphConfigurationView::onParameterChanged(int index)
{
    bool ok = false;
    // Clearing the parameter box reports index -1, whose data does not convert to a number, so no
    // read is started for it.
    const int pid = m_parameterCombo->itemData(index).toInt(&ok);
    if (!ok)
        return;
    // The sensors shown belong to the parameter before: gone until the new
    // parameter's own list arrives, so Add cannot pair them with it.
    m_sensorCombo->clear();
    m_viewModel->loadSensors(pid);
}

void GraphConfigurationView::addSensor()
{
    // Compared with >= because a stored list is not cut to the limit when loaded: with eight uids
    // in it, three have to go before another sensor can be added.
    if (m_selectedUids.size() >= kMaxSensors) {
        showMessage(torvane::tr(TXT_Active_sensors_limited));
        return;
    }
    // Only a sensor entry of the current parameter's list that is still free
    // can be added: not while that list is loading, failed or came back empty.
    bool pidOk = false;
    bool uidOk = false;
    const int pid = m_parameterCombo->currentData().toInt(&pidOk);
    const int uid = m_sensorCombo->currentData().toInt(&uidOk);
    if (!pidOk || !uidOk || !itemEnabled(m_sensorCombo, m_sensorCombo->currentIndex()))
        return;

    const QString text = m_sensorCombo->count() > 1
                             ? m_parameterCombo->currentText() + kSeparator + m_sensorCombo->currentText()
                             : m_parameterCombo->currentText();
    addRow(pid, uid, text);

    setItemEnabled(m_sensorCombo, m_sensorCombo->currentIndex(), false);
    selectNearestEnabledItem(m_sensorCombo, m_sensorCombo->currentIndex());
    // The parameter's last free sensor has just been taken. If the selection moves to another
    // parameter, onParameterChanged runs at once and empties the sensor box, which is why pid, uid
    // and text are read before this step.
    if (allItemsDisabled(m_sensorCombo)) {
        setItemEnabled(m_parameterCombo, m_parameterCombo->currentIndex(), false);
        selectNearestEnabledItem(m_parameterCombo, m_parameterCombo->currentIndex());
    }
    if (allItemsDisabled(m_parameterCombo)) {
        m_parameterCombo->setEnabled(false);
        m_addButton->setEnabled(false);
    }
    // The list of a newly selected parameter arrives through the event loop, after this method has
    // returned, so updateSensors already finds this uid in the list.
    m_selectedUids.append(uid);
}

void GraphConfigurationView::removeSensor(int parameterId, int uid)
{
    // Takes the first row with this uid and stops, so one click removes one row even if the uid is
    // stored twice. takeTopLevelItem hands the item over to the caller, hence the delete.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (m_tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == uid) {
            delete m_tree->takeTopLevelItem(i);
            break;
        }
    }

    const int parameterIndex = m_parameterCombo->findData(parameterId);
    if (parameterIndex >= 0)
        setItemEnabled(m_parameterCombo, parameterIndex, true);
    // If every parameter was taken, the box and Add were locked and the selection was left on a
    // disabled entry; a freed parameter unlocks both and the selection has to move to an enabled
    // one.
    if (!allItemsDisabled(m_parameterCombo)) {
        m_parameterCombo->setEnabled(true);
        selectNearestEnabledItem(m_parameterCombo, m_parameterCombo->currentIndex());
        m_addButton->setEnabled(true);
    }

    bool ok = false;
    // The sensor box needs a change only if it shows this sensor's parameter. For another
    // parameter, or while the list is still loading, updateSensors later sets the entries from
    // m_selectedUids.
    const int current = m_parameterCombo->currentData().toInt(&ok);
    // A uid stored twice stays chosen until its last row goes.
    if (ok && current == parameterId && m_selectedUids.count(uid) < 2) {
        for (int i = 0; i < m_sensorCombo->count(); ++i) {
            if (m_sensorCombo->itemData(i).toInt() == uid)
                setItemEnabled(m_sensorCombo, i, true);
        }
        // The current entry may be one still chosen; Add takes a free one.
        selectNearestEnabledItem(m_sensorCombo, m_sensorCombo->currentIndex());
    }

    // Removed last, because the count above still includes this uid: 1 there means that its last
    // row is going. removeOne leaves a second copy in the list.
    m_selectedUids.removeOne(uid);
}

// Adds the visible row and nothing else: m_selectedUids is the caller's to keep. updateParameters
// calls it for uids already in the list, while addSensor appends the uid itself.
void GraphConfigurationView::addRow(int parameterId, int uid, const QString& text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* label = new QLabel(text, row);
    // Names come from the car's parameter tables, never markup.
    label->setTextFormat(Qt::PlainText);
    auto* remove =
        new HoverImage(QStringLiteral(":/image/remove.png"), QStringLiteral(":/image/remove_hover.png"), row);
    layout->addWidget(label, 1);
    layout->addWidget(remove, 0);

    // The row, and with it the image that was clicked, goes away in the
    // removal: it runs once, after the click has been handled.
    connect(remove, &HoverImage::clicked, this, [this, remove, parameterId, uid] {
        // Without this, a second click before the queued call runs would queue another removal,
        // and a uid stored twice would lose both of its rows.
        remove->disconnect(this);
        QMetaObject::invokeMethod(
            this, [this, parameterId, uid] { removeSensor(parameterId, uid); }, Qt::QueuedConnection);
    });

    auto* item = new QTreeWidgetItem;
    item->setData(0, Qt::UserRole, uid);
    // The item must be in the tree before setItemWidget, which finds its place by the item's
    // index. The tree then owns the row widget, created without a parent above.
    m_tree->addTopLevelItem(item);
    m_tree->setItemWidget(item, 0, row);
}

void GraphConfigurationView::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    nameStandardButtons(box);
    box.setTextFormat(Qt::PlainText);
    // exec runs its own event loop until the box is closed, so a sensor list that arrives
    // meanwhile still reaches updateSensors.
    box.exec();
}

} // namespace torvane
