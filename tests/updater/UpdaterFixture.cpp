/*
 * Builds small content sites, serves them on a loopback server and runs updater routines against
 * them in a fresh environment for each test. A test usually builds a site with BuildSite,
 * registers its files with Serve and points the build settings at the server with UseServer. It
 * then drives a routine with RunToEnd and examines the records, dialogs and log. Much of the state
 * is process-wide, so SetUp and TearDown reset it around each test.
 */
#include "tests/updater/UpdaterFixture.h"

#include <fstream>
#include <thread>

#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "tests/support/FrameDriver.h"

namespace UpdaterTest {

using TestSupport::ReadFileBytes;

namespace {

// Gives the spelling used in the manifest; any value other than the two named ones is written as
// Default.
const char* LocationName(ABLocationType t) {
    switch (t) {
        case ABLocationType::Must:
            return "Must";
        case ABLocationType::BuiltIn:
            return "BuiltIn";
        default:
            return "Default";
    }
}

}  // namespace

// Returns a reference into infos, valid while the site lives and the list is unchanged. An unknown
// name throws, so a typing error in a test shows up at once.
const ABFileInfo& Site::Info(const std::string& name) const {
    for (const auto& i : infos)
        if (i.ABName == name) return i;
    throw std::out_of_range("no bundle " + name + " in the site");
}

// Writes one asset folder and one manifest entry per bundle, then runs the content build on them.
// Names and version go into the JSON unescaped, so they must not contain quotes or backslashes.
Site BuildSite(const fs::path& root, const std::vector<BundleDef>& bundles, const std::string& version) {
    fs::path src = root / "src";
    // A second build under the same root must not pick up assets of the first.
    fs::remove_all(src);
    std::string manifest = "{ \"version\": \"" + version + "\", \"bundles\": [\n";
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const BundleDef& b = bundles[i];
        // Folders are numbered, so a bundle name with slashes does not shape the source tree.
        std::string folder = "b" + std::to_string(i);
        fs::create_directories(src / "assets" / folder);
        std::ofstream(src / "assets" / folder / "data.bin", std::ios::binary) << b.bytes;
        manifest += std::string(i ? ",\n" : "") + "  { \"name\": \"" + b.name + "\", \"location\": \"" +
                    LocationName(b.location) + "\", \"priority\": " + std::to_string(b.priority) +
                    ", \"assets\": [\"" + folder + "/\"] }";
    }
    manifest += "\n] }\n";
    // The temporary stream closes at the end of this statement, so the manifest is completely on
    // disk before the build reads it.
    std::ofstream(src / "manifest.json", std::ios::binary) << manifest;

    Tools::Content::BuildOptions options;
    options.source = src;
    options.output = root / "site";
    options.streamingAssets = root / "StreamingAssets";
    options.clean = true;
    Tools::Content::BuildResult built = Tools::Content::Build(options);

    Site site;
    site.output = options.output;
    site.updateFolder = built.updateFolder;
    site.urlPrefix = "/" + built.line.UpdateFolder();
    for (const auto& b : built.bundles) {
        site.infos.push_back(b.info);
        // Built-in bundles keep their entry in infos but get none in bundleBytes.
        if (b.info.Location != ABLocationType::BuiltIn)
            site.bundleBytes[b.info.ABName] = ReadFileBytes(b.file);
    }
    return site;
}

// File contents are read now, so a site that is rebuilt later has to be served again.
void Serve(TestSupport::FaultServer& server, const Site& site) {
    for (const auto& e : fs::recursive_directory_iterator(site.updateFolder))
        if (e.is_regular_file())
            server.AddFile(site.urlPrefix + fs::relative(e.path(), site.updateFolder).generic_string(),
                           ReadFileBytes(e.path()));
}

std::size_t DialogRecorder::CountText(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& r : requests)
        if (r.text == text) ++n;
    return n;
}

// The data path and settings are in place before the runtime and the host object are created.
void UpdaterFixture::SetUp() {
    fs::create_directories(Data());
    Engine::Application::SetDataPath(Data().string());
    Engine::Application::ResetRunState();
    Framework::Core::BuildSettings::Reset();
    _log = std::make_unique<LogCapture>();
    _dialogs = std::make_shared<DialogRecorder>();
    Framework::UI::DialogPresenter::SetPresenter(_dialogs);
    _runtime = std::make_unique<Engine::Runtime>();
    _host = Engine::GameObject::Create("updater-test-host")->AddComponent<Engine::MonoBehaviour>();
}

// The host pointer is cleared first, as its object belongs to the runtime. The log goes last and
// still captures what the other steps print.
void UpdaterFixture::TearDown() {
    _host = nullptr;
    _runtime.reset();
    Framework::Core::Services::ClearAllServices();
    Framework::Core::Global::ClearAll();
    Framework::UI::DialogPresenter::SetPresenter(nullptr);
    Framework::Core::BuildSettings::Reset();
    Engine::Application::ResetRunState();
    _log.reset();
}

void UpdaterFixture::UseServer(TestSupport::FaultServer& server) {
    std::string root = server.Url("/");
    root.pop_back();
    Framework::Core::BuildSettings::SetContentRoot(root);
}

bool UpdaterFixture::StepUntil(const std::function<bool()>& pred, std::chrono::seconds bound) {
    return TestSupport::StepUntil(*_runtime, pred, bound);
}

// Uses EXPECT with an explicit return because ASSERT needs a void function. After a timeout the
// returned coroutine is still unfinished.
Engine::Coroutine UpdaterFixture::RunToEnd(Engine::Routine routine, std::chrono::seconds bound) {
    Engine::Coroutine c = _host->StartCoroutine(std::move(routine));
    EXPECT_TRUE(c) << "the routine did not start";
    if (!c) return c;
    EXPECT_TRUE(StepUntil([&] { return c.IsDone(); }, bound)) << "the routine did not end in time";
    return c;
}

std::string UpdaterFixture::ErrorOf(const Engine::Coroutine& c) {
    auto e = c.Error();
    if (!e) return {};
    try {
        // An exception_ptr gives its message only by being thrown again; the last handler covers
        // types not derived from std::exception.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown";
    }
}

bool UpdaterFixture::ReadRecord(const std::string& name, ABFileInfo& out) const {
    std::string bytes = ReadFileBytes(RecordPath(name));
    if (bytes.empty()) return false;
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    std::size_t index = 0;
    return Framework::Asset::BinaryFileTools::TryGetABfileInfo(data, index, out);
}

}  // namespace UpdaterTest
