// The texture packer from Lua: a script packs textures under names, reads the
// sprites back in name order, hears the run complete and sees a failed run as
// an error; a panel's images are reached through their component.
#include "engine/assets/AssetTypes.h"
#include "game/GameScene.h"
#include "tests/lua/LuaHostFixture.h"

using namespace LuaHostTest;

namespace {

// Runs Lua scripts against the packer classes and compares one string, joined with "|", that each
// script builds from what it observed. Textures and sprites are made in C++ and handed over as
// globals; the script then creates game objects, adds components by class name and drives them.
// One test covers a single packer through a good run and a failing one. The other wires a panel,
// its component and a manager together, and also checks the console for a refused tag. The script
// has to finish without an uncaught error for the comparison to be reached.
class AssetPackerLuaTest : public LuaHost {
protected:
    void SetUp() override {
        LuaHost::SetUp();
        Game::RegisterLuaClasses();
        Started();
    }
};

TEST_F(AssetPackerLuaTest, ScriptsPackTexturesAndReadTheSpritesBack) {
    _lua->Set("t1", std::make_shared<Engine::Texture2D>(16, 16));
    _lua->Set("t2", std::make_shared<Engine::Texture2D>(24, 8));
    // At 2100 pixels this is wider than the 2048-pixel sheet texture the panel test reads back, so
    // the run that includes it raises.
    _lua->Set("big", std::make_shared<Engine::Texture2D>(2100, 4));
    // t1 is packed twice, as icon10 and as alias, to see whether both names share one place on the
    // sheet. The oversized texture is added only after the first run, so both outcomes come from
    // the same packer. If the error text did not match, match would give nil and the concatenation
    // itself would raise.
    Engine::Lua::Value v = Eval(R"LUA(
        local go = Engine.GameObject("Packer")
        local p = go:AddComponent("NewAssetPacker")
        local done = 0
        local id = p:AddOnProcessCompleted(function() done = done + 1 end)
        p:AddTexturesToPack({t1, t2, t1}, {"icon10", "icon2", "alias"})
        p:Process(false)
        local names = {}
        for _, s in ipairs(p:GetSprites("icon")) do names[#names + 1] = s.name end
        local same = p:GetSprite("alias").rect.x == p:GetSprite("icon10").rect.x
        p:AddTextureToPack(big, "big")
        local ok, err = pcall(function() p:Process(false) end)
        p:RemoveOnProcessCompleted(id)
        return table.concat(names, ",") .. "|" .. done .. "|" .. p.SheetCount .. "|" .. tostring(same) .. "|" ..
            tostring(ok) .. "|" .. tostring(err):match("A texture size is bigger than the sprite sheet size!") ..
            "|" .. tostring(p:GetSprite("big"))
    )LUA");
    // Names sort as text, so icon10 comes before icon2. The completion count stays at 1 because
    // the failed run does not report completion, and the rejected texture leaves no sprite behind.
    EXPECT_EQ(v.AsString(),
              "icon10,icon2|1|1|true|false|A texture size is bigger than the sprite sheet size!|nil");
}

TEST_F(AssetPackerLuaTest, ScriptsReachPanelsAndTheirManager) {
    auto texture = std::make_shared<Engine::Texture2D>(10, 10);
    _lua->Set("sprite", std::make_shared<Engine::Sprite>("gold", texture, Engine::Rect(0, 0, 10, 10)));
    // The manager and the tag are set on the component before it gathers its images, and the
    // packer is created from that gathered list. The path-like tag is tried last.
    Engine::Lua::Value v = Eval(R"LUA(
        local root = Engine.GameObject("UIRoot")
        local manager = root:AddComponent("AssetPackerManager")
        local panel = Engine.GameObject("Panel")
        local icon = Engine.GameObject("Icon")
        icon.transform:SetParent(panel.transform, false)
        icon:AddComponent("Image").sprite = sprite
        local c = panel:AddComponent("AssetPackerComponent")
        c.assetPackerManager = manager
        c.PakerTagName = "Hud"
        c:AutoSetAllTargetImageAndInit()
        local target = c.ArrAllTargetImage[1]
        c:CreateAssetPacker(c.ArrAllTargetImage, "Hud")
        manager:Creat("../AssetBundles", c.ArrAllTargetImage)
        return target.SpriteName .. "|" .. target.PakerTagName .. "|" .. tostring(target:IsIn("UIMask")) .. "|" ..
            manager:UserCount("Hud") .. "|" .. tostring(target.AssetSprite.texture.width) .. "|" ..
            tostring(manager:GetPacker("../AssetBundles")) .. "|" ..
            table.concat(manager:SavePathToListWithoutRepeat({"a"}, "a"), ",")
    )LUA");
    // UserCount is 1 for the single icon, and 2048 is the width of the packed sheet, not of the
    // 10-pixel source. The path tag has no packer, and adding "a" to a list that holds it leaves
    // one "a".
    EXPECT_EQ(v.AsString(), "gold|Hud|true|1|2048|nil|a");
    EXPECT_EQ(_console->Count("refused tag \"../AssetBundles\""), 1u);
}

}  // namespace
