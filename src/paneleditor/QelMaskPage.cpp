// The "Assembly mask properties" page and, in masks mode, publishing the masks: new mask layers
// are added to the product in place; a change to a layer the product already had makes a new
// product.

#include "paneleditor/QelPanelPages.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "panel/QelManipulations.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "paneleditor/QelRadioGroup.h"
#include "platform/Clock.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"
#include "paneleditor/QelLogin.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QBuffer>
#include <QDateTime>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

#include <cmath>
#include <cstdint>

namespace {

// Rows are side (0 top, 1 bottom) and columns follow the item order of RadioGroupMaskLayer, so
// [1][2] is "Glue bottom". Reordering the radio items without these names would make the warning
// in RadioGroupMaskLayerClick name the wrong layer.
const char* const kMaskNames[2][8] = {
    {"Peel off top", "Paste top", "Glue top", "Gold top", "Carbon top", "Kapton top", "Legend top",
     "Solder mask top"},
    {"Peel off bottom", "Paste bottom", "Glue bottom", "Gold bottom", "Carbon bottom", "Kapton bottom",
     "Legend bottom", "Solder mask bottom"}};

}  // namespace

// Builds the controls and wires them to their handlers. The item positions are a contract: the
// other methods compare ItemIndex() with fixed numbers (layer 6 legend, layer 7 solder, side 0
// top, method 0 or 1) and hand the layer index straight to PlaceMask and RemoveMask.
void PanelEditorPages::buildMaskPage(QWidget* page) {
  auto* g = new QGridLayout(page);
  RadioGroupMaskLayer = new TQelRadioGroup(
      QStringLiteral("RadioGroupMaskLayer"), QStringLiteral("Add to layer"),
      {QStringLiteral("Peel off"), QStringLiteral("Paste"), QStringLiteral("Glue"), QStringLiteral("Hard gold"),
       QStringLiteral("Carbon print"), QStringLiteral("Kapton tape"), QStringLiteral("Legend"),
       QStringLiteral("Solder")},
      2);
  RadioGroupMaskLayerSide = new TQelRadioGroup(QStringLiteral("RadioGroupMaskLayerSide"), QStringLiteral("Layer side"),
                                               {QStringLiteral("Top"), QStringLiteral("Bottom")}, 2);
  // -1 means nothing chosen. In masks mode Place and Remove need a layer and a side, so the user
  // has to pick both before working on the board.
  RadioGroupMaskLayer->SetItemIndex(-1);
  RadioGroupMaskLayerSide->SetItemIndex(-1);
  g->addWidget(RadioGroupMaskLayer, 0, 0, 1, 3);
  g->addWidget(RadioGroupMaskLayerSide, 1, 0, 1, 3);
  auto* methodBox = new QWidget;
  methodBox->setObjectName(QStringLiteral("MaskMethodBox"));
  auto* mb = new QGridLayout(methodBox);
  mb->setContentsMargins(0, 0, 0, 0);
  RadioGroupMaskMethod = new TQelRadioGroup(QStringLiteral("RadioGroupMaskMethod"), QStringLiteral("Fill mode"),
                                            {QStringLiteral("Duplicate pads"), QStringLiteral("Rectangle")}, 2);
  RadioGroupMaskMethod->SetItemIndex(-1);
  mb->addWidget(RadioGroupMaskMethod, 0, 0);
  g->addWidget(methodBox, 2, 0, 1, 3);
  btnAnnotFldMasks = new QPushButton(QStringLiteral("Define"));
  btnAnnotFldMasks->setObjectName(QStringLiteral("btnAnnotFldMasks"));
  // Shown by RadioGroupMaskLayerClick while the legend layer is selected, because the defined size
  // is used for legend fields.
  btnAnnotFldMasks->hide();
  g->addWidget(btnAnnotFldMasks, 3, 0);
  ButtonPlaceMask = toolButton("ButtonPlaceMask", QStringLiteral("Place"), 2);
  ButtonRemoveMask = toolButton("ButtonRemoveMask", QStringLiteral("Remove"), 2);
  ButtonRemoveAllMasks = new QPushButton(QStringLiteral("Clear all"));
  ButtonRemoveAllMasks->setObjectName(QStringLiteral("ButtonRemoveAllMasks"));
  g->addWidget(ButtonPlaceMask, 4, 0), g->addWidget(ButtonRemoveMask, 4, 1), g->addWidget(ButtonRemoveAllMasks, 4, 2);
  // Connected after the initial selections above, so setting those cannot run the handler. The
  // group passes itself along because the handler acts differently for layer, side and method.
  for (TQelRadioGroup* r : {RadioGroupMaskLayer, RadioGroupMaskLayerSide, RadioGroupMaskMethod})
    connect(r, &TQelRadioGroup::Click, this, [this, r] { RadioGroupMaskLayerClick(r); });
  connect(btnAnnotFldMasks, &QPushButton::clicked, this, [this] { guardedCall([&] { DefineAnnotField(); }); });
  for (QToolButton* b : {ButtonPlaceMask, ButtonRemoveMask})
    connect(b, &QToolButton::clicked, this, [this, b] { ButtonRemoveClick(b); });
  connect(ButtonRemoveAllMasks, &QPushButton::clicked, this, [this] { guardedCall([&] { ButtonRemoveAllMasksClick(); }); });
}

