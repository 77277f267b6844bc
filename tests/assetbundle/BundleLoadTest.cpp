// Loading bundles and their assets as engine objects: every kind of entry,
// the kind asked for, references inside and across bundles, atlas requests,
// asynchronous completion frames, weak retention and unloading.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/assetbundle/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialization.h"
#include "tests/assetbundle/BundleTestSupport.h"

using namespace BundleTest;
using Engine::AssetBundle;
using Engine::AssetType;
using Engine::BundleAssetType;

namespace BundleTest {

// The component that the panel template carries on its root and on its child. Its fields cover the
// kinds of reference a template can hold here: assets of the same bundle, an asset of another
// bundle, an atlas sprite and an object inside the template, plus a plain number.
class IconHolder : public Engine::MonoBehaviour {
public:
    std::shared_ptr<Engine::Sprite> icon;
    std::shared_ptr<Engine::Material> material;
    std::shared_ptr<Engine::Texture2D> texture;
    // Filled from { "ref": 3 }, the id of another object in the same template. In an instance it
    // points at the instance's own child.
    Engine::Ref<Engine::GameObject> target;
    int count = 0;
    // The type string and the field names are the keys the template's JSON uses, so renaming
    // either here means changing kPanelJson too.
    EMBER_COMPONENT(IconHolder, "BundleTest.IconHolder", EMBER_FIELD(icon), EMBER_FIELD(material),
                    EMBER_FIELD(texture), EMBER_FIELD(target), EMBER_FIELD(count));
};

}  // namespace BundleTest

namespace {

// Channels are 0 or 1, values that 8-bit image channels hold exactly, so the tests can compare
// pixels for equality without a tolerance.
const Engine::Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kWhite(1, 1, 1, 1);

// These are full entry names in lower case. References inside the bundles leave out the
// "assets/assetspackages/" prefix: "ui/icon.png" in a template means kIcon.
constexpr const char* kText = "assets/assetspackages/ui/hero.txt";
constexpr const char* kIcon = "assets/assetspackages/ui/icon.png";
constexpr const char* kBg = "assets/assetspackages/ui/bg.png";
constexpr const char* kAtlas = "assets/assetspackages/atlas/items/items.spriteatlas";
constexpr const char* kAtlasPng = "assets/assetspackages/atlas/items/items.png";
constexpr const char* kClick = "assets/assetspackages/sounds/click.wav";
constexpr const char* kMat = "assets/assetspackages/common/ui.mat";
constexpr const char* kRecord = "assets/assetspackages/data/settings.asset";
constexpr const char* kPanel = "assets/assetspackages/ui/panel.prefab";
constexpr const char* kStone = "assets/assetspackages/shared/stone.png";

// 8000 Hz, mono, 16-bit: 1600 data bytes are 0.1 s.
Bytes MakeWav(std::uint32_t dataBytes) {
    Bytes b;
    // Writes exactly four characters, which is why the "fmt " tag needs its trailing space.
    auto text = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(t[i]));
    };
    // Writes the lowest byte first, as WAV requires: 8000 is 0x1F40 and becomes 40 1F 00 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    text("RIFF");
    // The RIFF size counts everything after the first 8 bytes: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header, 36 in all. With 1600 data bytes it is 1636, in a
    // file of 1644 bytes.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    // The format body is 16 bytes: PCM (1), one channel, the sample rate, the bytes per second
    // (8000 x 2), the bytes per frame and the bits per sample. These depend on one another, so a
    // change to the rate or width must be carried through all of them.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    // The samples are all zero, so the clip is silence.
    b.resize(b.size() + dataBytes, 0);
    return b;
}

// The root's "target" refers to id 3, an object that appears only later, among the children. The
// "texture" lives in shared.ab, so it resolves only while that bundle is loaded. The child's icon
// has the type "AtlasSprite": "items/gem" means the sprite "gem" of the atlas tagged "items", not
// a file path.
const char* kPanelJson = R"({
  "name": "Panel", "id": 1,
  "components": [
    { "type": "BundleTest.IconHolder", "fields": {
        "icon": { "asset": "ui/icon.png" },
        "material": { "asset": "common/ui.mat" },
        "texture": { "asset": "shared/stone.png" },
        "target": { "ref": 3 }, "count": 7 } }
  ],
  "children": [
    { "name": "Gem", "id": 3, "components": [
        { "type": "BundleTest.IconHolder", "fields": { "icon": { "asset": "items/gem", "type": "AtlasSprite" } } } ] }
  ]
})";

