#pragma once

#include <QDialog>
#include <QString>

class TdmAccessZIV;

// Remote support: who at the user's sales office arranges a remote session and how to reach
// them. The program starts no remote-control tool itself.
class TdlgTeamViewer final : public QDialog {
  Q_OBJECT
public:
  static void Execute(TdmAccessZIV* access);
  explicit TdlgTeamViewer(TdmAccessZIV* access, QWidget* parent = nullptr);
  // The dialog's text (HTML) for the session's office; offline, how to reach support later.
  static QString contactText(TdmAccessZIV* access);
};
