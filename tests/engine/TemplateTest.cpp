// Templates: JSON loading, the component registry, Instantiate with reference
// remapping, asset references, writing back, and built-in resources.
#include <fstream>

#include "EngineTestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/Serialization.h"

using namespace Engine;
using namespace EngineTest;

namespace {

// An asset type for asset references.
class TestSprite : public Object {};

// Documents give an enum as its integer value: the 2 stored for mode in kDoc reads back as Auto.
enum class Mode : int { Off = 0, On = 1, Auto = 2 };

// Carries one field for each kind of value the tests read: numbers, a bool, an enum, text, math
// types, lists, references and an asset. The initial values matter, because the tests on rejected
// values expect exactly these defaults to survive.
class Widget : public MonoBehaviour {
public:
    int count = 0;
    float speed = 1.0f;
    bool flag = false;
    Mode mode = Mode::Off;
    std::string title;
    Vector2 size;
    Vector3 offset;
    Color tint = Color::White();
    Quaternion turn;
    Rect area;
    std::vector<std::string> names;
    std::vector<int> numbers;
    // References appear in a document as ids. In kDoc target names the object with id 2 and peer
    // the component with id 20. Both stand later in the text than this widget, so they cannot be
    // resolved while its fields are being read.
    Ref<GameObject> target;
    Ref<Widget> peer;
    std::vector<Ref<Transform>> points;
    // Shared ownership: a template and its copies hold the same sprite, which the Instantiate test
    // checks by comparing the pointers.
    std::shared_ptr<TestSprite> icon;
    int seenInAwake = -1;  // proves Awake runs after fields are set
    void Awake() override { seenInAwake = count; }

private:
    // Listed as a field although it is private. That works because EMBER_COMPONENT is expanded
    // inside the class, and Secret() lets the tests see the result.
    std::string _secret = "default";

public:
    const std::string& Secret() const { return _secret; }
    // Only the listed fields are read, copied and written. seenInAwake is not among them, so a
    // copy begins at -1 and any other value proves that Awake ran on that very instance. Order
    // counts too: the registry test expects count to be the first field.
    EMBER_COMPONENT(Widget, "Widget", EMBER_FIELD(count), EMBER_FIELD(speed), EMBER_FIELD(flag),
                    EMBER_FIELD(mode), EMBER_FIELD(title), EMBER_FIELD(size), EMBER_FIELD(offset),
                    EMBER_FIELD(tint), EMBER_FIELD(turn), EMBER_FIELD(area), EMBER_FIELD(names),
                    EMBER_FIELD(numbers), EMBER_FIELD(target), EMBER_FIELD(peer), EMBER_FIELD(points),
                    EMBER_FIELD(icon), EMBER_FIELD(_secret));
};

// EMBER_BASE is what makes the inherited fields reachable by name. Without it the count and peer
// values given to the FancyWidget in kDoc would be unknown fields, just like "bogus".
class FancyWidget : public Widget {
public:
    int level = 0;
    EMBER_COMPONENT(FancyWidget, "FancyWidget", EMBER_BASE(Widget), EMBER_FIELD(level));
};

// Has no EMBER_COMPONENT, so the registry has no entry for it and Instantiate cannot reproduce it.
class Unregistered : public MonoBehaviour {};

// Ids cover objects and components together: 1 is the root, 2 Child, 3 Leaf, 10 the Widget and 20
// the FancyWidget. The two widgets name each other as peer, so one of the two references must
// point forward whatever the reading order. "NoSuchType" and "bogus" are there to cause exactly
// one error and one warning, which the first test counts; another unknown name here would change
// those counts.
const char* kDoc = R"json({
  // comments are allowed in hand-written templates
  "name": "Panel", "id": 1, "layer": 5, "tag": "UI",
  "components": [
    { "type": "Transform", "fields": { "localPosition": [1, 2, 3], "localScale": [2, 2, 2] } },
    { "type": "Widget", "id": 10, "fields": {
        "count": 7, "speed": 2.5, "flag": true, "mode": 2, "title": "标题",
        "size": [100, 50], "offset": [0, 1], "tint": "#FF000080", "turn": { "euler": [0, 90, 0] },
        "area": [0, 0, 10, 20], "names": ["a", "b"], "numbers": [1, 2, 3],
        "target": { "ref": 2 }, "peer": { "ref": 20 }, "points": [ { "ref": 2 }, { "ref": 3 }, null ],
        "icon": { "asset": "ui/icon.png", "type": "Sprite" }, "_secret": "s3" } },
    { "type": "NoSuchType", "fields": { "x": 1 } }
  ],
  "children": [
    { "name": "Child", "id": 2, "active": false,
      "components": [ { "type": "FancyWidget", "id": 20, "enabled": false,
                        "fields": { "level": 3, "count": 11, "peer": { "ref": 10 }, "bogus": 1 } } ],
      "children": [ { "name": "Leaf", "id": 3 } ] }
  ]
})json";

