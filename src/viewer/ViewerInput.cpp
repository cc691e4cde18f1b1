/*
 * Translates Qt's key, modifier and mouse button values into the viewer's own codes, in three
 * functions that keep no state.
 */
#include "viewer/ViewerInput.h"

uint16_t vkFromQtKey(int qtKey) {
  // Letters and digits are consecutive in both code sets, so an offset is enough: Qt::Key_C is two
  // past Key_A and gives 'C', 67.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return uint16_t('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return uint16_t('0' + (qtKey - Qt::Key_0));
  // clang-format off
  switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Shift:     return VK_SHIFT;
    case Qt::Key_Control:   return VK_CONTROL;
    case Qt::Key_Alt:       return VK_MENU;
    case Qt::Key_Escape:    return VK_ESCAPE;
    case Qt::Key_Space:     return VK_SPACE;
    case Qt::Key_PageUp:    return VK_PRIOR;
    case Qt::Key_PageDown:  return VK_NEXT;
    case Qt::Key_End:       return VK_END;
    case Qt::Key_Home:      return VK_HOME;
    case Qt::Key_Left:      return VK_LEFT;
    case Qt::Key_Up:        return VK_UP;
    case Qt::Key_Right:     return VK_RIGHT;
    case Qt::Key_Down:      return VK_DOWN;
    case Qt::Key_Delete:    return VK_DELETE;
    default:                return 0;
  }
  // clang-format on
}

TShiftState shiftStateOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  // ssDouble is not set here, since neither argument tells of a double click.
  TShiftState s;
  if (m & Qt::ShiftModifier) s.Include(ssShift);
  if (m & Qt::AltModifier) s.Include(ssAlt);
  if (m & Qt::ControlModifier) s.Include(ssCtrl);
  if (b & Qt::LeftButton) s.Include(ssLeft);
  if (b & Qt::RightButton) s.Include(ssRight);
  if (b & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

TMouseButton mouseButtonOf(Qt::MouseButton button) {
  if (button == Qt::RightButton) return mbRight;
  if (button == Qt::MiddleButton) return mbMiddle;
  // Everything else counts as left, including Qt::NoButton and the extra side buttons.
  return mbLeft;
}
