#pragma once

#include "drawings/TitleRec.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TPdfDoc;
class TQelStepItem;
class TtrnProduct;

// The contents page of a document set (with the product's specification and its additional
// documents or test-pin list) and, for assembly sets, the bill-of-materials pages. Page numbers
// are counted from the same tests that decide which pages the set draws.
class TPDFContents {
public:
  TPDFContents(TPdfDoc* pdf, TQelStepItem* AStep, const TTitleRec& Info, TtrnProduct* Prod,
               const QString& Addl, bool Assy);

  // Draws the bill-of-materials pages, the first numbered n.
  void DrawBOMPages(int32_t n);

  QStringList FBOM;  // assembly mode: tab-separated lines, the first the header
  bool FHasBOM = false;
  int32_t FBomCnt = 0;
  int32_t FCount = 0;
  QStringList FDocs;
  TTitleRec FInfo;
  QStringList FLayers;
  int32_t FPages = 1;
  TPdfDoc* FPdfDoc = nullptr;
  TtrnProduct* FProd = nullptr;
  bool FStackup = false;
  QStringList FTemplates;

private:
  void newPage(const QString& titleSuffix, int32_t sheet);
  void frame();
  void heading(const QString& text);
  void twoColumnList(const QStringList& lines);
  void table(const QStringList& lines);
  void drawContents();

  float fY = 0;
  bool fTestFixture = false;
  QString fT0;
};
