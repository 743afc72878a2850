// The "Title" scene: the title canvas (sky, sun, logo, the pulsing start
// button with its shine, the settings, share and more-apps buttons), the
// settings canvas with its settings and credits pages, the share panel, the
// review prompt, the announcement dialog, the tracking-permission dialog,
// the grown-ups' question, and the TitleController that runs them.
//
// Every control a finger can reach sits below a "FitArea" object (for the
// announcement and tracking dialogs, their "CommonDialog" and "ATTDialog"
// roots), kept inside the safe area and clear of the banner. Texts are
// Japanese, with English through adjusters.
#include "engine/render/Font.h"
#include "engine/render/TextureCache.h"
#include "engine/base/Assets.h"
#include "engine/ui/BackControl.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/world2d/Camera.h"
#include "game/core/GameManager.h"
#include "game/scenes/Game.h"
#include "game/scenes/SceneKit.h"
#include "game/services/ATTDialog.h"
#include "game/services/ATTDialog/ATTPlatformUtility.h"
#include "game/services/ATTDialog/UguiImageAdjuster.h"
#include "game/services/ATTDialog/UguiTextAdjuster.h"
#include "game/title/CommonDialog.h"
#include "game/title/LineController.h"
#include "game/title/ParentalGate.h"
#include "game/title/TitleController.h"
#include "game/ui/ButtonAnimation.h"
#include "game/ui/UguiBtnToggle.h"
#include "game/ui/UguiCanvas.h"
#include "game/ui/UguiCanvasSettings.h"
#include "game/ui/UguiFitRectTransform.h"
#include "game/ui/UguiPanelImage.h"
#include "game/ui/UguiShineImage.h"
#include "game/ui/UguiTextAdjuster.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

