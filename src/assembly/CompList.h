#pragma once

// The rows behind the component list frame: classes, the distinct components of each class and
// their placed instances, with their status codes, the summary counters, the filter and the
// tab-separated lists. No widgets here: the frame shows these rows, and the manufacturing package
// builds its placement and item lists from them without a window.

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TQelFeComponent;
class TQelStepItem;
class TtrnProduct;

// The fourteen status codes a row shows as two icons.
enum CompStatus : int {
  csTopNonPnp = 0,
  csTopPnp = 1,
  csTopDnp = 2,
  csTopFid = 3,
  csBotOffset = 4,  // the four states again on the bottom side
  csNotApproved = 8,
  csPnpApproved = 9,
  csBomApproved = 10,
  csBomIdentified = 11,
  csAllPlaced = 12,
  csAllBom = 13,
};

enum class CompRowKind : uint8_t { Class, Component, Instance };

struct CompListRow {
  CompRowKind kind = CompRowKind::Class;
  int parent = -1;      // flat index; -1 for class rows
  QList<int> children;  // flat indexes
  QString caption;
  QString hint;                     // component rows: the description
  int32_t tag = -1;                 // the component's ID; -1 for class rows
  TQelFeComponent* comp = nullptr;  // owned by the step; null for class rows
  int side = 0;                     // 0 top, 1 bottom
  int count = 0;                    // class: component rows; component: instance rows
  QString cell1;                    // the count, or an instance's rotation text
  int32_t x = 0;                    // location in nanometres
  int32_t y = 0;
  int code1 = 0;
  int code2 = 0;
  bool ownStyle = false;  // an alerted instance
  bool redBold = false;   // drawn in bold red: alerted, or above an alerted instance
  bool hidden = false;
  bool selected = false;
};

// Toggles of the filter: each hides one kind of row.
struct CompListToggles {
  bool pnp = false;    // in pick-and-place data
  bool non = false;    // not in pick-and-place data
  bool dnp = false;    // do not place
  bool fid = false;    // fiducial marks
  bool green = false;  // BOM-approved
  bool blue = false;   // placement-approved
  bool any() const { return pnp || non || dnp || fid || green || blue; }
};

class CompList {
public:
  CompList();
  ~CompList();

  void Clear();
  void Populate(TQelStepItem& step);
  void PropagateAlerts();
  bool UpdateProd(TtrnProduct& prod) const;

  // Filtering. The text is expanded by ExpandDesignatorRanges; ranges too large to expand stay one
  // entry and are handed back in tooLargeRanges.
  void SetFilterText(const QString& text) { fFilterText = text; }
  const QString& FilterText() const { return fFilterText; }
  CompListToggles& Toggles() { return fToggles; }
  void Filter();
  QStringList tooLargeRanges() const { return fTooLarge; }

  // The lists: header line first; returns the column count, 0 for an unknown mode.
  int BOM(int mode, QStringList& list) const;
  // Modes 10 and 11 of a step as tab text (fmt 0, Windows-1252, CR LF) or a spreadsheet (fmt 1).
  // Null for other modes or formats, a step without components or a list without data rows.
  static std::unique_ptr<QBuffer> Report(TQelStepItem& step, int mode, int fmt);
  // The spreadsheet writer for Report's fmt 1: cells by row; empty result: no file produced.
  using SheetWriter = std::function<QByteArray(const QList<QStringList>& cells)>;
  static SheetWriter setSheetWriter(SheetWriter writer);

  // Rows and their questions; out-of-range indexes give null, 0, -1 or false.
  int Count() const { return int(fRows.size()); }
  const CompListRow& Row(int idx) const { return fRows[size_t(idx)]; }
  bool Valid(int idx) const { return idx >= 0 && idx < Count(); }
  TQelFeComponent* Comp(int idx, int lvl = 0) const;
  TQelFeComponent* Child(int idx, int child) const;
  int ChildCount(int idx) const;
  int ActiveChildCount(int idx) const;
  bool IsClass(int idx) const { return Valid(idx) && Row(idx).kind == CompRowKind::Class; }
  bool IsComponent(int idx) const { return Valid(idx) && Row(idx).kind == CompRowKind::Component; }
  bool IsInstance(int idx) const { return Valid(idx) && Row(idx).kind == CompRowKind::Instance; }
  int Lay(int idx) const { return IsInstance(idx) ? Row(idx).side : -1; }

  // Focus and selection, as the frame's tree shows them.
  int Focused() const { return fFocused; }
  void Focus(int idx);
  void Focus(const QString& d, bool b);
  bool FocusNextComponent();
  void FocusParent();
  void ClearFocus() { setFocused(-1); }
  TQelFeComponent* FocusedComp() const;
  TQelFeComponent* FocusedParent() const;
  TQelFeComponent* FocusedInstComp(int idx) const;
  int FocusedInstCount() const;
  int FocusedInstLay(int idx) const;
  int FocusedLay() const { return Lay(fFocused); }
  bool FocusedIsClass() const { return IsClass(fFocused); }
  bool FocusedIsComponent() const { return IsComponent(fFocused); }
  bool FocusedIsInstance() const { return IsInstance(fFocused); }
  void SetSelected(int idx, bool on);
  // An instance row's own red text (its alert); PropagateAlerts carries it to the rows above.
  void SetOwnStyle(int idx, bool on);
  bool Selected(int idx) const { return Valid(idx) && Row(idx).selected; }
  int SelectedCount() const;
  bool SelectedParent(int idx) const { return Valid(idx) && Selected(Row(idx).parent); }
  // Called after the focus moved (the frame follows it in its tree).
  std::function<void()> onFocusChanged;

  // Summary counters: "L" counts rows in the list, "A" those whose component is BOM-approved.
  int CntTopL = 0, CntTopA = 0;
  int CntBotL = 0, CntBotA = 0;
  int CntPthL = 0, CntPthA = 0;
  int CntDnpL = 0, CntDnpA = 0;
  int CntFidL = 0, CntFidA = 0;
  int CntUniqL = 0, CntUniqA = 0;

private:
  void recount();
  void setFocused(int idx);
  int componentRowOf(int idx) const;  // the component row of a component or instance row
  bool counted(const CompListRow& instance) const;
  QString placementLine(const CompListRow& r) const;

  int listComponents(QStringList& list) const;
  int listSuppliers(QStringList& list) const;
  int listPlacementGroups(QStringList& list) const;
  int listSolderTemps(QStringList& list) const;
  int listPlacement(QStringList& list) const;
  int listItems(QStringList& list) const;

  std::vector<CompListRow> fRows;  // flat order: a parent before its sub-rows
  int fFocused = -1;
  QString fFilterText;
  CompListToggles fToggles;
  QStringList fTooLarge;
};

// The caption and description of a component row.
void CompCaption(const TQelFeComponent& c, QString& caption, QString& descr);
