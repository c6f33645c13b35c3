#pragma once

#include <memory>

#include "pages/troublecodes/freezeframeviewmodel.h"
#include "ui/widgets/pageview.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace torvane {

class CTreeWidget;
class IApplicationController;
class PageHeaderView;

// The freeze frames of the ECU chosen in the header: a frame selector, the
// trouble code that stored the chosen frame and the sensor snapshot stored
// with it, with Export and Refresh. Every showing, Refresh and visible ECU
// change reads the frames from the car again; choosing a frame answers from
// what was read.
class FreezeFrameView : public PageView {
    Q_OBJECT
public:
    FreezeFrameView(IApplicationController* controller, PageHeaderView* header, QWidget* parent);
    ~FreezeFrameView() override;

private:
    void createLayout() override;
    void createConnections() override;
    // A showing: fits the code row to the header again, then reloads.
    void load() override;
    // Another ECU while shown: reloads.
    void ecuChanged() override;
    // Another ECU's frames start at its first one, even when the ECU was
    // chosen while another tab was shown.
    void ecuChosen() override;
    void onDisconnected() override;
    // Empties the selector, then reads every frame from the car again.
    void reload();
    void updateState(bool busy, bool connected);
    void updateItems(const FreezeFrameViewModel::Dtcs& dtcs, const FreezeFrameViewModel::Parameters& parameters);
    void showFailure(int frame);
    void showNotConnected();
    void exportReport();
    void clearTrees();
    void setControlsEnabled(bool enabled);
    int currentFrame() const;
    QTreeWidgetItem* findParameterItem(int id) const;
    QTreeWidgetItem* createParameterItem(const ParameterItemViewModel& item);
    QTreeWidgetItem* createSensorItem(const SensorItemViewModel& sensor);

    // The theme when the view was made: the layout built later follows it.
    const bool m_dark;
    QComboBox* m_frameComboBox;
    // Beside the selector: the frame whose read failed after others were
    // read (hidden otherwise).
    QLabel* m_failureLabel;
    CTreeWidget* m_troubleCodeTree;
    CTreeWidget* m_parameterTree;
    QPushButton* m_exportButton;
    QPushButton* m_refreshButton;
    std::unique_ptr<FreezeFrameViewModel> m_viewModel;
    // The frame the user chose; shown again after a reload while the car
    // still holds it. Back to 0 for another ECU or connection.
    int m_chosenFrame = 0;
    // The frame whose rows the trees hold; -1 when they are empty.
    int m_shownFrame = -1;
};

} // namespace torvane
