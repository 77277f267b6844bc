// Host classes seen from Lua: methods, overloads, properties, statics, constants,
// enumerations, base classes, identity, ownership and weak engine objects.
#include <gtest/gtest.h>

#include "TestClasses.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/lua/Lua.h"

using namespace Engine::Lua;
using namespace LuaTest;

namespace {

void BindEngineObjects() {
    static bool done = false;
    if (done) return;
    done = true;
    Bind<Engine::Object>("Test.Object")
        .Property(
            "name", [](const Engine::Object& o) { return o.Name(); },
            [](Engine::Object& o, std::string n) { o.SetName(std::move(n)); })
        .Method("GetInstanceID", &Engine::Object::GetInstanceID);
    Bind<Engine::GameObject>("Test.GameObject")
        .Base<Engine::Object>()
        .Method("SetActive", &Engine::GameObject::SetActive)
        .Property("activeSelf", &Engine::GameObject::ActiveSelf)
        .Static("Create", [](std::string name) { return Engine::GameObject::Create(std::move(name)); });
}

class LuaBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindTestClasses();
        BindEngineObjects();
        lua = std::make_unique<State>();
    }
    std::vector<Value> Run(const std::string& code) { return lua->DoString(code); }
    std::unique_ptr<State> lua;
};

TEST_F(LuaBindingTest, MethodsAndPropertiesReachTheObject) {
    Counter c;
    lua->Set("c", &c);
    auto r = Run("c:set(7); c.label = 'x'; return c:get(), c.value, c.doubled, c.label");
    EXPECT_EQ(r[0].AsInteger(), 7);
    EXPECT_EQ(r[1].AsInteger(), 7);
    EXPECT_EQ(r[2].AsInteger(), 14);
    EXPECT_EQ(c.label, "x");
    c.value = 11;  // Lua sees the object itself, not a copy
    EXPECT_EQ(Run("return c.value")[0].AsInteger(), 11);
    EXPECT_TRUE(Run("return c.unknown == nil")[0].AsBool());
    // Methods are also reachable through the class table.
    EXPECT_EQ(Run("return Test.Counter.get(c)")[0].AsInteger(), 11);
}

TEST_F(LuaBindingTest, OverloadsAreChosenByCountThenType) {
    Counter c;
    c.value = 1;
    lua->Set("c", &c);
    struct Case {
        const char* expr;
        Value expected;
    } cases[] = {{"c:Add(2)", Value(3)},   {"c:Add('ab')", Value("ab")},
                 {"c:Sum(10)", Value(13)}, {"c:Sum(10, 100)", Value(113)},
                 {"c:Add(2.0)", Value(5)}, {"c:Add('cd')", Value("abcd")}};
    for (const auto& k : cases) {
        auto got = Run(std::string("return ") + k.expr)[0];
        EXPECT_TRUE(got == k.expected) << k.expr << " gave " << got.ToString();
    }
}

TEST_F(LuaBindingTest, StaticsConstantsAndEnumerations) {
    auto r = Run("return Test.Counter.Twice(21), Test.Counter.MAX, Test.Counter.NAME, Test.Color.Blue");
    EXPECT_EQ(r[0].AsInteger(), 42);
    EXPECT_EQ(r[1].AsInteger(), 10);
    EXPECT_EQ(r[2].AsString(), "counter");
    EXPECT_EQ(r[3].AsInteger(), 40);
    Counter::limit = 100;
    Run("Test.Counter.limit = 5");
    EXPECT_EQ(Counter::limit, 5);
    EXPECT_EQ(Run("return Test.Counter.limit")[0].AsInteger(), 5);
    EXPECT_THROW(Run("Test.Counter.alive = 3"), LuaException);  // getter only
    // Enumerations convert both ways.
    EXPECT_EQ(Run("return Test.Thrower.ColorName(Test.Color.Green)")[0].AsString(), "green");
    lua->Set("col", Color::Blue);
    EXPECT_EQ(Run("return col")[0].AsInteger(), 40);
    EXPECT_EQ(lua->Get<Color>("col"), Color::Blue);
}

TEST_F(LuaBindingTest, BaseClassMembersAndTheDynamicClass) {
    Dog dog;
    dog.name = "rex";
    Animal* asAnimal = &dog;
    lua->Set("a", asAnimal);
    lua->Set("d", &dog);
    auto r = Run("return a:Describe(), a:Fetch(), a == d, rawequal(a, d), tostring(a):match('^[%w.]+')");
    EXPECT_EQ(r[0].AsString(), "rex says woof");  // the virtual call reaches the override
    EXPECT_EQ(r[1].AsInteger(), 1);               // pushed as Animal*, known as a Dog
    EXPECT_TRUE(r[2].AsBool());
    EXPECT_TRUE(r[3].AsBool());
    EXPECT_EQ(r[4].AsString(), "Test.Zoo.Dog");
    // Base properties work on the derived object, and the object converts back as either class.
    Run("d.legs = 3");
    EXPECT_EQ(dog.legs, 3);
    EXPECT_EQ(lua->Get<Animal*>("d"), asAnimal);
    EXPECT_EQ(lua->Get<Dog*>("a"), &dog);
    // A plain Animal is not a Dog.
    Animal cat;
    lua->Set("cat", &cat);
    EXPECT_TRUE(Run("return cat.Fetch == nil")[0].AsBool());
    EXPECT_THROW(lua->Get<Dog*>("cat"), LuaTypeError);
}

