#pragma once

// "Specify aperture table": picks the aperture report of a basic Gerber file among the set's other
// files (or a built-in wheel) and a report layout, and gives the aperture definitions once every
// missing D-code is defined.

#include <QDialog>
#include <QStringList>

#include <functional>

class QIODevice;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TImportFiles;

// True when the definitions define every code: "%ADD" and the code not followed by another digit,
// so that D10 does not count as D1, nor by the mark of a report line the layout could not read.
bool AperturesDefined(const QString& definitions, const QStringList& codes);

class TdlgApertures final : public QDialog {
  Q_OBJECT
public:
  explicit TdlgApertures(QWidget* parent = nullptr);

  void SetImageName(const QString& name) { fImageName = name; }
  void SetAptsMissing(const QString& Value);
  // An entry of the file list; the stream stays the caller's.
  void AddFile(const QString& name, const QString& kind, int tag, QIODevice* stream);
  void ChooseFile(QTreeWidgetItem* item);
  void ChooseParser();
  void UpdateOK();

  QLabel* lblDescr;
  QLabel* lblMissing;
  QTreeWidget* eltFiles;
  QPlainTextEdit* memIn;
  QListWidget* eltParsers;
  QPlainTextEdit* memOut;
  QPushButton* btnOK;
  QPushButton* btnCancel;

private:
  QString fAptsMissing;
  QString fImageName;
  QStringList fMissingList;
};

// Shows the dialog for the set's non-image files; AptText is the output text however the dialog
// was closed; true on OK.
bool SpecifyApertureTable(QString& AptText,
                          const QString& ImageName,
                          TImportFiles* Files,
                          const QString& AptsMissing);
void setAperturesHookForTesting(std::function<int(TdlgApertures&)> hook);
