#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

// The about box: the program, its version and build, and the libraries it is built on with
// their licences.
class TAboutBox final : public QDialog {
  Q_OBJECT
public:
  // userLines (the signed-in account, say) follow the program's text, one a line.
  static void Execute(const QStringList& userLines = {});
  explicit TAboutBox(QWidget* parent = nullptr, const QStringList& userLines = {});
  // The box's text (HTML).
  static QString aboutText();
};
