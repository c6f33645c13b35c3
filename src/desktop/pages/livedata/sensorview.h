#pragma once

#include <QBrush>
#include <QHash>
#include <QMap>
#include <QSet>

#include <memory>

#include "ui/widgets/streamingpageview.h"

class QPushButton;
class QTimer;
class QTreeWidgetItem;

namespace torvane {

class CTreeWidget;
class IApplicationController;
class PageHeaderView;
class SensorViewModel;
class SilentAdapterNote;
struct ParameterItemViewModel;
struct ReadingChanges;
struct SensorItemViewModel;

// The live sensor table: the chosen parameters of the current ECU with their
// value, minimum, average and maximum, refreshed while polling runs, each new
// value highlighted for a moment, values that are not current greyed. Start,
// Stop, the sensor selection and the CSV export of the recording.
class SensorView : public StreamingPageView {
    Q_OBJECT
public:
    // The table's columns.
    enum Column { PidColumn, DescriptionColumn, ValueColumn, MinimumColumn, AverageColumn, MaximumColumn, ColumnCount };

    SensorView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~SensorView() override;

private:
    void createLayout() override;
    void createConnections() override;
    void load() override;
    void stop() override;
    void clearView() override;
    void onDisconnected() override;
    void updateState(bool busy, bool connected) override;
    bool libraryConnected() const override;
    // The recording stays exportable after the link is lost, until the next start.
    bool exportable(bool connected) const override;
    void onParameterUpdated(const std::shared_ptr<ParameterItemViewModel>& parameter);
    QTreeWidgetItem* findParameterItem(int id) const;
    QTreeWidgetItem* createParameterItem(const ParameterItemViewModel& parameter);
    static QTreeWidgetItem* findSensorItem(QTreeWidgetItem* parent, int uid);
    QTreeWidgetItem* createSensorItem(QTreeWidgetItem* parent, const SensorItemViewModel& sensor);
    void updateSensorItem(QTreeWidgetItem* item, const SensorItemViewModel& sensor);
    // Writes the values that came since the last frame and ends the
    // highlights that are due.
    void flushValues();
    // Writes the values that came since the last frame.
    void writePending();
    // One frame of the screen the page is on, in milliseconds.
    int frameMs() const;
    void resetHighlights(bool force);
    void clearTable();
    void exportData();
    void selectSensors();
    // The adapter stopped answering: the values shown are the last ones read.
    void setAnswering(bool answering);
    // Sensors whose values stopped or came again.
    void onReadings(const ReadingChanges& changes);
    // The row that shows the sensor's values, if it has one.
    QTreeWidgetItem* findValueItem(int uid) const;
    void setCurrent(QTreeWidgetItem* item, bool current);
    QBrush staleBrush() const;

    IApplicationController* m_context;
    CTreeWidget* m_tree;
    // Shown while the values are not current.
    SilentAdapterNote* m_silentNote;
    QPushButton* m_exportButton;
    QPushButton* m_startButton;
    QPushButton* m_stopButton;
    QPushButton* m_selectButton;
    QTimer* m_timer;
    // One frame of the screen: values that come within it are written together.
    QTimer* m_frameTimer;
    // The newest values of each row not written yet.
    QHash<QTreeWidgetItem*, std::shared_ptr<SensorItemViewModel>> m_pending;
    QMap<QTreeWidgetItem*, qint64> m_highlights;
    // Rows whose values are not current (greyed until their next value).
    QSet<QTreeWidgetItem*> m_stale;
    QBrush m_highlightBrush;
    std::unique_ptr<SensorViewModel> m_viewModel;
    // The adapter answers (else every value is greyed).
    bool m_answering = true;
};

} // namespace torvane
