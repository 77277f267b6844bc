-- Assets from the demo's bundles through the asset manager, as scripts load them.
local Global = Framework.Core.Global

function test_a_text_asset_loads_from_the_login_bundle()
    local tips = assert_not_nil(Global.AssetManager:LoadAsset("ui/Login/LoginTips.txt", "TextAsset", false))
    assert_match(tips.text, "Welcome to the demo%.")
end

function test_a_sprite_loads_with_its_texture()
    local sprite = assert_not_nil(Global.AssetManager:LoadAsset("ui/Login/bg.png", "Sprite", false))
    assert_true(sprite.texture.width > 0)
end

function test_a_missing_asset_is_nil()
    assert_nil(Global.AssetManager:LoadAsset("ui/Login/nothing-here.txt", "TextAsset", false))
end
