#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class MemTable;
class TtrnProduct;

// One board product of the chooser's list, as the chooser resource answers it.
struct ChooserRow {
  int32_t ProductID = 0;
  QString ProductNumber;
  QString Name;
  QString Article;
  QString Description;
  int32_t ProductTypeID = 0;
  double SizeX = 0;  // mm, as the specification text gives it
  double SizeY = 0;
  int32_t Layers = 0;
  int32_t StyleID = 0;
  QString Buildup;
  int32_t LegendTopID = 0;
  int32_t LegendBotID = 0;
  int32_t SolderTopID = 0;
  int32_t SolderBotID = 0;
  int32_t FinishID = 0;

  bool IsPanel() const;
  // The short side fits a frame margin of MaxSize mm (the board lies along the frame).
  bool FitsIn(float MaxSize) const;
};

// The chooser's rows: filled once and sorted by number, then shown through a filter (panels
// shown or not, products that can share a panel with the key product) without touching the
// rows. Whether a product can join the key product is the product model's own rule
// (TtrnProduct::IsConflict), asked once per distinct build and once per distinct colours and
// finish.
class ProdChooserModel final : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { colNumber, colName, colSize, colCount, colBuildup, colCountAll };

  explicit ProdChooserModel(QObject* parent = nullptr);
  ~ProdChooserModel() override;

  // The rows of a chooser resource's table.
  static std::vector<ChooserRow> RowsFromTable(MemTable& table);
  void SetRows(std::vector<ChooserRow> rows);

  // The key product whose build-up, legend, solder mask and finish every listed product must
  // share; null lists all.
  void SetKeyProduct(const TtrnProduct* key);
  void SetShowPanels(bool show);
  bool ShowPanels() const { return fShowPanels; }
  // Only the products that fit a frame margin of MaxSize mm, never panels; below 0 no limit.
  void SetMaxSize(float MaxSize);
  // How many boards of each product number the shown panel holds.
  void SetCounts(const QHash<QString, int>& counts);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

  const ChooserRow& Row(int visibleRow) const {
    return fRows[size_t(fVisible[size_t(visibleRow)])];
  }
  int TotalCount() const { return int(fRows.size()); }
  // The shown row of a product number; -1 when it is not shown.
  int VisibleRowOf(const QString& prodNr) const;

private:
  void applyFilter();
  bool passes(const ChooserRow& row);

  std::vector<ChooserRow> fRows;
  std::vector<int> fVisible;  // indexes into fRows, in their order
  std::unique_ptr<TtrnProduct> fKey;
  std::unique_ptr<TtrnProduct> fCandidate;  // scratch record for the key's rule
  QHash<QString, bool> fStackJoins;   // the rule's stack-up answer per kind, style and build-up
  QHash<quint64, bool> fColourJoins;  // its colour and finish answer per legends, masks and finish
  QHash<QString, int> fCounts;
  bool fShowPanels = false;
  float fMaxSize = -1;
};
