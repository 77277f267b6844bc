// Field binding: components that publish values and scene references into the
// table of a Lua-bound object when it is created, and (FieldList) take them back
// when it is destroyed.
#include "engine/core/Serialization.h"
#include "framework/lua/LuaBehaviour.h"
#include "framework/lua/LuaFields.h"
#include "tests/lua/LuaHostFixture.h"

using namespace LuaHostTest;
using namespace Framework::Lua;
using Engine::Lua::Table;
using Engine::Lua::Value;

namespace {

class LuaFieldsTest : public LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        // awake records which keys it could already see, and onDestroy records which are left;
        // both run inside the script, so they show the order of publishing and taking back as a
        // script meets it.
        UseScripts({{"game/panel.lua", R"(
            function awake()
                atAwake = { close = Close ~= nil, ghost = ghost, banner = Banner ~= nil }
            end
            function onDestroy()
                destroyed[#destroyed + 1] = { who = gameObject.name, close = Close, holder = Holder ~= nil }
            end)"}});
        // The list lives in the state rather than in a panel's own table, so it can still be read
        // after the panel is destroyed.
        Started().DoString("destroyed = {}");
    }
    // Callers pass an object that is still inactive: LuaName is assigned after AddComponent and
    // has to be in place before activation wakes the behaviour.
    LuaBehaviour* Bound(Engine::GameObject* go) {
        auto* b = go->AddComponent<LuaBehaviour>();
        b->LuaName = "panel";
        return b;
    }
    // One row of a FieldList. An empty name makes the key the object's own name, and an empty type
    // publishes the object itself instead of one of its components.
    static FieldListEntry Entry(std::string name, std::string type, Engine::GameObject* value) {
        FieldListEntry e;
        e._fieldName = std::move(name);
        e.FieldType = std::move(type);
        e.FieldValue = value;
        return e;
    }
};

TEST_F(LuaFieldsTest, AFieldListPublishesObjectsOrTheirComponentsByNameAndTakesThemBackAtDestruction) {
    Engine::GameObject* root = Inactive("Panel");
    LuaBehaviour* b = Bound(root);
    Engine::GameObject* close = Inactive("Close", root);
    // Active in itself but under an inactive root, so nothing here wakes until the root is
    // activated.
    close->SetActive(true);
    Engine::GameObject* holder = Inactive("Holder", root);
    holder->SetActive(true);
    auto* list = holder->AddComponent<FieldList>();
    list->_fields = {
        Entry("", "", close),                                 // key from the object's name
        Entry("closeTransform", "Transform", close),          // a component by type name
        Entry("closeObject", "GameObject", close),            // the scene-object type
        Entry("ghost", "Framework.Lua.LuaBehaviour", close),  // Close has none: key stays absent
        Entry("nobody", "", nullptr),                         // no value: nothing
    };
    // No field name is set, so its key is the name of the object it sits on, "Holder".
    holder->AddComponent<LuaSceneObjectField>();
    root->SetActive(true);
    // A null expected pointer stands for a key that has to read as nil, not for a reference to
    // nothing.
    struct Case {
        const char* key;
        Engine::Object* expected;
    };
    const Case cases[] = {{"Close", close},       {"closeTransform", close->GetTransform()},
                          {"closeObject", close}, {"ghost", nullptr},
                          {"nobody", nullptr},    {"Holder", holder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Value v = b->Get<Value>(c.key);
        if (!c.expected) {
            EXPECT_TRUE(v.IsNil());
        } else {
            // Read as the common base type, so that one comparison serves both the scene objects
            // and the transforms.
            EXPECT_EQ(v.AsPointer<Engine::Object>(), c.expected);
        }
    }
    Table atAwake = b->Get<Table>("atAwake");
    EXPECT_TRUE(atAwake.Get<bool>("close")) << "published before awake";
    // At destruction the list takes its keys back before onDestroy; the
    // scene-object field leaves its key.
    Engine::Object::DestroyImmediate(root);
    // Read through the state, because b was destroyed together with root and may not be used any
    // more.
    Table destroyed = _lua->Get<Table>("destroyed");
    ASSERT_EQ(destroyed.Length(), 1);
    // Lua sequences start at 1, so this is the sole entry, left by the panel.
    Table seen = destroyed.Get<Table>(1);
    EXPECT_EQ(seen.Get<std::string>("who"), "Panel");
    // The script stored the value of Close itself, so nil here means the key was already gone when
    // onDestroy ran; holder was stored as a boolean and is true because its key was left in place.
    EXPECT_TRUE(seen.Get<Value>("close").IsNil());
    EXPECT_TRUE(seen.Get<bool>("holder"));
}

TEST_F(LuaFieldsTest, AFieldListServesEveryLuaBoundAncestorAndOnlyActiveListsAreUndone) {
    Engine::GameObject* outer = Inactive("Outer");
    LuaBehaviour* outerLua = Bound(outer);
    Engine::GameObject* inner = Inactive("Inner", outer);
    LuaBehaviour* innerLua = Bound(inner);
    inner->SetActive(true);  // still asleep: its parent is inactive
    Engine::GameObject* leaf = Inactive("Leaf", inner);
    leaf->SetActive(true);
    auto* list = leaf->AddComponent<FieldList>();
    // A single row under two bound ancestors: both tables get the key "leaf", pointing to the same
    // object.
    list->_fields = {Entry("leaf", "", leaf)};
    outer->SetActive(true);  // wakes Outer, then Inner (parent first)
    EXPECT_EQ(outerLua->Get<Value>("leaf").AsPointer<Engine::GameObject>(), leaf);
    EXPECT_EQ(innerLua->Get<Value>("leaf").AsPointer<Engine::GameObject>(), leaf);
    // The inner object destroyed alone: its key is removed, the outer keeps its own.
    std::shared_ptr<ILuaTable> outerTable = outerLua->LuaTableShared();
    // Leaf is a child of Inner and goes with it, so leaf, list and innerLua all dangle from here
    // on; the later checks use the outer table alone.
    Engine::Object::DestroyImmediate(inner);
    EXPECT_EQ(outerLua->Get<Value>("leaf").AsPointer<Engine::GameObject>(), nullptr)
        << "the object is gone, so the reference reads as none";
    // RawGet looks at the table's own entry without metamethods. A removed key would give nil,
    // whereas a key holding a dead reference does not, although the read above turns it into a
    // null pointer.
    EXPECT_FALSE(outerTable->LuaRef().RawGet<Value>(std::string_view("leaf")).IsNil())
        << "but the outer table still holds its key";
}

TEST_F(LuaFieldsTest, LuaTableFieldsServeOnlyTheirOwnObjectWithTheSelectedMember) {
    Engine::GameObject* root = Inactive("Root");
    // Added before the LuaBehaviour of the same object, and one added after it.
    auto* before = root->AddComponent<LuaTableFields>();
    LuaBehaviour* b = Bound(root);
    auto* after = root->AddComponent<LuaTableFields>();
    Engine::GameObject* child = Inactive("Child", root);
    child->SetActive(true);
    auto* childFields = child->AddComponent<LuaTableFields>();
    using Type = LuaTableField::Type;
    // Fills the long, double and object members whatever the type, so publishing the wrong member
    // would show. The row "double", for example, also carries the large integer but has to publish
    // 2.5. _string stays unset, which the "empty" row relies on.
    auto field = [](std::string name, Type type) {
        LuaTableField f;
        f._name = std::move(name);
        f._type = type;
        // A double has 53 significant bits, so passing through one would round this to
        // 4611686018427387904 and lose the final 1.
        f._long = 4611686018427387905LL;  // 2^62 + 1: exact only as an integer
        f._double = 2.5;
        f._object = Engine::Ref<Engine::Object>(nullptr);
        return f;
    };
    LuaTableField text = field("text", Type::String);
    text._string = "文本";
    LuaTableField object = field("object", Type::Object);
    object._object = Engine::Ref<Engine::Object>(child);
    // Four rows on the component added before the behaviour; the object row goes on the one added
    // after it, so both orders of adding are covered.
    before->_fields = {field("long", Type::Long), field("double", Type::Double), field("empty", Type::String),
                       text};
    after->_fields = {object};
    childFields->_fields = {field("fromChild", Type::Long)};
    root->SetActive(true);
    EXPECT_EQ(b->Get<std::int64_t>("long"), 4611686018427387905LL);
    // The kind is checked apart from the value, to show that Lua holds an integer and not a float
    // that was converted back on reading.
    EXPECT_EQ(b->Get<Value>("long").GetKind(), Value::Kind::Integer);
    EXPECT_EQ(b->Get<double>("double"), 2.5);
    EXPECT_EQ(b->Get<Value>("empty").AsString(), "") << "a String field without a string publishes \"\"";
    EXPECT_EQ(b->Get<std::string>("text"), "文本");
    EXPECT_EQ(b->Get<Value>("object").AsPointer<Engine::GameObject>(), child);
    EXPECT_TRUE(b->Get<Value>("fromChild").IsNil()) << "a child's fields are not for the parent";
    // The component found the behaviour although it was added first. The cast gives both sides the
    // same interface type for the pointer comparison.
    EXPECT_EQ(before->Lua(), static_cast<ILuaTable*>(b));
    Engine::Object::DestroyImmediate(root);
}

TEST_F(LuaFieldsTest, ComponentFieldsPublishTheirComponentUnderTheirNameOrTheObjectsName) {
    Engine::GameObject* root = Inactive("Root");
    LuaBehaviour* b = Bound(root);
    Engine::GameObject* banner = Inactive("Banner", root);
    banner->SetActive(true);
    // Two fields of the same kind sit on one object: this unnamed one publishes under "Banner",
    // the next under its own _fieldName, and both refer to the same transform.
    banner->AddComponent<LuaTransformField>();
    auto* named = banner->AddComponent<LuaTransformField>();
    named->_fieldName = "bannerTransform";
    root->SetActive(true);
    EXPECT_EQ(b->Get<Value>("Banner").AsPointer<Engine::Transform>(), banner->GetTransform());
    EXPECT_EQ(b->Get<Value>("bannerTransform").AsPointer<Engine::Transform>(), banner->GetTransform());
    // awake already saw the key, so these fields too are published before the script's awake runs.
    EXPECT_TRUE(b->Get<Table>("atAwake").Get<bool>("banner"));
}

TEST_F(LuaFieldsTest, FieldComponentsComeFromTemplatesWithReferencesIntoTheCopy) {
    // A "ref" names the "id" of a node in the same template, so { "ref": 2 } means the child
    // Close, both from the parent's table fields and from Close's own list.
    auto prefab = Engine::Prefab::FromJson(R"({
        "name": "Dialog", "id": 1,
        "components": [
            { "type": "Framework.Lua.LuaBehaviour", "fields": { "LuaName": "panel" } },
            { "type": "Framework.Lua.LuaTableFields", "fields": { "_fields": [
                { "_name": "hp", "_type": 1, "_long": 300 },
                { "_name": "title", "_type": 3, "_string": "确认" },
                { "_name": "untitled", "_type": 3, "_string": null },
                { "_name": "icon", "_type": 0, "_object": { "ref": 2 } } ] } } ],
        "children": [ { "name": "Close", "id": 2, "components": [
            { "type": "Framework.Lua.FieldList", "fields": { "_fields": [
                { "_fieldName": "", "FieldType": "", "FieldValue": { "ref": 2 } },
                { "_fieldName": "closeTransform", "FieldType": "Transform", "FieldValue": { "ref": 2 } } ] } } ] } ]
    })");
    ASSERT_TRUE(prefab);
    Engine::GameObject* a = Engine::Object::Instantiate(prefab);
    // Two copies are needed to catch references that lead to the template or to the other copy,
    // since each copy is compared with the Close found beneath it.
    Engine::GameObject* b = Engine::Object::Instantiate(prefab);
    for (Engine::GameObject* copy : {a, b}) {
        auto* lua = copy->GetComponent<LuaBehaviour>();
        Engine::GameObject* close = copy->GetTransform()->Find("Close")->GetGameObject();
        EXPECT_EQ(lua->Get<std::int64_t>("hp"), 300);
        EXPECT_EQ(lua->Get<std::string>("title"), "确认");
        // A null string in the template publishes as an empty string, not as nil.
        EXPECT_EQ(lua->Get<Value>("untitled").AsString(), "");
        EXPECT_EQ(lua->Get<Value>("icon").AsPointer<Engine::GameObject>(), close);
        EXPECT_EQ(lua->Get<Value>("Close").AsPointer<Engine::GameObject>(), close);
        EXPECT_EQ(lua->Get<Value>("closeTransform").AsPointer<Engine::Transform>(), close->GetTransform());
    }
    // The template writes back what it read.
    std::string json = prefab->ToJson(false);
    // The searched text has no space after the colon while the source above has one, so a match
    // shows that the value was read and written out again.
    EXPECT_NE(json.find("\"_long\":300"), std::string::npos) << json;
    EXPECT_NE(json.find("\"FieldType\":\"Transform\""), std::string::npos) << json;
}

}  // namespace
