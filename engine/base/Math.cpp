// Quaternion, matrix and colour helpers of Math.h. Rotations are computed in
// double internally so that Euler-angle round trips stay within a few
// millionths of a degree, and returned in float.
#include "engine/base/Math.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace engine {
namespace {

// A 3x3 rotation matrix in double, row-major: r[row][col].
using Mat3d = std::array<std::array<double, 3>, 3>;

// Scaling by 2 / |q|^2 instead of 2 makes the result a pure rotation for a quaternion of any
// length. The zero quaternion gets s = 0 and so becomes the identity matrix.
Mat3d ToMatrix(const Quat& q) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  double n = x * x + y * y + z * z + w * w;
  double s = n > 0 ? 2.0 / n : 0.0;  // tolerates a quaternion that is not quite unit
  Mat3d r;
  // The columns are where +x, +y and +z end up. For 90 degrees about y, q = (0, 0.7071, 0, 0.7071)
  // and s = 2, so r[0][2] = 2 * 0.5 = 1: +z turns to +x.
  r[0] = {1 - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y)};
  r[1] = {s * (x * y + w * z), 1 - s * (x * x + z * z), s * (y * z - w * x)};
  r[2] = {s * (x * z - w * y), s * (y * z + w * x), 1 - s * (x * x + y * y)};
  return r;
}

// Shepperd's method: picks the largest of w, x, y, z to divide by.
Quat FromMatrix(const Mat3d& r) {
  // For a rotation matrix the trace is 4w^2 - 1, so a positive trace means |w| > 0.5 and w is used
  // as the divisor even if another component is larger. Otherwise the largest diagonal entry marks
  // the largest of x, y and z, which is then at least 0.5. Either way s is at least 2, and the
  // divisions stay well conditioned.
  double trace = r[0][0] + r[1][1] + r[2][2];
  double x, y, z, w;
  if (trace > 0) {
    double s = std::sqrt(trace + 1.0) * 2;
    w = 0.25 * s;
    x = (r[2][1] - r[1][2]) / s;
    y = (r[0][2] - r[2][0]) / s;
    z = (r[1][0] - r[0][1]) / s;
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    // Here s = 4|x|. A half turn about x has the diagonal (1, -1, -1), so s = sqrt(4) * 2 = 4,
    // which gives x = 1 and w = 0. The next two branches do the same for y and z.
    double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
    w = (r[2][1] - r[1][2]) / s;
    x = 0.25 * s;
    y = (r[0][1] + r[1][0]) / s;
    z = (r[0][2] + r[2][0]) / s;
  } else if (r[1][1] > r[2][2]) {
    double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
    w = (r[0][2] - r[2][0]) / s;
    x = (r[0][1] + r[1][0]) / s;
    y = 0.25 * s;
    z = (r[1][2] + r[2][1]) / s;
  } else {
    double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
    w = (r[1][0] - r[0][1]) / s;
    x = (r[0][2] + r[2][0]) / s;
    y = (r[1][2] + r[2][1]) / s;
    z = 0.25 * s;
  }
  // The input must be a rotation without scale; normalizing only takes out rounding error.
  return Quat(float(x), float(y), float(z), float(w)).Normalized();
}

// Degrees into [0, 360), also after rounding to float.
float WrapDegrees(double deg) {
  // fmod keeps the sign of its argument, so -90 stays -90 here and the next line makes it 270.
  double d = std::fmod(deg, 360.0);
  if (d < 0) d += 360.0;
  float f = float(d);
  // A tiny negative angle such as -1e-9 becomes 359.999999999, which rounds to 360.0f as a float;
  // it has to come back as 0 to keep the range half-open.
  return f >= 360.0f ? 0.0f : f;
}

// One row of the table that ParseHtml searches from top to bottom. Several names share a value
// (grey and gray, cyan and aqua, fuchsia and magenta), so a colour does not lead back to a single
// name.
struct NamedColor {
  const char* name;
  uint8_t r, g, b;
};