// Runs each test with an asset resolver that needs no files. It logs the requests and keeps the
// sprites it hands out, so a test can check both what was asked for and what arrived.
class TemplateTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Makes a new sprite for every request. Two fields holding the same pointer therefore
        // prove that the asset was shared and not resolved a second time. The log joins path and
        // type hint with a bar, as in "ui/icon.png|Sprite".
        Serialization::SetAssetResolver([this](const AssetRequest& r) -> std::shared_ptr<Object> {
            requests.push_back(r.path + "|" + r.typeHint);
            auto s = std::make_shared<TestSprite>();
            s->SetName(r.path);
            sprites.push_back(s);
            return s;
        });
    }
    void TearDown() override {
        // The resolver captured this, so it has to go before the fixture does; a later load would
        // otherwise call into a destroyed object.
        Serialization::SetAssetResolver(nullptr);
        EngineFixture::TearDown();
    }
    // The name set here is the one that error messages quote, and the test on malformed documents
    // looks for it. A SerializationError passes straight through to the caller.
    std::shared_ptr<Prefab> Load(const char* doc = kDoc) {
        Prefab::LoadOptions o;
        o.name = "panel";
        return Prefab::FromJson(doc, o);
    }
    std::vector<std::string> requests;
    std::vector<std::shared_ptr<TestSprite>> sprites;
};

}  // namespace

