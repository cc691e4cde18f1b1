#pragma once

// The pictures of the symbol chooser, drawn by the program: each item shows the mark, code or
// field that it places, so that the marks can be told apart at a glance.

#include <QIcon>

// The picture of chooser item index (0 UL mark ... 10 text); a null icon for any other index.
QIcon SymbolChooserIcon(int index);
