#pragma once

#include <memory>

class QMainWindow;
class QMenu;
class QToolBar;

// A tool bar's own menu: "Add or Remove Buttons" takes any of its buttons off the bar and puts
// it back in its place; "Options" shows or hides the window's bars and panels.
std::unique_ptr<QMenu> ToolBarMenu(QMainWindow& window, QToolBar& bar);

// Offers the bar's menu on a right click.
void OfferToolBarMenu(QMainWindow& window, QToolBar& bar);
