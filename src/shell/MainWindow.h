#pragma once

#include <QMainWindow>
#include <QString>

// "Tarnis Quorvane for Engineers": the program's title and its main window's caption.
QString applicationTitle();

// The main window. Its panes (product browser, cart, product viewer) and commands join as the
// modules behind them are built; until then it holds an empty work area and a status bar.
class MainWindow final : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindow(QWidget* parent = nullptr);
};
