// Compiled against each model target's include path by the layering tests: the widget header
// must not be found there.
#include <QWidget>

int widgetInModelProbe() {
  return sizeof(QWidget);
}
