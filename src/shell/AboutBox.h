#pragma once

#include <QDialog>
#include <QString>

// The about box: the program, its version and build, and the libraries it is built on with
// their licences.
class TAboutBox final : public QDialog {
  Q_OBJECT
public:
  static void Execute();
  explicit TAboutBox(QWidget* parent = nullptr);
  // The box's text (HTML).
  static QString aboutText();
};
