#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class ProductBrowser;
class TQelBoard;
class TTQProduct;
class TfraProdSpecs;

// The main window's product viewer pane: the detail page for the browser's selected product,
// with the product's board and file list fetched from the server. The pane keeps its own copy of
// the browser's row, so a refreshed browser never leaves the page on a freed product.
class ProductDetailPane final : public QWidget {
  Q_OBJECT
public:
  explicit ProductDetailPane(QWidget* parent = nullptr);
  ~ProductDetailPane() override;

  // Shows a product (nullptr: none); raises nothing: a board that cannot be read shows no step.
  void ShowProduct(const TTQProduct* product);
  const TTQProduct* Shown() const { return fProduct.get(); }
  // Shows the browser's selected product from now on; a published variant refreshes the
  // browser, and a product number the page asks for is selected there.
  void Follow(ProductBrowser& browser);
  TfraProdSpecs* Page() const { return fPage; }

protected:
  // The pane follows the width of the place it is shown in (the dock's scrolled area).
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void fitWidth();

  TfraProdSpecs* fPage;
  std::unique_ptr<TTQProduct> fProduct;
  std::unique_ptr<TQelBoard> fBoard;
  QStringList fFiles;
};
