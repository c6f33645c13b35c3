#pragma once

#include <QBrush>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <memory>

class QPushButton;
class QTimer;
class QTreeWidgetItem;

namespace torvane {

class CTreeWidget;
class ConnectivityManager;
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
class SensorView : public QWidget {
    Q_OBJECT
public:
    SensorView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~SensorView() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void initView();
    void connectSignals();
    void updateButtons(bool busy, bool connected);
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
    void onConnected();
    void onDisconnected();
    void updateExportButton();
    // The adapter stopped answering: the values shown are the last ones read.
    void setAnswering(bool answering);
    // Sensors whose values stopped or came again.
    void onReadings(const ReadingChanges& changes);
    // The row that shows the sensor's values, if it has one.
    QTreeWidgetItem* findValueItem(int uid) const;
    void setCurrent(QTreeWidgetItem* item, bool current);
    QBrush staleBrush() const;

    IApplicationController* m_context;
    PageHeaderView* m_header;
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
    SensorViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    // The last busy state reported; updates arriving while idle are stale.
    bool m_busy = false;
    // Layout and connections made (first turn of the event loop).
    bool m_ready = false;
    // An export is being written on the pool.
    bool m_exporting = false;
    // The adapter answers (else every value is greyed).
    bool m_answering = true;
};

} // namespace torvane
