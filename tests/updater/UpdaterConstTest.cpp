// Addresses of the update documents and places of the downloaded bundles.
#include <gtest/gtest.h>

#include "api/core/BuildSettings.h"
#include "engine/core/Application.h"
#include "framework/config/UpdaterConst.h"
#include "tests/config/ScratchDir.h"

using Framework::Core::BuildSettings;
using Framework::Updater::UpdaterConst;

namespace {

// The data path and the build settings are shared by the whole process, so each test works in a
// scratch folder and puts both back for the tests that follow.
class UpdaterConstTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old path has to be read before it is replaced, or TearDown could not restore it.
        _previousData = Engine::Application::DataPath();
        Engine::Application::SetDataPath(_data.Path().string());
    }
    void TearDown() override {
        BuildSettings::Reset();
        Engine::Application::SetDataPath(_previousData);
    }
    // As a member, the folder outlives TearDown, so the data path is already restored when the
    // folder goes.
    TestSupport::ScratchDir _data;
    std::string _previousData;
};

}  // namespace

// All addresses are built from the content root, with exactly one slash at the joint whether the
// root ends in none, one or two. A path within the root, such as /cdn, is kept.
TEST_F(UpdaterConstTest, UpdateFolderAddressFollowsTheContentRoot) {
    struct Case {
        const char* root;
        const char* update;
    };
    const Case cases[] = {
        {"http://127.0.0.1:18080",
         "http://127.0.0.1:18080/game/emberstride/zh_cn/quillmere/android/release/"},
        {"http://127.0.0.1:5/cdn/",
         "http://127.0.0.1:5/cdn/game/emberstride/zh_cn/quillmere/android/release/"},
        {"http://127.0.0.1:5//", "http://127.0.0.1:5/game/emberstride/zh_cn/quillmere/android/release/"},
    };
    for (const auto& c : cases) {
        // The root changes on every pass and the addresses are asked for again, so a value
        // remembered from an earlier root would fail here.
        BuildSettings::SetContentRoot(c.root);
        const std::string update = c.update;
        EXPECT_EQ(UpdaterConst::URL_UPDATE(), update) << c.root;
        EXPECT_EQ(UpdaterConst::URL_VERSION(), update + "Version.txt");
        EXPECT_EQ(UpdaterConst::URL_UPDATE_INFOS(), update + "fileInfos.bytes");
        EXPECT_EQ(UpdaterConst::URL_SERVER_LIST(), update + "server_list.lua");
        EXPECT_EQ(UpdaterConst::URL_LOGIN_NOTICE(), update + "login_notice.lua");
        EXPECT_EQ(UpdaterConst::URL_UPDATE_URL(), update + "update_url.txt");
    }
}

// A bundle name becomes both a URL and a file path, so the three functions must agree on which
// names they accept.
TEST_F(UpdaterConstTest, BundlePlacesRefuseUnsafeNames) {
    BuildSettings::SetContentRoot("http://127.0.0.1:7");
    const std::string update = UpdaterConst::URL_UPDATE();
    const auto folder = _data.Path() / "AssetBundles";
    EXPECT_EQ(UpdaterConst::PATH_UPDATE_FILE(), folder);

    struct Case {
        const char* name;
        const char* url;  // nullptr: refused
        std::filesystem::path bundle;
        std::filesystem::path record;
    };
    // In the URL each part is percent-encoded and the slashes stay: a space becomes %20, and ?
    // becomes %3F so that it does not begin a query. On disk the name is kept as it is. Refused
    // are parent steps, absolute paths, backslashes, drive letters, empty parts and the empty
    // name.
    const Case cases[] = {
        {"scripts/base.ab", "scripts/base.ab", folder / "scripts" / "base.ab",
         folder / "scripts" / "base.abFileInfo.bytes"},
        {"ui/主城 1.ab", "ui/%E4%B8%BB%E5%9F%8E%201.ab", folder / "ui" / std::filesystem::path(u8"主城 1.ab"),
         folder / "ui" / std::filesystem::path(u8"主城 1.abFileInfo.bytes")},
        {"a?b#c.ab", "a%3Fb%23c.ab", folder / "a?b#c.ab", folder / "a?b#c.abFileInfo.bytes"},
        {"../escape.ab", nullptr, {}, {}},
        {"/etc/passwd", nullptr, {}, {}},
        {"ui\\x.ab", nullptr, {}, {}},
        {"C:/x.ab", nullptr, {}, {}},
        {"ui//x.ab", nullptr, {}, {}},
        {"", nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        // The marker values show whether a refused call wrote to its output; it must return false
        // and leave them alone.
        std::string url = "untouched";
        std::filesystem::path bundle = "untouched", record = "untouched";
        const bool safe = c.url != nullptr;
        EXPECT_EQ(UpdaterConst::TryGetBundleUrl(c.name, url), safe) << c.name;
        EXPECT_EQ(UpdaterConst::TryGetBundlePath(c.name, bundle), safe) << c.name;
        EXPECT_EQ(UpdaterConst::TryGetRecordPath(c.name, record), safe) << c.name;
        if (safe) {
            EXPECT_EQ(url, update + c.url);
            EXPECT_EQ(bundle, c.bundle);
            EXPECT_EQ(record, c.record);
            // The record sits beside the bundle, named without a separating dot.
            EXPECT_EQ(record.parent_path(), bundle.parent_path());
            // For example, base.ab gives base.abFileInfo.bytes.
            EXPECT_EQ(record.filename().string(), bundle.filename().string() + "FileInfo.bytes");
        } else {
            EXPECT_EQ(url, "untouched");
            EXPECT_EQ(bundle, std::filesystem::path("untouched"));
            EXPECT_EQ(record, std::filesystem::path("untouched"));
        }
    }
}
