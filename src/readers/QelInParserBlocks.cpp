// Aperture blocks, step-and-repeat and the load transforms of the main reader.
//
// A block's graphics are drawn into a scratch layer of fBlocks (ID 0, tagged with the block's
// D-code, 0 for a step-and-repeat); closing a step-and-repeat copies its scratch layer onto the
// grid, flashing an aperture block copies the block's layer to the flash position.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "readers/QelInParser.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Files nest aperture blocks a level or two deep; each level keeps a scratch layer, so a file
// that opens blocks without end is refused long before it matters.
constexpr std::size_t kMaxBlockNesting = 32;

// Real panels step a board a few thousand times at most; a count beyond a million is a broken or
// hostile file, and the replication loop alone would run for minutes.
constexpr int64_t kMaxStepRepeatCopies = 1000000;

// The features one file may make by copying (step-and-repeat and block flashes together). A
// large panel holds a few million features at about 130 bytes each; ten million is twice the
// largest we expect (1.3 GB), and stops a small file from asking for more memory than a machine
// has: a block flashed in a block flashed in a block grows exponentially.
constexpr int64_t kMaxCopiedFeatures = 10000000;

bool noRotation(float rotation) {
  return std::abs(rotation) <= 0.1f;
}

bool noScale(float scale) {
  return std::abs(scale - 1) <= 0.0001f;
}

