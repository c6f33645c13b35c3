#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>

#include "pages/diagnostics/serviceroutinesviewmodel.h"

class QComboBox;
class QLabel;
class QPushButton;
class QShowEvent;
class QTreeWidgetItem;

namespace torvane {

class CTreeWidget;
class ConnectivityManager;
class IApplicationController;
class PageHeaderView;

// The on-board test routines (service 08) of the current ECU: a routine is
// picked in a box, its description shown under it, and Activate asks the ECU
// to run it. The table lists every routine with the answer to its last
// request. Every showing and every ECU change reads the list from the ECU
// again, which brings every status back to "Unknown".
class ServiceRoutinesView : public QWidget {
    Q_OBJECT
public:
    ServiceRoutinesView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~ServiceRoutinesView() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createLayout(bool dark);
    void createConnections();
    void updateState(bool busy, bool connected);
    void updateItems(const ServiceRoutinesViewModel::Items& items, bool fresh);
    void activateRoutine();
    void showDescription(int index);
    QTreeWidgetItem* findItem(int id) const;
    void onDisconnected();
    // Empties the box, the descriptions and the table.
    void clearRoutines();
    // No link: no routines, nothing to activate, "Not connected" over the table.
    void showDisconnected();
    void showMessage(const QString& message);
    // The id of the routine the box shows; 0 for none.
    int currentId() const;

    PageHeaderView* m_header;
    QComboBox* m_routineBox;
    QLabel* m_descriptionLabel;
    QPushButton* m_activateButton;
    CTreeWidget* m_tree;
    QMap<int, QString> m_descriptions;
    ServiceRoutinesViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    bool m_ready = false;
};

} // namespace torvane
