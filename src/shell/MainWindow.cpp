/*
 * Builds the main window around an empty, named work area.
 */
#include "shell/MainWindow.h"

#include <QStatusBar>
#include <QWidget>

QString applicationTitle() {
  return QStringLiteral("Tarnis Quorvane for Engineers");
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(applicationTitle());
  // The window is the parent, so Qt deletes the work area with it.
  auto* workArea = new QWidget(this);
  workArea->setObjectName(QStringLiteral("workArea"));
  setCentralWidget(workArea);
  statusBar()->setSizeGripEnabled(true);
  resize(1280, 800);
}
