/*
 * Holds the longer rotation, matrix, colour-text and damping routines. Rotation matrices are the
 * meeting point: EulerAngles and TRS expand a normalised quaternion through ToMatrix, while
 * LookRotation builds three axes and returns through FromMatrix. Quaternion and matrix products
 * both apply the right-hand operand first. Several degenerate inputs, such as a zero axis or a
 * singular matrix, give the identity, so a caller gets a value and no error.
 */
#include "engine/core/Math.h"

#include <cstring>

namespace Engine {

// Builds one half-angle quaternion per axis and multiplies them. Euler(0, 90, 0) has hy at 45
// degrees, so the result is about (0, 0.707, 0, 0.707).
Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    float hx = xDeg * Mathf::Deg2Rad * 0.5f, hy = yDeg * Mathf::Deg2Rad * 0.5f,
          hz = zDeg * Mathf::Deg2Rad * 0.5f;
    Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    // Z first, then X, then Y.
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float angleDeg, Vector3 axis) {
    Vector3 n = axis.Normalized();
    // Normalized returns zero for a very short axis; with no direction to turn about, the result
    // is no rotation.
    if (n.SqrMagnitude() == 0.0f) return Identity();
    float h = angleDeg * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Inverse(Quaternion q) {
    float n = Dot(q, q);
    if (n <= 0.0f) return Identity();
    // The conjugate over the squared length, so this is the inverse even when q isn't unit length.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalized() const {
    float n = std::sqrt(Dot(*this, *this));
    if (n <= 1e-12f) return Identity();
    if (std::fabs(n - 1.0f) < 1e-6f) return *this;  // already unit: keep the exact values
    return {x / n, y / n, z / n, w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, hence fabs. The min stops rounding from pushing the acos
    // argument past 1, which would give NaN.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    // acos magnifies rounding near 1, so rotations less than about 0.16 degrees apart read as
    // exactly 0.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    float d = Dot(a, b);
    // Negating b keeps its rotation but flips the sign of the dot product, so the blend takes the
    // shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal inputs sin(theta) approaches 0 and the weights below would divide by it, so
    // blend linearly and renormalise.
    if (d > 0.9995f) {
        Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                     a.w + (b.w - a.w) * t};
        return r.Normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    // Weighting by angle keeps the turning speed constant. With theta at 60 degrees and t at 0.5,
    // both weights are 0.5 / 0.866, about 0.577.
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

namespace {
// Rotation matrix (row, column) of a unit quaternion.
void ToMatrix(Quaternion q, float r[3][3]) {
    // q must have unit length, since the diagonal's "1 - 2 * (...)" form depends on it; callers
    // normalise first.
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r[0][0] = 1 - 2 * (yy + zz), r[0][1] = 2 * (xy - wz), r[0][2] = 2 * (xz + wy);
    r[1][0] = 2 * (xy + wz), r[1][1] = 1 - 2 * (xx + zz), r[1][2] = 2 * (yz - wx);
    r[2][0] = 2 * (xz - wy), r[2][1] = 2 * (yz + wx), r[2][2] = 1 - 2 * (xx + yy);
}

// Reverses ToMatrix. Each branch solves first for a component that is large, because s is four
// times that component and divides the rest. The identity has trace 3, so s = 4 and w = 1. A half
// turn about X has diagonal (1, -1, -1) and trace -1, so the second branch gives s = 4 and x = 1.
Quaternion FromMatrix(const float r[3][3]) {
    float trace = r[0][0] + r[1][1] + r[2][2];
    Quaternion q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s, 0.25f * s};
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        float s = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]) * 2;
        q = {0.25f * s, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s, (r[2][1] - r[1][2]) / s};
    } else if (r[1][1] > r[2][2]) {
        float s = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]) * 2;
        q = {(r[0][1] + r[1][0]) / s, 0.25f * s, (r[1][2] + r[2][1]) / s, (r[0][2] - r[2][0]) / s};
    } else {
        float s = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]) * 2;
        q = {(r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, 0.25f * s, (r[1][0] - r[0][1]) / s};
    }
    return q.Normalized();
}

float Wrap360(float deg) {
    // fmod keeps the sign of its input, so -30 stays negative and the next line makes it 330.
    // Results within 0.0001 of 360 snap to 0, so a rounding error just below zero doesn't come out
    // as 360.
    float d = std::fmod(deg, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0;
    return d;
}
}  // namespace

