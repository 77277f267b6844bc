/*
 * Holds the map camera within its limits while drags, pinches and scripted moves change it.
 * _newPos is the wanted position: Update re-applies it through UpdateCamOffset and SetPosition, so
 * code that moves the camera must store the new place there or see it pulled back. Drag,
 * SetInitPos and SetMovePos do so. A scripted move also turns the component off until its tween
 * completes.
 */
#include "game/MapCamera.h"

#include <cstdio>
#include <string>

#include "engine/core/Console.h"
#include "engine/core/Input.h"
#include "engine/tween/Shortcuts.h"

using namespace Engine;

namespace {

std::string Describe(const char* which, const Touch& t) {
    char line[160];
    std::snprintf(line, sizeof line, "%s: finger %d at (%.1f, %.1f) moved (%.1f, %.1f) phase %d", which,
                  t.fingerId, t.position.x, t.position.y, t.deltaPosition.x, t.deltaPosition.y,
                  static_cast<int>(t.phase));
    return line;
}

}  // namespace

void MapCamera::Awake() {
    _cam = Ref<UI::Camera>(GetComponent<UI::Camera>());
    mapCamera = Ref<MapCamera>(this);
}

void MapCamera::Start() {
    boxCollider = Ref<BoxCollider>(GetComponent<BoxCollider>());
}

void MapCamera::UpdateCamOffset() {
    if (!_cam) {
        _cam = Ref<UI::Camera>(GetComponent<UI::Camera>());
        if (!_cam) return;
        _newPos = _cam->GetTransform()->Position();
        _offect = _cam->GetTransform()->LocalPosition();
    }
    UI::Camera* cam = _cam.Get();
    _camOffect = ViewExtents(cam->PixelWidth(), cam->PixelHeight(), cam->orthographicSize, _camOffect);
    SetPosition(_newPos.x, _newPos.y, cam->GetTransform()->Position().z);
}

// Half the view's width and height: 1920 x 1080 at size 5 gives about (8.89, 5).
Vector2 MapCamera::ViewExtents(int pixelWidth, int pixelHeight, float orthographicSize, Vector2 previous) {
    // No aspect without a height: the previous extents stay, so no NaN reaches the position.
    if (pixelHeight <= 0) return previous;
    double aspect = static_cast<double>(pixelWidth) / pixelHeight;
    return {static_cast<float>(aspect * orthographicSize), orthographicSize};
}

void MapCamera::SetPosition(float x, float y, float z) {
    // Explicit if/else: with a map smaller than the view the minimum exceeds
    // the maximum, and the order of the tests decides.
    if (x < MinX())
        x = MinX();
    else if (x > MaxX())
        x = MaxX();
    if (y > MaxY())
        y = MaxY();
    else if (y < MinY())
        y = MinY();
    if (UI::Camera* cam = _cam.Get()) cam->GetTransform()->SetLocalPosition({x, y, z});
}

// Unlike in SetPosition, y is tested against the minimum first; the results differ only when the
// minimum exceeds the maximum. With MinY 3 and MaxY -3, y = 0 gives 3 here and -3 there.
Vector2 MapCamera::ClampInit(float x, float y) const {
    if (x < MinX())
        x = MinX();
    else if (x > MaxX())
        x = MaxX();
    if (y < MinY())
        y = MinY();
    else if (y > MaxY())
        y = MaxY();
    return {x, y};
}

void MapCamera::Drag(const UI::PointerEventData& data) {
    UI::Camera* cam = _cam.Get();
    if (!cam) return;
    _offect = {data.delta.x, data.delta.y, 0};
    Vector3 p = cam->GetTransform()->Position();
    // 100 pixels make one unit, against the drag. The sum starts from the camera's real position,
    // so dragging past a limit does not pile up in _newPos.
    _newPos = {p.x - data.delta.x / 100.0f, p.y - data.delta.y / 100.0f, p.z};
    UpdateCamOffset();
}

void MapCamera::Update() {
    UI::Camera* cam = _cam.Get();
    if (_isScale && cam && Input::TouchCount() >= 2) {
        Touch t1 = Input::GetTouch(0);
        Touch t2 = Input::GetTouch(1);
        Console::Log(Describe("touch 0", t1));
        Console::Log(Describe("touch 1", t2));
        // The second finger's landing fixes the distance the whole pinch is compared with: 200
        // pixels then and 150 now zooms out by 0.5 a frame, and still does when the fingers widen
        // again to 180.
        if (t2.phase == TouchPhase::Began) {
            oldTouch1 = t1;
            oldTouch2 = t2;
            return;
        }
        float now = Vector2::Distance(t1.position, t2.position);
        float before = Vector2::Distance(oldTouch1.position, oldTouch2.position);
        if (now - before < 0) {
            cam->orthographicSize += 0.5f;
            if (cam->orthographicSize >= maxOrthographicSize) cam->orthographicSize = maxOrthographicSize;
        } else {
            cam->orthographicSize -= 0.5f;
            if (cam->orthographicSize <= 4.5f) cam->orthographicSize = 4.5f;
        }
    }
    UpdateCamOffset();
    UpdateBoxClliderOffset();
}

void MapCamera::UpdateBoxClliderOffset() {
    BoxCollider* box = boxCollider.Get();
    UI::Camera* cam = _cam.Get();
    if (!box || !cam) return;
    // Follows the zoom, so it runs after the size has changed: at size 5 the box is 20 x 10 x 100.
    box->size = {4 * cam->orthographicSize, 2 * cam->orthographicSize, 100};
}

void MapCamera::OnDisable() {
    UpdateCamOffset();
}

void MapCamera::SetInitPos(Vector3 pos) {
    UI::Camera* cam = _cam.Get();
    if (!cam) return;
    Vector2 c = ClampInit(pos.x, pos.y);
    Transform* t = cam->GetTransform();
    t->SetPosition({c.x, c.y, GetTransform()->Position().z});
    // Read back after the move, so that the next Update keeps the camera here.
    _newPos = t->Position();
    _offect = t->LocalPosition();
}

void MapCamera::SetMovePos(Vector3 pos, float time, std::function<void()> action) {
    UI::Camera* cam = _cam.Get();
    if (!cam) return;
    Transform* t = cam->GetTransform();
    Vector2 c = ClampInit(pos.x, pos.y);
    Vector3 target{c.x, c.y, t->Position().z};
    // Off during the move, or Update would put the camera back at _newPos.
    SetEnabled(false);
    Tweens::Kill(TweenTarget(static_cast<const Object*>(t)), false);
    Ref<MapCamera> self(this);
    Ref<Transform> camT(t);
    Tweens::Move(t, target, time)->OnComplete([self, camT, target, action = std::move(action)] {
        MapCamera* me = self.Get();
        Transform* tt = camT.Get();
        if (!me || !tt) return;
        me->SetEnabled(true);
        tt->SetPosition(target);
        me->_newPos = tt->Position();
        me->_offect = tt->LocalPosition();
        // Runs last, so a callback that starts another move works from the stored final position
        // and an enabled component.
        if (action) action();
    });
}

// Sets _mapRect.x at once, keeping the old value in _guidelastCameraPosX when isMoveRecover is
// set; action has run by the time the call returns.
void MapCamera::SetGuideMovePos(float posx, float /*time*/, std::function<void()> action,
                                bool isMoveRecover) {
    if (isMoveRecover) _guidelastCameraPosX = _mapRect.x;
    _mapRect.x = posx;
    if (action) action();
}
