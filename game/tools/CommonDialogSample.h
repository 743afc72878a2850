// The common dialog's sample component: no fields and no behaviour.
#pragma once
#include "engine/core/Object.h"

class CommonDialogSample : public engine::Component {};