// Checks kDoc piece by piece on the template itself, before any copy is made.
TEST_F(TemplateTest, LoadsTheTreeWithComponentsAndFields) {
    auto prefab = Load();
    ASSERT_TRUE(prefab);
    GameObject* root = prefab->Root();
    EXPECT_EQ(root->Name(), "Panel");
    EXPECT_EQ(root->Layer(), 5);
    EXPECT_EQ(root->Tag(), "UI");
    EXPECT_TRUE(root->IsTemplate());
    EXPECT_FALSE(root->ActiveInHierarchy()) << "templates never run";
    EXPECT_EQ(root->GetTransform()->LocalPosition(), Vector3(1, 2, 3));
    auto* w = root->GetComponent<Widget>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->seenInAwake, -1) << "no Awake on a template";
    EXPECT_EQ(w->count, 7);
    EXPECT_FLOAT_EQ(w->speed, 2.5f);
    EXPECT_TRUE(w->flag);
    EXPECT_EQ(w->mode, Mode::Auto);
    EXPECT_EQ(w->title, "标题");
    EXPECT_EQ(w->size, Vector2(100, 50));
    // The document gives only [0, 1] for this Vector3, and the missing z becomes 0. Two numbers
    // are enough here, while a single number for a Vector2 is refused in a later test.
    EXPECT_EQ(w->offset, Vector3(0, 1, 0));
    // The last two hex digits are alpha: 80 is 128, so alpha is 128/255, about 0.502. The red
    // digits FF give 1.
    EXPECT_EQ(w->tint, Color(1, 0, 0, 128 / 255.0f));
    EXPECT_TRUE(w->turn == Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(w->area, Rect(0, 0, 10, 20));
    EXPECT_EQ(w->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(w->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(w->Secret(), "s3");
    GameObject* child = root->GetTransform()->Find("Child")->GetGameObject();
    GameObject* leaf = root->GetTransform()->Find("Child/Leaf")->GetGameObject();
    EXPECT_FALSE(child->ActiveSelf());
    // Id 2 belongs to the child object, which the document defines after the widget that refers to
    // it.
    EXPECT_EQ(w->target.Get(), child);
    auto* fancy = child->GetComponent<FancyWidget>();
    ASSERT_NE(fancy, nullptr);
    EXPECT_FALSE(fancy->Enabled());
    EXPECT_EQ(fancy->level, 3);
    EXPECT_EQ(fancy->count, 11) << "fields of the registered base";
    EXPECT_EQ(fancy->peer.Get(), w);
    EXPECT_EQ(w->peer.Get(), fancy);
    // The null entry counts: it stays in the list as an empty reference, so later entries keep
    // their positions.
    ASSERT_EQ(w->points.size(), 3u);
    // Id 2 names a GameObject while the list holds Transforms, so the reader has to go from the
    // object to its component of the wanted type.
    EXPECT_EQ(w->points[0].Get(), child->GetTransform()) << "an object id where a component is expected";
    EXPECT_EQ(w->points[1].Get(), leaf->GetTransform());
    EXPECT_FALSE(w->points[2]);
    ASSERT_TRUE(w->icon);
    EXPECT_EQ(w->icon->Name(), "ui/icon.png");
    // A single entry shows that the one icon in the document was resolved once, with the type hint
    // passed on as written.
    EXPECT_EQ(requests, (std::vector<std::string>{"ui/icon.png|Sprite"}));
    EXPECT_EQ(console.Count(LogType::Error, "\"NoSuchType\""), 1) << "unknown types are named";
    EXPECT_EQ(console.Count(LogType::Warning, "\"bogus\""), 1);
    // The document lists three components. Transform and Widget remain, and the Transform entry
    // filled in the object's own transform without adding a second one.
    EXPECT_EQ(root->Components().size(), 2u) << "the unknown component is skipped, the object kept";
}

// Covers both directions of the rule: a reference into the copied tree moves to the matching part
// of the copy, and one that leaves the tree stays as it was.
TEST_F(TemplateTest, InstantiateRemapsInnerReferencesAndKeepsOuterOnes) {
    auto prefab = Load();
    auto* parent = GameObject::Create("parent");
    parent->GetTransform()->SetLocalPosition({10, 0, 0});
    // Instantiating under a parent keeps the local values of the template, so the copy moves along
    // with the parent and does not hold its world position.
    GameObject* copy = Object::Instantiate(prefab, parent->GetTransform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Panel(Clone)");
    EXPECT_TRUE(copy->IsInScene());
    EXPECT_EQ(copy->GetTransform()->Parent(), parent->GetTransform());
    EXPECT_EQ(copy->GetTransform()->LocalPosition(), Vector3(1, 2, 3))
        << "local values kept under the parent";
    // The parent is neither rotated nor scaled, so positions simply add: 10 + 1 = 11 for x, while
    // y and z stay 2 and 3.
    EXPECT_EQ(copy->GetTransform()->Position(), Vector3(11, 2, 3));
    auto* w = copy->GetComponent<Widget>();
    auto* tw = prefab->Root()->GetComponent<Widget>();
    GameObject* child = copy->GetTransform()->Find("Child")->GetGameObject();
    EXPECT_EQ(child->Name(), "Child") << "only the root gets the clone suffix";
    EXPECT_EQ(w->target.Get(), child);
    EXPECT_EQ(w->peer.Get(), child->GetComponent<FancyWidget>());
    // Remapping also reaches into lists and down to grandchildren: this entry pointed at the
    // template's Leaf and must now be the Leaf of the copy.
    EXPECT_EQ(w->points[1].Get(), copy->GetTransform()->Find("Child/Leaf"));
    EXPECT_EQ(w->icon, tw->icon) << "assets are shared, not copied";
    EXPECT_EQ(w->seenInAwake, 7) << "Awake ran after the fields were copied";
    EXPECT_EQ(w->Secret(), "s3");
    // Together with the peer check above, this shows that a pair of components pointing at each
    // other is rebuilt as a pair within the copy.
    EXPECT_EQ(child->GetComponent<FancyWidget>()->peer.Get(), w);
    EXPECT_FALSE(child->GetComponent<FancyWidget>()->Enabled());
    EXPECT_EQ(tw->target.Get(), prefab->Root()->GetTransform()->Find("Child")->GetGameObject())
        << "the template is untouched";

    // A scene object referring outside its own tree keeps that reference in the copy.
    auto* outside = GameObject::Create("outside");
    auto* src = GameObject::Create("src");
    // This widget has one reference out of its tree and one to itself, so a single copy shows both
    // outcomes side by side.
    auto* sw = src->AddComponent<Widget>();
    sw->target = outside;
    sw->peer = sw;
    sw->count = 4;
    GameObject* c2 = Object::Instantiate(src);
    auto* cw = c2->GetComponent<Widget>();
    EXPECT_EQ(cw->target.Get(), outside);
    EXPECT_EQ(cw->peer.Get(), cw) << "a self reference points at the copy";
    EXPECT_EQ(cw->count, 4);
    EXPECT_EQ(Object::Instantiate(sw)->count, 4) << "instantiating a component returns the copy's component";
}

// A copy takes over the inactive state of the template's root, which puts off Awake until the copy
// is first activated.
TEST_F(TemplateTest, AnInactiveTemplateRootGivesAnInactiveCopy) {
    const char* doc = R"({"name": "Hidden", "active": false,
        "components": [ { "type": "Widget", "fields": { "count": 2 } } ] })";
    auto prefab = Load(doc);
    GameObject* copy = Object::Instantiate(prefab);
    EXPECT_FALSE(copy->ActiveSelf());
    auto* w = copy->GetComponent<Widget>();
    EXPECT_EQ(w->seenInAwake, -1) << "no Awake while inactive";
    copy->SetActive(true);
    // The late Awake finds the count from the document, since the fields were filled in when the
    // copy was made. The value goes from -1 to 2 and never shows the default 0.
    EXPECT_EQ(w->seenInAwake, 2);
}

// One component that cannot be copied does not stop the rest: the Widget beside it still arrives,
// and the single error names the type that was dropped.
TEST_F(TemplateTest, UnregisteredComponentsAreLeftOutOfCopiesWithAnError) {
    auto* src = GameObject::Create("src");
    src->AddComponent<Unregistered>();
    src->AddComponent<Widget>()->count = 1;
    GameObject* copy = Object::Instantiate(src);
    EXPECT_EQ(copy->GetComponent<Unregistered>(), nullptr);
    EXPECT_NE(copy->GetComponent<Widget>(), nullptr);
    EXPECT_EQ(console.Count(LogType::Error, "Unregistered"), 1);
}

// Comparing the text of two successive writes catches any value that changes on the way through
// the reader. Something already lost in the first write would be missing from both texts, so the
// checks that follow look at chosen values directly.
TEST_F(TemplateTest, WritingAndReadingBackGivesTheSameTree) {
    auto prefab = Load();
    std::string json = prefab->ToJson();
    auto again = Load(json.c_str());
    EXPECT_EQ(again->ToJson(), json);
    auto* w = again->Root()->GetComponent<Widget>();
    auto* fancy = again->Root()->GetTransform()->Find("Child")->GetGameObject()->GetComponent<FancyWidget>();
    // The peers can only find each other again if the written document carries ids for both
    // components and references that match them.
    EXPECT_EQ(w->peer.Get(), fancy);
    EXPECT_EQ(fancy->peer.Get(), w);
    EXPECT_EQ(w->title, "标题");
    EXPECT_FALSE(fancy->Enabled());
    // The search text includes the space after the colon, so it also fixes the layout of the
    // written JSON.
    EXPECT_NE(json.find("\"speed\": 2.5"), std::string::npos);
    EXPECT_NE(json.find("\"asset\": \"ui/icon.png\""), std::string::npos);
}

// Faults in the structure of a document throw and yield no template at all, unlike a bad value in
// a single field, which only costs that field.
TEST_F(TemplateTest, MalformedDocumentsAreRejected) {
    struct Case {
        const char* name;
        const char* doc;
        const char* message;
    };
    // The message column holds just a part of the expected text. For the duplicate ids, root and
    // child both claim 1 and the message must name that id. In the last case 1 is a valid number
    // but is not taken as a bool.
    const std::vector<Case> cases = {
        {"not json", "{ name: ", "JSON error"},
        {"not an object", "[1, 2]", "must be a JSON object"},
        {"component without type", R"({"components": [ {"fields": {}} ]})", "\"type\""},
        {"duplicate ids", R"({"id": 1, "children": [ {"id": 1} ]})", "duplicate id 1"},
        {"children not an array", R"({"children": {}})", "must be an array"},
        {"active not a bool", R"({"active": 1})", "true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Load(c.doc);
            ADD_FAILURE() << "accepted";
        } catch (const SerializationError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("\"panel\""), std::string::npos) << "names the template";
        }
    }
    // Builds 300 objects, each the only child of the one around it, with {} in the middle. Every
    // opening piece gets its closing "]}", so the text is well-formed JSON and nothing but its
    // depth is left as a reason to refuse it.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "{\"children\": [";
    deep += "{}";
    for (int i = 0; i < 300; ++i)
        deep += "]}";
    EXPECT_THROW(Load(deep.c_str()), SerializationError);
}

