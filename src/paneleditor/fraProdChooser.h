#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class MemTable;
class ProdChooserModel;
class QCheckBox;
class QLabel;
class QTreeView;
class TQelBoard;
class TtrnProduct;
struct ChooserRow;

// The panel editor's product chooser: the company's board products that can share a panel with
// the key product, with how many of each the panel holds. A product is added to the panel by
// double-click or by dragging it onto the viewer (the drag carries the viewer's product-number
// MIME type). Office users see a picture of the focused product.
class TfraProdChooser final : public QWidget {
  Q_OBJECT
public:
  // The list's rows; the default asks the session's server (browser/chooserproducts).
  using RowSource = std::function<std::vector<ChooserRow>()>;
  // The picture of a product by number; the default opens the product and draws it.
  using PictureSource = std::function<QImage(const QString& prodNr)>;

  explicit TfraProdChooser(QWidget* parent = nullptr, RowSource rows = {});
  ~TfraProdChooser() override;

  // Fetches the list again (one call, one fill, one sort); raises the server's error. The list
  // is fetched by itself when the chooser is first shown.
  void Refresh();

  // The panel editor's board, not owned; null when it has none.
  void SetBoard(TQelBoard* ABoard);
  TQelBoard* Board() const { return fBoard; }

  // 0 background, 1 gradient start, 2 gradient end (of the title).
  void SetColor(int index, const QColor& color);
  QColor Color(int index) const { return fColors.at(size_t(index)); }

  // The focused product's number; "" when none.
  QString SelectedProductNr() const;
  QModelIndex FocusedItem() const;

  // The counts of boards per product on the board's panel.
  void UpdateCounts();
  void SetShowPanels(bool show);
  bool ShowPanels() const;
  // The key product's build-up, legend, solder mask and finish filter the list.
  void SetKeyProductNr(const TtrnProduct& AProduct);

  void SetShowPictures(bool show);
  void SetPictureSource(PictureSource source) { fPictures = std::move(source); }

  QTreeView* Tree() const { return fTree; }
  ProdChooserModel* Model() const { return fModel; }
  QLabel* Picture() const { return fPicture; }

signals:
  void DblClick();
  void StartDrag();
  void EndDrag();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void applyColors();
  void showPicture();

  RowSource fRows;
  PictureSource fPictures;
  ProdChooserModel* fModel;
  QTreeView* fTree;
  QLabel* fTitle;
  QCheckBox* fPanels;
  QLabel* fPicture;
  TQelBoard* fBoard = nullptr;  // the panel editor's
  std::array<QColor, 3> fColors;
  bool fShowPictures = false;
  bool fLoaded = false;
  bool fLoadQueued = false;  // a load waits for the show to return
  QHash<QString, QImage> fPictureCache;
  QString fKeepFocus;  // the focused product while the list is rebuilt
};
