// UI frame costs: 2,000 UI elements under one canvas (50 panels of 40 images
// and texts), one frame with a resize of the root (every rect recomputed) and a
// raycast of one pointer, beside the same frame without the raycast; and the
// software snapshot of a full 1280x720 form.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRenderer.h"

namespace {

using namespace Engine;
using namespace Engine::UI;

// Builds UI scenes in code and measures what a frame or a software render of them costs. Rect
// makes each node. Scene assembles the large canvas that Frame steps, changing the root's size and
// the pointer before each step, while BM_SnapshotFullForm builds its own form and times only the
// renderer. The two frame benchmarks differ just in whether the EventSystem is enabled, so the gap
// between them is the cost of the event pass. The console sink and screen size are global, and
// both set-ups fix them before creating a runtime.
RectTransform* Rect(const std::string& name, Transform* parent) {
    auto* go = GameObject::CreateWith<RectTransform>(name);
    go->GetTransform()->SetParent(parent, false);
    return static_cast<RectTransform*>(go->GetTransform());
}

struct Scene {
    std::unique_ptr<Runtime> runtime;
    Canvas* canvas = nullptr;
    RectTransform* root = nullptr;
    EventSystem* events = nullptr;
    explicit Scene(bool withRaycast) {
        Console::SetSink([](LogType, std::string_view) {});
        Screen::SetResolution(1280, 720);
        Input::Reset();
        runtime = std::make_unique<Runtime>();
        canvas = GameObject::CreateWith<RectTransform>("Canvas")->AddComponent<Canvas>();
        canvas->GetGameObject()->AddComponent<GraphicRaycaster>();
        events = GameObject::Create("[EventSystem]")->AddComponent<EventSystem>();
        // The raycaster on the canvas exists in both variants; only this component is switched, so
        // the object tree stays the same.
        events->SetEnabled(withRaycast);
        root = Rect("Root", canvas->GetTransform());
        root->SetAnchorMin({0, 0});
        root->SetAnchorMax({1, 1});
        root->SetSizeDelta({0, 0});
        int made = 0;
        for (int p = 0; p < 50; ++p) {
            RectTransform* panel = Rect("Panel", root);
            // Ten columns by five rows, with corners given as fractions of the root: panel 23 is
            // column 3, row 2 and spans 0.3 to 0.4 across and 0.4 to 0.6 up. Fractions make the
            // rect follow the root's size, which Frame relies on.
            panel->SetAnchorMin({(p % 10) / 10.0f, (p / 10) / 5.0f});
            panel->SetAnchorMax({(p % 10 + 1) / 10.0f, (p / 10 + 1) / 5.0f});
            panel->SetSizeDelta({-4, -4});
            for (int i = 0; i < 39; ++i) {
                RectTransform* e = Rect("Item", panel);
                // Three columns by 13 rows are filled exactly by 39 items; item 37 sits in column
                // 1, row 12.
                e->SetAnchorMin({(i % 3) / 3.0f, (i / 3) / 13.0f});
                e->SetAnchorMax({(i % 3 + 1) / 3.0f, (i / 3 + 1) / 13.0f});
                e->SetSizeDelta({-2, -2});
                if (i % 3 == 2)
                    e->GetGameObject()->AddComponent<Text>()->SetText("兵");
                else
                    e->GetGameObject()->AddComponent<Image>();
                ++made;
            }
            ++made;
        }
        Input::SetMousePosition({640, 360, 0});
        // A first frame runs here, so work done once after creation stays outside the timed loop.
        runtime->Step(1.0f / 60);
    }
    ~Scene() {
        // The runtime goes first, so anything logged while the scene is torn down still reaches
        // the silent sink.
        runtime.reset();
        Console::ResetSink();
    }
};

void Frame(benchmark::State& state, bool withRaycast) {
    Scene scene(withRaycast);
    bool wide = false;
    for (auto _ : state) {
        // A resize of the root reaches every stretched rect below it.
        wide = !wide;
        // The width delta flips between -10 and 0, so each pass brings a size different from the
        // one before; a constant value would leave no resize to measure.
        scene.root->SetSizeDelta({wide ? -10.0f : 0.0f, 0});
        Input::SetMousePosition({wide ? 640.0f : 641.0f, 360, 0});
        scene.runtime->Step(1.0f / 60);
    }
    // 50 panels plus 50 times 39 items; the root and the canvas are not counted.
    state.counters["elements"] = 2000;
}
void BM_UIFrameRectsAndRaycast(benchmark::State& state) {
    Frame(state, true);
}
void BM_UIFrameRectsOnly(benchmark::State& state) {
    Frame(state, false);
}
BENCHMARK(BM_UIFrameRectsAndRaycast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UIFrameRectsOnly)->Unit(benchmark::kMillisecond);

// A full form: a full-screen background, a nine-sliced window, 30 buttons with
// labels, a scroll list of 40 rows under a mask, all at 1280x720.
void BM_SnapshotFullForm(benchmark::State& state) {
    Console::SetSink([](LogType, std::string_view) {});
    Screen::SetResolution(1280, 720);
    auto runtime = std::make_unique<Runtime>();
    Canvas* canvas = GameObject::CreateWith<RectTransform>("Canvas")->AddComponent<Canvas>();
    auto tex = std::make_shared<Texture2D>(32, 32);
    auto sprite = Sprite::Create(tex, Engine::Rect(0, 0, 32, 32));
    // Borders of 8 on a 32 by 32 sprite leave a 16 by 16 centre to stretch over the 1000 by 600
    // window.
    sprite->SetBorder({8, 8, 8, 8});
    RectTransform* bg = Rect("Background", canvas->GetTransform());
    bg->SetAnchorMin({0, 0});
    bg->SetAnchorMax({1, 1});
    bg->SetSizeDelta({0, 0});
    bg->GetGameObject()->AddComponent<Image>()->SetColor({0.2f, 0.2f, 0.3f, 1});
    RectTransform* window = Rect("Window", canvas->GetTransform());
    window->SetSizeDelta({1000, 600});
    auto* wimg = window->GetGameObject()->AddComponent<Image>();
    wimg->SetSprite(sprite);
    wimg->SetType(ImageType::Sliced);
    for (int i = 0; i < 30; ++i) {
        RectTransform* b = Rect("Button", window);
        b->SetSizeDelta({140, 44});
        // Six columns 160 apart and five rows 56 apart: button 13 is column 1, row 2, at (-260,
        // 128).
        b->SetAnchoredPosition({-420.0f + (i % 6) * 160.0f, 240.0f - (i / 6) * 56.0f});
        b->GetGameObject()->AddComponent<Image>()->SetColor({0.8f, 0.5f, 0.2f, 1});
        b->GetGameObject()->AddComponent<Button>();
        RectTransform* l = Rect("Label", b);
        l->SetSizeDelta({140, 44});
        auto* t = l->GetGameObject()->AddComponent<Text>();
        t->SetFontSize(20);
        t->SetAlignment(TextAnchor::MiddleCenter);
        t->SetText("出征 " + std::to_string(i));
    }
    RectTransform* view = Rect("View", window);
    view->SetSizeDelta({900, 200});
    view->SetAnchoredPosition({0, -180});
    view->GetGameObject()->AddComponent<RectMask2D>();
    for (int i = 0; i < 40; ++i) {
        RectTransform* row = Rect("Row", view);
        row->SetSizeDelta({880, 36});
        // Rows step down by 40 from 80: row 4 lies at -80 and row 39 at -1480, far outside a view
        // 200 high, so the mask has content to cut away.
        row->SetAnchoredPosition({0, 80.0f - i * 40.0f});
        row->GetGameObject()->AddComponent<Image>()->SetColor({1, 1, 1, 0.3f});
        RectTransform* l = Rect("Text", row);
        l->SetSizeDelta({860, 36});
        auto* t = l->GetGameObject()->AddComponent<Text>();
        t->SetFontSize(18);
        t->SetText("第" + std::to_string(i) + "行 <color=#ffcc00>奖励</color>");
    }
    // One frame passes before the loop, which then times Render alone on a scene that no longer
    // changes.
    runtime->Step(1.0f / 60);
    Texture2D& screen = Texture2D::ScreenBuffer();
    UIRenderer::Stats stats;
    for (auto _ : state)
        stats = UIRenderer::Render(screen);
    state.counters["graphics"] = stats.graphics;
    state.counters["triangles"] = stats.triangles;
    runtime.reset();
    Console::ResetSink();
}
BENCHMARK(BM_SnapshotFullForm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
