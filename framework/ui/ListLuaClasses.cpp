// The virtualised lists as scripts see them (Framework.UI.*): a Lua form sets
// a list up with its callbacks, gives it a data count, renders it when the
// content scrolls and locates entries.
#include <string>

#include "engine/lua/Bind.h"
#include "engine/lua/Lua.h"
#include "framework/lua/LuaBound.h"
#include "framework/ui/DynamicInfinityList.h"
#include "framework/ui/LuaBindings.h"

namespace Framework::UI {

namespace {

namespace L = Engine::Lua;

// A script callback: an error is logged and the list goes on; once the state
// that owns the function is gone it does nothing.
DynamicItemHandler Handler(L::Function fn) {
    // An empty script function gives an empty handler, the same value as the default of onCreate,
    // so the list can tell "no callback" from a callback that does nothing.
    if (fn.IsEmpty()) return {};
    // The closure owns the function, because the list and its items keep the handler and call it
    // long after the Lua call that passed it in has returned.
    return [fn = std::move(fn)](int index, DynamicInfinityItem* item) {
        // The index is handed on unchanged, so for the select and update callbacks it counts from
        // 0. The first entry arrives as 0, and a script that keeps its data in an ordinary Lua
        // array reads data[index + 1]. IDynamicInfinityItem components, by contrast, get the index
        // with 1 already added.
        Lua::CallIfAliveLogged(fn, index, item);
    };
}

// Counterpart of Handler for the locate callbacks of UIScorllViewMoveRender, which take no
// arguments.
std::function<void()> Arrived(L::Function fn) {
    // The empty result equals the default callBack, so passing an empty function acts like the
    // overload without one.
    if (fn.IsEmpty()) return {};
    // Held by value: the scroll runs over several frames, and the local fn is gone by the time the
    // content arrives.
    return [fn = std::move(fn)] { Lua::CallIfAliveLogged(fn); };
}

}  // namespace

// Binds the item and the plain list first, then the two derived lists that name the plain list as
// their base. Keep that order when adding a class. Optional trailing parameters are bound as
// separate overloads of the same name, and the second overload carries an empty description.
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

    // Id, Index, IsOn and DRect have a getter only. Scripts change an item through SetData, Hide
    // and Select, which keep Index and the active state in step. DRect hands out the inner
    // rectangle, as the DynamicRect wrapper is not bound here. Select goes through lambdas because
    // the method is overloaded: Select(false) skips the select callback but still notifies, while
    // Select() runs the callback whatever IsOn is.
    Bind<Item>("Framework.UI.DynamicInfinityItem")
        .Base<Engine::MonoBehaviour>()
        .Property(
            "Id", [](const Item& i) { return i.Id; }, "The item's number in its pool, from 1.")
        .Property(
            "Index", [](const Item& i) { return i.Index; }, "The data index shown, from 0; -1 when free.")
        .Property(
            "IsOn", [](const Item& i) { return i.IsOn; }, "Whether the item is selected.")
        .Property(
            "DRect", [](const Item& i) { return i.DRect.Rect; }, "The item's cell rectangle in the content.")
        .Method("SetData", &Item::SetData, "index",
                "Shows data entry index: runs the update callback, then activates the item.")
        .Method("Hide", &Item::Hide, "Frees the item: Index -1 and inactive.")
        .Method(
            "Select", [](Item& i, bool isOn) { i.Select(isOn); }, "isOn",
            "Sets IsOn and runs the select callback when on (always when no value is given), then notifies "
            "the "
            "selection.")
        .Method(
            "Select", [](Item& i) { i.Select(); }, "");