Vector3 Quaternion::EulerAngles() const {
    float r[3][3];
    ToMatrix(Normalized(), r);
    // r = Ry * Rx * Rz: r[1][2] = -sin(x).
    float sx = Mathf::Clamp(-r[1][2], -1.0f, 1.0f);
    // The clamp above matters here: asin of a value slightly past 1 is NaN.
    float ex = std::asin(sx), ey, ez;
    if (std::fabs(sx) < 0.99999f) {
        // Both arguments of each atan2 carry the factor cos(x), which cancels as long as it isn't
        // close to 0.
        ey = std::atan2(r[0][2], r[2][2]);
        ez = std::atan2(r[1][0], r[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        ez = 0;
        // Here only yaw minus roll (x at 90) or yaw plus roll (x at -90) can be recovered.
        // Euler(90, 50, 20) reads back as about (90, 30, 0).
        ey = sx > 0 ? std::atan2(r[0][1], r[0][0]) : std::atan2(-r[0][1], r[0][0]);
    }
    return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 z = forward.Normalized();
    if (z.SqrMagnitude() == 0) return Identity();
    Vector3 x = Vector3::Cross(up, z).Normalized();
    // With forward along up the cross product is zero and gives no sideways axis, so Right stands
    // in for up.
    if (x.SqrMagnitude() == 0) x = Vector3::Cross(Vector3::Right(), z).Normalized();
    if (x.SqrMagnitude() == 0) x = Vector3::Right();
    Vector3 y = Vector3::Cross(z, x);
    // The axes are the columns. y was rebuilt from z and x, so up need not be perpendicular to
    // forward.
    float r[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    return FromMatrix(r);
}

// Expanded form of q * v * inverse(q) using cross products. It holds for unit quaternions, and
// nothing here normalises.
Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

bool Color::TryParseHtml(const char* text, Color& out) {
    if (!text || text[0] != '#') return false;
    const char* h = text + 1;
    std::size_t n = std::strlen(h);
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Check every digit before converting; out is written only on success, so a caller's default
    // survives bad text.
    for (std::size_t i = 0; i < n; ++i)
        if (nib(h[i]) < 0) return false;
    int c[4] = {255, 255, 255, 255};
    if (n == 3 || n == 4) {
        // Doubles a short digit, since n * 17 is n * 16 + n: "#F80" gives 255, 136, 0, the same as
        // "#FF8800". Without alpha digits, c[3] keeps its 255.
        for (std::size_t i = 0; i < n; ++i)
            c[i] = nib(h[i]) * 17;
    } else if (n == 6 || n == 8) {
        for (std::size_t i = 0; i < n / 2; ++i)
            c[i] = nib(h[2 * i]) * 16 + nib(h[2 * i + 1]);
    } else {
        return false;
    }
    out = FromBytes(static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                    static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[3]));
    return true;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    float r[3][3];
    ToMatrix(q.Normalized(), r);
    Matrix4x4 out;
    const float sc[3] = {s.x, s.y, s.z};
    for (int c = 0; c < 3; ++c) {
        // Scale multiplies whole columns, so it acts along the local axes before the rotation
        // does.
        for (int row = 0; row < 3; ++row)
            out.m[c][row] = r[row][c] * sc[c];
        out.m[c][3] = 0;
    }
    out.m[3][0] = t.x, out.m[3][1] = t.y, out.m[3][2] = t.z, out.m[3][3] = 1;
    return out;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += m[k][row] * o.m[c][k];
            r.m[c][row] = sum;
        }
    return r;
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Gauss-Jordan elimination with partial pivoting on rows, in double.
    double a[4][8];
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) {
            // The left half is the matrix in row order and the right half the identity. Row steps
            // that reduce the left to the identity turn the right into the inverse.
            a[row][c] = m[c][row];
            a[row][c + 4] = row == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        // The limit is absolute, so a matrix with extremely small entries counts as singular too.
        if (std::fabs(a[pivot][col]) < 1e-12) return Identity();
        if (pivot != col)
            for (int k = 0; k < 8; ++k)
                std::swap(a[pivot][k], a[col][k]);
        double inv = 1.0 / a[col][col];
        for (int k = 0; k < 8; ++k)
            a[col][k] *= inv;
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            // Saved before the loop, which overwrites a[row][col] when k reaches col.
            double f = a[row][col];
            if (f == 0) continue;
            for (int k = 0; k < 8; ++k)
                a[row][k] -= f * a[col][k];
        }
    }
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            r.m[c][row] = static_cast<float>(a[row][c + 4]);
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
    float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
    float z = m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2];
    float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
    // Affine matrices give w = 1 and skip the divide; w = 0 has no finite point, so the undivided
    // values are returned.
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
}

// Ignores the bottom row, so it agrees with MultiplyPoint when that row is (0, 0, 0, 1), as TRS
// builds it.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

std::ostream& operator<<(std::ostream& os, Vector2 v) {
    return os << "(" << v.x << ", " << v.y << ")";
}
std::ostream& operator<<(std::ostream& os, Vector3 v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
std::ostream& operator<<(std::ostream& os, Vector4 v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
std::ostream& operator<<(std::ostream& os, Quaternion q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
std::ostream& operator<<(std::ostream& os, Color c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(x:" << r.x << ", y:" << r.y << ", width:" << r.width << ", height:" << r.height << ")";
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    // The floor keeps omega finite for a zero or negative smoothTime.
    smoothTime = std::max(0.0001f, smoothTime);
    if (deltaTime <= 0) return current;
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // A cheap stand-in for exp(-x), close enough over the steps a frame takes.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float maxChange = maxSpeed * smoothTime;
    // Caps the gap that drives the spring. From 0 to 20 with maxSpeed 10 and smoothTime 0.5,
    // change is -5 and goal is 5, not 20.
    float change = Clamp(current - target, -maxChange, maxChange);
    float goal = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float out = goal + (change + temp) * decay;
    // Arriving is never overshooting: stop at the target.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

}  // namespace Engine
