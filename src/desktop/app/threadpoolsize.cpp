/*
 * Raises the global thread pool's limit to a minimum.
 */
#include "app/threadpoolsize.h"

#include <QThreadPool>

#include <algorithm>

namespace torvane {

namespace {

constexpr int kMinimumPoolThreads = 8;

} // namespace

void reserveThreadPool()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // A limit of 4 becomes 8, while 16 stays 16.
    pool->setMaxThreadCount(std::max(pool->maxThreadCount(), kMinimumPoolThreads));
}

} // namespace torvane