// Four fields are bad and each gives one warning: text for an int, one number for a Vector2, an id
// that nothing has, and numbers in a list of strings. The whole number 3 is fine for a float.
TEST_F(TemplateTest, FieldsOfTheWrongShapeKeepTheirDefaultsWithAWarning) {
    const char* doc = R"({"components": [ { "type": "Widget", "fields": {
        "count": "seven", "size": [1], "target": { "ref": 99 }, "names": [1, 2], "speed": 3 } } ]})";
    auto prefab = Load(doc);
    auto* w = prefab->Root()->GetComponent<Widget>();
    EXPECT_EQ(w->count, 0);
    EXPECT_EQ(w->size, Vector2());
    EXPECT_FALSE(w->target);
    // The list is refused as a whole, with no empty or converted entries left in it.
    EXPECT_TRUE(w->names.empty());
    EXPECT_FLOAT_EQ(w->speed, 3.0f);
    EXPECT_EQ(console.Count(LogType::Warning, "wrong shape"), 4);
}

// Numbers the field cannot hold (a float beyond the largest float, an integer
// field given 1e30) keep the default with the same warning: they would become
// infinity or an undefined conversion, and the template would no longer write
// back as a document.
TEST_F(TemplateTest, NumbersOutOfTheFieldsRangeKeepTheirDefaults) {
    // An int ends near 2.1e9 and a float near 3.4e38, so each of the four fields contains a number
    // that does not fit. The size and offset arrays have the right length, which leaves the range
    // as the only thing wrong with them.
    const char* doc = R"({"components": [ { "type": "Widget", "fields": {
        "count": 1e30, "speed": 1e39, "size": [5, 1e43], "offset": [0, 0, -1e300] } } ]})";
    auto prefab = Load(doc);
    auto* w = prefab->Root()->GetComponent<Widget>();
    EXPECT_EQ(w->count, 0);
    EXPECT_FLOAT_EQ(w->speed, Widget().speed);
    // One number out of range rejects the whole vector; the valid 5 is not kept for x.
    EXPECT_EQ(w->size, Vector2());
    EXPECT_EQ(console.Count(LogType::Warning, "wrong shape"), 4);
    const std::string json = prefab->ToJson();
    EXPECT_NO_THROW(Load(json.c_str())) << json;
}

