#pragma once

#include <QWidget>

#include <functional>

class QTabBar;
class QTableWidget;
class TtrnProduct;

// The read-only property sheet of a product in tabs (general, specifications, statistics and
// options as the kind has them). The selected tab's caption is kept across products.
class TfraProdProps final : public QWidget {
  Q_OBJECT
public:
  explicit TfraProdProps(QWidget* parent = nullptr);

  void SetProduct(TtrnProduct* P);  // not owned
  TtrnProduct* Product() const { return fProduct; }
  // Asked to locate a product by its number (the "based on" anchors); unset, no anchors.
  void SetOnLocate(std::function<void(const QString&)> handler) { fOnLocate = std::move(handler); }
  void tabChange();
  void gridCellAnchorClick(const QString& anchor);
  QStringList TabCaptions() const;

  QTabBar* tab;
  QTableWidget* grid;

private:
  TtrnProduct* fProduct = nullptr;
  std::function<void(const QString&)> fOnLocate;
  bool fFilling = false;
};
