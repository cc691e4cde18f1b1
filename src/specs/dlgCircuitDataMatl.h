#pragma once

#include "product/trnCompactBuild.h"
#include "specs/CircuitDataMatl.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

// "CircuitData material database": pages through the public materials catalogue, shows the
// materials of the wanted kind grouped by material group and returns the chosen one.
class TdlgCircuitDataMatl final : public QDialog {
  Q_OBJECT
public:
  // For adhesive, air gap and other layers: "No materials of this type available" and false.
  // On OK m becomes the chosen material and the result is true.
  static bool Execute(TCBDMatl& m, TCBDLayerStyle s);

  explicit TdlgCircuitDataMatl(QWidget* parent = nullptr);
  ~TdlgCircuitDataMatl() override;

  void SetStyle(TCBDLayerStyle s);
  void SetBase(const QString& base) { fBase = base; }
  // Loads every page and fills the tree; closes the dialog (rejected) on an error or Cancel. The
  // window stays responsive meanwhile: each page is awaited in a local loop.
  void Load();
  TCBDMatl MatlRec() const;
  // Shows a material list as loading would (benchmarks and demos).
  void ShowMaterials(cdcatalogue::TCDMatls matls);

  const cdcatalogue::TCDMatls& Matls() const { return FMatls; }
  int32_t Requests() const { return fRequests; }
  bool Loading() const { return fLoading; }

  QTreeWidget* elt;
  QLabel* pnlBottom;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QProgressBar* bar;

public slots:
  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  // The body of one page, or false with the transport's error text.
  bool fetch(int32_t page, QByteArray& body, QString& error);
  void fillTree();
  void failed(const QString& message, bool error);
  void eltFocus();

  cdcatalogue::TCDMatls FMatls;
  TCBDLayerStyle FStyle = clsDielectric;
  int32_t FPage = 1;
  QString fBase;
  QStringList fMsgs;
  QNetworkAccessManager* fNet;
  QNetworkReply* fReply = nullptr;  // the page being fetched; owned by fNet
  QTimer* tim;
  int32_t fRequests = 0;
  bool fLoading = false;
  bool fCancelled = false;
  bool fStarted = false;
};
