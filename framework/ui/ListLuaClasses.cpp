// The virtualised lists as scripts see them (Framework.UI.*): a Lua form sets
// a list up with its callbacks, gives it a data count, renders it when the
// content scrolls and locates entries.
#include <exception>
#include <string>

#include "engine/core/Console.h"
#include "engine/lua/Bind.h"
#include "engine/lua/Lua.h"
#include "framework/ui/DynamicInfinityList.h"
#include "framework/ui/LuaBindings.h"

namespace Framework::UI {

namespace {

namespace L = Engine::Lua;

// A script callback: an error is logged and the list goes on; once the state
// that owns the function is gone it does nothing.
DynamicItemHandler Handler(L::Function fn) {
    if (fn.IsEmpty()) return {};
    return [fn = std::move(fn)](int index, DynamicInfinityItem* item) {
        if (!fn.IsAlive()) return;
        try {
            fn.Action(index, item);
        } catch (const std::exception& e) {
            Engine::Console::LogException(e);
        }
    };
}

std::function<void()> Arrived(L::Function fn) {
    if (fn.IsEmpty()) return {};
    return [fn = std::move(fn)] {
        if (!fn.IsAlive()) return;
        try {
            fn.Action();
        } catch (const std::exception& e) {
            Engine::Console::LogException(e);
        }
    };
}

}  // namespace

void RegisterListLuaClasses() {
    using L::Bind;
    using List = DynamicInfinityListRender;
    using Item = DynamicInfinityItem;
    // Templates name these types: keep their registrations in the program.
    static const bool linked = Item::_emberRegistered && List::_emberRegistered &&
                               DynamicInfinityListRenderTools::_emberRegistered &&
                               UIScorllViewMoveRender::_emberRegistered && DynamicItem::_emberRegistered &&
                               SetLoopList::_emberRegistered;
    (void)linked;

    Bind<Item>("Framework.UI.DynamicInfinityItem")
        .Base<Engine::MonoBehaviour>()
        .Property("Id", [](const Item& i) { return i.Id; })
        .Property("Index", [](const Item& i) { return i.Index; })
        .Property("IsOn", [](const Item& i) { return i.IsOn; })
        .Property("DRect", [](const Item& i) { return i.DRect.Rect; })
        .Method("SetData", &Item::SetData)
        .Method("Hide", &Item::Hide)
        .Method("Select", [](Item& i, bool isOn) { i.Select(isOn); })
        .Method("Select", [](Item& i) { i.Select(); });

    Bind<List>("Framework.UI.DynamicInfinityListRender")
        .Base<Engine::MonoBehaviour>()
        .Property("CellSize", &List::CellSize)
        .Property("SpacingSize", &List::SpacingSize)
        .Property("ColumnCount", &List::ColumnCount)
        .Property("AllItemCount", &List::AllItemCount)
        .Property("Items", &List::Items)
        .Method("InitRendererList",
                [](List& l, L::Function onSelect, L::Function onUpdate) {
                    return l.InitRendererList(Handler(onSelect), Handler(onUpdate));
                })
        .Method("InitRendererList",
                [](List& l, L::Function onSelect, L::Function onUpdate, L::Function onCreate) {
                    return l.InitRendererList(Handler(onSelect), Handler(onUpdate), Handler(onCreate));
                })
        .Method("SetDataCount", &List::SetDataCount)
        .Method("RefreshDataProvider", &List::RefreshDataProvider)
        .Method("UpdateRender", [](List& l) { l.UpdateRender(); })
        .Method("LocateRenderItemAtIndex",
                [](List& l, int index, float delay) { l.LocateRenderItemAtIndex(index, delay); })
        .Method("LocateRenderItemAtTarget",
                [](List& l, int index, float delay) { l.LocateRenderItemAtTarget(index, delay); })
        .Method("GetBlockSizeX", &List::GetBlockSizeX)
        .Method("GetBlockSizeY", &List::GetBlockSizeY);

    Bind<DynamicInfinityListRenderTools>("Framework.UI.DynamicInfinityListRenderTools")
        .Base<List>()
        .Method("Clear", &DynamicInfinityListRenderTools::Clear);

    using Move = UIScorllViewMoveRender;
    Bind<Move>("Framework.UI.UIScorllViewMoveRender")
        .Base<List>()
        .Property("isVertical", &Move::isVertical)
        .Method("UpdateRender", [](Move& m) { m.UpdateRender(false); })
        .Method("UpdateRender", [](Move& m, bool isMoveState) { m.UpdateRender(isMoveState); })
        .Method("LocateRenderItemAtIndex",
                [](Move& m, int index, float delay) { m.LocateRenderItemAtIndex(index, delay); })
        .Method("LocateRenderItemAtIndex",
                [](Move& m, int index, float delay, L::Function callBack) {
                    m.LocateRenderItemAtIndex(index, delay, Arrived(callBack));
                })
        .Method("LocateRenderItemAtTarget",
                [](Move& m, int index, float delay) { m.LocateRenderItemAtTarget(index, delay); })
        .Method("LocateRenderItemAtTarget", [](Move& m, int index, float delay, L::Function callBack) {
            m.LocateRenderItemAtTarget(index, delay, Arrived(callBack));
        });
}

}  // namespace Framework::UI
