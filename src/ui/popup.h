// The pop-up menu a right click opens in a worksheet window.
#pragma once

#include "platform/message.h"

void ShowPopupMenu(const plat::Msg& msg, plat::Hwnd hwnd);
