// The main of the application object's tests. Each test makes its own
// application object (App, the program's QApplication), so none exists here; the
// process gets private folders, the offscreen platform and a keyring in
// memory, as the shared GUI test main gives the other Qt suites.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fakesecretstore.h"
#include "services/settings/localsettings.h"
#include "ui/style/resources.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::error_code error;
    std::string home = (std::filesystem::temp_directory_path(error) / "torvane-app-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 2;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string folder = home + "/" + variable;
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        setenv(variable, folder.c_str(), 1);
    }
    torvane::LocalSettings::setSecretStoreFactory([] { return std::make_unique<torvane::test::FakeSecretStore>(); });
    torvane::initResources();

    testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::filesystem::remove_all(home, error);
    return status;
}
