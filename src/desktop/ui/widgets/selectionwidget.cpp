/*
 * Runs two linked combo boxes whose rows carry their ids as item data. A change of parameter emits
 * its id, the receiver answers through setSensors, and refilling the sensor box emits a sensor id
 * in turn. The parameter box is cut off from its handler while it refills; the sensor box stays
 * connected throughout.
 */
#include "ui/widgets/selectionwidget.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "ui/util/qcombobox-ext.h"

namespace torvane {

namespace {

constexpr int kBlankId = -1;

} // namespace

SelectionWidget::SelectionWidget(QWidget* parent)
    : QWidget(parent)
    , m_parameterBox(new QComboBox(this))
    , m_sensorBox(new QComboBox(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_parameterBox);
    layout->addWidget(m_sensorBox);
    m_sensorBox->hide();
    connect(m_sensorBox, &QComboBox::currentIndexChanged, this, &SelectionWidget::onSensorIndexChanged);
}

SelectionWidget::~SelectionWidget() = default;

void SelectionWidget::clear()
{
    m_parameterBox->clear();
    m_sensorBox->clear();
    m_sensorBox->hide();
}

void SelectionWidget::setSelectionEnabled(bool enabled)
{
    m_parameterBox->setEnabled(enabled);
    m_sensorBox->setEnabled(enabled);
}

void SelectionWidget::setParameters(const SelectionItems& items, int selectedPid)
{
    // Only the widget's own connection: the box's other connections (the
    // style engine's among them) stay.
    disconnect(m_parameterConnection);
    m_parameterBox->clear();
    m_parameterBox->addItem(QStringLiteral(" "), kBlankId);
    // Row 0 is the blank entry, so items[i] sits in row i + 1: a match at i = 2 selects row 3.
    // Should an id occur twice, the last one wins.
    int position = 0;
    for (int i = 0; i < items.size(); ++i) {
        m_parameterBox->addItem(items[i]->text, items[i]->id);
        if (items[i]->id == selectedPid)
            position = i + 1;
    }
    m_parameterConnection =
        connect(m_parameterBox, &QComboBox::currentIndexChanged, this, &SelectionWidget::onParameterIndexChanged);
    selectNearestEnabledItem(m_parameterBox, position);
}

void SelectionWidget::setSensors(const SelectionItems& items, int selectedUid)
{
    if (items.isEmpty()) {
        // Removing the current row makes the box pick another, which runs onParameterIndexChanged
        // before removeItem returns. A receiver that answers at once re-enters setSensors here, so
        // nothing may follow but the return.
        m_parameterBox->removeItem(m_parameterBox->currentIndex());
        return;
    }
    if (items.size() < 2)
        m_sensorBox->hide();
    m_sensorBox->clear();
    for (const auto& item : items) {
        m_sensorBox->addItem(item->text, item->id);
        if (item->id == selectedUid)
            selectNearestEnabledItem(m_sensorBox, m_sensorBox->count() - 1);
    }
    if (items.size() > 1)
        m_sensorBox->show();
}

void SelectionWidget::onParameterIndexChanged(int index)
{
    // Clearing a box moves its index to -1, where the item data is invalid: toInt then sets ok to
    // false and nothing is emitted. The blank entry's -1 is a real number and is emitted.
    bool ok = false;
    const int pid = m_parameterBox->itemData(index, Qt::UserRole).toInt(&ok);
    if (ok)
        emit parameterSelectionChanged(pid);
}

void SelectionWidget::onSensorIndexChanged(int index)
{
    bool ok = false;
    const int uid = m_sensorBox->itemData(index, Qt::UserRole).toInt(&ok);
    if (ok)
        emit sensorSelectionChanged(uid);
}

} // namespace torvane
