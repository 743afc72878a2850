// The tracking dialog's platform bridge. Android has no tracking-permission
// request, so the class has nothing of its own here.
#pragma once
#include "engine/core/Object.h"

namespace Kavuri::Helper::ATTDialog {

class ATTPlatformUtility : public engine::Component {};

}  // namespace Kavuri::Helper::ATTDialog
