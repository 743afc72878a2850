// The title screen's share panel: opens and closes itself and hands each of
// its buttons to the Java share helper. It plays no sounds of its own.
#pragma once
#include "engine/core/Object.h"

#include <functional>

namespace Kavuri::Pondra {
class ParentalGate;
}

namespace Kavuri::Helper::Line {

class LineController : public engine::Component {
public:
  // Scene-set: when set, every kick asks it first (parental gate).
  engine::Ref<Kavuri::Pondra::ParentalGate> parentalGate;

  void ActionOpen();
  void ActionClose();
  void ActionLineSend();
  void ActionCopySentence();
  void ActionLineAddFriend();
  void ActionTwitterFollow();
  void ActionFaceBookFollow();
  void ActionInstagramFollow();
  bool isLineReady();

private:
  void Guarded(void (*kick)());
};

}  // namespace Kavuri::Helper::Line
