// Static device queries: density, tablet class, aspect ratios, vibration.
#pragma once

class PlatformUtility {
public:
  // Pixels per density-independent pixel (1.0 at 160 dpi).
  static float ScreenScale();
  // A tablet-sized screen on a phone platform.
  static bool IsTablet();
  static bool IsLongerThan16to9();
  static bool IsLongerThan215to100();
  static void VibrateVeryShort();  // 3 ms
  static void VibrateShort();      // 6 ms
};
