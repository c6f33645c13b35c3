#pragma once

#include <QMainWindow>

#include <memory>

#include "iapplicationcontroller.h"

namespace torvane {

// The main window: for now an empty window titled with the application's
// name; its pages come with the main window's own work.
class MainView : public QMainWindow {
    Q_OBJECT
public:
    explicit MainView(std::shared_ptr<IApplicationController> controller);
    ~MainView() override;

private:
    std::shared_ptr<IApplicationController> m_controller;
};

} // namespace torvane
