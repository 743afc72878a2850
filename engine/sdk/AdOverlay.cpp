// AdOverlay: two overlay canvases of the persistent scene, built on first use
// and switched on and off. Sizes are set in canvas units (750 across).
#include "engine/sdk/AdOverlay.h"

#include "engine/core/World.h"
#include "engine/ui/BackControl.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
const Color kBadge{0.98f, 0.8f, 0.18f};
const Color kInk{0.13f, 0.13f, 0.16f};
const Color kPaper{0.97f, 0.97f, 0.95f};
const Color kFrame{0.45f, 0.47f, 0.52f};

// The root is handed back switched off, so the builders can fill it unseen and the Show methods
// decide when it appears. It is moved to the persistent scene because AdOverlay keeps references
// to it and reuses it after scene loads.
GameObject* OverlayCanvas(World& world, const std::string& name, int order) {
  GameObject* obj = world.CreateObject(name);
  world.DontDestroyOnLoad(obj);
  auto* canvas = obj->AddComponent<Canvas>();
  canvas->sortingOrder = order;
  obj->AddComponent<CanvasGroup>();
  obj->AddComponent<GraphicRaycaster>();
  RectTransform::Of(*obj);
  obj->SetActive(false);
  return obj;
}

// Where both anchors are the same point, `size` is the box's real size. Where they differ on an
// axis, `size` is added to the span between them: the Meadow, anchored from {0, 0} to {1, 0} with
// size {0, 60}, is as wide as its 420-unit picture and 60 high.
GameObject* Box(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position,
                Vec2 size, Color color, bool catchesTouches) {
  GameObject* obj = parent->CreateChild(name);
  auto* rect = RectTransform::Of(*obj);
  rect->SetAnchors(anchorMin, anchorMax);
  rect->SetPivot(pivot);
  rect->SetAnchoredPosition(position);
  rect->SetSizeDelta(size);
  auto* image = obj->AddComponent<Image>();
  image->color = color;
  image->raycastTarget = catchesTouches;
  return obj;
}

// Stretches over the whole parent and shrinks by the inset on every side, hence the factor of two.
// With inset 3 in the 750 x 100 strip the size delta is -6 on both axes, which leaves 744 x 94 and
// shows 3 units of the parent's colour as a frame.
GameObject* Filled(GameObject* parent, const std::string& name, float inset, Color color, bool catchesTouches) {
  return Box(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset, -2 * inset}, color, catchesTouches);
}

// Anchored to a single point, so `size` is the real text box. No pivot is set here: the label
// keeps the one RectTransform starts with.
Text* Caption(GameObject* parent, const std::string& name, const std::string& text, int fontSize, Color color,
              Vec2 anchor, Vec2 position, Vec2 size) {
  GameObject* obj = parent->CreateChild(name);
  auto* rect = RectTransform::Of(*obj);
  rect->SetAnchors(anchor, anchor);
  rect->SetAnchoredPosition(position);
  rect->SetSizeDelta(size);
  auto* label = obj->AddComponent<Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->alignment = TextAnchor::MiddleCenter;
  // Labels stay out of touch handling, so a touch on the cross of the close button counts for the
  // button's own image.
  label->raycastTarget = false;
  return label;
}

// Canvas units per screen pixel (the overlay canvases scale by width).
float UnitsPerPixel(const World& world) { return 750.0f / float(world.device().width); }
}  // namespace

AdOverlay::AdOverlay(World& world) : world_(world) {}

AdOverlay::~AdOverlay() = default;

void AdOverlay::BuildBanner() {
  GameObject* root = OverlayCanvas(world_, "AdBanner", kBannerOrder);
  banner_ = root;
  // Position, size and edge are only starting values; ShowBanner sets them all before the strip is
  // seen. The strip itself catches touches, so its children need not.
  GameObject* strip = Box(root, "Strip", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {750, 100}, kFrame, true);
  bannerStrip_ = strip;
  Filled(strip, "Face", 3, kPaper, false);
  GameObject* badge = Box(strip, "Badge", {0, 1}, {0, 1}, {0, 1}, {6, -6}, {118, 34}, kBadge, false);
  Caption(badge, "Text", "Test Ad", 22, kInk, {0.5f, 0.5f}, {0, 0}, {118, 34});
  // Shifted 40 units to the right to leave room for the badge, which takes the left 124 units (6 +
  // 118).
  Caption(strip, "Message", "テスト広告 ・ This is a test banner ad.", 28, kInk, {0.5f, 0.5f}, {40, 8}, {560, 40});
  bannerUnitLabel_ = Caption(strip, "Unit", "", 16, kFrame, {0.5f, 0}, {40, 14}, {560, 22})->gameObject();
}