// Tells whether the product already had data on that layer and side. The range check covers the
// index -1 of an empty selection, which would otherwise read outside fMaskHas.
bool PanelEditorPages::maskProductHas(int layer, bool top) const {
  return layer >= 0 && layer < 8 && fMaskHas[top ? 0 : 1][layer];
}

// Derives the Place button from the Remove button, so the state of Remove must be set first. Place
// additionally needs a method and, for a legend of specified size, a size that has been defined.
void PanelEditorPages::setPlaceMaskEnabled() {
  const bool legendBySize = RadioGroupMaskLayer->ItemIndex() == 6 && RadioGroupMaskMethod->ItemIndex() == 0;
  // The sides are added in 64 bits: two of 1,500,000,000 make 3,000,000,000, more than a signed
  // 32-bit sum can hold.
  ButtonPlaceMask->setEnabled(ButtonRemoveMask->isEnabled() && RadioGroupMaskMethod->ItemIndex() >= 0 &&
                              (!legendBySize || int64_t(fMarkSize.X) + fMarkSize.Y > 0));
}

// Shared handler of the three radio groups. It first brings the method group in line with the
// layer, then the viewer, then the buttons, since the buttons depend on the method selection left
// by the earlier steps.
void PanelEditorPages::RadioGroupMaskLayerClick(const QObject* Sender) {
  // Runs at scope exit, so the refresh sees the selections and button states set below.
  const auto finish = qScopeGuard([this] { fForm.RefreshComponentsStatus(); });
  const int layer = RadioGroupMaskLayer->ItemIndex();
  if (Sender != RadioGroupMaskMethod) {
    const bool legend = layer == 6;
    const int keep = RadioGroupMaskMethod->ItemIndex();
    const QString title = legend ? QStringLiteral("Placement method") : QStringLiteral("Fill mode");
    // The title doubles as the record of which item set is in place. Going from Paste to Glue
    // keeps "Fill mode" and the chosen method; going from Glue to Legend changes the title and
    // clears the choice, since item 0 now means something else.
    if (RadioGroupMaskMethod->title() != title) {
      // New items: the selection is cleared, as resetting a radio group's items does.
      RadioGroupMaskMethod->setTitle(title);
      RadioGroupMaskMethod->Button(0)->setText(legend ? QStringLiteral("Specified size") : QStringLiteral("Duplicate pads"));
      RadioGroupMaskMethod->Button(1)->setText(legend ? QStringLiteral("Drawn rectangle") : QStringLiteral("Rectangle"));
      RadioGroupMaskMethod->SetItemIndex(-1);
    } else if (keep >= 0) {
      RadioGroupMaskMethod->SetItemIndex(keep);
    }
    btnAnnotFldMasks->setVisible(legend);
  }
  if (layer == 7) {
    // Solder is fixed to Rectangle (item 1). Signals are blocked so that this selection does not
    // re-enter the handler through Click.
    const QSignalBlocker block(RadioGroupMaskMethod);
    RadioGroupMaskMethod->SetItemIndex(1);
  }
  RadioGroupMaskMethod->setEnabled(layer != 7);
  if (Sender == RadioGroupMaskLayerSide) fForm.fraQelVwr->ShowSide(RadioGroupMaskLayerSide->ItemIndex() == 1 ? 1 : 0);
  if (fForm.MasksMode()) {
    const bool chosen = layer >= 0 && RadioGroupMaskLayerSide->ItemIndex() >= 0;
    // Must come before setPlaceMaskEnabled, which reads this button's state.
    ButtonRemoveMask->setEnabled(fForm.fPages[7]->isEnabled() && chosen);
    setPlaceMaskEnabled();
    // A change of method leaves the target layer the same, so it does not warn again. Once
    // fMustPublish is set a new product number is certain and the warning has nothing left to
    // tell.
    if (Sender != RadioGroupMaskMethod && !fMustPublish) {
      fMaskExists = false;
      const bool top = RadioGroupMaskLayerSide->ItemIndex() == 0;
      if (ButtonRemoveMask->isEnabled() && maskProductHas(layer, top)) {
        ShowMsg(QStringLiteral("This product already contains data on the ") +
                    QLatin1String(kMaskNames[top ? 0 : 1][layer]) +
                    QStringLiteral(" layer.\r\nIf you add data to this layer, the product will be published with a "
                                   "new product number"),
                MsgKind::Information);
        // Selecting the layer commits to nothing yet: placeMaskAt and ButtonRemoveAllMasksClick
        // turn this into fMustPublish when they really change the layer.
        fMaskExists = true;
      }
    }
  }
}

