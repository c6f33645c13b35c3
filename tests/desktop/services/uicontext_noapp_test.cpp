// A UiContext in a process without a Qt application object drops the function.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "logcapture.h"
#include "services/uicontext.h"

namespace {

TEST(UiContextWithoutAppTest, PostLogsAndDropsTheFunction)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    obd::test::LogCapture log;
    UiContext context;
    bool ran = false;
    context.post([&] { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries().front().level, vantrel::LOG_LEVEL_ERROR);
    EXPECT_EQ(log.entries().front().text, "No Qt app available");
}

} // namespace