// May be called again while the banner is up: it moves, resizes and relabels the same strip
// instead of building another.
void AdOverlay::ShowBanner(const std::string& unitId, float widthPixels, float heightPixels, bool top) {
  if (!banner_) BuildBanner();
  // On a screen 1500 pixels wide this is 0.5, so a banner 640 pixels wide becomes 320 units.
  const float u = UnitsPerPixel(world_);
  const auto& d = world_.device();
  auto* rect = RectTransform::Of(*bannerStrip_);
  // Kept inside the safe area: above the home indicator, below the notch.
  if (top) {
    // The safe area's y counts from the bottom, so the gap at the top has to be worked out. With
    // height 2400, y 60 and safe height 2240 it is 100 pixels, or 50 units at 0.5 units per pixel.
    float inset = float(d.height) - (d.safeArea.y + d.safeArea.height);
    // Anchors and pivot are set in both branches, since an earlier call may have left the strip on
    // the other edge.
    rect->SetAnchors({0.5f, 1}, {0.5f, 1});
    rect->SetPivot({0.5f, 1});
    rect->SetAnchoredPosition({0, -inset * u});
  } else {
    rect->SetAnchors({0.5f, 0}, {0.5f, 0});
    rect->SetPivot({0.5f, 0});
    rect->SetAnchoredPosition({0, d.safeArea.y * u});
  }
  rect->SetSizeDelta({widthPixels * u, heightPixels * u});
  if (auto* label = bannerUnitLabel_->GetComponent<Text>()) label->text = unitId;
  banner_->SetActive(true);
}

void AdOverlay::HideBanner() {
  if (banner_) banner_->SetActive(false);
}

bool AdOverlay::bannerShown() const { return banner_ && banner_->activeSelf(); }

void AdOverlay::BuildInterstitial() {
  GameObject* root = OverlayCanvas(world_, "AdInterstitial", kInterstitialOrder);
  interstitial_ = root;
  // The backdrop catches every touch: nothing of the game lies in reach.
  Filled(root, "Backdrop", 0, Color(0.16f, 0.2f, 0.3f), true);
  // The card lets touches through to the backdrop, which swallows them; touching the ad therefore
  // does nothing.
  GameObject* card = Box(root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {640, 860}, kFrame, false);
  Filled(card, "Face", 6, kPaper, false);
  GameObject* badge = Box(card, "Badge", {0, 1}, {0, 1}, {0, 1}, {16, -16}, {170, 50}, kBadge, false);
  Caption(badge, "Text", "Test Ad", 32, kInk, {0.5f, 0.5f}, {0, 0}, {170, 50});
  Caption(card, "Title", "テスト広告", 84, kInk, {0.5f, 0.5f}, {0, 210}, {600, 120});
  Caption(card, "Subtitle", "Test Ad", 64, kInk, {0.5f, 0.5f}, {0, 100}, {600, 90});
  // A placeholder picture: sky, sun and a meadow, as a sample creative would have.
  GameObject* picture = Box(card, "Picture", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -70}, {420, 200},
                            Color(0.55f, 0.8f, 0.95f), false);
  Box(picture, "Meadow", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 60}, Color(0.5f, 0.78f, 0.4f), false);
  Box(picture, "Sun", {1, 1}, {1, 1}, {1, 1}, {-30, -24}, {56, 56}, kBadge, false);
  Caption(card, "Body", "This is a test advertisement.\nNothing here is for sale.", 30, kInk, {0.5f, 0.5f},
          {0, -250}, {600, 100});
  unitLabel_ = Caption(card, "Unit", "", 20, kFrame, {0.5f, 0}, {0, 36}, {600, 30})->gameObject();

  const float u = UnitsPerPixel(world_);
  const auto& d = world_.device();
  // The insets keep the close button clear of notches and rounded edges. On a 1000 x 2000 screen
  // (0.75 units per pixel) with 80 pixels unsafe at the top and 40 at the right they are 60 and
  // 30, which puts the button's corner at {-54, -84}.
  float topInset = (float(d.height) - (d.safeArea.y + d.safeArea.height)) * u;
  float rightInset = (float(d.width) - (d.safeArea.x + d.safeArea.width)) * u;
  GameObject* close = Box(root, "AdCloseButton", {1, 1}, {1, 1}, {1, 1}, {-24 - rightInset, -24 - topInset},
                          {104, 104}, Color(0.97f, 0.97f, 0.95f), true);
  Caption(close, "Cross", "×", 76, kInk, {0.5f, 0.5f}, {0, 4}, {104, 104});
  auto* button = close->AddComponent<Button>();
  // The click hides nothing by itself; whoever sets onClose has to call HideInterstitial. onClose
  // is looked up at the click, so it may be set or replaced after the interstitial was built.
  button->onClick.Add([this] {
    if (onClose) onClose();
  });
  close->AddComponent<BackControl>();  // the back key closes the ad once the button shows
  closeButton_ = close;
}

// The label and the close button are set before the root is switched on, so the ad never appears
// with the previous ad's state. Passing false also hides a button that an earlier ad had left
// showing.
void AdOverlay::ShowInterstitial(const std::string& unitId, bool withCloseButton) {
  if (!interstitial_) BuildInterstitial();
  if (auto* label = unitLabel_->GetComponent<Text>()) label->text = unitId;
  closeButton_->SetActive(withCloseButton);
  interstitial_->SetActive(true);
}

// Does nothing before the first interstitial is built. Called while the ad is hidden, it has no
// lasting effect, because the next ShowInterstitial sets the button again.
void AdOverlay::ShowCloseButton() {
  if (closeButton_) closeButton_->SetActive(true);
}

void AdOverlay::HideInterstitial() {
  if (interstitial_) interstitial_->SetActive(false);
}

bool AdOverlay::interstitialShown() const { return interstitial_ && interstitial_->activeSelf(); }
// The order matters: closeButton_ is used without a check, which holds because an interstitial
// that is shown has been through BuildInterstitial. The button's own flag can stay on after
// HideInterstitial, so it is not enough alone.
bool AdOverlay::closeButtonShown() const { return interstitialShown() && closeButton_->activeSelf(); }

}  // namespace engine
