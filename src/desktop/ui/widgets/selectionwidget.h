#pragma once

#include <QMetaObject>
#include <QWidget>

#include "ui/widgets/selectionitemviewmodel.h"

class QComboBox;

namespace torvane {

// The parameter and sensor choice of a plot cell: a parameter box that starts
// with a blank entry (" ", id -1), and a sensor box shown only for parameters
// with several sensors. The user of the widget answers
// parameterSelectionChanged with setSensors.
class SelectionWidget : public QWidget {
    Q_OBJECT
public:
    explicit SelectionWidget(QWidget* parent);
    ~SelectionWidget() override;

    // Empties both boxes and hides the sensor box.
    void clear();
    void setSelectionEnabled(bool enabled);
    // Fills the parameter box without telling anybody, then selects the entry
    // of selectedPid, which reports it; no entry of that id keeps the blank
    // entry and reports nothing.
    void setParameters(const SelectionItems& items, int selectedPid);
    // No items drops the current parameter (the box moves on and reports its
    // neighbour). Otherwise fills the sensor box, which reports its first
    // entry and then the entry of selectedUid.
    void setSensors(const SelectionItems& items, int selectedUid);

signals:
    void parameterSelectionChanged(int pid);
    void sensorSelectionChanged(int uid);

private:
    void onParameterIndexChanged(int index);
    void onSensorIndexChanged(int index);

    QComboBox* m_parameterBox;
    QComboBox* m_sensorBox;
    // The widget's own connection of the parameter box, cut while it refills.
    QMetaObject::Connection m_parameterConnection;
};

} // namespace torvane
