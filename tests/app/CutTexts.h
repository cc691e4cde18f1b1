#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The texts of a shown window that a reader sees cut short: a label, button, line edit's value or
// hint, group or dock title wider than its widget or clipped by its parents; a column header or a
// list cell narrower than its text while its view still has room for the column to grow; the
// window's own title wider than the window's title bar can show. One line per text, naming it and
// the pixels it needs and has.
QStringList cutTexts(QWidget& window);