    // The usual order for a script is InitRendererList, SetDataCount, UpdateRender, since
    // SetDataCount leaves every item free until the next render. Items builds a new vector on each
    // read, so read it once before a loop. UpdateRender is virtual, so this binding also reaches
    // the override of a derived list. The locate methods are not virtual, so here they run the
    // plain list's version. With a cell height of 100 and a spacing of 10, GetBlockSizeY gives
    // 110, the distance from one row to the next.
    Bind<List>("Framework.UI.DynamicInfinityListRender")
        .Base<Engine::MonoBehaviour>()
        .Property("CellSize", &List::CellSize, "The size of one cell.")
        .Property("SpacingSize", &List::SpacingSize, "The gap between cells.")
        .Property("ColumnCount", &List::ColumnCount, "Cells per row.")
        .Property("AllItemCount", &List::AllItemCount, "Number of data entries.")
        .Property("Items", &List::Items, "The pooled items.")
        .Method(
            "InitRendererList",
            [](List& l, L::Function onSelect, L::Function onUpdate) {
                // Leaves onCreate at its empty default. The call is virtual, so on a
                // DynamicInfinityListRenderTools it runs that class's own set-up.
                return l.InitRendererList(Handler(onSelect), Handler(onUpdate));
            },
            "onSelect: fun(index: integer, item: Framework.UI.DynamicInfinityItem), onUpdate: fun(index: "
            "integer, "
            "item: Framework.UI.DynamicInfinityItem)",
            "Sets the item pool up once with its callbacks; returns false (logged) when the settings or "
            "layout "
            "are wrong.")
        .Method(
            "InitRendererList",
            [](List& l, L::Function onSelect, L::Function onUpdate, L::Function onCreate) {
                // Each function is wrapped separately, so an empty onCreate makes this the same
                // call as the overload above.
                return l.InitRendererList(Handler(onSelect), Handler(onUpdate), Handler(onCreate));
            },
            "onSelect: fun(index: integer, item: Framework.UI.DynamicInfinityItem), onUpdate: fun(index: "
            "integer, "
            "item: Framework.UI.DynamicInfinityItem), onCreate: fun(index: integer, item: "
            "Framework.UI.DynamicInfinityItem)",
            "")
        .Method("SetDataCount", &List::SetDataCount, "count",
                "Sets the number of data entries and frees every item.")
        .Method("RefreshDataProvider", &List::RefreshDataProvider, "SetDataCount with the current count.")
        .Method(
            "UpdateRender", [](List& l) { l.UpdateRender(); },
            "Assigns items to the visible cells; call it after SetDataCount and when the content has "
            "scrolled.")
        .Method(
            "LocateRenderItemAtIndex",
            [](List& l, int index, float delay) { l.LocateRenderItemAtIndex(index, delay); }, "index, delay",
            "Scrolls the row of that entry to the top over delay seconds.")
        .Method(
            "LocateRenderItemAtTarget",
            [](List& l, int index, float delay) { l.LocateRenderItemAtTarget(index, delay); }, "index, delay",
            "The same as LocateRenderItemAtIndex.")
        .Method("GetBlockSizeX", &List::GetBlockSizeX, "Cell width plus spacing.")
        .Method("GetBlockSizeY", &List::GetBlockSizeY, "Cell height plus spacing.");

    // Only Clear is added here: InitRendererList is virtual and reaches this class through the
    // base binding. Clear does no more than reset the initialised flag, so the items, their
    // callbacks and the data count stay as they were until InitRendererList is called again.
    Bind<DynamicInfinityListRenderTools>("Framework.UI.DynamicInfinityListRenderTools")
        .Base<List>()
        .Method("Clear", &DynamicInfinityListRenderTools::Clear,
                "Lets InitRendererList set the pool up again, reusing its items.");

    using Move = UIScorllViewMoveRender;
    // The locate methods are bound again because this class hides the list's versions instead of
    // overriding them; through the base binding a script would get the plain scroll without a
    // callback. UpdateRender() and UpdateRender(false) are the same call and place the items
    // without a fly-in.
    Bind<Move>("Framework.UI.UIScorllViewMoveRender")
        .Base<List>()
        .Property("isVertical", &Move::isVertical, "Whether the list scrolls vertically.")
        .Method(
            "UpdateRender", [](Move& m) { m.UpdateRender(false); },
            "Assigns items to the visible cells; with isMoveState true they fly into place, input blocked "
            "till "
            "the last arrives.")
        .Method(
            "UpdateRender", [](Move& m, bool isMoveState) { m.UpdateRender(isMoveState); }, "isMoveState", "")
        .Method(
            "LocateRenderItemAtIndex",
            [](Move& m, int index, float delay) { m.LocateRenderItemAtIndex(index, delay); }, "index, delay",
            "Scrolls the row of that entry to the top over delay seconds, then calls callBack if given.")
        .Method(
            "LocateRenderItemAtIndex",
            [](Move& m, int index, float delay, L::Function callBack) {
                // The callback runs before the content gets its final position, so a script should
                // not count on reading the exact target position inside it.
                m.LocateRenderItemAtIndex(index, delay, Arrived(callBack));
            },
            "index, delay, callBack: fun()", "")
        .Method(
            "LocateRenderItemAtTarget",
            [](Move& m, int index, float delay) { m.LocateRenderItemAtTarget(index, delay); }, "index, delay",
            "The same as LocateRenderItemAtIndex.")
        .Method(
            "LocateRenderItemAtTarget",
            [](Move& m, int index, float delay, L::Function callBack) {
                // Ends in LocateRenderItemAtIndex with the callback moved along, so its timing is
                // the same as above.
                m.LocateRenderItemAtTarget(index, delay, Arrived(callBack));
            },
            "index, delay, callBack: fun()", "");
}

}  // namespace Framework::UI
