#pragma once

struct HistoryGrid;
class HtmlGridDelegate;
class QTableWidget;
class QWidget;

// A read-only grid whose cells are drawn as HTML by the shell's delegate (links clickable).
QTableWidget* NewHistoryGrid(QWidget* parent, HtmlGridDelegate** delegate = nullptr);
// Replaces the grid's rows and layout with the content (GridSetup and GridAddRow).
void ShowHistoryGrid(QTableWidget& grid, const HistoryGrid& content);