class BundleLoadTest : public RuntimeTest {
protected:
    // Writes both bundles afresh for every test, so a test may damage its copy. No bundle is
    // loaded here: each test decides which ones are, and shared.ab is left out on purpose in some.
    void SetUp() override {
        RuntimeTest::SetUp();
        Engine::AssetBundleFileWriter ui("ui.ab");
        ui.Add(kText, BundleAssetType::TextAsset, std::string_view("勇者 hero"));
        // The left half is red and the right half green, so a pixel from each side shows that the
        // columns are in order.
        ui.Add(kIcon, BundleAssetType::Sprite,
               MakePng(4, 2, [](int x, int) { return x < 2 ? kRed : kGreen; }));
        // One red corner and one blue row make the picture differ under a vertical flip.
        ui.Add(kBg, BundleAssetType::Texture2D, MakePng(3, 3, [](int x, int y) {
                   return (x == 0 && y == 0) ? kRed : (y == 2 ? kBlue : kWhite);
               }));
        ui.Add(kAtlasPng, BundleAssetType::Texture2D,
               MakePng(4, 2, [](int x, int) { return x < 2 ? kGreen : kBlue; }));
        // Each sprite tests a rule against the 4x2 texture. "outside" starts at x 3 with width 2
        // and would end at 5, past the width of 4, so it is dropped. The border of "gold" is too
        // wide on one side and negative on another, so it has to be clamped.
        ui.Add(kAtlas, BundleAssetType::SpriteAtlas, std::string_view(R"({
            "tag": "items", "texture": "atlas/items/items.png", "pixelsPerUnit": 2,
            "sprites": [ { "name": "gold", "rect": [0, 0, 2, 2], "border": [1, 0, 5, -1] },
                         { "name": "gem", "rect": [2, 0, 2, 2], "pivot": [0, 1] },
                         { "name": "outside", "rect": [3, 0, 2, 2] } ] })"));
        ui.Add(kClick, BundleAssetType::AudioClip, MakeWav(1600));
        // The texture reference makes the material depend on kBg, so loading the material loads
        // that texture as well.
        ui.Add(kMat, BundleAssetType::Material, std::string_view(R"({ "shader": "UI/Default",
            "colors": { "_Color": [1, 0, 0, 0.5] }, "floats": { "_Stencil": 2 },
            "textures": { "_MainTex": "ui/bg.png" } })"));
        // marchSpeed is deliberately not a whole number, to show how the integer getter treats it.
        ui.Add(kRecord, BundleAssetType::Record, std::string_view(R"({ "type": "GameSettings",
            "fields": { "maxHeroes": 5, "marchSpeed": 1.5, "defaultCity": "洛阳", "tutorial": true } })"));
        ui.Add(kPanel, BundleAssetType::Prefab, std::string_view(kPanelJson));
        ASSERT_TRUE(ui.WriteFile(Path("ui.ab")));

        // The stone texture gets a bundle of its own, so that a reference across bundles can be
        // tested with its target loaded and not loaded.
        Engine::AssetBundleFileWriter shared("shared.ab");
        shared.Add(kStone, BundleAssetType::Texture2D, MakePng(2, 2, [](int, int) { return kBlue; }));
        ASSERT_TRUE(shared.WriteFile(Path("shared.ab")));
    }

    // Uses EXPECT because a fatal assertion cannot return from a function that has a result.
    // Callers therefore assert on the pointer themselves before using it.
    std::shared_ptr<AssetBundle> LoadUi() {
        auto b = AssetBundle::LoadFromFile(Path("ui.ab"));
        EXPECT_TRUE(b);
        return b;
    }
};

TEST_F(BundleLoadTest, ListsItsAssetNamesSortedAndLowerCase) {
    auto b = LoadUi();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->BundleName(), "ui.ab");
    // The list follows no particular order and is sorted below, so the comparison also checks that
    // the bundle returns its names sorted.
    std::vector<std::string> expected = {kAtlas, kAtlasPng, kMat, kRecord, kClick, kBg, kText, kPanel, kIcon};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(b->GetAllAssetNames(), expected);
    // Lookup ignores case, but the extension is part of the name, as the next line shows.
    EXPECT_TRUE(b->Contains("Assets/AssetsPackages/UI/Hero.TXT"));
    EXPECT_FALSE(b->Contains("assets/assetspackages/ui/hero"));
    // Every entry that can be the kind: one text, three images as sprites.
    EXPECT_EQ(b->LoadAllAssets(AssetType::Of<Engine::TextAsset>()).size(), 1u);
    // The three are the icon, the background and the atlas's image; the last two are texture
    // entries that can also be given as sprites. The atlas entry itself does not count.
    EXPECT_EQ(b->LoadAllAssets(AssetType::Of<Engine::Sprite>()).size(), 3u);
    EXPECT_EQ(b->EntryType(kAtlas), BundleAssetType::SpriteAtlas);
}

