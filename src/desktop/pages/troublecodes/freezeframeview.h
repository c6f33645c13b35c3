#pragma once

#include <QWidget>

#include <memory>

#include "pages/troublecodes/freezeframeviewmodel.h"

class QComboBox;
class QPushButton;
class QShowEvent;
class QTreeWidgetItem;

namespace torvane {

class CTreeWidget;
class ConnectivityManager;
class IApplicationController;
class PageHeaderView;

// The freeze frames of the ECU chosen in the header: a frame selector, the
// trouble code that stored the chosen frame and the sensor snapshot stored
// with it, with Export and Refresh. Every showing, Refresh and visible ECU
// change reads the frames from the car again; choosing a frame answers from
// what was read.
class FreezeFrameView : public QWidget {
    Q_OBJECT
public:
    FreezeFrameView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~FreezeFrameView() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createLayout(bool dark);
    void createConnections();
    // Empties the selector, then reads every frame from the car again.
    void reload();
    void updateState(bool busy, bool connected);
    void updateItems(const FreezeFrameViewModel::Dtcs& dtcs, const FreezeFrameViewModel::Parameters& parameters);
    void showFailure();
    void showNotConnected();
    void exportReport();
    void onDisconnected();
    void clearTrees();
    void setControlsEnabled(bool enabled);
    int currentFrame() const;
    QTreeWidgetItem* findParameterItem(int id) const;
    QTreeWidgetItem* createParameterItem(const ParameterItemViewModel& item);
    QTreeWidgetItem* createSensorItem(const SensorItemViewModel& sensor);

    PageHeaderView* m_header;
    QComboBox* m_frameComboBox;
    CTreeWidget* m_troubleCodeTree;
    CTreeWidget* m_parameterTree;
    QPushButton* m_exportButton;
    QPushButton* m_refreshButton;
    FreezeFrameViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    bool m_ready = false;
    // The frame the user chose; shown again after a reload while the car
    // still holds it. Back to 0 for another ECU or connection.
    int m_chosenFrame = 0;
    // The frame whose rows the trees hold; -1 when they are empty.
    int m_shownFrame = -1;
};

} // namespace torvane
