/*
 * Finds the box colliders that touch a trigger collider and reports the start and end of each
 * contact to handlers on both objects. The contact list in the shared state carries over from one
 * step to the next. A pass first drops the pairs that ended, then adds the new ones, and only then
 * calls handlers, ends before starts. It runs from the runtime's fixed-step hook once EnsureHooked
 * has attached it.
 */
#include "engine/fx/Triggers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeHook.h"

namespace Engine {

namespace {

struct Contact {
    Ref<BoxCollider> a, b;
};

struct TriggerState {
    RuntimeHook hook{&Runtime::OnFixedStep, [] { Triggers::Step(); }};
    std::vector<Contact> contacts;
    bool running = false;
};

TriggerState& S() {
    static TriggerState s;
    return s;
}

// A contact's two colliders, in either order.
using PairKey = std::pair<const BoxCollider*, const BoxCollider*>;
// Orders the pointers so that (a, b) and (b, a) give one key; std::less is a total order even for
// unrelated pointers, which a plain < does not promise.
PairKey Key(const BoxCollider* a, const BoxCollider* b) {
    return std::less<const BoxCollider*>{}(a, b) ? PairKey{a, b} : PairKey{b, a};
}
struct PairHash {
    std::size_t operator()(const PairKey& k) const noexcept {
        std::size_t h = std::hash<const BoxCollider*>{}(k.first);
        return h ^ (std::hash<const BoxCollider*>{}(k.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

// On each axis the centers may be at most the sum of the extents apart: centers 0 and 3 with
// extents 1 and 2 count as touching, since 3 <= 3.
bool BoxesOverlap(Vector3 ca, Vector3 ea, Vector3 cb, Vector3 eb) {
    return std::fabs(ca.x - cb.x) <= ea.x + eb.x && std::fabs(ca.y - cb.y) <= ea.y + eb.y &&
           std::fabs(ca.z - cb.z) <= ea.z + eb.z;
}

bool Live(const BoxCollider* c) {
    return c && c->IsActiveAndEnabled();
}

// Handlers are collected before the first call because a handler may change the component list
// being walked. The references are tested again before each call, so what an earlier handler
// destroyed is skipped.
void Tell(BoxCollider* self, BoxCollider* other, bool enter) {
    if (!self || !other) return;
    GameObject* go = self->GetGameObject();
    if (!go || !go->ActiveInHierarchy()) return;
    std::vector<std::pair<Ref<Component>, ITriggerHandler*>> handlers;
    for (const auto& c : go->Components())
        if (auto* h = dynamic_cast<ITriggerHandler*>(c.get())) handlers.emplace_back(c.get(), h);
    Ref<BoxCollider> keepOther(other);
    for (auto& [ref, h] : handlers) {
        if (!ref || !keepOther) continue;
        try {
            if (enter)
                h->OnTriggerEnter(*keepOther);
            else
                h->OnTriggerExit(*keepOther);
        } catch (const std::exception& e) {
            Console::LogException(e);
        }
    }
}

}  // namespace

void Triggers::EnsureHooked() {
    // Contacts of an earlier runtime's colliders are not this one's.
    if (S().hook.Attach()) S().contacts.clear();
}

bool Triggers::Overlap(const BoxCollider& a, const BoxCollider& b) {
    return BoxesOverlap(a.BoundsCenter(), a.BoundsExtents(), b.BoundsCenter(), b.BoundsExtents());
}

void Triggers::Step() {
    TriggerState& s = S();
    // A handler that asks for a pass gets no nested one.
    if (s.running) return;
    s.running = true;
    // Each live collider's world bounds, computed once for all its pairs (no
    // handler runs before the pairs are compared, so they cannot move).
    struct Placed {
        BoxCollider* c;
        Vector3 center, extents;
    };
    std::vector<Placed> all;
    for (BoxCollider* c : GameObject::FindObjectsOfType<BoxCollider>())
        if (Live(c)) all.push_back({c, c->BoundsCenter(), c->BoundsExtents()});

    // Contacts that ended: a side gone, switched off or apart.
    std::vector<Contact> ended;
    std::erase_if(s.contacts, [&](const Contact& k) {
        // Overlap dereferences both sides, so the two Live tests must come first.
        bool still = Live(k.a.Get()) && Live(k.b.Get()) && Overlap(*k.a, *k.b);
        if (!still) ended.push_back(k);
        return !still;
    });
    // New contacts, in scene order. Only pairs with a trigger are compared: a
    // plain collider is paired with the triggers after it.
    std::unordered_set<PairKey, PairHash> known;
    known.reserve(s.contacts.size());
    for (const Contact& k : s.contacts)
        known.insert(Key(k.a.Get(), k.b.Get()));
    std::vector<std::size_t> triggers;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].c->isTrigger) triggers.push_back(i);
    std::vector<Contact> began;
    auto consider = [&](const Placed& a, const Placed& b) {
        if (!BoxesOverlap(a.center, a.extents, b.center, b.extents)) return;
        if (a.c->GetGameObject() == b.c->GetGameObject() || known.contains(Key(a.c, b.c))) return;
        began.push_back({Ref<BoxCollider>(a.c), Ref<BoxCollider>(b.c)});
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].c->isTrigger) {
            for (std::size_t j = i + 1; j < all.size(); ++j)
                consider(all[i], all[j]);
        } else {
            // The indices ascend, so this starts at the first trigger after i. With triggers {1,
            // 4} and i = 2 only 4 is compared; the pair (1, 2) was done when i was 1.
            for (auto t = std::upper_bound(triggers.begin(), triggers.end(), i); t != triggers.end(); ++t)
                consider(all[i], all[*t]);
        }
    }
    // The list is complete before any handler runs, and the loops below walk local lists, so a
    // handler may change the contacts.
    s.contacts.insert(s.contacts.end(), began.begin(), began.end());
    for (auto& k : ended) {
        Tell(k.a.Get(), k.b.Get(), false);
        Tell(k.b.Get(), k.a.Get(), false);
    }
    for (auto& k : began) {
        Tell(k.a.Get(), k.b.Get(), true);
        Tell(k.b.Get(), k.a.Get(), true);
    }
    s.running = false;
}

}  // namespace Engine