// Looks at the registry directly, with no document involved.
TEST_F(TemplateTest, RegistryFindsTypesByNameAndCreatesThem) {
    EXPECT_NE(ComponentRegistry::Find("Widget"), nullptr);
    EXPECT_NE(ComponentRegistry::Find("Transform"), nullptr);
    EXPECT_EQ(ComponentRegistry::Find("Unregistered"), nullptr);
    auto made = ComponentRegistry::Create("FancyWidget");
    // Create hands back a pointer to a base type, so the cast is needed to show that the object
    // really is a FancyWidget.
    EXPECT_NE(dynamic_cast<FancyWidget*>(made.get()), nullptr);
    const auto* fancy = ComponentRegistry::Find("FancyWidget");
    // AllFields joins the fields of the base with those of the type itself. Base fields lead, so
    // the list runs from Widget's count to FancyWidget's own level.
    auto fields = ComponentRegistry::AllFields(*fancy);
    EXPECT_EQ(fields.front()->name, "count") << "base fields first";
    EXPECT_EQ(fields.back()->name, "level");
    auto* go = GameObject::Create("g");
    auto* w = go->AddComponent<FancyWidget>();
    EXPECT_EQ(go->GetComponentByTypeName("FancyWidget"), w);
    EXPECT_EQ(go->GetComponentByTypeName("Widget"), nullptr) << "exact type only";
}

