#pragma once

#include "specs/StackCatalogue.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class HtmlGridDelegate;
class QLabel;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class TfraStackCustom;

// The left half of the stack-up dialog: the standard builds of one layer count as a table of
// links, the builds the company's products use, and the custom build editor. Whatever is picked
// is reported through OnShowBuild(description, build text, stack-up ID); empty texts with ID 0
// mean nothing is chosen.
class TfraStackSelector final : public QWidget {
  Q_OBJECT
public:
  // A company build: the build text ("Buildup") and the products that use it ("prods").
  using CompanyBuild = std::pair<QString, QString>;
  // Where the company builds come from (nothing set: the backend), asked on every refill of the table.
  using CompanyBuildsFn = std::function<std::vector<CompanyBuild>(int32_t company)>;
  static CompanyBuildsFn SetCompanyBuildsForTesting(CompanyBuildsFn fn);

  explicit TfraStackSelector(QWidget* parent = nullptr);
  ~TfraStackSelector() override;

  int32_t Layers() const { return fLayers; }
  void SetLayers(int32_t v);
  bool ShowAll() const { return fShowAll; }
  void SetShowAll(bool v);
  int32_t BrvCo() const { return fBrvCo; }
  void SetBrvCo(int32_t v);
  TfraStackCustom* Cust() const { return fCust; }
  bool IsStdTol() const;
  bool IsSymmetric() const;
  void ShowCustom(bool b, const QString& CBD);

  void tabChange();
  void eltLinkClick(const QString& link);
  void eltCustItemFocused(QTreeWidgetItem* item);
  // The catalogue table again (tests and benchmarks time it).
  void FillBuilds();
  bool CustomTabSelected() const;

  QTabBar* tab;
  QLabel* lbl;
  QWidget* pnl;
  QTreeWidget* elt;
  QTreeWidget* eltCust;
  HtmlGridDelegate* delegate;

signals:
  void OnShowBuild(const QString& Descr, const QString& Build, int32_t ID);

private:
  bool passes(const TStackRec& rec) const;
  void FillCompanyBuilds();
  void raiseCustom();
  int32_t tabIndex(const QString& caption) const;
  void setTab(int32_t index);

  TStackRecs fRecs;
  TfraStackCustom* fCust;
  int32_t fBrvCo = 0;
  int32_t fLayers = -1;
  bool fShowAll = false;
};
