// Generic pools of host objects: creation, hand-out order, idle checks, ids per
// item type, hooks and events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/pool/Pool.h"

using Framework::Pool::IPool;
using Framework::Pool::IPoolCreateEventHandler;
using Framework::Pool::IPoolDespawnEventHandler;
using Framework::Pool::IPoolItem;
using Framework::Pool::IPoolSpawnEventHandler;
using Framework::Pool::Pool;
using Framework::Pool::PoolCreateFuncException;

namespace {

// Records its hooks into a shared journal.
struct Tracked : IPoolItem,
                 IPoolCreateEventHandler<Tracked>,
                 IPoolSpawnEventHandler,
                 IPoolDespawnEventHandler {
    // Keeps a plain pointer to the journal, which must therefore outlive the item.
    explicit Tracked(std::vector<std::string>* journal, int n) : log(journal), number(n) {}
    std::uint32_t PoolId() const override { return id; }
    void SetPoolId(std::uint32_t v) override { id = v; }
    bool IsActive() const override { return active; }
    void SetIsActive(bool v) override { active = v; }
    // Runs once per item, when the pool makes it, and remembers the pool that made it so a test
    // can compare the address.
    void OnCreate(IPool<Tracked>& p) override {
        log->push_back("create " + std::to_string(number));
        pool = &p;
    }
    void OnSpawn() override { log->push_back("spawn " + std::to_string(number)); }
    void OnDespawn() override { log->push_back("despawn " + std::to_string(number)); }

    std::vector<std::string>* log;
    int number;
    // Starts at the largest value, so an item that was never numbered cannot pass for one with id
    // 0.
    std::uint32_t id = 0xFFFFFFFF;
    bool active = false;
    IPool<Tracked>* pool = nullptr;
};

// Ids are counted per item type across all pools: a type of its own per test
// keeps the expected numbers independent of test order.
struct IdItemA : IPoolItem {
    std::uint32_t PoolId() const override { return id; }
    void SetPoolId(std::uint32_t v) override { id = v; }
    bool IsActive() const override { return active; }
    void SetIsActive(bool v) override { active = v; }
    std::uint32_t id = 0xFFFFFFFF;
    bool active = false;
};
// Adds nothing to its base, yet is an item type of its own and so has its own id counter.
struct IdItemB : IdItemA {};

struct Plain {
    int value = 0;
};

// Member order matters: the pool is declared last and destroyed first, while the journal and
// counter used by its creation function still exist. Items are numbered 0, 1, 2 as they are made.
struct PoolFixture : ::testing::Test {
    std::vector<std::string> journal;
    int made = 0;
    Pool<Tracked> pool{[this] { return std::make_shared<Tracked>(&journal, made++); }};
};

TEST_F(PoolFixture, SpawnDespawnSpawnHandsOutTheSameItemAndRunsTheHooksInOrder) {
    std::vector<std::string> events;
    pool.OnCreateObject().Subscribe(
        [&](const auto& t) { events.push_back("OnCreateObject " + std::to_string(t->number)); });
    pool.OnSpawnObject().Subscribe(
        [&](const auto& t) { events.push_back("OnSpawnObject " + std::to_string(t->number)); });
    pool.OnDespawnObject().Subscribe(
        [&](const auto& t) { events.push_back("OnDespawnObject " + std::to_string(t->number)); });

    auto a = pool.Spawn();
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsActive());
    EXPECT_EQ(a->pool, &pool);
    pool.Despawn(a);
    EXPECT_FALSE(a->IsActive());
    // An idle item is available, so the creation function is not called: the journal gains another
    // "spawn 0" but no second "create".
    auto again = pool.Spawn();
    EXPECT_EQ(again, a);
    EXPECT_EQ(journal, (std::vector<std::string>{"create 0", "spawn 0", "despawn 0", "spawn 0"}));
    EXPECT_EQ(events, (std::vector<std::string>{"OnCreateObject 0", "OnSpawnObject 0", "OnDespawnObject 0",
                                                "OnSpawnObject 0"}));
    EXPECT_EQ(pool.AllObjects().size(), 1u);
}

TEST_F(PoolFixture, TwoSpawnsMakeTwoItemsAndTheLastReturnedComesOutFirst) {
    auto a = pool.Spawn();
    auto b = pool.Spawn();
    ASSERT_NE(a, b);
    // Idle items work as a stack: returning a, then b, makes b come out first. The list of all
    // objects keeps the order of creation instead.
    pool.Despawn(a);
    pool.Despawn(b);
    ASSERT_EQ(pool.Objects().size(), 2u);
    EXPECT_EQ(pool.Spawn(), b);
    EXPECT_EQ(pool.Spawn(), a);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(pool.AllObjects(), (std::vector<std::shared_ptr<Tracked>>{a, b}));
}

