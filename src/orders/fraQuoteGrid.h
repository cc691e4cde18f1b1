#pragma once

#include "pricing/trnPriceCalendar.h"

#include <QGroupBox>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QRadioButton;
class QTableWidget;
class TtrnProduct;

// A titled group of check items in columns. An item shows plain text, or a link ("Click", or a
// value the user chose) beside its check box. Every change of a check state, by the user or by
// the program, raises checkChanged, so the owner's limit rule always runs.
class CheckLinkGroup final : public QGroupBox {
  Q_OBJECT
public:
  CheckLinkGroup(const QString& title, int columns, const QStringList& items, QWidget* parent);

  int Count() const { return int(fItems.size()); }
  QString ItemText(int i) const { return fItems.at(size_t(i)).text; }  // without tags
  bool IsLink(int i) const { return fItems.at(size_t(i)).link; }
  void SetItem(int i, const QString& text, bool link);
  bool Checked(int i) const;
  void SetChecked(int i, bool on);
  int CheckedCount() const;
  QCheckBox* Box(int i) const { return fItems.at(size_t(i)).box; }
  QLabel* Label(int i) const { return fItems.at(size_t(i)).label; }

signals:
  void checkChanged(int index);
  void anchorClicked(int index);

private:
  struct Item {
    QString text;
    bool link = false;
    QCheckBox* box = nullptr;
    QLabel* label = nullptr;
  };
  std::vector<Item> fItems;
};

// The lead times and quantities of a quotation and one price per (lead time, quantity) cell. It
// never evaluates: the quotation frame writes the cell quotes and reads the selection.
class TfraQuoteGrid final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMaxDays = 6;
  static constexpr int kMaxQtys = 8;

  explicit TfraQuoteGrid(QWidget* parent = nullptr);

  // The checked items' values above 0 in working days, ascending; quantities in order units
  // (panels when "Boards" is chosen). Never more than 6 and 8.
  std::vector<int32_t> Days() const;
  std::vector<int32_t> Qtys() const;
  int32_t DayCnt() const { return int32_t(Days().size()); }
  int32_t QtyCnt() const { return int32_t(Qtys().size()); }
  QString DayStr() const;
  QString QtyStr() const;
  void SetDayStr(const QString& s);
  void SetQtyStr(const QString& s);

  int32_t SelCol() const;  // the selected lead time (1-based); 0 without a selection
  int32_t SelRow() const;  // the selected quantity (1-based); 0 without a selection
  TtrnPriceQuote SelQuote() const;
  const TtrnPriceQuoteArray& Quotes() const { return fQuotes; }
  void SetQuotes(const TtrnPriceQuoteArray& quotes);
  TtrnProduct* Product() const { return fProduct; }
  void SetProduct(TtrnProduct* product);

  void Clear();
  void Refresh();
  void SelectCell(int32_t col, int32_t row);
  // Writes a price worked out elsewhere (the panel price calculator's total) into the selected
  // cell, or the first cell when the selection holds no lead time and quantity; that cell is then
  // selected. False, with nothing written, while no lead time or no quantity is checked. The cell
  // quotes stay as they are: the next pricing or redraw shows them again.
  [[nodiscard]] bool InsertPrice(float price);
  bool IsReady() const { return DayCnt() > 0 && QtyCnt() > 0; }
  // The quantity box's check: "\"<text>\" is not a valid integer value" for anything else.
  static bool IsInt(const QString& text, QString& message);
  // The mode the price engine gets: 0 total, 1 per ordered unit, 2 per board, 3 per dm².
  int32_t DisplayMode() const;

  // The handlers, public so tests drive them as the widgets do.
  void cgDayCheckboxAnchorClick();
  void cgQtyCheckboxAnchorClick(int index);
  void dtpDateSelected(const QDate& date);
  bool eventFilter(QObject* watched, QEvent* event) override;  // the picker's pop-up closing

  // The parts, for the owner and for tests.
  CheckLinkGroup* cgDay;
  CheckLinkGroup* cgQty;
  QTableWidget* grid;
  QGroupBox* rgMode;
  QGroupBox* rgPanels;
  QRadioButton* rbPanels;
  QRadioButton* rbBoards;
  QDateEdit* dtp;
  QCheckBox* chkNoStart;

signals:
  void OnCellSelect(QObject* sender);
  void OnChkChange(QObject* sender);

private:
  static int32_t itemValue(const QString& text);
  bool boardsChosen() const;
  int32_t orderUnits(int32_t value) const;
  void cgDayCheckBoxClick(int index);
  void cgQtyCheckBoxClick();
  void buildDayHeaders();
  void buildModes(const QStringList& captions);
  void writeSelection(CheckLinkGroup& group, const QString& s, bool days);
  void enforceLimit(CheckLinkGroup& group, int limit);

  QButtonGroup* fModes;
  bool fLoading = false;
  bool fRebuilding = false;         // a limit rule or a selection write is unchecking items
  TtrnProduct* fProduct = nullptr;  // the quotation frame's; not owned
  TtrnPriceQuoteArray fQuotes;
};