TEST_F(LuaBindingTest, TheSameObjectPushesTheSameUserdata) {
    Counter c;
    Table t = lua->NewTable();
    t.Set(1, &c);
    t.Set(2, &c);
    lua->Set("t", t);
    EXPECT_TRUE(Run("return rawequal(t[1], t[2])")[0].AsBool());
    Counter other;
    t.Set(3, &other);
    EXPECT_FALSE(Run("return rawequal(t[1], t[3])")[0].AsBool());
    // A userdata can carry Lua-side identity: it works as a table key.
    EXPECT_TRUE(Run("local k = {}; k[t[1]] = true; return k[t[2]]")[0].AsBool());
}

TEST_F(LuaBindingTest, ValueClassesAreCopiesOwnedByLua) {
    auto r = Run(R"(
        local a = Test.Vec2(1, 2)
        local b = Test.Vec2.New(10, 20)
        local c = a:Plus(b)
        c.x = c.x + 0.5
        return c.x, c.y, a:Dot(b), a.x
    )");
    EXPECT_EQ(r[0].AsNumber(), 11.5);
    EXPECT_EQ(r[1].AsNumber(), 22);
    EXPECT_EQ(r[2].AsNumber(), 50);
    EXPECT_EQ(r[3].AsNumber(), 1);
    // A host value pushed by reference is copied for value classes.
    Vec2 v{3, 4};
    lua->Set("v", v);
    Run("v.x = 100");
    EXPECT_EQ(v.x, 3);
    EXPECT_EQ(lua->Get<Vec2>("v").x, 100);
}

TEST_F(LuaBindingTest, SharedObjectsLiveWhileLuaHoldsThem) {
    std::weak_ptr<Counter> watch;
    {
        auto c = std::make_shared<Counter>(5);
        watch = c;
        lua->Set("held", c);
    }
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(Run("return held:get()")[0].AsInteger(), 5);
    auto back = lua->Get<std::shared_ptr<Counter>>("held");
    EXPECT_EQ(back.get(), watch.lock().get());
    back.reset();
    Run("held = nil");
    lua->FullGc();
    EXPECT_TRUE(watch.expired());
    // Made by Lua through a constructor: owned by Lua alone.
    int before = Counter::alive;
    Run("local x = Test.Counter(3); x = nil");
    lua->FullGc();
    EXPECT_EQ(Counter::alive, before);
}

TEST_F(LuaBindingTest, DestroyedEngineObjectsReadAsGone) {
    Engine::Runtime runtime;
    Engine::GameObject* go = Engine::GameObject::Create("hero");
    lua->Set("go", go);
    auto r = Run("return go.name, go.activeSelf, Engine.IsNull(go), Engine.IsNull(nil)");
    EXPECT_EQ(r[0].AsString(), "hero");
    EXPECT_TRUE(r[1].AsBool());
    EXPECT_FALSE(r[2].AsBool());
    EXPECT_TRUE(r[3].AsBool());
    Run("go:SetActive(false); go.name = 'renamed'");
    EXPECT_FALSE(go->ActiveSelf());
    EXPECT_EQ(go->Name(), "renamed");
    Engine::Object::DestroyImmediate(go);
    // The userdata survives, the object does not: it reads as gone and refuses use.
    r = Run("return Engine.IsNull(go), tostring(go)");
    EXPECT_TRUE(r[0].AsBool());
    EXPECT_EQ(r[1].AsString(), "Test.GameObject: gone");
    EXPECT_EQ(lua->Get<Engine::GameObject*>("go"), nullptr);
    EXPECT_TRUE(lua->Get<Engine::Ref<Engine::GameObject>>("go") == nullptr);
    try {
        Run("go:SetActive(true)");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("gone"), std::string::npos) << e.Message();
    }
    // A new object, even at a reused address, gets its own userdata.
    Engine::GameObject* next = Engine::GameObject::Create("next");
    lua->Set("next", next);
    EXPECT_FALSE(Run("return rawequal(go, next) or Engine.IsNull(next)")[0].AsBool());
    EXPECT_EQ(Run("return next.name")[0].AsString(), "next");
    // Factories that return engine objects hand out weak handles too.
    EXPECT_EQ(Run("local g = Test.GameObject.Create('made'); return g.name")[0].AsString(), "made");
}

TEST_F(LuaBindingTest, ValuesHoldObjectsWithoutAState) {
    Counter c;
    c.value = 9;
    Value v = Value::Object(&c);
    EXPECT_EQ(v.AsPointer<Counter>(), &c);
    EXPECT_EQ(v.AsPointer<Dog>(), nullptr);
    lua->Set("c", v);
    EXPECT_EQ(Run("return c:get()")[0].AsInteger(), 9);
    Value back = lua->Get<Value>("c");
    EXPECT_TRUE(back == v);
    EXPECT_EQ(back.AsPointer<Counter>(), &c);
}

}  // namespace