// Places one mask from a mouse drag, pDown to pUp. acted reports whether the board changed; it is
// left untouched when no layer or method is chosen.
void PanelEditorPages::placeMaskAt(TQelPoint pDown, TQelPoint pUp, bool& acted) {
  const int layer = RadioGroupMaskLayer->ItemIndex();
  const bool top = RadioGroupMaskLayerSide->ItemIndex() == 0;
  const int method = RadioGroupMaskMethod->ItemIndex();
  if (layer < 0 || method < 0) return;
  // The drag start is ignored here. A field that is not square starts at the release point and
  // runs towards larger X and smaller Y: 6000 x 2000 released at (10000, 10000) reaches (16000,
  // 8000).
  if (layer == 6 && method == 0) {
    // A field of the defined size: a square is centred on the release point.
    TQelPoint p1 = pUp, p2{pUp.X + fMarkSize.X, pUp.Y - fMarkSize.Y};
    if (fMarkSize.X == fMarkSize.Y) {
      // The second corner is computed from the first, not from the centre, so an odd size survives
      // the integer halving: size 5 at X 10 gives 8 to 13, still 5 wide.
      p1 = {pUp.X - fMarkSize.X / 2, pUp.Y - fMarkSize.Y / 2};
      p2 = {p1.X + fMarkSize.X, p1.Y + fMarkSize.Y};
    }
    acted = manip().PlaceMask(int8_t(layer), top, true, p1, p2);
  } else {
    acted = manip().PlaceMask(int8_t(layer), top, method == 1, pDown, pUp);
  }
  if (!acted) return;
  fForm.fraQelVwr->PopulateLayerList();
  if (fForm.MasksMode()) {
    fForm.Action(QStringLiteral("ActionPublish"))->setEnabled(true);
    fForm.Action(QStringLiteral("FileSaveAs"))->setEnabled(true);
  }
  // The layer held data before, so the product can no longer be extended in place;
  // UpdateProductMasks will refuse and PublishMasks takes the new-number path.
  if (fMaskExists) fMustPublish = true;
}

// Removes the masks of the selected layer and side by calling RemoveMask with the extent of the
// whole board. When nothing was removed, the layer list and fMustPublish stay as they are.
void PanelEditorPages::ButtonRemoveAllMasksClick() {
  const int layer = RadioGroupMaskLayer->ItemIndex();
  TQelStepItem* s = step();
  if (layer < 0 || !s) return;
  const bool hadFocus = ButtonRemoveAllMasks->hasFocus();
  // Compared after the removal: the viewer's layer list is rebuilt only if a layer disappeared,
  // not when a layer merely lost features.
  const qsizetype layersBefore = s->Layers().Count();
  const auto [p1, p2] = wholeBoard(*s);
  if (manip().RemoveMask(int8_t(layer), RadioGroupMaskLayerSide->ItemIndex() == 0, p1, p2) > 0) {
    if (s->Layers().Count() < layersBefore) fForm.fraQelVwr->PopulateLayerList();
    UncheckAutoTabs();
    if (fMaskExists) fMustPublish = true;
    redraw();
  }
  if (hadFocus) RadioGroupMaskLayer->setFocus();
}

