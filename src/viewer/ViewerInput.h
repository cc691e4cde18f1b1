#pragma once

// Keys and modifier sets as the viewer's tables name them: virtual-key codes and a shift state
// holding the modifier keys and the held mouse buttons. One table maps Qt's keys to the codes.

#include "platform/EnumSet.h"

#include <Qt>

#include <cstdint>

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = EnumSet<TShiftStateItem, ssDouble + 1>;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Virtual-key codes the viewer reads; letters and digits are their upper-case ASCII codes.
inline constexpr uint16_t VK_BACK = 8, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_ESCAPE = 27,
                          VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
                          VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_DELETE = 46;

// The code of a Qt key, 0 for keys the viewer has no use for.
uint16_t vkFromQtKey(int qtKey);
TShiftState shiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
TMouseButton mouseButtonOf(Qt::MouseButton button);
