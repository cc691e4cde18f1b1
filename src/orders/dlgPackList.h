#pragma once

#include "browser/PrtPackInfo.h"

#include <QDialog>
#include <QString>

class MemTable;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// One packing list of a shipment: number, date, tracking links, ship-to address and product
// lines, printed on the default printer or saved as "Packlist <n>.pdf".
class TdlgPackList final : public QDialog {
  Q_OBJECT
public:
  // Shows the list modally; shows nothing when the server has no row for the number.
  static void ShowPackList(int32_t packListNo);

  // Over a fetched pack-list table (the backend module's; read again when printing).
  explicit TdlgPackList(MemTable& packList, QWidget* parent = nullptr);

  // The record that prints: the office from the first row, the ship-to address from its fields,
  // one line per product line of the tree.
  TPrtPackInfo PackInfo() const;
  // The two buttons: false when nothing was printed or written.
  bool btnPrintClick();
  bool btnPdfClick();
  void lblTrackLinkClick(const QString& link);

  QLabel* lblPackListNr() const { return fNumber; }
  QLabel* lblDate() const { return fDate; }
  QLabel* lblTrack() const { return fTrack; }
  QPlainTextEdit* mem() const { return fMem; }
  QTreeWidget* elt() const { return fElt; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  MemTable& fds;  // the backend module's pack-list table
  QLabel* fNumber;
  QLabel* fDate;
  QLabel* fTrack;
  QPlainTextEdit* fMem;
  QTreeWidget* fElt;
  QPushButton* fPrint;
  QPushButton* fPdf;
};
