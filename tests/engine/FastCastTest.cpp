// The remembered cast gives what dynamic_cast gives, for every pair of types,
// across more dynamic types than it has slots and in any order.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/FastCast.h"

namespace {

struct Base {
    virtual ~Base() = default;
    int base = 1;
};
struct Listener {  // an interface at a non-zero offset in its implementers
    virtual ~Listener() = default;
    virtual int Heard() const = 0;
};
struct Middle : Base {
    double pad = 0;
};
template <int N>
struct Leaf : Middle, Listener {
    int Heard() const override { return N; }
};
template <int N>
struct Plain : Base {};
// A diamond through virtual bases: the offset to the shared base is the
// complete type's, not the path's.
struct Left : virtual Base {
    int l = 2;
};
struct Right : virtual Base {
    int r = 3;
};
struct Diamond : Left, Right, Listener {
    int Heard() const override { return -1; }
};
// Base twice (no virtual inheritance): a cast to Base is ambiguous.
struct TwiceA : Base {};
struct TwiceB : Base {};
struct Twice : TwiceA, TwiceB, Listener {
    int Heard() const override { return 2; }
};

template <typename T, typename B>
void ExpectSameAsDynamicCast(B* p) {
    EXPECT_EQ(Engine::FastCast<T>(p), dynamic_cast<T*>(p)) << typeid(*p).name() << " -> " << typeid(T).name();
}

template <int... N>
std::vector<std::unique_ptr<Base>> ManyTypes(std::integer_sequence<int, N...>) {
    std::vector<std::unique_ptr<Base>> out;
    (out.push_back(std::make_unique<Leaf<N>>()), ...);
    (out.push_back(std::make_unique<Plain<N>>()), ...);
    return out;
}

TEST(FastCast, GivesWhatDynamicCastGivesForEveryPairOfTypes) {
    auto objects = ManyTypes(std::make_integer_sequence<int, 80>{});  // 160 dynamic types
    objects.push_back(std::make_unique<Diamond>());
    objects.push_back(std::make_unique<Middle>());
    for (int round = 0; round < 3; ++round) {
        // Forward, then backward: every slot is taken over by other types in between.
        for (std::size_t k = 0; k < objects.size(); ++k) {
            Base* p = objects[round % 2 ? objects.size() - 1 - k : k].get();
            ExpectSameAsDynamicCast<Listener>(p);
            ExpectSameAsDynamicCast<Middle>(p);
            ExpectSameAsDynamicCast<Leaf<7>>(p);
            ExpectSameAsDynamicCast<Diamond>(p);
            ExpectSameAsDynamicCast<const Listener>(static_cast<const Base*>(p));
        }
    }
    auto* leaf = Engine::FastCast<Listener>(objects[7].get());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->Heard(), 7);

    Diamond d;
    Listener* asListener = &d;
    ExpectSameAsDynamicCast<Base>(asListener);
    ExpectSameAsDynamicCast<Right>(asListener);
    ExpectSameAsDynamicCast<Left>(static_cast<Right*>(&d));
    EXPECT_EQ(Engine::FastCast<Base>(asListener)->base, 1);

    Twice t;
    TwiceA* a = &t;
    ExpectSameAsDynamicCast<Base>(static_cast<Listener*>(nullptr));
    for (int round = 0; round < 2; ++round) {  // ambiguous: none, the first time and remembered
        EXPECT_EQ(Engine::FastCast<Base>(static_cast<Listener*>(&t)), nullptr);
        EXPECT_EQ(Engine::FastCast<TwiceB>(static_cast<Listener*>(&t)), static_cast<TwiceB*>(&t));
    }
    EXPECT_EQ(Engine::FastCast<TwiceB>(a), static_cast<TwiceB*>(&t));
    EXPECT_EQ(Engine::FastCast<Twice>(a), &t);
}

}  // namespace
