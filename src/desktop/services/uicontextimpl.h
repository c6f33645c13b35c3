#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

// The carrier of one function posted through a UiContext: it lives on the GUI
// thread from the post until its queued "run" has been delivered, which
// deletes it (later). It runs the function only while its owner's context is alive.
class UiContextImpl : public QObject {
    Q_OBJECT

public:
    UiContextImpl(std::function<void()> function, std::weak_ptr<std::atomic<bool>> alive);

public slots:
    void run();

private:
    std::function<void()> m_function;
    std::weak_ptr<std::atomic<bool>> m_alive;
};
