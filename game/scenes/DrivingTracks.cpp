#include "game/scenes/DrivingTracks.h"

#include "engine/world3d/Spline.h"

namespace Kavuri::Pondra::driving_tracks {

namespace {
using engine::Vec3;

// Hand-laid shapes. Road 0 climbs to the bridge (y 1.333) where it crosses
// itself at the origin.
const std::vector<Vec3> kShape0 = {
    {0, 1.333f, 0},  {-1.6f, 1.25f, 0}, {-3.3f, 0.5f, 0.2f}, {-5.0f, 0, 1.5f},  {-5.8f, 0, 3.8f},
    {-5.0f, 0, 6.4f}, {-2.8f, 0, 7.7f}, {-0.7f, 0, 7.3f},    {0, 0, 5.8f},      {0, 0, 3.6f},
    {0, 0, 1.6f},     {0, 0, 0},        {0, 0, -1.6f},       {0.4f, 0, -4.0f},  {2.0f, 0, -5.8f},
    {4.0f, 0, -5.6f}, {5.2f, 0, -3.6f}, {4.8f, 0, -1.4f},    {3.2f, 0.5f, -0.2f}, {1.6f, 1.25f, 0}};
const std::vector<Vec3> kShape1 = {{-1.76f, 0, -3.65f}, {0.2f, 0, -4.9f},  {0.6f, 0, -6.6f},
                                   {-0.8f, 0, -7.9f},   {-3.0f, 0, -8.0f}, {-4.9f, 0, -6.8f},
                                   {-5.3f, 0, -4.8f},   {-4.5f, 0, -3.2f}, {-3.2f, 0, -2.8f}};

// Where a car joins each road and how far along the road that must be.
struct Anchor {
  Vec3 point;
  float distance;
};
const Anchor kAnchors[2] = {{{0.0207688f, 1.333f, 0}, 27.2f}, {{-1.763566f, 0, -3.650434f}, 9.1f}};

constexpr int kResampledPoints = 64;
}  // namespace

std::vector<Vec3> TrackPoints(int track) {
  engine::Spline shape;
  shape.points = track == 0 ? kShape0 : kShape1;
  shape.closed = true;
  shape.samplesPerSpan = 48;
  shape.Rebuild();
  // The same curve again, through evenly spaced points starting where the
  // anchor's distance counts from.
  const Anchor& a = kAnchors[track == 0 ? 0 : 1];
  const float start = shape.NearestDistance(a.point) - a.distance;
  std::vector<Vec3> out;
  out.reserve(kResampledPoints);
  for (int i = 0; i < kResampledPoints; ++i) out.push_back(shape.PointAt(start + shape.length() * float(i) / kResampledPoints));
  return out;
}

}  // namespace Kavuri::Pondra::driving_tracks
