// Catmull-Rom evaluation and the arc-length table of a Spline.
#include "engine/world3d/Spline.h"

#include <algorithm>
#include <cmath>

namespace engine {

int Spline::spanCount() const {
  const int n = int(points.size());
  if (n < 2) return 0;
  // A closed curve has one more span, from the last point back to the first: four points make 4
  // spans closed, 3 open.
  return closed ? n : n - 1;
}

Vec3 Spline::Control(int i) const {
  const int n = int(points.size());
  // C++'s % keeps the sign, hence the second step: with 4 points, index -1 gives -1, then 3.
  if (closed) return points[((i % n) + n) % n];
  if (i < 0) return points[0] * 2 - points[1];            // mirrored ends keep the curve straight there
  if (i >= n) return points[n - 1] * 2 - points[n - 2];
  return points[i];
}

Vec3 Spline::LocalPoint(float parameter) const {
  const int spans = spanCount();
  if (spans == 0) return points.empty() ? Vec3{} : points[0];
  parameter = std::clamp(parameter, 0.0f, float(spans));
  // The whole part picks the span and the rest the place in it: 2.25 is a quarter into span 2. At
  // the very end the index is held at the last span and t becomes 1, which gives the last control
  // point exactly.
  int i = std::min(int(parameter), spans - 1);
  float t = parameter - float(i);
  Vec3 p0 = Control(i - 1), p1 = Control(i), p2 = Control(i + 1), p3 = Control(i + 2);
  float t2 = t * t, t3 = t2 * t;
  return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5f;
}

Vec3 Spline::LocalDerivative(float parameter) const {
  const int spans = spanCount();
  if (spans == 0) return Vec3::Forward();
  parameter = std::clamp(parameter, 0.0f, float(spans));
  int i = std::min(int(parameter), spans - 1);
  float t = parameter - float(i);
  Vec3 p0 = Control(i - 1), p1 = Control(i), p2 = Control(i + 1), p3 = Control(i + 2);
  // The derivative of the polynomial in LocalPoint, term by term; the two must change together.
  // Its length is per unit of parameter, not of distance.
  return ((p2 - p0) + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * (2 * t) + (p1 * 3 - p0 - p2 * 3 + p3) * (3 * t * t)) * 0.5f;
}

// Measures the curve in world space by adding up straight steps between samples, so the object's
// scale counts. The distance queries read this table, so it has to be rebuilt after the points,
// `closed`, the sampling or the transform's scale change.
void Spline::Rebuild() {
  cumulative_.clear();
  params_.clear();
  length_ = 0;
  const int spans = spanCount();
  if (spans == 0) return;
  const int samples = std::max(1, samplesPerSpan) * spans;
  const Mat4 m = gameObject() ? transform().localToWorldMatrix() : Mat4::Identity();
  Vec3 prev = m.MultiplyPoint(LocalPoint(0));
  cumulative_.push_back(0);
  params_.push_back(0);
  for (int k = 1; k <= samples; ++k) {
    // With 3 spans of 8 samples each, sample 12 of 24 lies at parameter 1.5.
    float u = float(k) * float(spans) / float(samples);
    Vec3 p = m.MultiplyPoint(LocalPoint(u));
    length_ += (p - prev).Length();
    cumulative_.push_back(length_);
    params_.push_back(u);
    prev = p;
  }
}

float Spline::Wrap(float distance) const {
  if (length_ <= 0) return 0;
  if (!closed) return std::clamp(distance, 0.0f, length_);
  // On a closed curve 100 long, -30 leaves a remainder of -30 and becomes 70.
  float d = std::fmod(distance, length_);
  return d < 0 ? d + length_ : d;
}

float Spline::ParameterAt(float distance) const {
  if (cumulative_.size() < 2) return 0;
  float d = Wrap(distance);
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), d);
  // Keeps both k - 1 and k inside the table; at the full length the search runs off its end. With
  // distances 0, 4, 10 at parameters 0, 0.5, 1, a distance of 7 gives k = 2, f = 0.5 and parameter
  // 0.75.
  size_t k = size_t(std::clamp<std::ptrdiff_t>(it - cumulative_.begin(), 1, std::ptrdiff_t(cumulative_.size() - 1)));
  float d0 = cumulative_[k - 1], d1 = cumulative_[k];
  float f = d1 > d0 ? (d - d0) / (d1 - d0) : 0;
  return params_[k - 1] + (params_[k] - params_[k - 1]) * f;
}

Vec3 Spline::PointAt(float distance) const {
  Vec3 local = LocalPoint(ParameterAt(distance));
  return gameObject() ? transform().TransformPoint(local) : local;
}

Vec3 Spline::TangentAt(float distance) const {
  Vec3 d = LocalDerivative(ParameterAt(distance));
  if (gameObject()) d = transform().localToWorldMatrix().MultiplyVector(d);
  Vec3 n = d.Normalized();
  // Where the derivative vanishes, as with coinciding points, there is no direction to give, so
  // forward stands in.
  return n.Length() > 0 ? n : Vec3::Forward();
}

float Spline::NearestDistance(Vec3 world) const {
  if (cumulative_.empty()) return 0;
  const Mat4 m = gameObject() ? transform().localToWorldMatrix() : Mat4::Identity();
  float best = 0, bestSq = -1;
  for (size_t k = 0; k < params_.size(); ++k) {
    // Only the table's samples are compared, so the answer is as fine as their spacing; on a tie
    // the earliest stays.
    float sq = (m.MultiplyPoint(LocalPoint(params_[k])) - world).SqrLength();
    if (bestSq < 0 || sq < bestSq) bestSq = sq, best = cumulative_[k];
  }
  return best;
}

}  // namespace engine
