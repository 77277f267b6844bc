/*
 * Supplies small C++ types and registers them with the Lua binding layer, so scripts can exercise
 * overloads, inheritance, value types, enums and C++ exceptions. BindTestClasses does the
 * registration and must run before a script uses the names. Counter and Sentinel keep tallies in
 * static members that carry over from one test to the next, so a check on them needs a known
 * starting value or a difference.
 */
#pragma once
// Host classes the binding tests use, bound once per process under "Test.*".
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/lua/Lua.h"

namespace LuaTest {

struct Counter {
    static inline int alive = 0;
    static inline int total = 0;
    static inline int limit = 100;
    int value = 0;
    std::string label;
    Counter() { ++alive, ++total; }
    explicit Counter(int v) : value(v) { ++alive, ++total; }
    // Copies are counted too. Declaring this constructor also suppresses the implicit move
    // constructor, so moving a Counter copies it. Assignment leaves the tallies alone.
    Counter(const Counter& o) : value(o.value), label(o.label) { ++alive, ++total; }
    ~Counter() { --alive; }
    void set(int v) { value = v; }
    int get() const { return value; }
    int Add(int n) { return value += n; }
    std::string Add(const std::string& s) { return label += s; }
    int Sum(int a, int b) const { return value + a + b; }
    int Sum(int a) const { return value + a; }
    static int Twice(int x) { return 2 * x; }
};

class Animal {
public:
    virtual ~Animal() = default;
    virtual std::string Speak() const { return "..."; }
    // Speak is dispatched virtually, so a Dog whose name is unchanged gives "animal says woof".
    std::string Describe() const { return name + " says " + Speak(); }
    std::string name = "animal";
    int legs = 4;
};

class Dog : public Animal {
public:
    std::string Speak() const override { return "woof"; }
    int Fetch() { return ++fetched; }
    int fetched = 0;
};

struct Vec2 {
    double x = 0, y = 0;
    Vec2() = default;
    Vec2(double a, double b) : x(a), y(b) {}
    Vec2 Plus(const Vec2& o) const { return {x + o.x, y + o.y}; }
    double Dot(const Vec2& o) const { return x * o.x + y * o.y; }
};

enum class Color { Red = 1, Green = 2, Blue = 40 };

// Counts its destructor runs: proves that C++ frames unwind normally on errors.
struct Sentinel {
    static inline int destroyed = 0;
    ~Sentinel() { ++destroyed; }
};

struct Thrower {
    static int Fail(const std::string& why) {
        // Destroyed while the exception leaves the function, so destroyed has already risen by one
        // when a catch handler runs.
        Sentinel s;
        throw std::runtime_error(why);
    }
    static int FailWithLogic() {
        Sentinel s;
        throw std::logic_error("logic failure");
    }
    // Calls back into Lua while a C++ object lives in this frame.
    static int CallBack(const std::function<int(int)>& f, int x) {
        Sentinel s;
        // If f throws, the addition is skipped and s is still destroyed on the way out. With an f
        // that doubles, x = 3 gives 7.
        return f(x) + 1;
    }
};

inline void BindTestClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    using namespace Engine::Lua;
    // Overload picks one member function by its signature, and for Sum the const is part of it.
    // doubled and alive are computed by getters, while limit is bound by the address of the static
    // itself.
    Bind<Counter>("Test.Counter")
        .Constructor<>()
        .Constructor<int>()
        .Method("set", &Counter::set)
        .Method("get", &Counter::get)
        .Method("Add", Overload<int(int)>(&Counter::Add))
        .Method("Add", Overload<std::string(const std::string&)>(&Counter::Add))
        .Method("Sum", Overload<int(int, int) const>(&Counter::Sum))
        .Method("Sum", Overload<int(int) const>(&Counter::Sum))
        .Property("value", &Counter::value)
        .Property("label", &Counter::label)
        .Property("doubled", [](const Counter& c) { return c.value * 2; })
        .Static("Twice", &Counter::Twice)
        .StaticProperty("limit", &Counter::limit)
        .StaticProperty("alive", [] { return Counter::alive; })
        .Constant("MAX", 10)
        .Constant("NAME", "counter");
    Bind<Animal>("Test.Zoo.Animal")
        .Constructor<>()
        .Method("Speak", &Animal::Speak)
        .Method("Describe", &Animal::Describe)
        .Property("name", &Animal::name)
        .Property("legs", &Animal::legs);
    // Speak is not bound again here: &Animal::Speak points to a virtual member, so calling it on a
    // Dog runs the override.
    Bind<Dog>("Test.Zoo.Dog")
        .Base<Animal>()
        .Constructor<>()
        .Method("Fetch", &Dog::Fetch)
        .Property("fetched", &Dog::fetched);
    Bind<Vec2>("Test.Vec2")
        .ByValue()
        .Constructor<>()
        .Constructor<double, double>()
        .Property("x", &Vec2::x)
        .Property("y", &Vec2::y)
        .Method("Plus", &Vec2::Plus)
        .Method("Dot", &Vec2::Dot);
    BindEnum<Color>("Test.Color")
        .Value("Red", Color::Red)
        .Value("Green", Color::Green)
        .Value("Blue", Color::Blue);
    Bind<Thrower>("Test.Thrower")
        .Static("Fail", &Thrower::Fail)
        .Static("FailWithLogic", &Thrower::FailWithLogic)
        .Static("CallBack", &Thrower::CallBack)
        .Static("ColorName", [](Color c) -> std::string {
            switch (c) {
                case Color::Red:
                    return "red";
                case Color::Green:
                    return "green";
                case Color::Blue:
                    return "blue";
            }
            // Reached for a number outside the three enumerators, such as 3, which the enum's int
            // storage can hold.
            return "?";
        });
}

}  // namespace LuaTest
