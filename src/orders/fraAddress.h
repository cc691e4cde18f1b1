#pragma once

#include <QDialog>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TdmBrowserZIV;

// Chooses one of the company's addresses and, under it, one of its contact persons. The cart
// slides it over its list; the address dialog fills its client area with it. Closing it raises
// OnCloseFrame; the owner then reads Mode, AddrID and AttID (both 0 after "Cancel").
class TfraAddress final : public QWidget {
  Q_OBJECT
public:
  explicit TfraAddress(TdmBrowserZIV& browser, QWidget* owner = nullptr);

  // For the cart: at the top, its right edge at x, as high as given, in front of its siblings.
  void ShowFrame(int mode, int right, int height, int32_t addrId, int32_t attId);
  // For the dialog.
  void LoadFrame(int mode, int32_t addrId, int32_t attId);
  void HideFrame();

  int32_t AddrID() const { return fAddrID; }
  int32_t AttID() const { return fAttID; }
  int Mode() const { return fMode; }

  // The parts a test drives.
  QTreeWidget* tree = nullptr;
  QLabel* lblWarning = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnSave = nullptr;
  QCheckBox* chkInactive = nullptr;

signals:
  void OnCloseFrame();

private:
  void fill(int mode, int32_t addrId, int32_t attId);
  void UpdateSelection(QTreeWidgetItem* node);
  void setIcons();

  TdmBrowserZIV& fBrowser;
  int32_t fAddrID = 0;
  int32_t fAttID = 0;
  bool fInit = false;
  int fMode = 0;
};

// "Select address and contact person": the address frame in a modal dialog.
class TdlgAddress final : public QDialog {
  Q_OBJECT
public:
  // True when the user saved a choice; the ids then hold it, else they keep their values.
  static bool Execute(
      TdmBrowserZIV& browser, int mode, int32_t& addrId, int32_t& attId, QWidget* parent = nullptr);

  explicit TdlgAddress(TdmBrowserZIV& browser, QWidget* parent = nullptr);
  TfraAddress* fra = nullptr;
};