// The usual HTML/CSS values of the names we accept.
constexpr NamedColor kNamedColors[] = {
    {"red", 255, 0, 0},       {"cyan", 0, 255, 255},      {"blue", 0, 0, 255},
    {"darkblue", 0, 0, 139},  {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128},
    {"yellow", 255, 255, 0},  {"lime", 0, 255, 0},        {"fuchsia", 255, 0, 255},
    {"white", 255, 255, 255}, {"silver", 192, 192, 192},  {"grey", 128, 128, 128},
    {"gray", 128, 128, 128},  {"black", 0, 0, 0},         {"orange", 255, 165, 0},
    {"brown", 165, 42, 42},   {"maroon", 128, 0, 0},      {"green", 0, 128, 0},
    {"olive", 128, 128, 0},   {"navy", 0, 0, 128},        {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255},    {"magenta", 255, 0, 255},
};

// Gives 0 to 15, or -1 for any other character, which ParseHtml takes as the sign to reject the
// text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The casts to unsigned char matter: std::tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Clamping first keeps the value from wrapping in the cast (1.2 gives 255). Rounding rather than
// truncating brings n / 255.0f back to n, and 0.5 becomes 128.
uint8_t ToByte(float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); }

}  // namespace

// ---- Color -----------------------------------------------------------------

std::optional<Color> Color::ParseHtml(std::string_view text) {
  // A leading '#' commits to the hex form: bad digits or a wrong length end in nullopt and never
  // reach the name table.
  if (!text.empty() && text[0] == '#') {
    std::string_view hex = text.substr(1);
    int digits[8];
    // Only eight digits are read because that is all the array holds; longer text is turned down
    // by the length checks below.
    for (size_t i = 0; i < hex.size() && i < 8; ++i)
      if ((digits[i] = HexDigit(hex[i])) < 0) return std::nullopt;
    if (hex.size() == 3) {
      // "#RGB": each digit doubled, so "#f80" is "#ff8800".
      return Color(digits[0] * 17 / 255.0f, digits[1] * 17 / 255.0f, digits[2] * 17 / 255.0f, 1);
    }
    if (hex.size() == 6 || hex.size() == 8) {
      float c[4] = {1, 1, 1, 1};
      // Each pair of digits makes one channel: "80" is 8 * 16 + 0 = 128, about 0.502. With six
      // digits the loop stops after blue and alpha keeps its initial 1.
      for (size_t i = 0; i < hex.size() / 2; ++i) c[i] = (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f;
      return Color(c[0], c[1], c[2], c[3]);
    }
    return std::nullopt;
  }
  // Empty text also gets here and matches nothing. Blanks are not trimmed, so " red" is not a
  // colour.
  for (const auto& named : kNamedColors)
    if (EqualsIgnoreCase(text, named.name)) return Color(named.r / 255.0f, named.g / 255.0f, named.b / 255.0f, 1);
  return std::nullopt;
}

// Alpha is written even when it is 1, so the text always has the eight-digit form that ParseHtml
// reads back.
std::string Color::ToHex() const {
  // Exactly '#', eight digits and the terminating zero.
  char buf[10];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", ToByte(r), ToByte(g), ToByte(b), ToByte(a));
  return buf;
}

// ---- Quat ------------------------------------------------------------------

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  // The axis may have any length, which LookRotation relies on. One too short to normalize comes
  // back as zero and yields no rotation.
  Vec3 n = axis.Normalized();
  if (n == Vec3{}) return Identity();
  double half = double(degrees) * kDeg2Rad * 0.5;
  double s = std::sin(half);
  return {float(n.x * s), float(n.y * s), float(n.z * s), float(std::cos(half))};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
  // q = qy * qx * qz: z is applied first, then x, then y.
  double hx = double(xDeg) * kDeg2Rad * 0.5, hy = double(yDeg) * kDeg2Rad * 0.5,
         hz = double(zDeg) * kDeg2Rad * 0.5;
  double sx = std::sin(hx), cx = std::cos(hx);
  double sy = std::sin(hy), cy = std::cos(hy);
  double sz = std::sin(hz), cz = std::cos(hz);
  // The product qy * qx * qz written out. Euler(90, 90, 0) has sx = cx = sy = cy = 0.7071, sz = 0
  // and cz = 1, which gives (0.5, 0.5, -0.5, 0.5).
  double x = cy * sx * cz + sy * cx * sz;
  double y = sy * cx * cz - cy * sx * sz;
  double z = cy * cx * sz - sy * sx * cz;
  double w = cy * cx * cz + sy * sx * sz;
  return {float(x), float(y), float(z), float(w)};
}

