// The small layer routines of the stencil model: lengths as text, tag ranges, the frame outline,
// named-feature clean-up and the thickness chooser.

#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "platform/AppPaths.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "writers/QelOutParser.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <unordered_set>

// Length is in nanometres. Up to and including 1 mm it is written in whole micrometres: 125000
// gives "125um" and 1000000 gives "1000um". Above that it is in millimetres with one to three
// decimals, so 1500000 gives 1.5 and "mm", with the user's decimal sign. A negative length gives
// an empty text.
QString FormatStencilLength(int64_t Length) {
  if (Length < 0) return {};
  if (Length <= 1000000) return IntToStr(Round(Length / 1000.0)) + QStringLiteral("um");
  return FormatFloat(QStringLiteral("0.0##"), Length / 1e6, userFormat()) + QStringLiteral("mm");
}

QString FormatStencilRotation(float Degrees) {
  return FormatFloat(QStringLiteral("0.###"), double(Degrees), userFormat());
}

// Both decimal signs are accepted whatever the locale: "0,125" and "0.125" read as 0.125. A
// thousands separator is not, since "1,234.5" turns into "1.234.5" and fails. On failure Mm is set
// to 0, so the caller must look at the result to tell that from a typed 0.
bool ReadStencilSizeMm(const QString& Text, double& Mm) {
  bool ok = false;
  Mm = QString(Text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
  if (!ok) Mm = 0;
  return ok;
}

// Both is tested last and overrides the other two. With all three false Text keeps what the caller
// put in it.
void StencilSideText(bool Top, bool Bottom, bool Both, QString& Text) {
  if (Top && Bottom)
    Text = QStringLiteral("Top/Bottom");
  else if (Top)
    Text = QStringLiteral("Top");
  else if (Bottom)
    Text = QStringLiteral("Bottom");
  if (Both) Text = QStringLiteral("Top and Bottom");
}

QString StencilScriptsFolder() { return QFileInfo(ConfigIniPath()).absolutePath(); }

// An exact match wins at once, wherever it stands in the listing; otherwise the first name that
// differs only in case is returned. The result is the spelling on disk, and empty means there is
// no such script.
QString StencilScriptStoredName(const QString& Name, const QString& Folder) {
  const QFileInfoList files =
      QDir(Folder).entryInfoList({QStringLiteral("*.tss")}, QDir::Files | QDir::Hidden);
  QString found;
  for (const QFileInfo& f : files) {
    // Only the last extension is cut, so "frame.v2.tss" is known as "frame.v2".
    const QString base = f.completeBaseName();
    if (base == Name) return base;
    if (found.isEmpty() && base.compare(Name, Qt::CaseInsensitive) == 0) found = base;
  }
  return found;
}

bool StencilScriptExists(const QString& Name, const QString& Folder) {
  return !StencilScriptStoredName(Name, Folder).isEmpty();
}

bool StencilScriptExists(const QString& Name) {
  return StencilScriptExists(Name, StencilScriptsFolder());
}

TQelLayerItem* StencilLayer(TQelBoard& Board, int32_t LayerID) {
  TQelStepItem* step = Board.Step();
  return step ? step->FLayers.GetFirstItemWithLayerID(LayerID) : nullptr;
}

// Looks at the shapes that features use, so an aperture tagged 50 that is defined but not drawn
// with does not count.
bool FrameHasNumberMark(TQelBoard& Board) {
  TQelLayerItem* frame = StencilLayer(Board, StLayerFrame);
  if (!frame) return false;
  for (qsizetype s = 0; s < frame->FSets.Count(); ++s) {
    const TQelListFeature& fs = frame->FSets.GetItem(s)->FFeatures;
    for (qsizetype f = 0; f < fs.Count(); ++f)
      if (const TQelShape* sh = fs.GetItem(f)->Shape(); sh && sh->Tag() == 50) return true;
  }
  return false;
}

// True means the tags could stay as they are, false that they were changed. A missing layer or one
// without features also answers true.
bool RetagLayerShapes(TQelLayerItem* Layer) {
  if (!Layer || Layer->HasNoFeatures()) return true;
  TQelListShape& shapes = Layer->FShapes;
  int32_t lo = std::numeric_limits<int32_t>::max();
  int32_t hi = std::numeric_limits<int32_t>::min();
  for (qsizetype i = 0; i < shapes.Count(); ++i) {
    lo = std::min(lo, shapes.GetItem(i)->Tag());
    hi = std::max(hi, shapes.GetItem(i)->Tag());
  }
  // One tag below 10 or from 10000 up is enough to renumber the layer. The new tag is the list
  // position plus 100: a shape at position 3 tagged 7 becomes 103, while one tagged 90 keeps its
  // tag. Positions differ, so the new tags are unique and stay clear of the kept range.
  if (lo > 9 && hi < 10000) return true;
  // Tags 10..99 carry meaning (frame marks, outline) and stay; the rest move above 99.
  for (qsizetype i = shapes.Count() - 1; i >= 0; --i) {
    TQelShape* sh = shapes.GetItem(i);
    if (sh->Tag() < 10 || sh->Tag() >= 100) sh->SetTag(static_cast<int32_t>(i) + 100);
  }
  return false;
}

bool RetagPasteLayers(TQelBoard& Board) {
  // Both calls run before the results are joined; written inside the || the bottom layer would be
  // skipped whenever the top one answers true.
  const bool top = RetagLayerShapes(StencilLayer(Board, StLayerPasteTop));
  const bool bottom = RetagLayerShapes(StencilLayer(Board, StLayerPasteBottom));
  return top || bottom;
}

bool DeleteNamedFeatures(TQelBoard& Board, const QString& Name, int32_t LayerID) {
  TQelLayerItem* layer = StencilLayer(Board, LayerID);
  if (!layer) return true;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
    TQelListFeature& fs = layer->FSets.GetItem(s)->FFeatures;
    // Backwards, because a deletion moves the later features down by one index.
    for (qsizetype f = fs.Count() - 1; f >= 0; --f)
      if (fs.GetItem(f)->Name() == Name) fs.Delete(f);
  }
  for (int pass = 0; pass < 2; ++pass)
    if (layer->FSets.Count() > 0 && layer->FSets.First()->FeatureCount() == 0) layer->FSets.Delete(0);
  return true;
}