// --- publishing -----------------------------------------------------------------------------------

namespace {

// Gold areas go to the product in square centimetres, as everywhere else the product is filled.
float goldAreaCm2(int64_t nm2) { return float(std::nearbyint(double(nm2) / 1e14 * 100) / 100); }

}  // namespace

// Stores new mask layers in the existing product. False means a layer the product already had was
// changed and a new product is needed; true means the product is up to date, also when there was
// nothing to add. A failing AddFile raises.
bool PanelEditorPages::UpdateProductMasks() {
  if (fMustPublish) return false;
  TQelStepItem* s = step();
  if (!s) return true;
  const QString nr = fForm.ProdNr();
  MaskBackend be = MaskServer;
  // GetProductFile decides for the whole set: a MaskServer that provides it must bring AddFile,
  // UpdateProduct and UserLine too, because they are not filled in one by one.
  if (!be.GetProductFile) {
    be.GetProductFile = [](const QString& prodNr) {
      const int32_t id = dmBrowserZIV().GetProductId(prodNr);
      std::unique_ptr<QBuffer> f = id > 0 ? dmBrowserZIV().GetProductFile(id) : nullptr;
      return f ? f->data() : QByteArray();
    };
    be.AddFile = [](const QString& prodNr, const QString& entry, const QByteArray& data) {
      QBuffer b;
      b.setData(data);
      b.open(QIODevice::ReadOnly);
      dmBrowserZIV().AddFileToProductFile(dmBrowserZIV().GetProductId(prodNr), entry, b);
    };
    be.UpdateProduct = [](const QString&, const QString& nvps) { dmBrowserZIV().UpdateProduct(nvps); };
    be.UserLine = [this] {
      const TdmAccessZIV* a = fForm.fAccess;
      return a ? QStringLiteral(" by ") + a->UserName() + QStringLiteral(" (") + QString::number(a->UserLicenseID()) +
                     QStringLiteral("), ") + a->GetUserString(2)
               : QString();
    };
  }
  QByteArray file = be.GetProductFile(nr);
  // A product file may be signed "QEL" instead of "PK", so the signature is put right before
  // ZipArchive reads it.
  RestoreZipSignature(file);
  QStringList info;
  QStringList names;
  if (!file.isEmpty()) {
    ZipArchive zip(file);
    names = zip.Names();
    if (names.contains(QStringLiteral("PublishInfo.txt"))) {
      info = QString::fromUtf8(zip.Read(QStringLiteral("PublishInfo.txt"))).split(QStringLiteral("\r\n"));
      // A final line break leaves an empty last element. It is dropped before two blank lines are
      // added, so "A\r\n" becomes "A", "", "" and the new block stands apart from the old text.
      if (!info.isEmpty() && info.last().isEmpty()) info.removeLast();
      info << QString() << QString();
    }
  }
  bool carbon = false, kapton = false, peelTop = false, peelBot = false;
  float goldTop = 0, goldBot = 0;
  const bool over10 = s->GetCopperLayerCount() > 10;
  QStringList stored;
  bool first = true;
  for (qsizetype i = 0; i < s->Layers().Count(); ++i) {
    TQelLayerItem* l = s->Layers().GetItem(i);
    const int32_t id = l->LayerID();
    // These flags are gathered before the skips below, so layers already stored count as well: the
    // product record describes the whole board, not just this addition. Carbon and kapton have one
    // flag for both sides, peel-off and gold one value per side.
    if (id == 770 || id == 1026) carbon = true;
    if (id == 774 || id == 1030) kapton = true;
    if (id == 772) peelTop = true;
    if (id == 1028) peelBot = true;
    if (id == 771) goldTop = goldAreaCm2(l->FeatureArea());
    if (id == 1027) goldBot = goldAreaCm2(l->FeatureArea());
    if (!l->FLayerID.IsMask() || l->FeatureCount() == 0) continue;
    const QString entry = nr + l->FLayerID.FileSuffix(over10);
    // An entry already in the archive is left alone. As the archive is fetched anew on each call,
    // a retry after a failure passes over the layers it finds stored.
    if (names.contains(entry)) continue;
    std::unique_ptr<QBuffer> gerber = l->ExportToGerberStream(
        CopperLayers{s->GetCopperLayerCount()}, 1, false, false, true, false);
    if (!gerber) continue;
    if (first) {
      info << QStringLiteral("Masks added on ") + currentDateTime().toString(Qt::ISODate) + be.UserLine();
      first = false;
    }
    try {
      // A failure here leaves the method before the publish information and the product record are
      // written.
      be.AddFile(nr, entry, gerber->data());
    } catch (const Exception& e) {
      // The product keeps what was stored: say which.
      throw Exception(e.Message() + QStringLiteral("\r\nLayers stored before the failure: ") +
                      (stored.isEmpty() ? QStringLiteral("none") : stored.join(QStringLiteral(", "))));
    }
    // Noted after AddFile has returned, so the list in the failure message holds only layers that
    // were really stored.
    stored << l->FLayerID.LayerName();
    info << QString::number(l->FeatureCount()) + QStringLiteral(" features added to ") + l->FLayerID.LayerName();
  }
  if (!stored.isEmpty()) {
    be.AddFile(nr, QStringLiteral("PublishInfo.txt"), info.join(QStringLiteral("\r\n")).toUtf8());
    // The window's record of the product, else the stored one.
    TtrnProduct* p = be.Product ? be.Product() : fForm.fProduct.get();
    // The last resort is the login bridge's record, filled from the board. p does not own it.
    // Without a record the layers stay stored and just the record update is skipped.
    if (!p && fForm.fLogin && fForm.fLogin->PopulateProduct(*s, nr)) p = fForm.fLogin->FProduct.get();
    if (p) {
      p->SetGoldAreaTop(goldTop), p->SetGoldAreaBot(goldBot);
      p->SetPeelOffTop(peelTop), p->SetPeelOffBot(peelBot);
      p->SetCarbon(carbon), p->SetKapton(kapton);
      be.UpdateProduct(nr, p->GetNVPs());
    }
    ShowMsg(nr + QStringLiteral(" has been updated with the new assembly mask data"), MsgKind::Information);
  }
  return true;
}