TEST_F(PoolFixture, DespawningAnIdleItemTwiceOrNothingChangesNothing) {
    auto a = pool.Spawn();
    pool.Despawn(a);
    // The item is already idle, so this call must neither store it twice nor run OnDespawn again.
    // A double entry would let two later spawns hand out the same object.
    pool.Despawn(a);
    pool.Despawn(nullptr);
    EXPECT_EQ(pool.Objects().size(), 1u);
    EXPECT_EQ(journal, (std::vector<std::string>{"create 0", "spawn 0", "despawn 0"}));
    // Once handed out again it can be returned again.
    EXPECT_EQ(pool.Spawn(), a);
    pool.Despawn(a);
    EXPECT_EQ(pool.Objects().size(), 1u);
}

TEST_F(PoolFixture, ClearForgetsIdleItemsAndUninitForgetsEverything) {
    auto a = pool.Spawn();
    auto b = pool.Spawn();
    pool.Despawn(a);
    // Empties only the idle list. Both items stay in AllObjects, which is why it still counts two
    // below, until Uninit clears that list too.
    pool.Clear();
    EXPECT_TRUE(pool.Objects().empty());
    // A cleared item is no longer idle: it may be returned again.
    pool.Despawn(a);
    EXPECT_EQ(pool.Objects().size(), 1u);
    EXPECT_EQ(pool.AllObjects().size(), 2u);
    pool.Uninit();
    EXPECT_TRUE(pool.Objects().empty());
    EXPECT_TRUE(pool.AllObjects().empty());
    auto c = pool.Spawn();
    // `a` and `b` are still held here, so their addresses cannot be reused and a different pointer
    // really means a new item.
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}

TEST(Pool, WithoutCreationFunctionSpawnRaisesThePoolCreateError) {
    Pool<Plain> pool{nullptr};
    try {
        // A pool may be built without a creation function; the error comes only when a spawn needs
        // a new item, and nothing is recorded.
        pool.Spawn();
        FAIL() << "no error";
    } catch (const PoolCreateFuncException& e) {
        EXPECT_STREQ(e.what(), "创建对象池对象错误:_createFunc为空");
    }
    EXPECT_TRUE(pool.AllObjects().empty());
}

TEST(Pool, ACreationFunctionThatGivesNothingHandsOutNothing) {
    int calls = 0;
    Pool<Plain> pool{[&] {
        ++calls;
        return std::shared_ptr<Plain>();
    }};
    // A null result is passed on to the caller without an exception or a second attempt, and it is
    // not added to the list of all objects.
    EXPECT_EQ(pool.Spawn(), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(pool.AllObjects().empty());
}

TEST(Pool, IdsCountFromZeroAcrossEveryPoolOfTheSameItemType) {
    Pool<IdItemA> first{[] { return std::make_shared<IdItemA>(); }};
    Pool<IdItemA> second{[] { return std::make_shared<IdItemA>(); }};
    Pool<IdItemB> other{[] { return std::make_shared<IdItemB>(); }};
    std::vector<std::uint32_t> ids;
    ids.push_back(first.Spawn()->PoolId());
    ids.push_back(second.Spawn()->PoolId());
    // The first item was never despawned, so although the test dropped its pointer it is not idle.
    // The pool makes another, which takes id 2 after the second pool used 1.
    ids.push_back(first.Spawn()->PoolId());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(other.Spawn()->PoolId(), 0u);
    EXPECT_EQ(Pool<IdItemA>::Count(), 3u);
    // Despawn and spawn do not renumber.
    auto again = first.Spawn();
    EXPECT_EQ(again->PoolId(), 3u);
    first.Despawn(again);
    // The item just returned is the only idle one in this pool, so it comes back with its old id 3
    // instead of taking 4.
    EXPECT_EQ(first.Spawn()->PoolId(), 3u);
}

// `Plain` has no active flag or id to consult, so the pool must tell by the object itself whether
// it is idle. The second round of returns must leave the count at 50, not raise it to 100.
TEST(Pool, PlainItemsAreRecognisedByTheirAddress) {
    Pool<Plain> pool{[] { return std::make_shared<Plain>(); }};
    std::vector<std::shared_ptr<Plain>> items;
    for (int i = 0; i < 50; ++i)
        items.push_back(pool.Spawn());
    for (auto& p : items)
        pool.Despawn(p);
    EXPECT_EQ(pool.Objects().size(), 50u);
    for (auto& p : items)
        pool.Despawn(p);  // every one is idle already
    EXPECT_EQ(pool.Objects().size(), 50u);
    EXPECT_EQ(pool.Spawn(), items.back());
}

}  // namespace