Vec3 Quat::EulerAngles() const {
  // R = Ry * Rx * Rz gives r12 = -sin(x), r02 / r22 = tan(y), r10 / r11 = tan(z).
  Mat3d r = ToMatrix(*this);
  // Rounding can push the entry slightly past 1, where asin would return NaN. Since asin covers
  // only -90 to 90, other x angles come back as an equal rotation with different numbers:
  // Euler(120, 0, 0) reads as (60, 180, 180).
  double sx = std::clamp(-r[1][2], -1.0, 1.0);
  double x = std::asin(sx);
  double y, z;
  // Both atan2 pairs below carry the factor cos(x), which vanishes at the poles and would leave
  // only noise. The limit takes in roughly the last 0.003 degrees.
  if (std::fabs(sx) < 1.0 - 1e-9) {
    y = std::atan2(r[0][2], r[2][2]);
    z = std::atan2(r[1][0], r[1][1]);
  } else {
    // Looking straight up or down: y and z turn about the same axis; put it all in y.
    y = std::atan2(-r[2][0], r[0][0]);
    // With z at 0 the first matrix column is (cos y, 0, -sin y), which is why y is read from those
    // two entries.
    z = 0;
  }
  // Kept in double, because the float kRad2Deg would lose digits here.
  constexpr double kToDeg = 180.0 / 3.14159265358979323846;
  return {WrapDegrees(x * kToDeg), WrapDegrees(y * kToDeg), WrapDegrees(z * kToDeg)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f == Vec3{}) return Identity();
  // The order of the operands sets the handedness: +y cross +z is +x, the right-hand side.
  Vec3 r = Vec3::Cross(up, f);
  if (r.SqrLength() < 1e-12f) {
    // Up is parallel to forward (or zero): take the shortest turn from +z to f.
    Vec3 axis = Vec3::Cross(Vec3::Forward(), f);
    // When forward lies on the z axis this cross product vanishes too, so it gives no axis: +z
    // needs no turn, and -z gets a half turn about y.
    if (axis.SqrLength() < 1e-12f) return f.z > 0 ? Identity() : AngleAxis(180, Vec3::Up());
    float angle = std::acos(std::clamp(f.z, -1.0f, 1.0f)) * kRad2Deg;
    return AngleAxis(angle, axis);
  }
  // `up` need not be unit length or perpendicular to forward. It only settles the roll: u is
  // rebuilt from f and r, so the forward direction is kept exactly.
  r = r.Normalized();
  Vec3 u = Vec3::Cross(f, r);
  Mat3d m;
  // The columns are the images of +x, +y and +z, the layout FromMatrix expects.
  m[0] = {r.x, u.x, f.x};
  m[1] = {r.y, u.y, f.y};
  m[2] = {r.z, u.z, f.z};
  return FromMatrix(m);
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
  if (dot < 0) {  // q and -q are the same rotation: take the short way round
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  double wa, wb;
  // Near-equal rotations have sin(theta) close to 0, and identical ones would divide 0 by 0, so
  // they are blended linearly. The normalization at the end restores the length that a linear
  // blend loses.
  if (dot > 0.9995) {
    wa = 1.0 - t;
    wb = t;
  } else {
    // Halfway through a 90 degree turn, dot = 0.7071 and theta is 45 degrees, so both weights are
    // sin(22.5) / sin(45) = 0.541.
    double theta = std::acos(std::min(dot, 1.0));
    double s = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return Quat(float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y), float(wa * a.z + wb * b.z),
              float(wa * a.w + wb * b.w))
      .Normalized();
}

// (a * b) * v equals a * (b * v), so the right operand turns first. The result is not normalized,
// and rounding can build up over long chains of products.
Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(Vec3 v) const {
  // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
  Vec3 u{x, y, z};
  // t already holds the factor 2, so the last term needs only u x t. The formula assumes a unit
  // quaternion; unlike ToMatrix it does not make up for the length.
  Vec3 t = Vec3::Cross(u, v) * 2.0f;
  return v + t * w + Vec3::Cross(u, t);
}

// A quaternion near zero becomes the identity, whereas Vec3::Normalized returns zero, so the
// result can always be used as a rotation.
Quat Quat::Normalized() const {
  double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  if (n < 1e-12) return Identity();
  return {float(x / n), float(y / n), float(z / n), float(w / n)};
}

// ---- Mat4 ------------------------------------------------------------------

Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s) {
  // Scaling whole columns gives rotate * scale, so the scale acts along the object's own axes
  // before it is turned. The bottom row stays (0, 0, 0, 1) from the default identity.
  Mat3d rot = ToMatrix(r);
  float scale[3] = {s.x, s.y, s.z};
  Mat4 out;
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) out.at(row, col) = float(rot[row][col] * scale[col]);
  out.at(0, 3) = t.x;
  out.at(1, 3) = t.y;
  out.at(2, 3) = t.z;
  return out;
}

