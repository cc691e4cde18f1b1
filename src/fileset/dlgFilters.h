#pragma once

// "Link filter manager": enables the built-in link filters and edits the user's own, which live
// in the working copy of the shared filter file; fetched when the dialog opens and posted back
// when it closes after a change.

#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TGerberMenu;
class TdmAccessZIV;

// The drill scales that make sense: 10^k, 25.4 * 10^k and 0.03937 * 10^k for k in -4..4.
bool IsUsualDrillScale(double scale);
// A scale as the filter file keeps it: the 32-bit value widened, up to 15 significant digits,
// with the user's decimal mark (25.4 gives "25.3999996185303"); the filter list reads either mark.
QString DrillScaleText(float scale);

class TdlgFilters final : public QDialog {
  Q_OBJECT
public:
  // access null: the session's connection; offline (or none) nothing is fetched or posted.
  explicit TdlgFilters(TdmAccessZIV* access = nullptr, QWidget* parent = nullptr);
  ~TdlgFilters() override;

  // Entries: text, key (a built-in's configuration key or the section name), built-in or not.
  static bool IsBuiltInKey(const QString& key);
  void SelectFilter(QTreeWidgetItem* item);
  void FillRows(const QString& content);
  // A key press in the row list: the next row (appended after the last), Tab and Enter edit it.
  void RowKey(int key);
  void SetRowLayer(int32_t layerID);
  void CheckScale();
  void New();
  void SaveAs();
  void Save();
  void Delete();
  void SaveRows(const QString& name);
  void SaveEnableFlags();
  bool Changed() const { return fChanged; }
  QTreeWidgetItem* FilterItem(const QString& text) const;

  QTreeWidget* eltFilters;
  QTreeWidget* eltContent;
  QWidget* pnl;
  QLineEdit* edtScale;
  QComboBox* cmbRot;
  QCheckBox* chkMirror;
  QPushButton* btnNew;
  QPushButton* btnSave;
  QPushButton* btnSaveAs;
  QPushButton* btnDelete;
  QPushButton* btnClose;
  QLabel* Label5;
  TGerberMenu* popLayer = nullptr;

protected:
  void done(int r) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void buildLayerMenu();
  void commitSuffixEdit();
  void fillFilters();
  QTreeWidgetItem* addFilter(const QString& text, const QString& key, bool checked, bool added);
  QTreeWidgetItem* addRow(const QString& suffix, int32_t layerID);
  void updateButtons();
  bool online() const;

  TdmAccessZIV* fAccess;
  bool fChanged = false;
  bool fPosted = false;  // the last change reached the server
  bool fFilling = false;
};

// Shows the manager modally.
void ManageFilters(TdmAccessZIV* access = nullptr);
void setFiltersHookForTesting(std::function<int(TdlgFilters&)> hook);
