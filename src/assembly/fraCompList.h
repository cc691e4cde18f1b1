#pragma once

// The component list frame: the rows of CompList as a tree with two status icons per row, the
// summary counters, the designator filter and the six hiding toggles.

#include "assembly/CompList.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfraCompList final : public QWidget {
  Q_OBJECT
public:
  explicit TfraCompList(QWidget* owner = nullptr);
  ~TfraCompList() override;

  void Clear();
  void Populate(TQelStepItem& step);
  void PropagateAlerts();
  bool UpdateProd(TtrnProduct& prod) const { return fList.UpdateProd(prod); }
  int BOM(int mode, QStringList& list) const { return fList.BOM(mode, list); }
  // The list into a grid: columns sized to their contents, the ID column hidden below mode 10.
  int BOM(int mode, QTableWidget& grid) const;
  static std::unique_ptr<QBuffer> Report(TQelStepItem& step, int mode, int fmt) {
    return CompList::Report(step, mode, fmt);
  }

  void Focus(int idx) { fList.Focus(idx); }
  void Focus(const QString& d, bool b) { fList.Focus(d, b); }
  bool FocusNextComponent() { return fList.FocusNextComponent(); }
  void FocusParent() { fList.FocusParent(); }

  // The rows and their questions (see CompList).
  const CompList& List() const { return fList; }
  CompList& ListRef() { return fList; }  // for the window that edits the rows' components
  int Count() const { return fList.Count(); }
  TQelFeComponent* Comp(int idx, int lvl) const { return fList.Comp(idx, lvl); }
  TQelFeComponent* FocusedComp() const { return fList.FocusedComp(); }
  TQelFeComponent* FocusedParent() const { return fList.FocusedParent(); }
  bool Selected(int idx) const { return fList.Selected(idx); }
  int SelectedCount() const { return fList.SelectedCount(); }

  bool Alt() const { return fAlt; }
  void SetAlt(bool v) { fAlt = v; }
  bool Ctrl() const { return fCtrl; }
  void SetCtrl(bool v) { fCtrl = v; }
  std::function<void(QObject* sender)> OnDblClick;
  std::function<void(QObject* sender)> OnFocused;

  // The controls, for the windows that embed the frame and for tests.
  QTreeWidget* tree() const { return eltComps; }
  QLineEdit* filterEdit() const { return edtFilter; }
  QTimer* filterTimer() const { return fTimer; }
  // Applies a pending filter text now instead of when the delay runs out.
  void flushFilterTimer();
  QToolButton* toggle(int i) const;  // btnPnP, btnNon, btnDNP, btnFid, btnGreen, btnBlue
  QLabel* counterLabel(const QString& name) const;  // "lblTopL", ...

  static QIcon statusIcon(int code);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void applyFilter();
  void showRows();  // the tree from the rows
  void fitColumns();
  void showHidden();
  void showCounters();
  void followFocus();
  void treeFocusChanged();

  CompList fList;
  std::vector<QTreeWidgetItem*> fItems;  // by flat index; owned by the tree
  bool fAlt = false;
  bool fCtrl = false;
  bool fSyncing = false;
  QTreeWidget* eltComps = nullptr;
  QLineEdit* edtFilter = nullptr;
  QTimer* fTimer = nullptr;
  QToolButton* fToggles[6] = {};
  QLabel* fFilterNote = nullptr;
};
