/*
 * Switches the share panel's own object on and off, and passes the six share and follow buttons
 * through the parental gate to static functions of LinePlatformUtility. The readiness query goes
 * there directly, without the gate.
 */
#include "game/title/LineController.h"

#include "game/title/LinePlatformUtility.h"
#include "game/title/ParentalGate.h"

namespace Kavuri::Helper::Line {

void LineController::ActionOpen() { gameObject()->SetActive(true); }
void LineController::ActionClose() { gameObject()->SetActive(false); }

// The gate may run the kick now or keep it until the right answer. The kicks are static functions,
// so a kept one holds nothing of this panel.
void LineController::Guarded(void (*kick)()) { Kavuri::Pondra::ParentalGate::Guard(parentalGate, kick); }

void LineController::ActionLineSend() { Guarded(&LinePlatformUtility::KickLineSend); }
void LineController::ActionCopySentence() { Guarded(&LinePlatformUtility::KickCopySentence); }
void LineController::ActionLineAddFriend() { Guarded(&LinePlatformUtility::KickLineAddFriend); }
void LineController::ActionTwitterFollow() { Guarded(&LinePlatformUtility::KickTwitterFollow); }
void LineController::ActionFaceBookFollow() { Guarded(&LinePlatformUtility::KickFaceBookFollow); }
void LineController::ActionInstagramFollow() { Guarded(&LinePlatformUtility::KickInstagramFollow); }

bool LineController::isLineReady() { return LinePlatformUtility::isLineReady(); }

}  // namespace Kavuri::Helper::Line
