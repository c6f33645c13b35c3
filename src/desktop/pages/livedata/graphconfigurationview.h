#pragma once

#include <QList>

#include <memory>

#include "ui/widgets/dialog.h"

class QComboBox;
class QDialogButtonBox;
class QPushButton;
class QTreeWidget;

namespace torvane {

class IApplicationController;
class GraphConfigurationViewModel;
struct ParameterItemViewModel;
struct SensorItemViewModel;

// Chooses the sensors of the live graph (at most six) for the current ECU of
// the current vehicle profile: a parameter and one of its sensors are picked
// from two combo boxes and added to a list whose rows can be removed again.
// Ok stores the list in the profile; Cancel and closing store nothing. Both
// end in QDialog::finished.
class GraphConfigurationView : public Dialog {
    Q_OBJECT
public:
    // The most sensors the live graph plots at once.
    static constexpr int kMaxSensors = 6;

    GraphConfigurationView(IApplicationController* controller, QWidget* parent);
    ~GraphConfigurationView() override;

    QSize sizeHint() const override;

    // Tests watch the reads the dialog asks for.
    GraphConfigurationViewModel* viewModelForTesting() const { return m_viewModel.get(); }

private slots:
    void init();
    void updateParameters(QList<std::shared_ptr<torvane::ParameterItemViewModel>> parameters, QList<int> selectedUids);
    void updateSensors(QList<std::shared_ptr<torvane::SensorItemViewModel>> sensors);
    void onParameterChanged(int index);
    void addSensor();

private:
    void removeSensor(int parameterId, int uid);
    void addRow(int parameterId, int uid, const QString& text);
    void showMessage(const QString& text);

    QComboBox* m_parameterCombo;
    QComboBox* m_sensorCombo;
    QPushButton* m_addButton;
    QDialogButtonBox* m_buttonBox;
    QTreeWidget* m_tree;
    QList<int> m_selectedUids;
    // Goes before the widgets; the sensor reads it still waits for go with
    // it, so none of them reaches the dialog.
    std::unique_ptr<GraphConfigurationViewModel> m_viewModel;
};

} // namespace torvane