// A step distance in nanometres. Held in double precision: in single precision a step of
// 5 inches came out 2 nm short, and the error grows with every repetition.
int32_t stepDistance(const QString& text, TUoM unit) {
  double factor = 1;
  if (unit == ipuInch)
    factor = 25.4;
  else if (unit == ipuMil)
    factor = 0.0254;
  else if (unit == ipuUM)
    factor = 0.001;
  return checkedNarrow<int32_t>(Round(StrToFloatDef(text, 0) * factor * 1000000));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBlock

bool TBlock::ApplyCommand(const QString& statement, TUoM unit) {
  QString text = statement;
  if (text.endsWith(QLatin1Char('*'))) text.chop(1);

  auto push = [&] {
    if (Nesting.size() >= kMaxBlockNesting)
      throw EParserImageException(QStringLiteral("Aperture block nesting too deep: ") + text);
    Nesting.push_back(DCode);
  };
  auto close = [&] {
    if (OnClose) OnClose();
    Active = !Nesting.empty();
    DCode = GetParent();
    if (!Nesting.empty()) Nesting.pop_back();
  };

  if (text.startsWith(QLatin1String("AB"))) {
    if (Active && DCode == 0)
      throw EParserImageException(QStringLiteral("AB command encountered within SR block"));
    const int32_t number = StrToIntDef(text.mid(3), 0);
    if (number <= 0) {
      close();
      return false;
    }
    if (Active) push();
    DCode = number;
    Active = true;
    return true;
  }

  if (!text.startsWith(QLatin1String("SR"))) return false;
  if (Active && DCode == 0) close();
  QString rest = text;
  auto cutAfter = [&](QChar letter) {
    const qsizetype at = rest.lastIndexOf(letter);
    if (at < 0) return QString();
    const QString part = rest.mid(at + 1);
    rest.truncate(at);
    return part;
  };
  const QString j = cutAfter(QLatin1Char('J'));
  const QString i = cutAfter(QLatin1Char('I'));
  const QString y = cutAfter(QLatin1Char('Y'));
  const QString x = cutAfter(QLatin1Char('X'));
  // A count below 1 is read as 1: taken as written it would drop the block's graphics.
  const int32_t countX = std::max(StrToIntDef(x, 1), 1);
  const int32_t countY = std::max(StrToIntDef(y, 1), 1);
  if (countX <= 1 && countY <= 1) {
    CountX = 1;
    CountY = 1;
    OffsetX = 0;
    OffsetY = 0;
    return false;
  }
  if (int64_t(countX) * countY > kMaxStepRepeatCopies)
    throw EParserImageException(QStringLiteral("Step and repeat count too large: ") + text);
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  try {
    offsetX = stepDistance(i, unit);
    offsetY = stepDistance(j, unit);
    checkedMul(offsetX, countX - 1);  // the far end of the grid must be a coordinate too
    checkedMul(offsetY, countY - 1);
  } catch (const Exception& e) {
    rethrowWithMessage(e.Message() + QStringLiteral(" in block: ") + text);
  }
  CountX = countX;
  CountY = countY;
  OffsetX = offsetX;
  OffsetY = offsetY;
  if (Active) push();
  DCode = 0;
  Active = true;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Statements

void TQelInParser::parseBlockStatement(const QString& statement) {
  const bool opened = fBlock.ApplyCommand(statement, fFormat.UoM);
  if (opened) {
    if (fBlock.DCode != 0) {
      if (shapeByTag(fBlock.DCode) || blockLayer(fBlock.DCode))
        throw EParserImageException(
            QStringLiteral("Cannot create block for previously assigned D-Code: ") + statement);
    } else {
      if (TQelLayerItem* old = blockLayer(0)) deleteBlockLayer(old);
      fStepRepeatText = statement;
    }
    fLayCurr = addBlockLayer(fBlock.DCode);
  } else {
    // A closed block hands the drawing back to the block around it, or to the output layer.
    TQelLayerItem* enclosing =
        fBlock.Active && fBlock.DCode > 0 ? blockLayer(fBlock.DCode) : nullptr;
    fLayCurr = enclosing ? enclosing : fLayOut.get();
  }
  followPolarity(*fLayCurr);
}

// %LP is a state of the plotter, not of a layer: the layer that drawing moves to continues in the
// polarity set last. Without this a block opened after %LPC drew dark, and the output layer went
// on in the polarity it had before a block that changed it.
void TQelInParser::followPolarity(TQelLayerItem& layer) {
  const int32_t color = fClear ? QelClearColor : 0;
  TQelSetItem* last = layer.FSets.IsEmpty() ? nullptr : layer.LastSet();
  if (!last) {
    if (fClear) layer.AddSetItem(color);  // a first feature makes a dark set by itself
  } else if (last->Color() != color) {
    if (last->FeatureCount() > 0)
      layer.AddSetItem(color);
    else
      last->SetColor(color);
  }
}

void TQelInParser::parseLoadStatement(const QString& statement) {
  const QString code = statement.left(2);
  const QString value = statement.mid(2);
  if (code == QLatin1String("LM")) {
    fMirrorX = statement.contains(QLatin1Char('X'));
    fMirrorY = statement.contains(QLatin1Char('Y'));
  } else if (code == QLatin1String("LR")) {
    fRotate = float(StrToFloatDef(value, 0));
  } else if (code == QLatin1String("LS")) {
    // A scale of zero or below has no image; it would turn apertures inside out.
    const double scale = StrToFloatDef(value, 1);
    if (scale > 0 && std::isfinite(float(scale))) {
      fScale = float(scale);
    } else {
      fScale = 1;
      fReport.add(QStringLiteral("Invalid scale factor ignored: ") + statement);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Scratch layers

TQelLayerItem* TQelInParser::blockLayer(int32_t tag) const {
  return fBlockByTag.value(tag, nullptr);
}

TQelLayerItem* TQelInParser::addBlockLayer(int32_t tag) {
  auto layer = std::make_unique<TQelLayerItem>(0);
  layer->SetTag(tag);
  TQelLayerItem* added = fBlocks->Add(std::move(layer));
  fBlockByTag.insert(tag, added);
  return added;
}

void TQelInParser::deleteBlockLayer(TQelLayerItem* layer) {
  // Shapes the reader filed under this layer's shape list must not be found again at the same
  // address by a later scratch layer.
  const QString prefix =
      QString::number(reinterpret_cast<quintptr>(&layer->FShapes)) + QLatin1Char(':');
  std::erase_if(fSharedShapes, [&](const auto& entry) { return entry.first.startsWith(prefix); });
  fBlockByTag.remove(layer->Tag());
  if (fLayCurr == layer) fLayCurr = fLayOut.get();
  fBlocks->Remove(layer);
}

// Contours drawn on a mechanical layer inside a block get their tools from the scratch layer's
// shape list; the copies outlive that list, so such features are moved onto equal shapes of the
// output layer before anything is copied.
void TQelInParser::rehomeShapes(TQelLayerItem& scratch) {
  if (scratch.FShapes.IsEmpty()) return;
  QHash<const TQelShape*, TQelShape*> moved;
  for (qsizetype i = 0; i < scratch.FShapes.Count(); ++i) {
    const TQelShape* shape = scratch.FShapes.GetItem(i);
    moved.insert(shape, fLayOut->FShapes.GetOrAddShape(shape->Clone(0, false)));
  }
  for (qsizetype s = 0; s < scratch.FSets.Count(); ++s) {
    const TQelListFeature& list = scratch.FSets.GetItem(s)->FFeatures;
    for (qsizetype f = 0; f < list.Count(); ++f) {
      TQelFeature* feature = list.GetItem(f);
      if (TQelShape* shape = moved.value(feature->Shape(), nullptr)) feature->SetShape(shape);
    }
  }
}

// What copying a layer once costs, counted in features: a region or a rout path counts once more
// for each step of its outline, so a thousand-corner region flashed in nested blocks cannot slip
// under the cap as a single feature.
static int64_t copyWeight(const TQelLayerItem& layer) {
  int64_t weight = 0;
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
    const TQelListFeature& list = layer.FSets.GetItem(s)->FFeatures;
    for (qsizetype f = 0; f < list.Count(); ++f) {
      const TQelFeature* feature = list.GetItem(f);
      weight += 1;
      if (const auto* region = dynamic_cast<const TQelFePolygonItem*>(feature)) {
        weight += region->Polygon().Outer().Segments().Count();
        for (qsizetype c = 0; c < region->Polygon().CutOuts().Count(); ++c)
          weight += region->Polygon().CutOuts().GetItem(c)->Segments().Count();
      } else if (const auto* slot = dynamic_cast<const TQelFeSlotItem*>(feature)) {
        weight += slot->Segments().Count();
      }
    }
  }
  return weight;
}

void TQelInParser::countCopies(int64_t copies, const QString& what) {
  if (copies > kMaxCopiedFeatures - fCopiedFeatures) throw EParserImageException(what);
  fCopiedFeatures += copies;
  fModel.Count(copies);
}

// The aperture attributes as a set's attribute text.
QString TQelInParser::apertureAttributeText() const {
  return fAttrApt.join(QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------------------------------------
// Closing and flashing

void TQelInParser::CloseBlock() {
  if (!fBlock.Active) return;
  const int32_t parent = fBlock.GetParent();
  TQelLayerItem* target = parent != 0 ? blockLayer(parent) : nullptr;
  if (!target) target = fLayOut.get();

  if (fBlock.DCode != 0) {
    if (TQelLayerItem* block = blockLayer(fBlock.DCode)) rehomeShapes(*block);
    fLayCurr = target;
    return;
  }
  TQelLayerItem* scratch = blockLayer(0);
  if (!scratch || fLayCurr != scratch) return;
  // Only a file that ends inside a region gets here with a contour open: the copies take it
  // closed.
  if (fPoly || fSlot) CloseContour();
  rehomeShapes(*scratch);
  replicateStepRepeat(*scratch, *target);
  deleteBlockLayer(scratch);
  fLayCurr = target;
}

void TQelInParser::replicateStepRepeat(TQelLayerItem& scratch, TQelLayerItem& target) {
  countCopies(int64_t(fBlock.CountX) * fBlock.CountY * copyWeight(scratch),
              QStringLiteral("Step and repeat makes too many features: ") + fStepRepeatText);
  const bool intoLastSet = scratch.SetCount() == 1 && target.SetCount() > 0 &&
                           scratch.FSets.First()->Color() == target.LastSet()->Color();
  const QString attr = apertureAttributeText();
  for (int32_t ix = 0; ix < fBlock.CountX; ++ix) {
    for (int32_t iy = 0; iy < fBlock.CountY; ++iy) {
      const TQelPoint offset{checkedMul(fBlock.OffsetX, ix), checkedMul(fBlock.OffsetY, iy)};
      for (qsizetype s = 0; s < scratch.SetCount(); ++s) {
        const TQelSetItem& source = *scratch.FSets.GetItem(s);
        // An empty set would only be copied to be purged again; a file full of them would
        // otherwise fill the memory with empty sets.
        if (source.FFeatures.Count() == 0) continue;
        TQelSetItem* set = nullptr;
        if (!intoLastSet) {
          set = target.FSets.GetItem(target.AddSetItem(source.Color()));
          if (!attr.isEmpty()) set->FAttr = attr;
        }
        for (qsizetype f = 0; f < source.FFeatures.Count(); ++f) {
          auto copy = source.FFeatures.GetItem(f)->Clone(offset, 0, false);
          if (set)
            set->AddFeature(std::move(copy));
          else
            target.AddFeature(std::move(copy));
        }
      }
    }
  }
}

bool TQelInParser::flashBlock() {
  TQelLayerItem* block = fDCode > 0 ? blockLayer(fDCode) : nullptr;
  if (!block) return false;
  // A block is defined once it is closed: flashed inside itself it would copy itself forever.
  if (fBlock.Active &&
      (fBlock.DCode == fDCode ||
       std::find(fBlock.Nesting.begin(), fBlock.Nesting.end(), fDCode) != fBlock.Nesting.end()))
    return false;
  countCopies(
      copyWeight(*block),
      QStringLiteral("Aperture block flashes make too many features: D") + QString::number(fDCode));
  const TQelPoint position = fLocCurr;
  const bool intoCurrent = block->SetCount() == 1 && fAttrApt.isEmpty() && !fClear &&
                           fLayCurr->SetCount() > 0 &&
                           block->FSets.First()->Color() == fLayCurr->LastSet()->Color();
  if (intoCurrent) {
    const TQelListFeature& list = block->FSets.First()->FFeatures;
    for (qsizetype f = 0; f < list.Count(); ++f)
      fLayCurr->AddFeature(CloneForFlash(*list.GetItem(f), position));
    return true;
  }
  const QString attr = apertureAttributeText();
  for (qsizetype s = 0; s < block->SetCount(); ++s) {
    const TQelSetItem& source = *block->FSets.GetItem(s);
    if (source.FFeatures.Count() == 0) continue;
    TQelSetItem* set = fLayCurr->FSets.GetItem(fLayCurr->AddSetItem(source.Color()));
    if (fClear) set->ToggleDarkClear();
    if (!attr.isEmpty()) set->FAttr = attr;
    for (qsizetype f = 0; f < source.FFeatures.Count(); ++f)
      set->AddFeature(CloneForFlash(*source.FFeatures.GetItem(f), position));
  }
  // The block's sets end in the block's last polarity; what is drawn after the flash is drawn in
  // the polarity in force.
  followPolarity(*fLayCurr);
  return true;
}

std::unique_ptr<TQelFeature> TQelInParser::CloneForFlash(const TQelFeature& feature,
                                                         TQelPoint position) {
  std::unique_ptr<TQelFeature> copy = feature.Clone({0, 0}, 0, false);
  copy->SetShape(TransformShape(feature.Shape()));
  if (fMirrorX) copy->Mirror(0, true);
  if (fMirrorY) copy->Mirror(0, false);
  if (!noRotation(fRotate)) copy->Rotate(fRotate);
  if (!noScale(fScale)) copy->Scale(fScale, fScale);
  copy->Offset(position);
  return copy;
}

// The aperture as %LM, %LR and %LS turn it. A file may flash hundreds of thousands of times
// under one transform, so the turned copy is looked up by its source and the transform rather
// than compared against the whole shape table each time.
TQelShape* TQelInParser::TransformShape(TQelShape* aperture) {
  if (!aperture) return aperture;
  if (noRotation(fRotate) && noScale(fScale) && !fMirrorX && !fMirrorY) return aperture;
  const QString key = QStringLiteral("L") +
                      QString::number(reinterpret_cast<quintptr>(aperture), 16) +
                      (fMirrorX ? QLatin1Char('X') : QLatin1Char('-')) +
                      (fMirrorY ? QLatin1Char('Y') : QLatin1Char('-')) +
                      QString::number(std::bit_cast<uint32_t>(fRotate), 16) + QLatin1Char(':') +
                      QString::number(std::bit_cast<uint32_t>(fScale), 16);
  return sharedShape(fLayOut->FShapes, key, [&] {
    std::unique_ptr<TQelShape> copy = aperture->Clone(0, false);
    copy->SetTag(0);
    if (fMirrorX) copy->Mirror(true);
    if (fMirrorY) copy->Mirror(false);
    if (!noRotation(fRotate)) copy->Rotate(fRotate);
    if (!noScale(fScale)) copy->Scale(fScale);
    return copy;
  });
}
