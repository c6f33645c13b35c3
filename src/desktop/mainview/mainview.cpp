/*
 * Opens at 1024 by 720 pixels and holds a shared reference that keeps the controller alive for the
 * window's lifetime.
 */
#include "mainview.h"

#include <QApplication>

#include <utility>

namespace torvane {

MainView::MainView(std::shared_ptr<IApplicationController> controller)
    : QMainWindow(nullptr)
    , m_controller(std::move(controller))
{
    setWindowTitle(QApplication::applicationName());
    resize(1024, 720);
}

MainView::~MainView() = default;

} // namespace torvane