TEST_F(TemplateTest, ResourcesLoadFromTheRootFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "ui");
    {
        // Each stream is a temporary that is flushed and closed at the end of its statement, so
        // the files are complete on disk before the first Load.
        std::ofstream(dir.Path() / "[UISystem].json") << R"({"name": "[UISystem]"})";
        std::ofstream(dir.Path() / "ui" / "Toast.json") << R"({"name": "Toast"})";
        std::ofstream(dir.Path() / "Broken.json") << "{";
        std::ofstream(dir.Path() / "notes.txt") << "plain bytes";
    }
    Resources::SetRoot(dir.Str());
    auto ui = Resources::Load("[UISystem]");
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->Root()->Name(), "[UISystem]");
    // The same pointer comes back, so the second call did not build another template from the
    // file.
    EXPECT_EQ(Resources::Load("[UISystem]"), ui) << "cached";
    ASSERT_TRUE(Resources::Load("ui/Toast"));
    EXPECT_TRUE(Resources::Exists("ui/Toast"));
    std::string bytes;
    // Load is given names without the extension and finds the .json file, whereas LoadBytes takes
    // the full file name.
    EXPECT_TRUE(Resources::LoadBytes("notes.txt", bytes));
    EXPECT_EQ(bytes, "plain bytes");

    struct Case {
        const char* name;
        const char* logPart;
    };
    // Failures give a null result and a logged error; nothing is thrown, not even for the broken
    // JSON. "ui/../x" is refused although it would end up inside the root, so a .. segment is
    // enough for refusal wherever it leads.
    for (const Case& c :
         {Case{"Missing", "no resource \"Missing\""}, Case{"Broken", "JSON error"},
          Case{"../outside", "refused"}, Case{"/etc/passwd", "refused"}, Case{"ui/../x", "refused"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Resources::Load(c.name), nullptr);
        // At least one, not exactly one: three cases log "refused", and the console keeps counting
        // across the loop.
        EXPECT_GE(console.Count(LogType::Error, c.logPart), 1);
    }
    // The copy starts out as "[UISystem](Clone)", so it has to be renamed before Find can locate
    // it under the plain name.
    GameObject* made = Object::Instantiate(ui);
    made->SetName("[UISystem]");
    EXPECT_EQ(GameObject::Find("[UISystem]"), made);

    runtime.reset();  // a run's resource cache goes with it
    runtime = std::make_unique<Runtime>();
    // The root folder set above ends with the run as well, so the next run does not look in this
    // test's temporary folder.
    EXPECT_NE(Resources::Root(), dir.Str());
}

TEST_F(TemplateTest, DefaultResourceRootIsUnderStreamingAssets) {
    // The path outlives a single test, so it is saved here and put back at the end. EXPECT_EQ does
    // not leave the function on failure, so the restoring line is reached even then.
    std::string previous = Application::StreamingAssetsPath();
    Application::SetStreamingAssetsPath("/opt/game/StreamingAssets");
    EXPECT_EQ(Resources::Root(), "/opt/game/StreamingAssets/Resources");
    Application::SetStreamingAssetsPath(previous);
}

// Destroying the source before the copy is made proves that the prefab holds its own objects: the
// 9 can only come from the template.
TEST_F(TemplateTest, PrefabFromASceneObjectIsADetachedCopy) {
    auto* src = GameObject::Create("src");
    src->AddComponent<Widget>()->count = 9;
    auto prefab = Prefab::FromGameObject(src);
    EXPECT_TRUE(prefab->Root()->IsTemplate());
    EXPECT_EQ(prefab->Root()->GetComponent<Widget>()->seenInAwake, -1);
    Object::DestroyImmediate(src);
    GameObject* copy = Object::Instantiate(prefab);
    EXPECT_EQ(copy->GetComponent<Widget>()->count, 9);
    // Asking to destroy a template's root logs one error and leaves the object alive.
    Object::DestroyImmediate(prefab->Root());
    EXPECT_TRUE(Ref<GameObject>(prefab->Root())) << "objects of a template cannot be destroyed";
    EXPECT_EQ(console.Count(LogType::Error, "template"), 1);
}