namespace Kavuri::Pondra {

using engine::Color;
using engine::Vec2;
using Kavuri::Helper::Line::ButtonAnimation;

namespace {

const Color kInk{0.23f, 0.18f, 0.16f};
const Color kBackdrop{0.12f, 0.09f, 0.22f, 0.55f};

// Sorting orders: later layers lie over earlier ones.
constexpr int kTitleOrder = 0;
// The gaps of ten leave room for layers in between. The grown-ups' question has to stay above the
// share panel and the announcement, since both hold a pointer to it and can have it open over
// themselves.
constexpr int kSettingsOrder = 10;
constexpr int kLineOrder = 20;
constexpr int kReviewOrder = 30;
constexpr int kCommonDialogOrder = 40;
constexpr int kATTOrder = 50;
constexpr int kGateOrder = 60;

constexpr float kBackdropReach = 1000;  // canvas units past a fit area: beyond any safe-area inset or banner
constexpr float kSkyWidth = 750, kSkyHeight = 1624;  // bg/title_sky.svg
constexpr float kPanelBorder = 56;                    // panel.svg's 9-slice border, in its own pixels
constexpr float kPanelPixels = 240;                   // panel.svg's width

// Null without a GameManager; the canvases of this scene then become overlays.
engine::Camera* UiCamera() {
  auto* gm = GameManager::Instance();
  return gm ? gm->uiCamera.get() : nullptr;
}

// The canvas is always 750 units wide, so only its height varies with the device: 1080 x 1920
// pixels give about 1333 units, 1536 x 2048 give 1000. The device width must not be zero.
float CanvasHeight(const engine::World& world) {
  const auto& d = world.device();
  return kit::kCanvasWidth * float(d.height) / float(d.width);
}

// A label with its English form.
engine::Text* Label(engine::GameObject* parent, const std::string& name, const std::string& japanese,
                    const std::string& english, int fontSize, Color color, Vec2 position, Vec2 size,
                    Vec2 anchor = {0.5f, 0.5f}) {
  engine::Text* label = kit::Label(parent, name, japanese, fontSize, color, position, size, anchor);
  // An empty English text means no adjuster is added. Pill buttons rely on this when their words
  // are set later, or when the label gets an adjuster of another kind.
  if (!english.empty()) {
    auto* adjuster = label->gameObject()->AddComponent<UguiTextAdjuster>();
    adjuster->englishText = english;
    adjuster->englishFont = kit::EnglishFont();
  }
  return label;
}

// The dialog frame picture, sliced so that any size keeps its rounded
// border, rasterised at the screen's own density.
engine::SpritePtr PanelSprite(engine::World& world) {
  // The cache belongs to the world and is made here if nothing has made it yet, so the panels of a
  // scene share it.
  auto* cache = world.Get<engine::TextureCache>();
  if (!cache) cache = &world.Emplace<engine::TextureCache>(world.assets());
  auto path = world.assets().Find("ui/panel.svg");
  // A missing or unreadable picture gives a null sprite. The frames are still built then, with
  // their texts and buttons.
  if (path.empty()) return nullptr;
  const float pixelsPerUnit = float(world.device().width) / kit::kCanvasWidth;
  // On a screen 1080 pixels wide a canvas unit is 1.44 pixels, so the 240 pixel picture is
  // rasterised at 345.6, rounded to 346.
  const int pixels = int(std::lround(kPanelPixels * pixelsPerUnit));
  auto texture = cache->Load(path.string(), pixels, pixels);
  if (!texture) return nullptr;
  // Scaled from the rounded picture size, so that the slice lines fall on the drawn border: 56 x
  // 346 / 240 gives 81 pixels in the same example.
  const float border = std::round(kPanelBorder * float(pixels) / kPanelPixels);
  // The density grows by the same factor as the raster. The sliced border therefore keeps its size
  // in canvas units, on coarse and fine screens alike.
  return engine::Sprite::Create(texture, 100 * pixelsPerUnit, {0.5f, 0.5f}, {border, border, border, border});
}

// A dimmed layer over the whole screen that also keeps touches off the
// layers below.
void Backdrop(engine::GameObject* parent) {
  // Add it before the frame it belongs to: later children are drawn over earlier ones, and a
  // backdrop added last would cover the frame and take its touches. It fills its parent, so it
  // reaches the screen's edges only below an object that does.
  engine::Image* dim = kit::FullScreenImage(parent, "Backdrop", nullptr, kBackdrop);
  dim->raycastTarget = true;
}

// An area kept inside the safe area and clear of the banner.
engine::GameObject* FitArea(engine::GameObject* parent, const std::string& name = "FitArea") {
  // Stretched over the parent first; the fitting component then works on that rectangle. Anchors
  // of the children are fractions of the fitted area, not of the screen.
  engine::GameObject* area = kit::Stretched(parent, name);
  area->AddComponent<UguiFitRectTransform>();
  return area;
}

// A full-size page with a CanvasGroup of its own, so that everything on it can be faded or shut
// off together, apart from the other pages of the canvas.
engine::GameObject* Group(engine::GameObject* parent, const std::string& name) {
  engine::GameObject* object = kit::Stretched(parent, name);
  object->AddComponent<engine::CanvasGroup>();
  return object;
}

// A frame: the sliced panel with a canvas group, centred at (0, 8).
engine::GameObject* Frame(engine::World& world, engine::GameObject* parent, const std::string& name, Vec2 size) {
  engine::GameObject* object = parent->CreateChild(name);
  kit::Rect(object, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, UguiCanvasSettings::kFrameRestY}, size);
  auto* panel = object->AddComponent<UguiPanelImage>();
  panel->sprite = PanelSprite(world);
  panel->type = engine::Image::Type::Sliced;
  panel->raycastTarget = true;  // a touch on the frame stays on it
  object->AddComponent<engine::CanvasGroup>();
  return object;
}

// A button with the press feedback. An action that plays its own sound runs
// at the press, so that the sound comes with the finger; a silent one runs
// after the squash, with the button's own click at the press.
ButtonAnimation* AnimatedButton(engine::GameObject* parent, const std::string& name, engine::SpritePtr sprite,
                                Vec2 position, Vec2 size, std::function<void()> action, bool actionHasSound,
                                Vec2 anchor = {0.5f, 0.5f}) {
  // A tap goes from the button's onClick to pushButton, and the animation then runs the action
  // from its callBack. The action itself is not added to onClick, or it would run twice. Actions
  // capture plain pointers to components of the scene, which must live as long as the button does.
  engine::Button* button = kit::Button(parent, name, std::move(sprite), position, size, anchor);
  button->pressedColor = Color::White();  // the squash and flash are the feedback
  auto* animation = button->gameObject()->AddComponent<ButtonAnimation>();
  // Both flags follow the one parameter and belong together: muting the click while the action is
  // silent would leave the press without a sound, and the reverse would play two.
  animation->muteBtnSE = actionHasSound;
  animation->callBackOnPush = actionHasSound;
  animation->callBack.Add(std::move(action));
  button->onClick.Add(animation, [animation] { animation->pushButton(); });
  return animation;
}

// A pill button with a label.
ButtonAnimation* PillButton(engine::World& world, engine::GameObject* parent, const std::string& name,
                            const std::string& colour, const std::string& japanese, const std::string& english,
                            Vec2 position, std::function<void()> action, bool actionHasSound,
                            float width = 300) {
  // The height follows the pill picture's proportions of 360 x 140: a width of 300 gives about 117
  // units, 230 gives about 89. The font size stays 40 at every width, so long words need a wide
  // pill.
  ButtonAnimation* button = AnimatedButton(parent, name, LoadPicture(world, "ui/button_pill_" + colour + ".svg", width),
                                           position, {width, width * 140 / 360}, std::move(action), actionHasSound);
  // The text box leaves 20 units free at each side and sits 6 units above the middle. The object
  // name "Text" is looked up by the dialogs below, so it must stay.
  Label(button->gameObject(), "Text", japanese, english, 40, Color::White(), {0, 6}, {width - 40, width * 0.3f});
  return button;
}

// ---------------------------------------------------------------- title canvas

// A small caption under a round button, on a cream tag so that it reads on
// grass and road alike.
void CaptionTag(engine::World& world, engine::GameObject* parent, const std::string& name, const std::string& japanese,
                const std::string& english, Vec2 position, float width, Vec2 anchor) {
  // The tag object takes the name with "Tag" added, and the label inside it keeps the plain name.
  // Touches pass through both, so the caption is not part of the button above it.
  engine::GameObject* tag = parent->CreateChild(name + "Tag");
  kit::Rect(tag, anchor, anchor, position, {width, 42});
  auto* panel = tag->AddComponent<UguiPanelImage>();
  panel->sprite = PanelSprite(world);
  panel->type = engine::Image::Type::Sliced;
  panel->raycastTarget = false;
  Label(tag, name, japanese, english, 26, kInk, {0, 0}, {width, 40});
}

// Carries the objects TitleController needs from BuildTitleCanvas to BuildTitleScene. The pointers
// are borrowed: the world owns the objects.
struct TitleParts {
  engine::GameObject* canvas;
  engine::RectTransform* pulse;
  engine::RectTransform* shine;
};

// The sky covers the screen from the bottom and keeps its proportions:
// tall screens see all of it, shorter ones lose sky at the top.
Vec2 SkySize(const engine::World& world) {
  // The larger of the two ratios wins, so no gap is left on either axis. At a height of 1333 the
  // width decides: scale 1, and 291 units of the 1624 are lost. At 1800 the height decides: scale
  // 1.108, and about 40 units are lost at each side.
  const float scale = std::max(kit::kCanvasWidth / kSkyWidth, CanvasHeight(world) / kSkyHeight);
  return {kSkyWidth * scale, kSkyHeight * scale};
}

TitleParts BuildTitleCanvas(engine::World& world, TitleController* controller) {
  // The sky and the sun go straight onto the canvas, so that they reach the screen's edges; what
  // must stay clear of notch and banner goes into the fit area, made after them and so drawn over
  // them.
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasTitle", kTitleOrder, UiCamera());

  const Vec2 skySize = SkySize(world);
  engine::Image* sky = kit::Image(canvasObject, "Background", LoadPicture(world, "bg/title_sky.svg", skySize.x),
                                  {0, 0}, skySize, {0.5f, 0});
  // kit::Image leaves the pivot in the middle, which would put the sky's centre on the bottom
  // edge. With the pivot at the bottom the whole picture stands on that edge.
  engine::RectTransform::Of(*sky->gameObject())->SetPivot({0.5f, 0});
  sky->raycastTarget = false;
  // Anchored to the top right corner and meant to be cut by it: with a half size of 150, the
  // picture box runs 58 units past the right edge and 32 past the top.
  engine::Image* sun = kit::Image(canvasObject, "Sun", LoadPicture(world, "ui/title_sun.svg", 300), {-92, -118},
                                  {300, 300}, {1, 1});
  sun->raycastTarget = false;

  engine::GameObject* area = FitArea(canvasObject);
  // The layout follows the screen's height: on the squat tablet the logo is
  // smaller and everything closer; on tall phones the start button moves up
  // into the middle. Anchors are fractions of the fit area, so a banner that
  // shortens it keeps the proportions.
  const float h = CanvasHeight(world);
  // A height of 1000 gives 0 and 1333 gives 1; beyond these it stays put, so sizes built on it
  // stop growing on taller phones.
  const float phoneness = std::clamp((h - 1000) / 333, 0.0f, 1.0f);  // 0: tablet, 1: phone and taller
  const float logoWidth = 540 + 60 * phoneness;
  // At a height of 1000 this is 320 and at 1333 it is 400. Past that the logo keeps its size but
  // still moves down, to about 444 at 1624.
  const float logoFromTop = 320 + 80 * phoneness + 0.15f * std::max(0.0f, h - 1333);
  // Not clamped, unlike the sizes: 375 at a height of 1000, about 495 at 1333 and about 600 at
  // 1624.
  const float startFromBottom = 375 + 0.36f * (h - 1000);
  // The distances become fractions of the height: 400 from the top of 1333 is an anchor at 0.70.
  // In a shortened fit area the same fraction then gives a proportionally smaller distance.
  engine::Image* logo = kit::Image(area, "Logo", LoadPicture(world, "ui/title_logo_bg.svg", logoWidth), {0, 0},
                                   {logoWidth, logoWidth * 340 / 720}, {0.5f, 1 - logoFromTop / h});
  logo->raycastTarget = false;
  // The texts were laid out for a logo 600 wide and shrink along with it. On the tablet k is 0.9,
  // so the title's 104 becomes 93 after cutting the fraction.
  const float k = logoWidth / 600;
  Label(logo->gameObject(), "Title", "ぽんどら", "Pondra", int(104 * k), kInk, {0, 22 * k}, {560 * k, 140 * k});
  Label(logo->gameObject(), "Subtitle", "のりもの パズル", "Vehicle Puzzle", int(46 * k), kInk, {0, -66 * k},
        {560 * k, 70 * k});

  // The start button pulses on its parent; the shine sweeps across its face.
  engine::GameObject* pulseObject = area->CreateChild("StartButtonParent");
  const Vec2 startAnchor{0.5f, startFromBottom / h};
  // On the tablet the button's lower edge lies at 375 - 130 = 245, and the bottom row ends at 190,
  // which leaves 55 units for the pulse.
  const float startSize = 260 + 40 * phoneness;  // room for its pulse above the bottom row on the tablet
  const float u = startSize / 300;
  // This outer rectangle is the one handed to the controller for the pulse. The press animation
  // sits on the button inside it, so the two do not work on the same object.
  engine::RectTransform* pulse = kit::Rect(pulseObject, startAnchor, startAnchor, {0, 0}, {startSize, startSize});
  ButtonAnimation* start =
      AnimatedButton(pulseObject, "StartButton", LoadPicture(world, "ui/button_start.svg", startSize), {0, 0},
                     {startSize, startSize}, [controller] { controller->ActionStart(); }, true);
  engine::GameObject* shineObject = start->gameObject()->CreateChild("Shine");
  // Rests outside the face: its right edge is 210 u left of the centre, while the mask reaches
  // only 118 u, so nothing of it shows until it is moved. As a child of the button it follows the
  // pulse and the press.
  kit::Rect(shineObject, {0.5f, 0.5f}, {0.5f, 0.5f}, {-250 * u, 0}, {80 * u, 320 * u});
  auto* shine = shineObject->AddComponent<UguiShineImage>();
  shine->sprite = LoadPicture(world, "ui/button_start_shine.svg", 80 * u);
  shine->raycastTarget = false;
  // One unit of the 320 picture is 300 / 320 = 0.94 here, so the face's centre, 6 above the
  // middle, comes to 5.6 and its radius to about 122. The mask's 118 keeps the shine just inside
  // the rim.
  shine->maskCenter = {0, 5.6f * u};  // the face of button_start.svg: r 130 at (160, 154) of 320
  shine->maskRadius = 118 * u;

  // Along the bottom: settings and share on the left, the maker's apps on the right.
  AnimatedButton(area, "SettingsButton", LoadPicture(world, "ui/button_settings.svg", 140), {100, 120}, {140, 140},
                 [controller] { controller->ActionSettings(); }, true, {0, 0});
  // The tag spans 25 to 175 from the left and the share tag 185 to 315, so only 10 units lie
  // between them. A wider caption needs its neighbour moved too.
  CaptionTag(world, area, "SettingsLabel", "せってい", "Settings", {100, 32}, 150, {0, 0});
  AnimatedButton(area, "ShareButton", LoadPicture(world, "ui/button_share.svg", 140), {250, 120}, {140, 140},
                 [controller] { controller->ActionLine(); }, true, {0, 0});
  CaptionTag(world, area, "ShareLabel", "シェア", "Share", {250, 32}, 130, {0, 0});
  // Anchored to the bottom right, so the x offsets are negative and the button keeps its distance
  // from that edge.
  AnimatedButton(area, "MoreAppsButton", LoadPicture(world, "ui/button_more_apps.svg", 140), {-100, 120}, {140, 140},
                 [controller] { controller->ActionMoreApps(); }, true, {1, 0});
  CaptionTag(world, area, "MoreAppsLabel", "ほかのアプリ", "More apps", {-100, 32}, 200, {1, 0});

  auto* title = canvasObject->AddComponent<UguiCanvasTitle>();
  title->hideOnAwake = true;  // shown by TitleStart once the scene flow is done
  // The sprite is already in place, so the shine is returned as its rectangle only, which is what
  // moves.
  return {canvasObject, pulse, engine::RectTransform::Of(*shineObject)};
}

// ---------------------------------------------------------------- settings

UguiBtnToggle* Switch(engine::World& world, engine::GameObject* parent, const std::string& name, Vec2 position) {
  // The track's picture takes the touches for the whole switch, so a tap on either word or on the
  // handle's path counts.
  engine::Image* track = kit::Image(parent, name, LoadPicture(world, "ui/switch_base.svg", 300), position, {300, 124});
  track->raycastTarget = true;
  engine::GameObject* object = track->gameObject();
  kit::Label(object, "TextOff", "OFF", 30, Color(0.55f, 0.5f, 0.45f), {-60, 0}, {110, 60});
  engine::Text* on = kit::Label(object, "TextOn", "ON", 30, Color(0.55f, 0.5f, 0.45f), {60, 0}, {110, 60});
  // A green copy lies exactly over the grey word, in a CanvasGroup of its own, so it can be
  // blended in without touching the grey one. The lit handle below is layered in the same way.
  engine::Text* onYellow = kit::Label(on->gameObject(), "TextOnYellow", "ON", 30, Color(0.2f, 0.62f, 0.25f), {0, 0},
                                      {110, 60});
  onYellow->gameObject()->AddComponent<engine::CanvasGroup>();
  // Built in the "on" position, taken from the toggle's own constant so that picture and behaviour
  // agree.
  engine::Image* handle =
      kit::Image(object, "Handle", LoadPicture(world, "ui/switch_handle.svg", 120), {UguiBtnToggle::kHandleOnX, 0},
                 {120, 120});
  engine::Image* handleOn = kit::Image(handle->gameObject(), "HandleOn", LoadPicture(world, "ui/switch_handle_on.svg", 120),
                                       {0, 0}, {120, 120});
  handleOn->gameObject()->AddComponent<engine::CanvasGroup>();
  // The toggle is handed no pointers to the words and handles above. Keep their object names and
  // nesting unless UguiBtnToggle is changed with them.
  return object->AddComponent<UguiBtnToggle>();
}

UguiCanvasSettings* BuildSettingsCanvas(engine::World& world) {
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasSettings", kSettingsOrder, UiCamera());
  auto* settings = canvasObject->AddComponent<UguiCanvasSettings>();
  settings->hideOnAwake = true;

  // The two pages are siblings on one canvas, each with its own backdrop, fit area and frame. The
  // credits come second and so lie over the settings.
  engine::GameObject* page = Group(canvasObject, "Settings");
  Backdrop(page);
  engine::GameObject* frame = Frame(world, FitArea(page), "Frame", {600, 640});
  Label(frame, "Title", "せってい", "Settings", 56, kInk, {0, 230}, {460, 80});
  Label(frame, "MusicLabel", "おんがく", "Music", 42, kInk, {-150, 110}, {240, 70});
  UguiBtnToggle* music = Switch(world, frame, "ToggleMusic", {110, 110});
  Label(frame, "SELabel", "こうかおん", "Sounds", 42, kInk, {-150, -30}, {240, 70});
  UguiBtnToggle* se = Switch(world, frame, "ToggleSE", {110, -30});
  PillButton(world, frame, "CreditButton", "green", "クレジット", "Credits", {0, -170},
             [settings] { settings->ActionCreditOpen(); }, true);
  // The centre lies 40 units inside the frame's top right corner, so the 110 unit button overhangs
  // it by 15. The BackControl ties it to the back key. The credits page has the same button with
  // the same ActionClose, which therefore has to serve both pages.
  AnimatedButton(frame, "SettingsCloseButton", LoadPicture(world, "ui/button_close.svg", 110), {-40, -40}, {110, 110},
                 [settings] { settings->ActionClose(); }, true, {1, 1})
      ->gameObject()->AddComponent<engine::BackControl>();

  engine::GameObject* credit = Group(canvasObject, "Credit");
  Backdrop(credit);
  engine::GameObject* creditFrame = Frame(world, FitArea(credit), "Frame", {600, 760});
  Label(creditFrame, "Title", "クレジット", "Credits", 56, kInk, {0, 290}, {460, 80});
  Label(creditFrame, "Text",
        "ぽんどら\nのりもの パズル\n\nゲーム・え・おと\nカヴリ スタジオ\n\nつかった ソフトウェア\nSDL2 ・ libcurl\nnlohmann-json",
        "Pondra\nvehicle puzzle\n\nGame, pictures and sounds\nKavuri Studio\n\nBuilt with\nSDL2 · libcurl\nnlohmann-json",
        34, kInk, {0, -20}, {520, 480});
  AnimatedButton(creditFrame, "CreditCloseButton", LoadPicture(world, "ui/button_close.svg", 110), {-40, -40}, {110, 110},
                 [settings] { settings->ActionClose(); }, true, {1, 1})
      ->gameObject()->AddComponent<engine::BackControl>();

  // Set before the listeners are added, so the component knows its switches by the time one of
  // them reports a change.
  settings->toggleMusic = music;
  settings->toggleSe = se;
  music->onChange.Add(settings, [settings](bool val) { settings->OnChangeToggleMusicButton(val); });
  se->onChange.Add(settings, [settings](bool val) { settings->OnChangeToggleSEButton(val); });
  return settings;
}

// ---------------------------------------------------------------- share panel

engine::Canvas* BuildShareCanvas(engine::World& world, TitleController* controller, ParentalGate* gate) {
  // The question's canvas must be built first, because its gate is handed to the LineController
  // here.
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasLine", kLineOrder, UiCamera());
  auto* line = canvasObject->AddComponent<Kavuri::Helper::Line::LineController>();
  line->parentalGate = gate;
  Backdrop(canvasObject);
  engine::GameObject* frame = Frame(world, FitArea(canvasObject), "Frame", {660, 720});
  Label(frame, "Title", "おともだちに おしえる", "Tell your friends", 48, kInk, {0, 270}, {560, 80});

  struct Entry {
    const char* name;
    const char* icon;
    const char* japanese;
    const char* english;
    // A pointer to a member function, so that one loop can make the six buttons and each still
    // calls its own action.
    void (Kavuri::Helper::Line::LineController::*action)();
  };
  using LC = Kavuri::Helper::Line::LineController;
  const Entry entries[] = {
      {"LineSendButton", "ui/icon_message.svg", "おくる", "Send", &LC::ActionLineSend},
      {"CopyButton", "ui/icon_copy.svg", "コピー", "Copy", &LC::ActionCopySentence},
      {"AddFriendButton", "ui/icon_add_friend.svg", "ともだち", "Add friend", &LC::ActionLineAddFriend},
      {"TwitterButton", "ui/icon_bird.svg", "フォロー", "Follow", &LC::ActionTwitterFollow},
      {"FaceBookButton", "ui/icon_thumb.svg", "フォロー", "Follow", &LC::ActionFaceBookFollow},
      {"InstagramButton", "ui/icon_camera.svg", "フォロー", "Follow", &LC::ActionInstagramFollow},
  };
  for (int i = 0; i < 6; ++i) {
    const Entry& e = entries[i];
    // Three columns at -200, 0 and 200 and two rows at 110 and -130: entry 4 falls in column 1,
    // row 1, at (0, -130). The label goes 100 units below its button.
    const Vec2 at{-200.0f + 200.0f * float(i % 3), 110.0f - 240.0f * float(i / 3)};
    // Copied out because the button keeps its action after this function returns, when the local
    // table is gone. A reference to the entry would then point nowhere.
    auto action = e.action;
    ButtonAnimation* button = AnimatedButton(frame, e.name, LoadPicture(world, "ui/icon_base.svg", 150), at, {150, 150},
                                             [line, action] { (line->*action)(); }, false);
    // The icon lies over the button's base picture and must not take the touch from it.
    kit::Image(button->gameObject(), "Icon", LoadPicture(world, e.icon, 150), {0, 0}, {150, 150})->raycastTarget = false;
    Label(frame, std::string(e.name) + "Label", e.japanese, e.english, 28, kInk, {at.x, at.y - 100}, {190, 44});
  }
  // Closing goes through the TitleController, not the LineController, which only handles the six
  // entries.
  AnimatedButton(frame, "LineCloseButton", LoadPicture(world, "ui/button_close.svg", 110), {-40, -40}, {110, 110},
                 [controller] { controller->ActionLineClose(); }, false, {1, 1})
      ->gameObject()->AddComponent<engine::BackControl>();
  // Switched off last, once the whole panel is built. The title and settings canvases stay active
  // instead and hide themselves through hideOnAwake.
  canvasObject->SetActive(false);
  return canvasObject->GetComponent<engine::Canvas>();
}

// ---------------------------------------------------------------- review prompt

engine::Canvas* BuildReviewCanvas(engine::World& world, TitleController* controller) {
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasReviewDialog", kReviewOrder, UiCamera());
  Backdrop(canvasObject);
  engine::GameObject* frame = Frame(world, FitArea(canvasObject), "Frame", {640, 640});
  kit::Image(frame, "Star", LoadPicture(world, "ui/star.svg", 180), {0, 210}, {180, 180})->raycastTarget = false;
  Label(frame, "Caption", "ぽんどらを たのしんで\nいただけていますか？\nよろしければ ストアで\nひょうかを おねがいします！",
        "Enjoying Pondra?\nPlease rate us\nin the store!", 34, kInk, {0, 20}, {560, 200});
  ButtonAnimation* yes = PillButton(world, frame, "YesButton", "orange", "ひょうかする", "Rate", {0, -150},
                                    [controller] { controller->actionReviewRequestYes(); }, false, 320);
  ButtonAnimation* later = PillButton(world, frame, "LaterButton", "blue", "あとで", "Later", {0, -255},
                                      [controller] { controller->actionReviewRequestLater(); }, false, 240);
  // The buttons that answer the same question are passed in together, so another answer button
  // added here belongs in this list as well.
  ButtonAnimation::ShareAnswerLock({yes, later});
  later->gameObject()->AddComponent<engine::BackControl>();  // the back key answers "later"
  canvasObject->SetActive(false);
  return canvasObject->GetComponent<engine::Canvas>();
}

// ---------------------------------------------------------------- announcement

engine::Canvas* BuildCommonDialogCanvas(engine::World& world, ParentalGate* gate) {
  using Kavuri::Helper::CommonDialog::CommonDialog;
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasCommonDialog", kCommonDialogOrder, UiCamera());
  auto* dialog = canvasObject->AddComponent<CommonDialog>();
  dialog->parentalGate = gate;
  Backdrop(canvasObject);
  // The lookups further down start from this object, so their paths begin at "Frame".
  engine::GameObject* root = FitArea(canvasObject, "CommonDialog");
  engine::GameObject* frame = Frame(world, root, "Frame", {640, 600});
  engine::Text* caption = kit::Label(frame, "Caption", "", 36, kInk, {0, 70}, {560, 340});
  caption->raycastTarget = false;
  // Two button rows share one frame, and only one is meant to be active at a time: this one for a
  // single answer, "2Button" for a choice. The single button and the left one of the pair both run
  // ActionButton1.
  engine::GameObject* one = kit::Stretched(frame, "1Button");
  ButtonAnimation* only =
      PillButton(world, one, "Button", "orange", "", "", {0, -190}, [dialog] { dialog->ActionButton1(); }, false, 320);
  engine::GameObject* two = kit::Stretched(frame, "2Button");
  // With 260 units each, centred at -140 and 140, the pair leaves 20 units in the middle and 50 to
  // the frame's edge.
  ButtonAnimation* first = PillButton(world, two, "Button1", "blue", "", "", {-140, -190},
                                      [dialog] { dialog->ActionButton1(); }, false, 260);
  ButtonAnimation* second = PillButton(world, two, "Button2", "orange", "", "", {140, -190},
                                       [dialog] { dialog->ActionButton2(); }, false, 260);
  ButtonAnimation::ShareAnswerLock({only, first, second});
  // The dialog starts in its one-button form. The paths below spell out the names given above,
  // also inside this inactive row, so a renamed object needs its path changed too.
  two->SetActive(false);
  // The labels' texts come from outside: only the lines that fit are drawn,
  // so that no text runs over the buttons or out of the frame.
  for (const char* path : {"Frame/Caption", "Frame/1Button/Button/Text", "Frame/2Button/Button1/Text",
                           "Frame/2Button/Button2/Text"})
    root->Find(path)->GetComponent<engine::Text>()->verticalOverflow = engine::VerticalWrapMode::Truncate;
  canvasObject->SetActive(false);
  return canvasObject->GetComponent<engine::Canvas>();
}

// ---------------------------------------------------------------- tracking dialog

template <class Adjuster>
Adjuster* AttLabel(engine::GameObject* parent, const std::string& name, const std::string& japanese,
                   const std::string& english, int fontSize, Vec2 position, Vec2 size, Color color = kInk) {
  // Differs from Label in that the adjuster is added even for an empty English text, and its type
  // is the caller's choice: the tracking dialog and the game each have a UguiTextAdjuster of their
  // own.
  engine::Text* label = kit::Label(parent, name, japanese, fontSize, color, position, size);
  auto* adjuster = label->gameObject()->AddComponent<Adjuster>();
  adjuster->englishText = english;
  adjuster->englishFont = kit::EnglishFont();
  return adjuster;
}

// Makes one variant of the dialog. With `upper` the frame is taller and the title moves into a
// coloured band with a picture; without it the title stands directly on the frame and the colour
// is not used.
void AttFrame(engine::World& world, engine::GameObject* dialog, const std::string& name, bool upper,
              Color upperColor) {
  using namespace Kavuri::Helper::ATTDialog;
  engine::GameObject* frame = Frame(world, dialog, name, {640, upper ? 800.0f : 620.0f});
  // Half the frame's height, since positions count from its centre.
  const float top = upper ? 400 : 310;
  engine::GameObject* titleParent = frame;
  if (upper) {
    // The band spans y 80 to 380 in a frame whose top is at 400, which leaves a rim of 20.
    engine::Image* band = kit::Image(frame, "Upper", nullptr, {0, top - 170}, {560, 300});
    band->color = upperColor;
    band->raycastTarget = false;
    titleParent = band->gameObject();
    engine::Image* fig = kit::Image(band->gameObject(), "Fig", LoadPicture(world, "ui/att_fig.svg", 240), {0, -40},
                                    {240, 165});
    fig->raycastTarget = false;
    fig->gameObject()->AddComponent<Kavuri::Helper::ATTDialog::UguiImageAdjuster>();
  }
  // The y is measured from the title's own parent: 110 above the band's centre, or 230 above the
  // frame's when there is no band.
  AttLabel<Kavuri::Helper::ATTDialog::UguiTextAdjuster>(titleParent, "Title", "アプリを よりよく するために",
                                                        "Help us make the app better", 38,
                                                        {0, upper ? 110.0f : top - 80}, {540, 70});
  AttLabel<Kavuri::Helper::ATTDialog::UguiTextAdjuster>(
      frame, "Caption",
      "つぎの がめんで「許可」を えらぶと、\nお子さまに あった こうこくが\nひょうじ されやすく なります。",
      "On the next screen, choose \"Allow\"\nso that the ads you see\nsuit your family better.", 30,
      {0, upper ? -130.0f : 20.0f}, {560, 200});
  // The dialog's parent is the canvas object, so ATTDialog must be added there before the frames
  // are made, as BuildATTCanvas does. Looked up later, it would not reach the action below.
  auto* attDialog = dialog->transform().parent()->gameObject()->GetComponent<ATTDialog>();
  // The empty English text keeps the game's adjuster off this label; otherwise two adjusters would
  // sit on the same text.
  PillButton(world, frame, "Button", "orange", "つぎへ", "", {0, upper ? -300.0f : -200.0f},
             [attDialog] {
               if (attDialog) attDialog->ActionButton();
             },
             false, 300);
  // The pill's label takes the dialog's own adjuster, not the game's.
  if (auto* text = frame->Find("Button/Text")) {
    auto* adjuster = text->AddComponent<Kavuri::Helper::ATTDialog::UguiTextAdjuster>();
    adjuster->englishText = "Next";
    adjuster->englishFont = kit::EnglishFont();
  }
}

// The three frames are built on top of each other in one dialog and none is switched off here.
// They share the backdrop and the fit area.
void BuildATTCanvas(engine::World& world) {
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasATTDialog", kATTOrder, UiCamera());
  canvasObject->AddComponent<Kavuri::Helper::ATTDialog::ATTDialog>();
  canvasObject->AddComponent<Kavuri::Helper::ATTDialog::ATTPlatformUtility>();
  engine::GameObject* dialog = FitArea(canvasObject, "ATTDialog");
  // The backdrop goes with the dialog but reaches past the fit area to the screen's edges.
  Backdrop(dialog);
  // Below a fit area a plain backdrop would end at the safe area or the banner, so its corners are
  // pushed out by 1000 units on every side.
  engine::RectTransform::Of(*dialog->Find("Backdrop"))->Stretch({0, 0}, {1, 1}, {-kBackdropReach, -kBackdropReach},
                                                                {kBackdropReach, kBackdropReach});
  AttFrame(world, dialog, "Frame", false, {});
  AttFrame(world, dialog, "Frame2", true, Color(0.75f, 0.9f, 1.0f));
  AttFrame(world, dialog, "Frame3", true, Color(1.0f, 0.9f, 0.7f));
}

// ---------------------------------------------------------------- parental gate

ParentalGate* BuildGateCanvas(engine::World& world) {
  // This canvas has no close path of its own in the controller: the gate handles both the answers
  // and the close button.
  engine::GameObject* canvasObject = kit::Canvas(world, "CanvasParentalGate", kGateOrder, UiCamera());
  auto* gate = canvasObject->AddComponent<ParentalGate>();
  Backdrop(canvasObject);
  engine::GameObject* frame = Frame(world, FitArea(canvasObject), "Frame", {640, 640});
  // Made with kit::Label, so it has no English form, and the question starts empty.
  gate->hintText = kit::Label(frame, "Hint", "おうちの かたへ", 34, Color(0.8f, 0.4f, 0.1f), {0, 240}, {540, 60});
  gate->questionText = kit::Label(frame, "Question", "", 40, kInk, {0, 150}, {560, 110});
  std::vector<ButtonAnimation*> answers;
  for (int i = 0; i < ParentalGate::kChoices; ++i) {
    // Two columns and a new row every 150 units: i = 0 lies at (-130, 0) and i = 3 at (130, -150).
    // A third row at -300 would run over the frame's lower edge at -320, so more than four choices
    // need another layout.
    const Vec2 at{-130.0f + 260.0f * float(i % 2), 0.0f - 150.0f * float(i / 2)};
    ButtonAnimation* button = PillButton(world, frame, "Answer" + std::to_string(i + 1), "green", "", "", at,
                                         [gate, i] { gate->ActionAnswer(i); }, false, 230);
    // Added in the order of i, so that the text at index i belongs to the button that reports
    // ActionAnswer(i).
    if (auto* text = button->gameObject()->Find("Text")) gate->choiceTexts.emplace_back(text->GetComponent<engine::Text>());
    answers.push_back(button);
  }
  ButtonAnimation* close = AnimatedButton(frame, "GateCloseButton", LoadPicture(world, "ui/button_close.svg", 110),
                                          {-40, -40}, {110, 110}, [gate] { gate->ActionClose(); }, true, {1, 1});
  // Closing counts as an answer too, and so shares the lock with the choices.
  answers.push_back(close);
  ButtonAnimation::ShareAnswerLock(answers);
  close->gameObject()->AddComponent<engine::BackControl>();
  canvasObject->SetActive(false);
  return gate;
}

}  // namespace