TEST_F(BundleLoadTest, LoadsEveryKindOfEntryWithItsContent) {
    auto b = LoadUi();
    ASSERT_TRUE(b);
    // One row per kind of entry. The check receives the object as the base type and casts it back,
    // after the loop below has confirmed that the kind accepts it.
    struct Case {
        const char* path;
        const AssetType* type;
        std::function<void(const std::shared_ptr<Engine::Object>&)> check;
    };
    std::vector<Case> cases = {
        {kText, &AssetType::Of<Engine::TextAsset>(),
         [](auto o) {
             auto t = std::dynamic_pointer_cast<Engine::TextAsset>(o);
             EXPECT_EQ(t->Text(), "勇者 hero");
             EXPECT_EQ(t->Name(), "hero");
         }},
        {kIcon, &AssetType::Of<Engine::Sprite>(),
         [](auto o) {
             auto s = std::dynamic_pointer_cast<Engine::Sprite>(o);
             EXPECT_EQ(s->GetRect().width, 4);
             EXPECT_EQ(s->GetRect().height, 2);
             EXPECT_EQ(s->Texture()->GetPixel(0, 0).r, 1.0f);
             EXPECT_EQ(s->Texture()->GetPixel(3, 1).g, 1.0f);
         }},
        {kBg, &AssetType::Of<Engine::Texture2D>(),
         [](auto o) {
             auto t = std::dynamic_pointer_cast<Engine::Texture2D>(o);
             EXPECT_EQ(t->Width(), 3);
             // Row 0 is the bottom row: the red pixel is at (0, 0), the blue row on top.
             EXPECT_EQ(t->GetPixel(0, 0).r, 1.0f);
             EXPECT_EQ(t->GetPixel(0, 0).b, 0.0f);
             EXPECT_EQ(t->GetPixel(1, 2).b, 1.0f);
             EXPECT_EQ(t->GetPixel(1, 2).r, 0.0f);
         }},
        {kAtlas, &AssetType::Of<Engine::SpriteAtlas>(),
         [](auto o) {
             auto a = std::dynamic_pointer_cast<Engine::SpriteAtlas>(o);
             // The tag comes from the atlas's JSON, not from its file name.
             EXPECT_EQ(a->Tag(), "items");
             EXPECT_EQ(a->SpriteCount(), 2);  // "outside" lies outside the texture
             auto gem = a->GetSprite("gem");
             ASSERT_TRUE(gem);
             EXPECT_EQ(gem->GetRect().x, 2);
             EXPECT_EQ(gem->Pivot().y, 1);
             EXPECT_EQ(gem->Bounds().x, 1);  // 2 pixels at 2 pixels per unit
             // The sprite shares the whole atlas texture, so pixels are addressed in the texture:
             // column 3 lies in the blue right half that "gem" covers.
             EXPECT_EQ(gem->Texture()->GetPixel(3, 0).b, 1.0f);
             EXPECT_EQ(gem->AtlasTag(), "items");
             // A name with the "(Clone)" suffix finds the same sprite as the bare name.
             EXPECT_TRUE(a->GetSprite("gold(Clone)"));
             // The nine-slice border stays inside the 2x2 rect.
             EXPECT_EQ(a->GetSprite("gold")->Border(), Engine::Vector4(1, 0, 1, 0));
             EXPECT_EQ(gem->Border(), Engine::Vector4(0, 0, 0, 0));
             EXPECT_FALSE(a->GetSprite("outside"));
         }},
        {kClick, &AssetType::Of<Engine::AudioClip>(),
         [](auto o) {
             auto c = std::dynamic_pointer_cast<Engine::AudioClip>(o);
             EXPECT_EQ(c->GetFormat(), Engine::AudioClip::Format::Wav);
             EXPECT_EQ(c->Frequency(), 8000);
             EXPECT_EQ(c->Channels(), 1);
             // 1600 bytes at 2 bytes per frame are 800 frames, and 800 / 8000 Hz is 0.1 s.
             EXPECT_FLOAT_EQ(c->Length(), 0.1f);
             EXPECT_EQ(c->SampleFrames(), 800u);  // decoded, on the loader's worker for async loads
         }},
        {kMat, &AssetType::Of<Engine::Material>(),
         [&](auto o) {
             auto m = std::dynamic_pointer_cast<Engine::Material>(o);
             EXPECT_EQ(m->Shader(), "UI/Default");
             EXPECT_FLOAT_EQ(m->GetColor("_Color").a, 0.5f);
             EXPECT_FLOAT_EQ(m->GetFloat("_Stencil"), 2.0f);
             auto tex = m->GetTexture("_MainTex");
             ASSERT_TRUE(tex);
             // The reference is the bundle's own texture object.
             EXPECT_EQ(tex, b->LoadAsset<Engine::Texture2D>(kBg));
         }},
        {kRecord, &AssetType::Of<Engine::RecordAsset>(),
         [](auto o) {
             auto r = std::dynamic_pointer_cast<Engine::RecordAsset>(o);
             EXPECT_EQ(r->TypeName(), "GameSettings");
             EXPECT_EQ(r->GetInt("maxHeroes"), 5);
             EXPECT_EQ(r->GetNumber("marchSpeed"), 1.5);
             EXPECT_EQ(r->GetString("defaultCity"), "洛阳");
             EXPECT_EQ(r->GetBool("tutorial"), true);
             // The integer getter gives no value for 1.5 rather than cutting it to 1.
             EXPECT_EQ(r->GetInt("marchSpeed"), std::nullopt);
             EXPECT_FALSE(r->Has("missing"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto typed = b->LoadAsset(c.path, *c.type);
        ASSERT_TRUE(typed);
        EXPECT_TRUE(c.type->Accepts(typed.get()));
        c.check(typed);
        // Any kind gives the entry's own kind: the same object.
        EXPECT_EQ(b->LoadAsset(c.path), typed);
    }
}

TEST_F(BundleLoadTest, GivesOnlyTheKindsAnEntryCanBe) {
    auto b = LoadUi();
    ASSERT_TRUE(b);
    struct Case {
        const char* path;
        const AssetType* type;
        bool found;
    };
    // The rows cover kinds that do not fit, the two conversions between texture and sprite, an
    // absent name and a name in mixed case.
    const Case cases[] = {
        {kText, &AssetType::Of<Engine::Texture2D>(), false},
        {kRecord, &AssetType::Of<Engine::TextAsset>(), false},
        {kPanel, &AssetType::Of<Engine::Material>(), false},
        {kBg, &AssetType::Of<Engine::Sprite>(), true},       // a texture entry as a whole-texture sprite
        {kIcon, &AssetType::Of<Engine::Texture2D>(), true},  // a sprite entry's texture
        {"assets/assetspackages/ui/nothing.txt", &AssetType::Any(), false},
        {"ASSETS/AssetsPackages/UI/HERO.txt", &AssetType::Of<Engine::TextAsset>(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " as " + c.type->Name());
        EXPECT_EQ(b->LoadAsset(c.path, *c.type) != nullptr, c.found);
    }
    // A sprite of a texture entry covers the texture and shares its object.
    auto sprite = b->LoadAsset<Engine::Sprite>(kBg);
    auto texture = b->LoadAsset<Engine::Texture2D>(kBg);
    EXPECT_EQ(sprite->Texture(), texture);
    EXPECT_EQ(sprite->GetRect().width, 3);
    // Asking for a kind an entry cannot be, or for a name that is absent, gives null without
    // logging an error.
    EXPECT_EQ(_console->Errors(), 0u) << _console->All();
}

TEST_F(BundleLoadTest, HandsOutOneObjectWhileHeldAndANewOneOnceDropped) {
    auto b = LoadUi();
    ASSERT_TRUE(b);
    auto first = b->LoadAsset<Engine::TextAsset>(kText);
    ASSERT_TRUE(first);
    EXPECT_EQ(b->LoadAsset<Engine::TextAsset>(kText), first);
    EXPECT_EQ(b->LoadedObjectCount(), 1u);
    // The id is saved instead of the pointer, because a new object might be given the freed
    // address while its id still differs.
    const auto firstId = first->GetInstanceID();
    first.reset();
    // Dropping the last outside pointer is enough; the bundle's own record does not keep the
    // object alive.
    EXPECT_EQ(b->LoadedObjectCount(), 0u);
    auto second = b->LoadAsset<Engine::TextAsset>(kText);
    ASSERT_TRUE(second);
    EXPECT_NE(second->GetInstanceID(), firstId);
}

TEST_F(BundleLoadTest, TemplateReferencesResolveInsideAcrossBundlesAndThroughAtlasRequests) {
    auto b = LoadUi();
    auto shared = AssetBundle::LoadFromFile(Path("shared.ab"));
    ASSERT_TRUE(b && shared);
    // Holding the texture here keeps it alive, so the template's reference must resolve to this
    // very object.
    auto stone = shared->LoadAsset<Engine::Texture2D>(kStone);
    std::vector<std::string> requested;
    // Declared outside the handler because atlas registrations are weak: an atlas held only inside
    // the handler could be gone before the Find() at the end.
    std::shared_ptr<Engine::SpriteAtlas> answer;
    // The handler answers at once, inside the request. It captures this test's locals by
    // reference, so requests may be raised only while they are in scope.
    Engine::SpriteAtlasManager::atlasRequested().Subscribe(
        [&](const std::string& tag, const Engine::SpriteAtlasManager::AtlasCallback& cb) {
            requested.push_back(tag);
            answer = b->LoadAsset<Engine::SpriteAtlas>(kAtlas);
            cb(answer);
        });

    // References are resolved while the template loads, so the subscription has to be in place
    // before this line.
    auto prefab = b->LoadAsset<Engine::Prefab>(kPanel);
    ASSERT_TRUE(prefab);
    Engine::GameObject* go = Engine::Object::Instantiate(prefab);
    ASSERT_TRUE(go);
    auto* holder = go->GetComponent<IconHolder>();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->count, 7);
    ASSERT_TRUE(holder->icon);
    EXPECT_EQ(holder->icon->Name(), "icon");
    ASSERT_TRUE(holder->material);
    // The material reached through the template leads to the same texture object that a direct
    // load gives.
    EXPECT_EQ(holder->material->GetTexture("_MainTex"), b->LoadAsset<Engine::Texture2D>(kBg));
    EXPECT_EQ(holder->texture, stone);
    ASSERT_TRUE(holder->target);
    EXPECT_EQ(holder->target->Name(), "Gem");
    // The target's parent is the instance's own transform. The reference was therefore mapped to
    // the copy's child and does not point back into the template.
    EXPECT_EQ(holder->target->GetTransform()->Parent(), go->GetTransform());
    auto* gem = holder->target->GetComponent<IconHolder>();
    ASSERT_TRUE(gem && gem->icon);
    EXPECT_EQ(gem->icon->Name(), "gem");
    EXPECT_EQ(gem->icon->AtlasTag(), "items");
    // One request for the tag; the answer registered the atlas.
    EXPECT_EQ(requested, std::vector<std::string>{"items"});
    EXPECT_EQ(Engine::SpriteAtlasManager::Find("items"), answer);
}

TEST_F(BundleLoadTest, AReferenceToABundleThatIsNotLoadedIsLeftEmptyWithAWarning) {
    auto b = LoadUi();
    ASSERT_TRUE(b);
    auto prefab = b->LoadAsset<Engine::Prefab>(kPanel);
    ASSERT_TRUE(prefab);
    // Looks at the template's own root without instantiating, since references are already
    // resolved, or left empty, at this stage.
    auto* holder = prefab->Root()->GetComponent<IconHolder>();
    ASSERT_TRUE(holder);
    EXPECT_FALSE(holder->texture);  // shared.ab is not loaded
    // One missing bundle does not spoil the rest: references within ui.ab on the same component
    // still resolve.
    EXPECT_TRUE(holder->icon);
    // The message gives the path as the template writes it, without the common prefix.
    EXPECT_GE(_console->Count("shared/stone.png"), 1u) << _console->All();
    // Nobody answers the atlas request: the sprite stays empty.
    auto* gem = prefab->Root()->GetTransform()->Children().at(0)->GetGameObject()->GetComponent<IconHolder>();
    EXPECT_FALSE(gem->icon);
    EXPECT_GE(Engine::SpriteAtlasManager::RequestCount(), 1u);
}

TEST_F(BundleLoadTest, AsyncBundleLoadsCompleteInALaterFrame) {
    {
        // The inner scope closes the file, so its bytes are on disk before the load below reads
        // it.
        std::ofstream junk(Path("junk.ab"), std::ios::binary);
        junk << "definitely not a bundle";
    }
    struct Case {
        const char* file;
        bool ok;
    };
    // Covers a good bundle, a file that is not a bundle and a file that does not exist. All three
    // must take the same asynchronous route, failures included.
    const Case cases[] = {{"ui.ab", true}, {"junk.ab", false}, {"missing.ab", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Step();
        const int asked = Frame();
        auto op = AssetBundle::LoadFromFileAsync(Path(c.file));
        // Stays at -1 if the callback never runs, which makes the frame comparison below fail.
        int completedIn = -1;
        op->OnCompleted([&](Engine::AsyncOperation&) { completedIn = Frame(); });
        // Even a missing file may not complete inside the call, so a caller always has time to
        // attach its callback.
        EXPECT_FALSE(op->IsDone());
        ASSERT_TRUE(StepUntil([&] { return op->IsDone(); }));
        EXPECT_GT(completedIn, asked);
        EXPECT_EQ(op->GetAssetBundle() != nullptr, c.ok);
        // A bundle and an error text exclude each other: success leaves the error empty, failure
        // gives no bundle and a message.
        EXPECT_EQ(op->Error().empty(), c.ok);
        if (c.ok) {
            auto loaded = AssetBundle::GetAllLoadedAssetBundles();
            EXPECT_NE(std::find(loaded.begin(), loaded.end(), op->GetAssetBundle()), loaded.end());
            op->GetAssetBundle()->Unload(false);
        }
    }
}

TEST_F(BundleLoadTest, AsyncAssetLoadsShareTheObjectOfSyncLoadsAndCompleteLater) {
    auto b = LoadUi();
    ASSERT_TRUE(b);
    Step();
    const int asked = Frame();
    auto a1 = b->LoadAssetAsync<Engine::Texture2D>(kBg);
    // The same entry in different case, requested while the first load is still pending. Both
    // requests must end with one shared object.
    auto a2 = b->LoadAssetAsync<Engine::Texture2D>("Assets/AssetsPackages/UI/bg.png");
    // A texture entry cannot be an audio clip. The request still completes, with no asset and an
    // error text, so waiting on it does not hang.
    auto wrong = b->LoadAssetAsync<Engine::AudioClip>(kBg);
    int first = -1;
    a1->OnCompleted([&](Engine::AsyncOperation&) { first = Frame(); });
    ASSERT_TRUE(StepUntil([&] { return a1->IsDone() && a2->IsDone() && wrong->IsDone(); }));
    EXPECT_GT(first, asked);
    ASSERT_TRUE(a1->Asset());
    EXPECT_EQ(a1->Asset(), a2->Asset());
    // A synchronous load made afterwards finds the object that the asynchronous one created, so
    // both routes share one record.
    EXPECT_EQ(b->LoadAsset<Engine::Texture2D>(kBg), a1->AssetAs<Engine::Texture2D>());
    EXPECT_FALSE(wrong->Asset());
    EXPECT_FALSE(wrong->Error().empty());

    // An asset already loaded completes with that object, still in a later frame.
    const int again = Frame();
    auto a3 = b->LoadAssetAsync(kBg, AssetType::Of<Engine::Texture2D>());
    EXPECT_FALSE(a3->IsDone());
    ASSERT_TRUE(StepUntil([&] { return a3->IsDone(); }));
    EXPECT_GT(Frame(), again);
    EXPECT_EQ(a3->Asset(), a1->Asset());
}

// Adds a bool parameter to the fixture, which is the argument the test passes to Unload.
class UnloadTest : public BundleLoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnloadTest, UnloadEndsTheBundleAndDestroysObjectsOnlyWhenAsked) {
    const bool withObjects = GetParam();
    auto b = LoadUi();
    ASSERT_TRUE(b);
    // These pointers keep the C++ objects alive across Unload, so the checks below can tell a
    // destroyed object from a freed one.
    auto text = b->LoadAsset<Engine::TextAsset>(kText);
    auto texture = b->LoadAsset<Engine::Texture2D>(kBg);
    auto prefab = b->LoadAsset<Engine::Prefab>(kPanel);
    // A Ref turns false once its object is destroyed, even though the shared pointer above still
    // holds the memory.
    Engine::Ref<Engine::TextAsset> textRef(text.get());
    Engine::Ref<Engine::Texture2D> textureRef(texture.get());
    // No frame is stepped between this request and Unload, so the bundle ends while the load is
    // still pending.
    auto pending = b->LoadAssetAsync<Engine::AudioClip>(kClick);

    b->Unload(withObjects);
    EXPECT_TRUE(b->IsUnloaded());
    EXPECT_TRUE(b->GetAllAssetNames().empty());
    auto loaded = AssetBundle::GetAllLoadedAssetBundles();
    EXPECT_EQ(std::find(loaded.begin(), loaded.end(), b), loaded.end());
    // With Unload(true) both references must be dead; with Unload(false) both stay alive, although
    // the bundle itself has ended either way.
    EXPECT_EQ(static_cast<bool>(textRef), !withObjects);
    EXPECT_EQ(static_cast<bool>(textureRef), !withObjects);
    EXPECT_EQ(text->IsDestroyed(), withObjects);
    // Templates cannot be destroyed; they stay usable either way.
    EXPECT_FALSE(prefab->IsDestroyed());
    EXPECT_TRUE(Engine::Object::Instantiate(prefab));

    // Cleared so that the count of "unloaded" messages covers just the load on the next line.
    _console->Clear();
    EXPECT_FALSE(b->LoadAsset<Engine::TextAsset>(kText));
    EXPECT_EQ(_console->Count("unloaded"), 1u);
    // The load that was pending at Unload still completes, so nobody waits for ever, but it
    // carries no asset in either variant.
    ASSERT_TRUE(StepUntil([&] { return pending->IsDone(); }));
    EXPECT_FALSE(pending->Asset());
}

// Bool() supplies false and true, so the test runs once for each.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutObjects, UnloadTest, ::testing::Bool());

TEST_F(BundleLoadTest, ADamagedPayloadGivesNoneAndTheOtherEntriesStillLoad) {
    // Opened while the file is still intact, to learn from its table where the text's bytes lie.
    auto file = Engine::AssetBundleFile::Open(Path("ui.ab"));
    ASSERT_TRUE(file);
    const Engine::BundleAssetEntry* entry = file->Find(kText);
    ASSERT_TRUE(entry);
    // The payloads lie together at the end of the file, so their start is the file size less the
    // sum of all entry sizes. Were the file 1000 bytes and the payloads 900, they would start at
    // byte 100. An entry's offset counts from there.
    const auto payloadStart = file->FileSize() - [&] {
        std::uint64_t total = 0;
        for (const auto& e : file->Entries())
            total += e.size;
        return total;
    }();
    {
        // Opening for both input and output keeps the existing content. Output alone would
        // truncate the file and destroy every entry.
        std::fstream f(Path("ui.ab"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(payloadStart + entry->offset));
        f.put('X');
    }
    auto b = AssetBundle::LoadFromFile(Path("ui.ab"));
    // Opening still succeeds, because the damage is noticed per entry, when that entry's payload
    // is read.
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->LoadAsset<Engine::TextAsset>(kText));
    EXPECT_EQ(_console->Count("checksum"), 1u) << _console->All();
    EXPECT_TRUE(b->LoadAsset<Engine::Texture2D>(kBg));
}

TEST_F(BundleLoadTest, UnloadAssetDetachesOneAssetAndRefusesTemplates) {
    auto b = LoadUi();
    ASSERT_TRUE(b);
    auto text = b->LoadAsset<Engine::TextAsset>(kText);
    // The count covers loaded asset objects; the open bundle itself is not one of them.
    EXPECT_EQ(Engine::LoadedAssets::Count(), 1u);
    auto prefab = b->LoadAsset<Engine::Prefab>(kPanel);
    // The template holds what it refers to: its sprite with its texture, the material with its texture.
    const auto withTemplate = Engine::LoadedAssets::Count();
    // The six are the text, the template, the icon sprite and its texture, the material and its
    // background texture. The stone and the atlas sprite add nothing, as shared.ab is not loaded
    // and no one answers the atlas request.
    EXPECT_EQ(withTemplate, 6u);
    // Detaching only makes the registry forget the object. The next load then builds a second one
    // with equal content, and the two exist side by side.
    EXPECT_TRUE(Engine::LoadedAssets::UnloadAsset(text.get()));
    EXPECT_FALSE(text->IsDestroyed());  // the holder keeps a working object
    auto reloaded = b->LoadAsset<Engine::TextAsset>(kText);
    EXPECT_NE(reloaded, text);
    EXPECT_EQ(reloaded->Text(), text->Text());
    // A template is refused with one logged message and stays registered, so the next load returns
    // the same object.
    EXPECT_FALSE(Engine::LoadedAssets::UnloadAsset(prefab.get()));
    EXPECT_EQ(b->LoadAsset<Engine::Prefab>(kPanel), prefab);
    EXPECT_EQ(_console->Count("UnloadAsset"), 1u);

    // Both text objects must be released here; either pointer would keep its object in use.
    reloaded.reset();
    text.reset();
    const int asked = Frame();
    auto op = Engine::LoadedAssets::UnloadUnusedAssets();
    // The count has already dropped from 6 to 5 when the call returns. Only the operation's
    // completion waits for a later frame.
    EXPECT_EQ(Engine::LoadedAssets::Count(), withTemplate - 1);  // the text is gone
    ASSERT_TRUE(StepUntil([&] { return op->IsDone(); }));
    EXPECT_GT(Frame(), asked);
}

TEST_F(BundleLoadTest, AtlasRegistrationsAreWeakAndAnnounced) {
    auto b = LoadUi();
    ASSERT_TRUE(b);
    std::vector<std::string> registered;
    // Subscribed before the atlas is loaded, since loading it is what raises the event.
    Engine::SpriteAtlasManager::atlasRegistered().Subscribe(
        [&](const std::shared_ptr<Engine::SpriteAtlas>& a) { registered.push_back(a->Tag()); });
    // Before the atlas is loaded the lookup simply finds no sprite.
    EXPECT_FALSE(Engine::SpriteAtlasManager::GetSprite("items", "gold"));
    auto atlas = b->LoadAsset<Engine::SpriteAtlas>(kAtlas);
    EXPECT_EQ(registered, std::vector<std::string>{"items"});
    EXPECT_EQ(Engine::SpriteAtlasManager::GetSprite("items", "gold"), atlas->GetSprite("gold"));
    // This was the only strong pointer to the atlas, so the manager's registration lapses with it.
    atlas.reset();
    EXPECT_FALSE(Engine::SpriteAtlasManager::Find("items"));
}

TEST(TextureTest, PngRoundTripKeepsPixelsBottomRowFirst) {
    // The two pixels set below are opposite corners, so a flip in either direction would change
    // the result.
    Engine::Texture2D tex(3, 2);
    tex.SetPixel(0, 0, Engine::Color(1, 0, 0, 1));
    tex.SetPixel(2, 1, Engine::Color(0, 0, 1, 0.5f));
    auto png = tex.EncodeToPNG();
    // A PNG starts with an 8-byte signature whose second to fourth bytes spell "PNG", which is why
    // index 1 is tested next.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    auto back = Engine::Texture2D::FromImage("t", png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 3);
    EXPECT_EQ(back->Height(), 2);
    // Comparing the raw pixels also covers the half-transparent alpha and the pixels that were
    // never set.
    EXPECT_EQ(back->RawPixels(), tex.RawPixels());
    std::string error;
    // Refused data gives a null pointer and fills the optional error text.
    EXPECT_FALSE(Engine::Texture2D::FromImage("bad", ToBytes("not a png"), &error));
    EXPECT_FALSE(error.empty());
}

// A few bytes announcing a huge image are refused before any pixel is decoded.
TEST(TextureTest, ImagesLargerThanTheLimitAreRefusedUnread) {
    // Builds a TGA of any announced size that holds only one pixel, so the tests need no large
    // data.
    auto tga = [](int w, int h) {
        // Uncompressed true-colour TGA header, then one pixel: the rest is missing.
        std::vector<std::uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Width, then height, each as 16 bits with the low byte first: 40000 is 0x9C40 and becomes
        // 40 9C.
        for (int v : {w, h}) {
            b.push_back(static_cast<std::uint8_t>(v & 0xFF));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        // 32 bits per pixel, a descriptor byte giving 8 alpha bits, then the four bytes of the
        // single pixel.
        b.insert(b.end(), {32, 8, 1, 2, 3, 4});
        return b;
    };
    std::string error;
    const int side = Engine::Texture2D::kMaxImageSide;
    // One over the limit on a single side is enough: 8193x2 has few pixels but is still refused.
    // The error names the size, so the header was read and understood.
    EXPECT_FALSE(Engine::Texture2D::FromImage("huge", tga(side + 1, 2), &error));
    EXPECT_EQ(error, "image of " + std::to_string(side + 1) + "x2 pixels is larger than 8192x8192");
    // 40000 does not fit a signed 16-bit number. Finding it unchanged in the message shows that
    // the height is read as unsigned.
    EXPECT_FALSE(Engine::Texture2D::FromImage("tall", tga(2, 40000), &error));
    EXPECT_NE(error.find("40000"), std::string::npos) << error;
    // The same builder with an honest size loads, so the refusals above come from the size and not
    // from a malformed header.
    auto small = Engine::Texture2D::FromImage("small", tga(1, 1), &error);
    ASSERT_TRUE(small) << error;
    EXPECT_EQ(small->Width(), 1);

    // A PNG whose data chunk announces far more bytes than there are.
    Engine::Texture2D one(1, 1);
    auto png = one.EncodeToPNG();
    ASSERT_TRUE(Engine::Texture2D::FromImage("one", png, &error)) << error;
    // A PNG chunk is a 4-byte length with the high byte first, a 4-byte type, the data and a CRC.
    // The length therefore begins 4 bytes before the type found here. The search range stops after
    // four letters to leave out the literal's closing null.
    auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::begin("IDAT") + 4);
    ASSERT_NE(idat, png.end());
    *(idat - 4) = 0x40;  // the length's high byte: a gigabyte
    EXPECT_FALSE(Engine::Texture2D::FromImage("bomb", png, &error));
    EXPECT_EQ(error, "not a readable image: a PNG chunk runs past the end of the data");
    // The end chunk carries no data, so it is 12 bytes: length, type and CRC, 4 each.
    png.resize(png.size() - 12);  // without the end chunk
    EXPECT_FALSE(Engine::Texture2D::FromImage("cut", png, &error));
}

TEST(Hash128Test, ParsesThirtyTwoHexDigitsOnly) {
    struct Case {
        const char* text;
        bool valid;
        const char* printed;
    };
    // Either case is accepted and printed in lower case, and leading zeros are kept. A text one
    // digit short or with a letter beyond f is not cut or padded: the whole hash becomes invalid
    // and prints as 32 zeros.
    const Case cases[] = {
        {"900150983cd24fb0d6963f7d28e17f72", true, "900150983cd24fb0d6963f7d28e17f72"},
        {"900150983CD24FB0D6963F7D28E17F72", true, "900150983cd24fb0d6963f7d28e17f72"},
        {"00000000000000000000000000000001", true, "00000000000000000000000000000001"},
        {"900150983cd24fb0d6963f7d28e17f7", false, "00000000000000000000000000000000"},
        {"900150983cd24fb0d6963f7d28e17f7g", false, "00000000000000000000000000000000"},
        {"", false, "00000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto h = Engine::Hash128::Parse(c.text);
        EXPECT_EQ(h.IsValid(), c.valid);
        EXPECT_EQ(h.ToString(), c.printed);
    }
}

}  // namespace
