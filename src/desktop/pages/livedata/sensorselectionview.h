#pragma once

#include <QList>

#include <memory>

#include "ui/widgets/dialog.h"

class QDialogButtonBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace torvane {

class IApplicationController;
class SensorSelectionViewModel;
struct ParameterItemViewModel;

// Lets the user tick the live-data parameters of the current ECU that the
// sensor table shows; OK stores them in the current vehicle profile.
class SensorSelectionView : public Dialog {
    Q_OBJECT
public:
    SensorSelectionView(IApplicationController* context, QWidget* parent);
    ~SensorSelectionView() override;

    QSize sizeHint() const override;

private slots:
    void init();
    void updateView(QList<std::shared_ptr<torvane::ParameterItemViewModel>> parameters, QList<int> selectedIds);
    void handleItemChange(QTreeWidgetItem* item, int column);

private:
    QTreeWidget* m_tree;
    QDialogButtonBox* m_buttonBox;
    QList<int> m_selectedIds;
    std::unique_ptr<SensorSelectionViewModel> m_viewModel;
};

} // namespace torvane
