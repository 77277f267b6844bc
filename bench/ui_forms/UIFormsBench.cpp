// The form system's costs: showing and hiding a form of 200 elements (the show
// pass, the hide frame and the layer's sorting pass), and one frame of the UI
// with 20 forms open.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Serialization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "framework/core/Global.h"
#include "framework/core/Services.h"
#include "framework/ui/UIManager.h"
#include "tests/support/TemplateAssets.h"

using Engine::GameObject;
using namespace Framework::UI;

// Measures the form manager through its show and hide calls, together with the frames that finish
// their work. BenchHost is an empty component whose instance is handed to Global::Init. Scene sets
// up the runtime, the globals, the services and the manager in the order they depend on each
// other. FormOf builds a prefab that each benchmark files under the path belonging to a form name,
// and the timed loops then only call the manager and step the runtime.
class BenchHost : public Engine::MonoBehaviour {
public:
    EMBER_COMPONENT(BenchHost, "Bench.FormsHost");
};

namespace {

using Templates = TestSupport::TemplateAssets;

GameObject* Rect(const std::string& name, GameObject* parent) {
    GameObject* go = GameObject::CreateWith<Engine::UI::RectTransform>(name);
    if (parent) go->GetTransform()->SetParent(parent->GetTransform(), false);
    return go;
}

// A form of `elements` images and texts, half of them nested one level.
std::shared_ptr<Engine::Prefab> FormOf(int elements, int layer) {
    // The inactive holder keeps the form below it from becoming active while it is assembled. The
    // prefab is taken before the holder, and the form with it, is destroyed.
    GameObject* holder = GameObject::Create("Holder");
    holder->SetActive(false);
    GameObject* go = Rect("Form", holder);
    auto* form = go->AddComponent<BaseUIForm>();
    form->_info = std::make_shared<UIFormInfo>();
    form->_info->UILayer = layer;
    GameObject* group = nullptr;
    for (int i = 0; i < elements; ++i) {
        // The first group is made at i = 0, so one exists before the first odd element needs it.
        // 200 elements give 20 groups, not counted as elements, with 100 nested texts, and 100
        // images directly under the form.
        if (i % 10 == 0) group = Rect("Group" + std::to_string(i), go);
        GameObject* e = Rect("E" + std::to_string(i), i % 2 ? group : go);
        if (i % 2)
            e->AddComponent<Engine::UI::Text>()->SetText("item " + std::to_string(i));
        else
            e->AddComponent<Engine::UI::Image>();
    }
    auto prefab = Engine::Prefab::FromGameObject(go);
    Engine::Object::DestroyImmediate(holder);
    return prefab;
}

struct Scene {
    // Declared first and so destroyed last: the destructor body clears the services and globals
    // while the runtime still exists.
    Engine::Runtime runtime;
    std::shared_ptr<Templates> assets = std::make_shared<Templates>();
    UIManager* ui = nullptr;
    Scene() {
        GameObject* host = GameObject::Create("Host");
        Framework::Core::Global::Init(nullptr, host->AddComponent<BenchHost>(), nullptr, {});
        Framework::Core::Services::AddService<Framework::Asset::IAssetManager>(assets);
        GameObject* root = GameObject::Create("[UISystem]");
        // Stays inactive until _mainCanvas is set, so the manager first becomes active with its
        // canvas in place.
        root->SetActive(false);
        auto* canvas = Rect("Canvas", root)->AddComponent<Engine::UI::Canvas>();
        ui = root->AddComponent<UIManager>();
        ui->_mainCanvas = canvas;
        root->SetActive(true);
        Framework::Core::Services::AddService<IUIManager>(ui);
    }
    ~Scene() {
        Framework::Core::Services::ClearAllServices();
        Framework::Core::Global::ClearAll();
    }
};

void BM_OpenCloseForm200(benchmark::State& state) {
    Scene scene;
    scene.assets->prefabs["ui/Big/Big"] = FormOf(200, 2);
    // The first show and its frame happen outside the loop; each pass then starts and ends with
    // the form open.
    scene.ui->ShowForm("Big");
    scene.runtime.Step(1.0f / 30);
    for (auto _ : state) {
        scene.ui->HideForm("Big");
        scene.runtime.Step(1.0f / 30);  // the hide frame
        scene.ui->ShowForm("Big");
        scene.runtime.Step(1.0f / 30);  // the sorting pass at the end of the frame
    }
    state.SetLabel("per hide + show with its two frames");
}
BENCHMARK(BM_OpenCloseForm200)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_FrameWith20OpenForms(benchmark::State& state) {
    Scene scene;
    scene.assets->prefabs["ui/F/F"] = FormOf(50, 2);
    for (int i = 0; i < 20; ++i) {
        // Each of the 20 names gets its own path to the same prefab, so F3 is found at ui/F3/F3
        // and opens as a form of its own.
        scene.assets->prefabs["ui/F" + std::to_string(i) + "/F" + std::to_string(i)] =
            scene.assets->prefabs["ui/F/F"];
        scene.ui->ShowForm("F" + std::to_string(i));
    }
    scene.runtime.Step(1.0f / 30);
    for (auto _ : state)
        scene.runtime.Step(1.0f / 30);
    state.SetLabel("20 forms of 50 elements open");
}
BENCHMARK(BM_FrameWith20OpenForms)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
