// Virtualised lists driven from Lua the way a form's script drives them: set
// up with Lua callbacks, rendered from the scroll view's value-changed
// listener, located, selected, and the fly-in render with its arrival callback.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "framework/ui/DynamicInfinityList.h"
#include "framework/ui/LuaBindings.h"
#include "framework/ui/UIEntitys.h"
#include "tests/lua/LuaHostFixture.h"
#include "tests/support/ListScene.h"

using Engine::GameObject;
using Engine::UI::RectTransform;
using namespace Framework::UI;

namespace {

class ListLuaTest : public LuaHostTest::LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        RegisterLuaClasses();
        UIEntitys::Clear();
        Started();
    }
    void TearDown() override {
        UIEntitys::Clear();
        Engine::Tweens::Clear();
        LuaHost::TearDown();
    }
    // A 400 x 400 scroll view whose content carries a list of type T with
    // 100 px cells, 10 px gaps and 2 columns; items register as "item_{0}".
    template <typename T>
    T* Scene() {
        TestSupport::ListScene scene;
        scene.scroll->movementType = Engine::UI::ScrollRect::MovementType::Clamped;
        scene.itemRect->GetGameObject()->AddComponent<DynamicUIEntity>()->_rawcommand = "item_{0}";
        T* list = scene.AddList<T>();
        RectTransform* content = scene.content;
        Engine::UI::ScrollRect* scroll = scene.scroll;
        _lua->Set("list", list);
        _lua->Set("scroll", scroll);
        _lua->Set("content", content);
        return list;
    }
};

TEST_F(ListLuaTest, AScriptSetsUpRendersLocatesAndSelects) {
    Scene<DynamicInfinityListRender>();
    _lua->DoString(R"(
        filled, selected = {}, nil
        ok = list:InitRendererList(function(i, item) selected = i .. ":" .. item.Id end,
                                   function(i, item) filled[#filled + 1] = i end)
        list:SetDataCount(50)
        scroll.onValueChanged:AddListener(function() list:UpdateRender() end)
        list:UpdateRender()
    )");
    EXPECT_TRUE(Eval("return ok").AsBool());
    EXPECT_EQ(Eval("return #filled").AsInteger(), 8);
    EXPECT_EQ(Eval("return list.AllItemCount").AsInteger(), 50);
    EXPECT_EQ(Eval("return #list.Items").AsInteger(), 10);
    EXPECT_EQ(Eval("return list:GetBlockSizeY()").AsNumber(), 110);
    // The player drags to the bottom: the listener renders the last rows.
    _lua->DoString(R"(
        filled = {}
        scroll.verticalNormalizedPosition = 0
        for _, item in ipairs(list.Items) do
            if item.Index == 49 then last = item end
        end
        found = Framework.UI.UIEntitys.GetEntity("item_50") == last.transform
        last:Select(true)
    )");
    EXPECT_EQ(Eval("return filled[#filled]").AsInteger(), 49);
    EXPECT_TRUE(Eval("return found").AsBool());
    EXPECT_EQ(Eval("return selected").AsString(), Eval("return '49:' .. last.Id").AsString());
    // A jump to entry 4 moves the content; the scroll view hears it in the
    // next frame and the listener renders rows 2 to 5.
    _lua->DoString("filled = {} list:LocateRenderItemAtIndex(4, 0)");
    _runtime->Step(1.0f / 30.0f);
    EXPECT_EQ(Eval("return content.anchoredPosition.y").AsNumber(), 220);
    _runtime->Step(1.0f / 30.0f);
    EXPECT_EQ(Eval("table.sort(filled) return table.concat(filled, ' ')").AsString(), "4 5 6 7 8 9 10 11");
}

TEST_F(ListLuaTest, AScriptRunsTheFlyInRenderAndHearsTheLocateArrive) {
    auto* move = Scene<UIScorllViewMoveRender>();
    _lua->DoString(R"(
        arrived = 0
        list:InitRendererList(nil, function(i, item) end)
        list:SetDataCount(40)
        list:UpdateRender(true)
    )");
    EXPECT_TRUE(move->CurMoveState());
    _runtime->RunFrames(8, 0.1f);
    EXPECT_FALSE(move->CurMoveState());
    _lua->DoString("list:LocateRenderItemAtIndex(10, 0.2, function() arrived = arrived + 1 end)");
    _runtime->RunFrames(3, 0.1f);
    EXPECT_EQ(Eval("return arrived").AsInteger(), 1);
    EXPECT_EQ(Eval("return content.anchoredPosition.y").AsNumber(), 550);
    EXPECT_TRUE(_console->Errors().empty());
}

}  // namespace