bool PurgeUnusedShapes(TQelLayerItem& Layer) {
  // A layer without sets keeps its shapes. Once there is a set, even an empty one, shapes that no
  // feature points to are deleted.
  if (Layer.FShapes.Count() == 0 || Layer.FSets.Count() == 0) return true;
  // The used apertures by address: marking them through their names lost names that mean
  // something (a rounded aperture's loaded cut "50000(R)"), and cost a text per opening.
  std::unordered_set<const TQelShape*> used;
  for (qsizetype s = 0; s < Layer.FSets.Count(); ++s) {
    const TQelListFeature& fs = Layer.FSets.GetItem(s)->FFeatures;
    for (qsizetype f = 0; f < fs.Count(); ++f)
      if (const TQelShape* sh = fs.GetItem(f)->Shape()) used.insert(sh);
  }
  for (qsizetype i = Layer.FShapes.Count() - 1; i >= 0; --i)
    if (!used.count(Layer.FShapes.GetItem(i))) Layer.FShapes.Delete(i);
  return true;
}

void RenumberShapeTags(TQelLayerItem* Layer) {
  if (!Layer || Layer->LayerID() == 256 || Layer->LayerID() == 260) return;
  // Tags follow the list order without gaps: three shapes get 10, 11, 12 on the drill layer and
  // 100, 101, 102 elsewhere.
  const int32_t start = Layer->LayerID() == StLayerDrillThrough ? 10 : 100;
  for (qsizetype i = 0; i < Layer->FShapes.Count(); ++i)
    Layer->FShapes.GetItem(i)->SetTag(start + static_cast<int32_t>(i));
}

bool MakeFrameOutlineLayer(int32_t SizeX, int32_t SizeY, TQelBoard& Board) {
  TQelStepItem* step = Board.Step();
  if (!step) return false;
  step->FLayers.DeleteByLayerID(StLayerFrame);
  auto layer = std::make_unique<TQelLayerItem>(StLayerFrame);
  // The brush is a round one of 10000 nm, or 10 um. Its tag 90 is what the loader's frame check
  // recognises as the outline, and the four lines below are what lets that check allow rounding.
  auto brush = std::make_unique<TQelShBrush>(10000, ShRound, 0.0f);
  brush->SetTag(90);
  // The layer owns the brush from here on; the lines refer to it through this plain pointer, so it
  // must stay in FShapes as long as they do.
  TQelShape* b = layer->FShapes.Add(std::move(brush));
  layer->AddSetItem(0);
  TQelSetItem* set = layer->LastSet();
  const TQelPoint o(0, 0), x(SizeX, 0), y(0, SizeY), xy(SizeX, SizeY);
  set->AddFeature(std::make_unique<TQelFeLine>(o, y, b));
  set->AddFeature(std::make_unique<TQelFeLine>(o, x, b));
  set->AddFeature(std::make_unique<TQelFeLine>(x, xy, b));
  set->AddFeature(std::make_unique<TQelFeLine>(y, xy, b));
  set->SetName(QStringLiteral("CuttingOutside"));
  step->AddLayerItem(std::move(layer), QStringLiteral("100000-pf.gbr"));
  return true;
}

void FillThicknessCombo(TStComboItems& Combo,
                        QStringList& List,
                        const QString& Text,
                        bool NotDefined) {
  if (Combo.Count() > 0) return;
  if (List.isEmpty()) {
    for (const QString& e : Text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      // A star marks an entry in the shown text and is cut from its value, which works because it
      // stands last: "100;120*" gives "100=100" and "120*=120".
      const QString value = e.contains(QLatin1Char('*')) ? e.left(e.size() - 1) : e;
      List << e + QLatin1Char('=') + value;
    }
  }
  Combo.AddItem(NotDefined ? QStringLiteral("Not defined") : QStringLiteral("Choose stencil thickness"), -1);
  for (const QString& line : List) {
    // A line without "=" serves as both caption and value, since left(-1) and mid(0) return the
    // whole text. A value that is no number becomes -1, the same as the prompt item on top.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    Combo.AddItem(line.left(eq), StrToIntDef(line.mid(eq + 1), -1));
  }
}

std::unique_ptr<QBuffer> ExportStencilFrameGerber(TQelLayerItem& Layer) {
  return TQelOutParser::ToStream(&Layer, opfGerber, Layer.Tag(), TQelOutParser::GbrOpts(1, true, false, false), -1);
}
