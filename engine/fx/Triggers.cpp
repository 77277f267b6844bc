#include "engine/fx/Triggers.h"

#include <algorithm>
#include <cmath>
#include <memory>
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

bool Live(const BoxCollider* c) {
    return c && c->IsActiveAndEnabled();
}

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
    Vector3 ca = a.BoundsCenter(), ea = a.BoundsExtents();
    Vector3 cb = b.BoundsCenter(), eb = b.BoundsExtents();
    return std::fabs(ca.x - cb.x) <= ea.x + eb.x && std::fabs(ca.y - cb.y) <= ea.y + eb.y &&
           std::fabs(ca.z - cb.z) <= ea.z + eb.z;
}

void Triggers::Step() {
    TriggerState& s = S();
    if (s.running) return;
    s.running = true;
    std::vector<BoxCollider*> all;
    for (BoxCollider* c : GameObject::FindObjectsOfType<BoxCollider>())
        if (Live(c)) all.push_back(c);

    // Contacts that ended: a side gone, switched off or apart.
    std::vector<Contact> ended;
    std::erase_if(s.contacts, [&](const Contact& k) {
        bool still = Live(k.a.Get()) && Live(k.b.Get()) && Overlap(*k.a, *k.b);
        if (!still) ended.push_back(k);
        return !still;
    });
    // New contacts, in scene order.
    std::vector<Contact> began;
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            BoxCollider* a = all[i];
            BoxCollider* b = all[j];
            if (!a->isTrigger && !b->isTrigger) continue;
            if (a->GetGameObject() == b->GetGameObject()) continue;
            bool known = std::any_of(s.contacts.begin(), s.contacts.end(), [&](const Contact& k) {
                return (k.a.Get() == a && k.b.Get() == b) || (k.a.Get() == b && k.b.Get() == a);
            });
            if (known || !Overlap(*a, *b)) continue;
            began.push_back({Ref<BoxCollider>(a), Ref<BoxCollider>(b)});
        }
    }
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
