#pragma once

// The creator window on the protel-pnp product with a small frame library: the two generic
// frames, a 400 x 300 mm library frame whose file the test hands in, a registration-system frame
// and the campaign frame. The messages of the product load are kept apart from the test's.

#include "StencilCreatorTestKit.h"
#include "platform/AppPaths.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilPlacement.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>

namespace stenciltest {

inline constexpr int32_t kLibrary = 50, kRegistration = 60, kCampaign = 10782;

// A library frame file: a 400 x 300 mm outline (D90), the product-number and name marks (D50,
// D52) and the usable area as zero-width lines (D97).
inline QByteArray libraryFrameFile() {
  QByteArray g = "G04 library frame*\n%FSLAX46Y46*%\n%MOMM*%\n%ADD90C,0.01*%\n%ADD50C,5*%\n%ADD52C,4*%\n%ADD97C,0*%\n";
  g += "D90*\nX0Y0D02*\nX400000000Y0D01*\nX400000000Y300000000D01*\nX0Y300000000D01*\nX0Y0D01*\n";
  g += "D50*\nX20000000Y20000000D03*\nD52*\nX20000000Y40000000D03*\n";
  g += "D97*\nX10000000Y10000000D02*\nX390000000Y10000000D01*\nX390000000Y290000000D01*\nX10000000Y290000000D01*\n"
       "X10000000Y10000000D01*\n";
  return g + "M02*\n";
}

struct FrameWindow {
  QTemporaryDir root;
  ScriptedMessages messages;
  qsizetype loadMessages = 0;
  QByteArray archive;
  TtrnProduct prod{QStringLiteral("ProductName=Protel")};
  std::unique_ptr<TfrmStencilCreator> form;
  QByteArray frameFile = libraryFrameFile();

  // reshape changes the board before it becomes the product.
  explicit FrameWindow(const std::function<void(TQelBoard&)>& reshape = {}) {
    setAppPathsRootForTesting(root.path());
    std::unique_ptr<TQelBoard> board = protelBoard();
    if (reshape) reshape(*board);
    archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
    prod.SetProdNr(QStringLiteral("4711"));
    form = std::make_unique<TfrmStencilCreator>(&prod, nullptr);
    form->designer().archiveSource = [this] { return archive; };
    form->frameDownload = [this](int32_t) {
      auto b = std::make_unique<QBuffer>();
      b->setData(frameFile);
      return b;
    };
    form->resize(1400, 900);
    form->show();
    form->FormShow();
    TStencilFrameList& f = form->fFList;
    f.Add(std::make_unique<TStencilFrame>(1, 0, -1, -1, 0, 0, 0, QStringLiteral("Generic"), QString(), true, false, false));
    f.Add(std::make_unique<TStencilFrame>(2, 0, -1, -1, 0, 0, 0, QStringLiteral("Annotated"), QString(), true, false, false));
    f.Add(std::make_unique<TStencilFrame>(kLibrary, 0, 150, 10, 1, 400, 300, QStringLiteral("Library 400x300"), QString(), true, false,
                                          false));
    f.Add(std::make_unique<TStencilFrame>(kRegistration, 0, -1, -1, 7, 0, 0, QStringLiteral("Registration"), QString(), true, false,
                                          false));
    f.Add(std::make_unique<TStencilFrame>(kCampaign, 0, 120, -1, 0, 200, 150, QStringLiteral("Campaign"), QString(), true, false,
                                          false));
    form->FillFrameTree(false);
    loadMessages = messages.texts().size();  // the load's own notes are not the panel's
  }
  // The messages since the product was loaded.
  QStringList said() const { return messages.texts().mid(loadMessages); }
  CreatorDesigner& d() { return form->designer(); }
  TQelStepItem* step() { return d().StencilBoard->Step(); }
  TQelLayerItem* frame() { return StencilLayer(*d().StencilBoard, StLayerFrame); }
  QTreeWidget* tree() { return form->findChild<QTreeWidget*>(QStringLiteral("trFrames")); }
  QLineEdit* edit(const char* name) { return form->findChild<QLineEdit*>(QString::fromLatin1(name)); }
  QTreeWidgetItem* row(int id) {
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
      if (tree()->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id) return tree()->topLevelItem(i);
    return nullptr;
  }
  // The user focuses the frame's row.
  void choose(int id) {
    QTreeWidgetItem* item = row(id);
    ASSERT_NE(item, nullptr) << id;
    {
      const QSignalBlocker quiet(tree());
      tree()->setCurrentItem(item);
    }
    form->trFramesItemFocused(item);
  }
  void typeSize(const QString& x, const QString& y) {
    edit("edtSizeX")->setText(x);
    edit("edtSizeY")->setText(y);
    form->edtSizeExit();
  }
  // A generic frame of the size in millimetres.
  void genericFrame(const QString& x, const QString& y) {
    choose(1);
    typeSize(x, y);
  }
  template <class W>
  W* widget(const char* name) {
    return form->findChild<W*>(QString::fromLatin1(name));
  }
  TQelBox layerBox(int32_t id) {
    TQelLayerItem* l = StencilLayer(*d().StencilBoard, id);
    return l ? l->CalculateBoundingBox(true) : TQelBox::Cleared();
  }
  TQelBox frameBox() { return frame() ? FrameCuttingBox(*frame()) : TQelBox::Cleared(); }
  TQelBox contourBox() { return StencilLayer(*d().StencilBoard, StLayerContour)->CalculateBoundingBox(true); }
};

// A size field's text: two decimals in the user's number format.
inline QString mm(int64_t nm) { return FormatFloat(QStringLiteral("0.00"), double(nm) / kMm, userFormat()); }

}  // namespace stenciltest
