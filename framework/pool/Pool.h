#pragma once
// A pool of plain host objects held by shared handles. An item's id is its
// PoolId when it is an IPoolItem (numbered 0, 1, 2 ... across every pool of
// the same item type), otherwise a hash of its address.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>

#include "framework/pool/BasePool.h"

namespace Framework::Pool {

template <typename T>
class Pool : public BasePool<T> {
public:
    using Item = typename BasePool<T>::Item;

    explicit Pool(CreateFunction<T> createFunc) : BasePool<T>(std::move(createFunc)) {}
    ~Pool() override = default;

    // Ids handed out so far to items of this type (the next id).
    static std::uint32_t Count() { return _count; }

protected:
    void DoCreate(const Item& item) override {
        if (auto* p = PoolCast<IPoolItem>(item.get())) p->SetPoolId(_count++);
    }
    void DoPopItem(const Item& item) override { _hashSet.erase(IdOf(item)); }
    void DoSpawn(const Item& item) override {
        if (auto* p = PoolCast<IPoolItem>(item.get())) p->SetIsActive(true);
    }
    bool DoCheckHavItem(const Item& item) override { return _hashSet.count(IdOf(item)) != 0; }
    void DoDespawn(const Item& item) override {
        if (auto* p = PoolCast<IPoolItem>(item.get())) p->SetIsActive(false);
        _hashSet.insert(IdOf(item));
    }
    void DoClear() override { _hashSet.clear(); }
    void DoUninit() override {
        this->Clear();
        this->_allObjects.clear();
    }

private:
    static std::uint32_t IdOf(const Item& item) {
        if (auto* p = PoolCast<IPoolItem>(item.get())) return p->PoolId();
        auto h = std::hash<const void*>{}(static_cast<const void*>(item.get()));
        return static_cast<std::uint32_t>(h ^ (static_cast<std::uint64_t>(h) >> 32));
    }

    std::unordered_set<std::uint32_t> _hashSet;
    static inline std::uint32_t _count = 0;
};

}  // namespace Framework::Pool
