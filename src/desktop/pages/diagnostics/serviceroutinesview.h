#pragma once

#include <QMap>
#include <QString>

#include <memory>

#include "pages/diagnostics/serviceroutinesviewmodel.h"
#include "ui/widgets/pageview.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace torvane {

class CTreeWidget;
class IApplicationController;
class PageHeaderView;

// The on-board test routines (service 08) of the current ECU: a routine is
// picked in a box, its description shown under it, and Activate asks the ECU
// to run it. The table lists every routine with the answer to its last
// request. Every showing and every ECU change reads the list from the ECU
// again, which brings every status back to "Unknown".
class ServiceRoutinesView : public PageView {
    Q_OBJECT
public:
    ServiceRoutinesView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~ServiceRoutinesView() override;

private:
    // The table's columns; a row keeps its routine's id in the first.
    enum Column { DescriptionColumn, StatusColumn };

    void createLayout() override;
    void createConnections() override;
    void load() override;
    void onDisconnected() override;
    void updateState(bool busy, bool connected);
    void updateItems(const ServiceRoutinesViewModel::Items& items, bool fresh);
    void activateRoutine();
    void showDescription(int index);
    QTreeWidgetItem* findItem(int id) const;
    // Empties the box, the descriptions and the table.
    void clearRoutines();
    // No link: no routines, nothing to activate, "Not connected" over the table.
    void showDisconnected();
    void showMessage(const QString& message);
    // The id of the routine the box shows; 0 for none.
    int currentId() const;

    // The theme the page was made in, which its panel keeps.
    bool m_dark;
    QComboBox* m_routineBox;
    QLabel* m_descriptionLabel;
    QPushButton* m_activateButton;
    CTreeWidget* m_tree;
    QMap<int, QString> m_descriptions;
    std::unique_ptr<ServiceRoutinesViewModel> m_viewModel;
};

} // namespace torvane
