// What the scene flow asks of a full-screen UI layer: to show or hide it at
// once. The layers themselves live with the UI; the scene flow knows them
// only through this, so the UI can call the game's hub without the hub
// calling back into the UI's headers.
#pragma once

namespace Kavuri::Pondra {

class ScreenLayer {
public:
  virtual ~ScreenLayer() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

}  // namespace Kavuri::Pondra
