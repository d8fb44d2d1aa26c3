// The preferences record lives with the settings every layer reads.
#pragma once

#include "ui/system_settings.h"