// Each pair of bounds must differ, or the divisions have a zero divisor. With left = 0 and right =
// 800, x is scaled by 0.0025 and shifted by -1, so 400 lands on 0.
Mat4 Mat4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Mat4 out;
  out.at(0, 0) = 2 / (right - left);
  out.at(1, 1) = 2 / (top - bottom);
  out.at(2, 2) = 2 / (zFar - zNear);  // +z looks into the screen: near -> -1, far -> +1
  out.at(0, 3) = -(right + left) / (right - left);
  out.at(1, 3) = -(top + bottom) / (top - bottom);
  out.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
  return out;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
  // The cotangent of half the vertical angle: 90 degrees gives 1, and a narrower 60 degrees gives
  // 1.732, which enlarges the picture.
  float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
  Mat4 out;
  out.at(0, 0) = f / aspect;
  out.at(1, 1) = f;
  // These two terms reach -1 and +1 only after the divide by w. With near 1 and far 3 they are 2
  // and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1.
  out.at(2, 2) = (zFar + zNear) / (zFar - zNear);
  out.at(2, 3) = -2 * zFar * zNear / (zFar - zNear);
  out.at(3, 2) = 1;  // w = view-space z, positive in front of the camera
  // Clears the 1 left by the default identity; otherwise w would be z + 1.
  out.at(3, 3) = 0;
  return out;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 out;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += at(row, k) * o.at(k, col);
      out.at(row, col) = sum;
    }
  return out;
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  float v[4];
  for (int row = 0; row < 4; ++row) v[row] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3);
  // w is 1 for matrices from TRS and Ortho, so the divide is skipped. A negative w is divided like
  // any other, so points behind a perspective camera come out with x and y flipped in sign.
  if (v[3] == 0.0f || v[3] == 1.0f) return {v[0], v[1], v[2]};
  return {v[0] / v[3], v[1] / v[3], v[2] / v[3]};
}

// Uses only the upper 3x3 part, so scale still changes the length of a direction and w plays no
// part.
Vec3 Mat4::MultiplyVector(Vec3 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Mat4 Mat4::Inverse() const {
  // Cofactor expansion in double, then divide by the determinant.
  double a[16], inv[16];
  // The copy keeps the column-major order. The formulas would serve row-major storage just as
  // well, because the inverse of a transpose is the transpose of the inverse.
  for (int i = 0; i < 16; ++i) a[i] = m[i];
  // inv collects the cofactors already in transposed position, so only the division by the
  // determinant remains.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands along a[0] to a[3], whose cofactors sit in inv[0], inv[4], inv[8] and inv[12]. For a
  // uniform scale of 2, inv[0] is 4 and det is 2 * 4 = 8, so the first entry of the inverse is
  // 0.5.
  double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 out;
  // Only an exact zero counts as singular, as with a TRS matrix that has a zero scale component; a
  // nearly singular matrix still gets an inverse, with very large entries. Callers can recognize
  // failure by the all-zero result.
  if (det == 0.0 || !std::isfinite(det)) {
    for (float& v : out.m) v = 0;  // singular: no inverse exists
    return out;
  }
  for (int i = 0; i < 16; ++i) out.m[i] = float(inv[i] / det);
  return out;
}

}  // namespace engine
