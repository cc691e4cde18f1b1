#pragma once

#include "drawings/ProductionJob.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TPdfDoc;
class TQelLayerItem;
class TQelStepItem;
class TtrnProduct;

// The production traveller: job table, process table, the last page with material, edge
// figures and drill tool lists, then the stack-up and one drill template per drill layer.
// Page numbers are known before anything is drawn: the process rows and the drill lists are
// laid out first, so "Page n of m" and every "page ##" name pages that exist.
class TPDFManuf {
public:
  TPDFManuf(TPdfDoc* pdf, TQelStepItem* step, const TProductionJobRec& job, TtrnProduct* prod,
            const TLangRecSet& lang);
  ~TPDFManuf();

  static void DrawManuf(TPdfDoc* pdf, TQelStepItem* AStep, const TProductionJobRec& AJob,
                        TtrnProduct* AProd, const TLangRecSet& ALang);

  QString Translate(const QString& s, bool sl = false, int32_t mode = -1) const;

  int32_t Count() const { return FCount; }
  int32_t Pages() const { return FPages; }
  bool Stackup() const { return FStackup; }

  // One row of the process table: s[0] is the step name, s[2] the remark.
  struct ProcessRow {
    int32_t layout = 1;
    QString s[9];
  };
  std::vector<ProcessRow> ProcessRows() const;

  void DrawPages();

private:
  struct ToolList {
    std::unique_ptr<TQelLayerItem> layer;
    QString title;
  };
  void prepareToolLists();
  // Walks the drill lists down the right column; with draw false only counts the pages added.
  int32_t layoutToolLists(bool draw);
  void DrawPageHeader();
  void DrawSignatures();
  void DrawJobTable();
  void DrawProcessTable();
  void AddProcessRow(int32_t n, const ProcessRow& row, bool header);
  void DrawLastPage();
  void DrawMaterial();
  void DrawPanelDiagram();
  void DrawCutPlan();
  void DrawVcutRequirements();
  void DrawBevelRequirements();
  void DrawToolListHead(const QString& title);
  QString unplatedDrillName() const;
  int32_t boardThickness() const;
  QString pageRef(const QString& text) const;

  int32_t FCount = 0;
  int32_t FCurrPage = 0;
  float FCurrY = 0;
  TLangRecSet FLang;
  int32_t FLangMode = 0;
  TPdfDoc* FPdfDoc = nullptr;
  TtrnProduct* FProd = nullptr;
  TProductionJobRec FJob;
  int32_t FPages = 0;
  bool FStackup = false;
  TQelStepItem* FStep = nullptr;
  std::vector<ToolList> fToolLists;
  int32_t fProcessPages = 1;
  bool fDrillNamedByJob = false;  // the job names its through-drill program itself
  int32_t fFigurePage = 2;  // the last page's first sheet: cut plan and edge figures
};
