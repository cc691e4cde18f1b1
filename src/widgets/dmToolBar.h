#pragma once

#include <QColor>

class QMainWindow;
class QToolBar;
class QTreeView;
class QWidget;

// The one tool-bar styler of the program: module windows colour their forms, title panels,
// trees and tool bars through it, so they all wear the program's style. Every office style
// number draws in the colours of "Smokey Quartz Kamri"; the number is kept for the callers.
class TdmToolBar {
public:
  // The shared styler, made on first use.
  static TdmToolBar& Instance();

  // Makes the styler when missing and selects its office style (the modules pass 7).
  static void SelectStyle(int style);
  // A window's style: office style 1 for the program's main form; a module window keeps the
  // styler's style (7 when no window made it yet).
  static void SelectFormStyle(bool mainForm);
  // Colours a window and styles its tool bars, dock panels and title panels.
  static void StyleForm(QWidget& form);
  // A title panel: the gradient band with bold text over a module's panel.
  static void StyleTitle(QWidget& title);
  // A tree: the list colours, alternating rows, no frame.
  static void StyleElXTree(QTreeView& tree);
  // A tool bar: the dock gradient, icon size and button style.
  static void StyleBar(QToolBar& bar);
  // Lays out a tool bar's controls again after some were shown, hidden or resized.
  static void barResize(QToolBar& bar);
  // Keeps a window's top tool bars in as many rows as its width needs, now, whenever it is
  // resized and whenever a bar's buttons change: a row wider than the window hides its last
  // buttons behind the tool bar's "»".
  static void WrapBars(QMainWindow& form);

  int Style() const { return fStyle; }
  // The colours frames read to paint their own panels and grids.
  QColor DockColor() const;
  QColor DockGradientEnd() const;
  QColor Color() const;
  QColor GradientEnd() const;
  QColor TextColor() const;

private:
  TdmToolBar() = default;
  int fStyle = 7;
};
