// Many host objects and handles created and released across restarts of the
// state: no registry reference is left behind and every host object Lua owned
// is destroyed (run under the address sanitizer's leak check as well).
#include <gtest/gtest.h>

#include "TestClasses.h"
#include "api/lua/ILuaTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/lua/Lua.h"

using namespace Engine::Lua;
using namespace LuaTest;

namespace {

constexpr int kObjects = 10000;

TEST(LuaLeak, TenThousandBoundObjectsAndThreeRestartsLeaveNothingBehind) {
    BindTestClasses();
    static bool bound = false;
    if (!bound) {
        bound = true;
        Bind<Engine::GameObject>("Leak.GameObject").Property("name", [](const Engine::GameObject& g) {
            return g.Name();
        });
    }
    Engine::Runtime runtime;
    const int aliveBefore = Counter::alive;
    auto state = std::make_unique<State>();
    for (int round = 0; round < 4; ++round) {
        State& lua = *state;
        const std::int64_t refs = lua.LiveReferences();
        const std::size_t slots = lua.RegistryReferenceCount();
        lua.DoString("objects = {}");
        Table objects = lua.Get<Table>("objects");
        std::vector<Function> handles;
        std::vector<std::function<int()>> callbacks;
        std::vector<Engine::GameObject*> scene;
        for (int i = 0; i < kObjects; ++i) {
            // A Lua-owned host object, a borrowed engine object, a table handle,
            // a function handle and a typed callback per iteration.
            auto c = std::make_shared<Counter>(i);
            auto* go = Engine::GameObject::Create("o" + std::to_string(i));
            scene.push_back(go);
            objects.Set(i + 1, c);
            lua.Set("go", go);
            Table entry =
                lua.DoString(
                       "local c = objects[#objects]; return { c = c, f = function() return c:get() end }")[0]
                    .AsTable();
            handles.push_back(entry.Get<Function>("f"));
            callbacks.push_back(entry.Get<std::function<int()>>("f"));
            auto wrapped = std::make_shared<Framework::Lua::LuaTable>(entry);
            wrapped->Set("go", go);
        }
        EXPECT_EQ(callbacks[123](), 123);
        EXPECT_GE(lua.LiveReferences(), refs + 2 * kObjects);
        // Half the handles go on another thread, the rest here.
        std::vector<Function> far(handles.begin(), handles.begin() + kObjects / 2);
        handles.erase(handles.begin(), handles.begin() + kObjects / 2);
        std::thread([moved = std::move(far)]() mutable { moved.clear(); }).join();
        handles.clear();
        callbacks.clear();
        objects.Dispose();
        for (auto* go : scene)
            Engine::Object::DestroyImmediate(go);
        lua.DoString("objects = nil; go = nil");
        lua.FullGc();
        lua.FullGc();
        EXPECT_EQ(lua.PendingReleases(), 0u);
        EXPECT_EQ(lua.LiveReferences(), refs) << "round " << round;
        EXPECT_EQ(lua.RegistryReferenceCount(), slots) << "round " << round;
        EXPECT_EQ(Counter::alive, aliveBefore) << "round " << round;
        if (round < 3) {
            // Restart: a handle kept across the restart turns inert and may be dropped later.
            Table survivor = lua.NewTable();
            state = std::make_unique<State>();
            EXPECT_FALSE(survivor.IsAlive());
            EXPECT_THROW(survivor.Get<int>("x"), LuaException);
        }
    }
    state.reset();
    EXPECT_EQ(Counter::alive, aliveBefore);
}

TEST(LuaLeak, ClosingAStateFreesWhatLuaStillOwns) {
    BindTestClasses();
    const int aliveBefore = Counter::alive;
    std::weak_ptr<Counter> watch;
    {
        State lua;
        auto c = std::make_shared<Counter>(1);
        watch = c;
        lua.Set("kept", c);
        lua.DoString("more = {} for i = 1, 100 do more[i] = Test.Counter(i) end");
        c.reset();
        EXPECT_EQ(Counter::alive, aliveBefore + 101);
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(Counter::alive, aliveBefore);
}

}  // namespace
