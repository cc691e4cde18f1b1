#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class HtmlGridDelegate;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;
class TtrnProduct;

// Lets a user with free-price or office rights change the price-relevant properties of a
// modified copy of a board or stencil: specifications and statistics for boards, one grid for
// stencils. Every accepted change goes into the product and raises OnChanged; the product is
// never stored.
class TfraProdFreePrice final : public QWidget {
  Q_OBJECT
public:
  // The editor kind of a value cell.
  enum class CellKind { ReadOnly, List, Decimal, Unsigned, Check };

  explicit TfraProdFreePrice(QWidget* owner = nullptr);

  TtrnProduct* Product() const { return fProduct; }
  void SetProduct(TtrnProduct* product);
  void tabChange();

  // What each value cell edits, and the items of its list.
  CellKind SpecsKind(int row) const;
  CellKind StatsKind(int row) const;
  CellKind StencilKind(int row) const;
  static QStringList FinishItems();
  static QStringList ViaFillItems();
  static QStringList FrameTypeItems();
  // The list index that shows a finish ID (-1 for one the list does not hold).
  static int FinishIndex(int32_t finishId);
  static int32_t FinishIdOf(int index);

  // The edits as the editors finish them; public so tests drive them as the grids do.
  void gridSpecsCellEditDone(int row, const QString& text);
  void gridStatsCellEditDone(int row, const QString& text);
  void gridStencilCellEditDone(int row, const QString& text);
  void gridSpecsListChanged(int row, int index);
  void gridStencilListChanged(int index);
  void gridSpecsCellAnchorClick(const QString& href);

  // The free stack-up chooser: "-1" when cancelled, else "<style ID>=<name>"; the build-up text
  // may come back changed. Tests install a scripted one.
  std::function<QString(int32_t layers, QString& buildup, bool allowOffice)> chooseStackup;
  bool allowOffice = false;  // the user's right, handed to the chooser

  QTabBar* tab;
  QTableWidget* gridSpecs;
  QTableWidget* gridStats;
  QTableWidget* gridStencil;

signals:
  void OnChanged(TtrnProduct* product);

private:
  void FillSpecs();
  void FillStats();
  void FillStencil();
  void setValue(QTableWidget* grid, int row, const QString& text);
  void setCheck(QTableWidget* grid, int row, bool on);
  void checkClicked(QTableWidget* grid, QTableWidgetItem* item);
  void changed();
  QString stackupHtml() const;
  bool fFilling = false;  // the grids are being filled: check boxes changing are no edits

  HtmlGridDelegate* fLinks;
  TtrnProduct* fProduct = nullptr;  // the wrapper's copy; not owned
};