// Tries the in-place update first and publishes under a new number only when that is refused.
// Leaving early in the second part, by a cancelled question or a failed load, keeps the window
// open and not marked as saved.
void PanelEditorPages::PublishMasks() {
  if (!fForm.MasksMode()) return;
  WaitCursor wait;
  if (UpdateProductMasks()) {
    fForm.fIsSaved = true;  // the product holds the masks now
    if (!fForm.StandAlone()) fForm.close();
    return;
  }
  TQelLogin* login = fForm.fLogin.get();
  TQelStepItem* s = step();
  if (!login || !s) return;
  login->PopulateProduct(*s, fForm.ProdNr());
  // The outcome of PopulateProduct is taken from this flag; FProduct is used below only once it is
  // set.
  if (!login->FProductLoaded) return;
  QString name = login->FProduct->Name(), art = login->FProduct->Article(), descr = login->FProduct->Description();
  QString held;
  // The part from "||" on is kept from the user and joined on again for publishing: of "Test
  // board||a=1" the question offers "Test board", and "||a=1" is held.
  if (const qsizetype at = descr.indexOf(QStringLiteral("||")); at >= 0) {
    held = descr.mid(at);
    descr = descr.left(at);
  }
  if (!AskPublishIdentity(name, art, descr)) return;
  // The rout tools are narrowed for the published copy only: the board on screen keeps them.
  std::unique_ptr<TQelStepItem> copy = s->Clone();
  if (TQelLayerItem* contour = copy->Layers().GetFirstItemWithLayerID(256))
    for (qsizetype i = 0; i < contour->Shapes().Count(); ++i) {
      TQelShape* sh = contour->Shapes().GetItem(i);
      // The tag alone is not enough: the cast passes over tagged shapes that are not drill tools.
      // The width 100000 is in nanometres, 0.1 mm.
      if (sh->Tag() >= 80 && sh->Tag() <= 94)
        if (auto* tool = dynamic_cast<TQelShDrillTool*>(sh)) tool->SetWidth(100000);
    }
  std::unique_ptr<QBuffer> zip = std::make_unique<QBuffer>();
  const QString newNr = login->Publish(*copy, zip, fForm.fraQelVwr->ZipFiles(), name, art, descr + held);
  if (newNr.isEmpty()) return;
  // Set before closing, because the main window reads ProdNr after the modal run to learn the new
  // number.
  fForm.SetProdNr(newNr);
  fForm.fIsSaved = true;
  if (!fForm.StandAlone()) fForm.close();
}
