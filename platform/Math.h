// Small value types the game works with: 2D and 3D vectors, integer cells,
// rotations and colours. Plain structs, copied freely.
#pragma once

#include <cmath>
#include <cstdint>

namespace sl {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float ax, float ay) : x(ax), y(ay) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  // Compares the components exactly, without tolerance, so two results that differ only by
  // rounding are unequal.
  constexpr bool operator==(const Vector2&) const = default;
  // Needs no square root, which keeps it constexpr and makes it the cheaper choice for comparing
  // lengths.
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // (3, 4) has length 5 and becomes (0.6, 0.8). A vector no longer than 1e-6 gives zero instead of
  // a division by almost nothing, so callers must expect a result without a direction.
  Vector2 normalized() const { float m = magnitude(); return m > 1e-6f ? *this / m : Vector2{}; }
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
};

// Exact integer coordinates, suited to equality tests. Sums must stay within 32 bits, since signed
// overflow is undefined.
struct Vector2Int {
  int32_t x = 0, y = 0;
  constexpr Vector2Int() = default;
  constexpr Vector2Int(int32_t ax, int32_t ay) : x(ax), y(ay) {}
  constexpr Vector2Int operator+(Vector2Int o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2Int operator-(Vector2Int o) const { return {x - o.x, y - o.y}; }
  constexpr bool operator==(const Vector2Int&) const = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Same cut-off as in Vector2: a nearly zero vector gives zero, which LookRotation() relies on to
  // detect a missing direction.
  Vector3 normalized() const { float m = magnitude(); return m > 1e-6f ? *this / m : Vector3{}; }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order of the arguments sets the sign: right cross up gives forward, up cross right gives
  // its negative.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  // t is not clamped: 0 gives a, 0.5 the midpoint, and 1.5 runs past b by half the distance.
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
};

// Unit quaternion. Euler angles are in degrees, applied Z, then X, then Y
// (the usual game-engine convention), so a yaw is a rotation about +y.
struct Quaternion {
  // The defaults are the identity rotation; with w at 0 as well this would not be a unit
  // quaternion.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
  static constexpr Quaternion identity() { return {}; }

  // The product applies the right-hand rotation first, then this one, so swapping the factors
  // generally changes the result.
  constexpr Quaternion operator*(Quaternion q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Rotates v with two cross products instead of building a matrix, which is correct only for a
  // unit quaternion. A turn of 90 degrees about up has y and w near 0.7071 and takes forward (0,
  // 0, 1) to right (1, 0, 0).
  constexpr Vector3 operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
  }
  // Negating the vector part undoes the rotation only at unit length, as there is no division by
  // the squared length.
  constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }
  // Compares components, not rotations: q and its negation turn a vector the same way but are
  // unequal.
  constexpr bool operator==(const Quaternion&) const = default;

  static Quaternion AngleAxis(float degrees, Vector3 axis) {
    Vector3 a = axis.normalized();
    // A quaternion stores half the angle, so 90 degrees uses the sine and cosine of 45, both about
    // 0.7071.
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  static Quaternion Euler(float ex, float ey, float ez) {
    // The rightmost factor acts first, which produces the Z, X, Y order. eulerAngles() inverts
    // exactly this product, so the two must change together.
    return AngleAxis(ey, Vector3::up()) * AngleAxis(ex, Vector3::right()) * AngleAxis(ez, Vector3::forward());
  }
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  // Rotation whose forward axis points along `forward` (yaw and pitch only).
  static Quaternion LookRotation(Vector3 forward) {
    Vector3 f = forward.normalized();
    // A zero vector stays zero when normalized and points nowhere, so no rotation is returned.
    if (f.sqrMagnitude() < 1e-12f) return identity();
    float yaw = std::atan2(f.x, f.z) * kRad2Deg;
    // A positive turn about +x tips forward downwards, hence the minus: looking straight up (0, 1,
    // 0) gives a pitch of -90. The clamp keeps rounding from taking asin out of its range.
    float pitch = -std::asin(std::fmax(-1.0f, std::fmin(1.0f, f.y))) * kRad2Deg;
    return Euler(pitch, yaw, 0);
  }
  Vector3 eulerAngles() const;
};

// Channels are meant as fractions where 1 is full, but nothing clamps them. The default is opaque
// white, which leaves a colour unchanged when multiplied in as a tint.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float ar, float ag, float ab, float aa = 1.0f) : r(ar), g(ag), b(ab), a(aa) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // "#RRGGBB" or "#RRGGBBAA"; false on anything else.
  static bool TryParseHtml(const char* text, Color& out);
};

// Axis-aligned rectangle, origin at its bottom-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float ax, float ay, float w, float h) : x(ax), y(ay), width(w), height(h) {}
  // The left and bottom edges belong to the rectangle, the right and top ones do not: x 10 with
  // width 5 holds 10 but not 15. Neighbours sharing an edge therefore never both claim a point,
  // and a zero or negative size contains nothing.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace sl
