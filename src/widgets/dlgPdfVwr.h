#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QPdfDocument;
class QPdfView;
class TSendMail;

// Shows a PDF held in memory, with print, save and mail. The caller keeps the bytes; the mail
// record, when given, is filled with the PDF as its attachment and sent from here.
class TdlgPdfVwr final : public QDialog {
  Q_OBJECT
public:
  // False when the PDF cannot be shown ("Unable to display PDF document" was told).
  static bool Execute(const QByteArray& APdf, const QString& APdfName, TSendMail* AMail);
  // A PDF file in a window of its own (not modal, freed when closed) that offers the desktop's
  // viewer too; false, with nothing shown, when the file is no PDF this view reads.
  static bool ShowFile(const QString& path);

  TdlgPdfVwr(const QByteArray& pdf,
             const QString& name,
             TSendMail* mail,
             QWidget* parent = nullptr);
  ~TdlgPdfVwr() override;
  bool loaded() const;

  // The commands of the buttons. saveTo writes the bytes exactly as given.
  bool save();
  bool saveTo(const QString& path);
  void print();
  bool mail();
  // The button "Open in desktop viewer" for the file the bytes came from.
  void offerDesktopViewer(const QString& path);
  QPdfDocument* document() const { return fDocument; }

private:
  QByteArray fPdf;
  QString fName;
  TSendMail* fMail;  // the caller's; may be null
  QPdfDocument* fDocument;
  QPdfView* fView;
  QDialogButtonBox* fButtons;
};