// The width comes from SkySize here and in BuildTitleCanvas. Both must ask for the same size, or
// the picture prepared early would not be the one the title shows.
void AskForTitlePictures(engine::World& world) {
  // The sky is by far the slowest to rasterise (it fills the whole screen);
  // the rest are made while the title is built.
  LoadPicture(world, "bg/title_sky.svg", SkySize(world).x);
}

// The order matters: the controller comes first because button actions capture its pointer, and
// the gate comes before the share panel and the announcement, which store it. The controller's
// fields are filled last, when every canvas exists, so it must not use them while it is being
// added.
void BuildTitleScene(engine::World& world, engine::Scene&) {
  kit::WorldCamera(world, "Main Camera", 5, Color(0.55f, 0.82f, 0.98f), true);

  engine::GameObject* controllerObject = world.CreateObject("TitleController");
  auto* controller = controllerObject->AddComponent<TitleController>();

  TitleParts title = BuildTitleCanvas(world, controller);
  UguiCanvasSettings* settings = BuildSettingsCanvas(world);
  ParentalGate* gate = BuildGateCanvas(world);
  engine::Canvas* line = BuildShareCanvas(world, controller, gate);
  engine::Canvas* review = BuildReviewCanvas(world, controller);
  engine::Canvas* common = BuildCommonDialogCanvas(world, gate);
  // Nothing is returned, as the controller holds no field for this dialog; its own components stay
  // on its canvas.
  BuildATTCanvas(world);

  // The same canvas object is stored twice, as the plain Canvas and as the game's component on it.
  controller->canvas = title.canvas->GetComponent<engine::Canvas>();
  controller->canvasTitle = title.canvas->GetComponent<UguiCanvasTitle>();
  controller->canvasSettings = settings;
  controller->canvasLine = line;
  controller->canvasReviewDialog = review;
  controller->canvasCommonDialog = common;
  controller->startButtonParentRT = title.pulse;
  controller->startButtonShineRT = title.shine;
  controller->parentalGate = gate;
}

}  // namespace Kavuri::Pondra
