// What the scene flow asks of a play scene's controller. The controller sits
// on the root object that names it ("TitleController", "MatchingController",
// "DrivingController"); the scene flow finds it there and starts play once
// the loading canvas has gone, so it never needs the controllers' own headers.
#pragma once

namespace Kavuri::Pondra {

class PlaySceneController {
public:
  virtual ~PlaySceneController() = default;
  // Called once per visit, after the scene has loaded and the loading canvas is hidden.
  virtual void StartPlayScene() = 0;
};

}  // namespace Kavuri::Pondra
