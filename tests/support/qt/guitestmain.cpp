// The main of every test program of the desktop's Qt code: one QApplication on
// the offscreen platform for the whole run, set up as the program sets itself
// up at start (resources, fonts with "Oswald" standing for Roboto Condensed,
// tool tips fitted to the screen), then GoogleTest. Each run gets folders of
// its own for settings, data and cache, so no test reads or writes the user's
// files, and a keyring in memory in place of the desktop's.
#include "app/threadpoolsize.h"
#include "fakesecretstore.h"
#include "services/settings/localsettings.h"
#include "services/settings/settings.h"
#include "services/text/textlookup.h"
#include "troublecodedatabase.h"
#include "ui/style/resources.h"
#include "ui/util/tooltipfitter.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace {

// A fresh folder under the system's temporary folder; empty when none could be made.
std::string makeTestHome()
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    std::string pattern = (base / "torvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string home = makeTestHome();
    if (!home.empty()) {
        const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "config"},
                                                               {"XDG_DATA_HOME", "data"},
                                                               {"XDG_CACHE_HOME", "cache"},
                                                               {"XDG_STATE_HOME", "state"}};
        for (const auto& [variable, name] : folders) {
            const std::string folder = home + "/" + name;
            std::filesystem::create_directories(folder);
            setenv(variable, folder.c_str(), 1);
        }
    }
    torvane::LocalSettings::setSecretStoreFactory([] { return std::make_unique<torvane::test::FakeSecretStore>(); });

    testing::InitGoogleMock(&argc, argv);
    int status = 0;
    {
        QApplication app(argc, argv);
        // The pool as the program sizes it: on a machine of two cores the
        // processor count alone would leave the identification of the car
        // waiting behind a page's poller.
        torvane::reserveThreadPool();
        torvane::initResources();
        torvane::registerApplicationFonts();
        torvane::ToolTipFitter::install();
        // The English texts, as the program loads them at start.
        torvane::loadLanguage(0);
        obd::test::loadTroubleCodeDatabase();
        status = RUN_ALL_TESTS();
        // Written now, the settings have nothing left to write at exit, when
        // the folder is gone.
        torvane::Settings().sync();
    }
    if (!home.empty()) {
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }
    return status;
}
