/*
 * Reads a Gerber or DXF stream into one layer of the stencil board and adapts what arrived to the
 * stencil's conventions. The file type is recognised from the data: DXF is parsed straight into a
 * layer, while Gerber first passes a trial read and is then opened into the board. Refused data
 * and the errors handled here end in a message to the user and false. After a successful read the
 * board's frame layer is checked whichever layer was loaded, and a paste layer is checked only
 * when it was the one requested. Both checks rewrite set names, and the frame check can move
 * features between sets and layers.
 */
#include "stencil/uStencilLoad.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "cadreaders/QelDxfParser.h"
#include "opening/QelOpenFiles.h"
#include "platform/Messages.h"
#include "readers/QelGerberParser.h"
#include "readers/Recognizer.h"
#include "stencil/uStencilTypes.h"

#include <QBuffer>
#include <QSet>

#include <vector>

namespace {

// Extract takes the feature out of the list and hands over its ownership, so the list gets
// shorter. Loops that call this run backwards for that reason.
std::unique_ptr<TQelFeature> takeFeature(TQelListFeature& fs, qsizetype i) {
  std::unique_ptr<TQelObject> o = fs.Extract(fs.GetItem(i));
  return std::unique_ptr<TQelFeature>(static_cast<TQelFeature*>(o.release()));
}

const QString kClosing = QStringLiteral(
    "The program can not load your file. Please send the file(s) to you local sales office/agent for support.");

// One pass over the apertures settles three flags that drive the rest: whether there is an outline
// (tag 90), whether another aperture has zero width, and whether a tag lies outside 90 and 50..58.
void checkFrameLayer(TQelBoard& board, TStencilFrame* frame, QString& errorCode) {
  TQelLayerItem* f = StencilLayer(board, StLayerFrame);
  if (!f) return;
  bool outline = false, zeroWidth = false, foreign = false;
  for (qsizetype i = 0; i < f->FShapes.Count(); ++i) {
    const TQelShape* s = f->FShapes.GetItem(i);
    const int32_t t = s->Tag();
    outline |= t == 90;
    if (auto* p = dynamic_cast<const TQelShPrimitive*>(s); p && p->Width() == 0 && t != 90) zeroWidth = true;
    if (t != 90 && !(t >= 50 && t <= 58)) foreign = true;
  }
  // The code is only a report to the caller; the layer stays loaded and the line count below falls
  // back to the lines of all apertures.
  if (!outline) errorCode = QStringLiteral("NoD90");
  // The outline's lines: those of the D90 aperture when the file has one, so the usable-area
  // lines (D97) and drawn marks do not make a rectangle look like another shape.
  int lines = 0;
  for (qsizetype s = 0; s < f->FSets.Count(); ++s) {
    const TQelListFeature& fs = f->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const TQelFeature* feature = fs.GetItem(i);
      const bool cut = !outline || (feature->Shape() && feature->Shape()->Tag() == 90);
      lines += cut && dynamic_cast<const TQelFeLine*>(feature) != nullptr;
    }
  }
  // Four outline lines are taken as a rectangle, the one shape whose corners may be rounded. Arcs
  // are not counted as lines.
  if (frame) frame->SetAllowRounding(lines == 4);
  if (zeroWidth) {
    // Zero-width features tagged 97 mark the area to keep paste in; they must not be cut.
    board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(StLayerKeepIn), QString());
    // AddLayerItem took over the new layer, so it is fetched back as the last one in order to be
    // filled.
    TQelLayerItem* keep = board.Step()->LastLayer();
    keep->AddSetItem(0);
    for (qsizetype s = f->FSets.Count() - 1; s >= 0; --s) {
      TQelListFeature& fs = f->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = fs.Count() - 1; i >= 0; --i) {
        auto* p = dynamic_cast<const TQelShPrimitive*>(fs.GetItem(i)->Shape());
        if (p && p->Width() == 0 && p->Tag() == 97) keep->LastSet()->AddFeature(takeFeature(fs, i));
      }
    }
  }
  // With nothing but outline and marks the whole frame is cut. A tag such as 97 counts as foreign
  // even after its lines were moved away above, because the flags are not worked out again.
  if (outline && !foreign) {
    for (qsizetype s = 0; s < f->FSets.Count(); ++s) f->FSets.GetItem(s)->SetName(QStringLiteral("CuttingOutside"));
    if (f->FShapes.Count() == 1) f->FShapes.GetItem(0)->SetTag(90);
  } else if (outline) {
    // In a mixed frame the outline's apertures get zero width, and its features are gathered in a
    // cutting set of their own; what remains is named as paste.
    for (qsizetype i = 0; i < f->FShapes.Count(); ++i)
      if (auto* p = dynamic_cast<TQelShPrimitive*>(f->FShapes.GetItem(i)); p && p->Tag() == 90) p->SetWidth(0);
    // The cutting set is added after the loop, so it is neither renamed nor searched. Walking
    // backwards and inserting at the front keeps the order within a set: a, b, c are taken as c,
    // b, a and end up as a, b, c.
    const qsizetype sets = f->FSets.Count();
    auto cutting = std::make_unique<TQelSetItem>(0, QStringLiteral("CuttingOutside"));
    for (qsizetype s = 0; s < sets; ++s) {
      TQelSetItem* set = f->FSets.GetItem(s);
      set->SetName(QStringLiteral("SolderPasteTop"));
      TQelListFeature& fs = set->FFeatures;
      for (qsizetype i = fs.Count() - 1; i >= 0; --i)
        if (const TQelShape* sh = fs.GetItem(i)->Shape(); sh && sh->Tag() == 90)
          cutting->FFeatures.Insert(0, takeFeature(fs, i));
    }
    f->FSets.Add(std::move(cutting));
  }
}

void checkPasteLayer(TQelBoard& board, int32_t id) {
  TQelLayerItem* p = StencilLayer(board, id);
  if (!p) return;
  // A rounded aperture is named by its cut, so a cut of 50000 gives "50000(R)".
  for (qsizetype i = 0; i < p->FShapes.Count(); ++i)
    if (auto* r = dynamic_cast<TQelShRounded*>(p->FShapes.GetItem(i)))
      r->SetName(QString::number(r->Cut()) + QStringLiteral("(R)"));
  for (qsizetype s = 0; s < p->FSets.Count(); ++s) {
    p->FSets.GetItem(s)->SetName(QStringLiteral("SolderPasteTop"));
    p->FSets.GetItem(s)->SetTag(1000);
  }
}

}  // namespace

QString StencilOpenErrorText(const QString& Message, bool UndefinedDCode) {
  // The flag is tested first, so an undefined D-code gets its own text whatever the message says.
  if (UndefinedDCode)
    return QStringLiteral("Unknown D-code error occurred with the following message:\r\n") + Message + QStringLiteral("\r\n") + kClosing;
  if (Message.contains(QLatin1String("Extended Gerber mass parameter ignored")))
    return QStringLiteral("Unsupported gerber command, with the following message:\r\n\"") + Message +
           QStringLiteral("\"\r\n") + kClosing;
  return QStringLiteral("Unknown exception with the following message:\r\n") + Message;
}

bool StencilReportHasError(const QString& Report) {
  // Without that heading the whole report is searched.
  const qsizetype comments = Report.indexOf(QStringLiteral("File comments:"));
  return (comments < 0 ? Report : Report.left(comments)).contains(QStringLiteral("error"), Qt::CaseInsensitive);
}

bool LoadStencilLayer(std::unique_ptr<TQelBoard>& Board,
                      QBuffer& Stream,
                      int32_t LayerID,
                      TStencilFrame* Frame,
                      QString& ErrorCode,
                      const QString& SourceName) {
  ErrorCode.clear();
  if (!Stream.isOpen()) Stream.open(QIODevice::ReadOnly);
  // Recognition and the readers move the stream's position, which is why it is set back to the
  // start before each read.
  Stream.seek(0);
  const TFileType type = RecognizeFileType(Stream, false);
  const QString name = TQelLayerID(LayerID).FileSuffix(false);
  const QString shown = SourceName.isEmpty() ? name : SourceName;
  // The readers name the data by the name they read it under: the messages name the source.
  const auto named = [&](QString text) { return text.replace(name, shown); };
  if (type == ftDXF) {
    QString report;
    Stream.seek(0);
    std::unique_ptr<TQelLayerItem> layer;
    try {
      // A parser exception leaves layer null, so the test below covers both a failed parse and one
      // that returned nothing.
      layer = TDxfParser::Parse(Stream, name, report);
    } catch (const Exception& e) {
      report += e.Message();
    }
    if (!layer) {
      ShowMsg(QStringLiteral("A problem arose importing the DXF file.\r\n") + named(report),
              MsgKind::Error);
      return false;
    }
    // The parser was given only a name, so the layer gets its ID here, before it joins the board.
    layer->FLayerID = TQelLayerID(LayerID);
    if (!Board) Board = std::make_unique<TQelBoard>(true);
    Board->Step()->AddLayerItem(std::move(layer), QString());
  } else if (type == ftGerber || type == ftXGerber || type == ftXGbrNoApt) {
    QString report;
    try {
      Stream.seek(0);
      // This trial read comes before the opener touches the board, so a file refused on its report
      // leaves the board as it was.
      TInputParser::Parse(Stream, name, type, report, false);  // a check only
    } catch (const Exception& e) {
      report += e.Message();
      if (!report.contains(QStringLiteral("error"), Qt::CaseInsensitive)) report += QStringLiteral("\r\nerror");
    }
    if (StencilReportHasError(report)) {
      ShowMsg(named(report) + QStringLiteral("\r\nThis file may not be imported. Please contact "
                                             "your sales office or Tarnis support."),
              MsgKind::Error);
      return false;
    }
    try {
      Stream.seek(0);
      // The opener may reorder the layers: the new one is the one that was not there before.
      QSet<const TQelLayerItem*> before;
      if (Board && Board->Step())
        for (qsizetype i = 0; i < Board->Step()->FLayers.Count(); ++i) before.insert(Board->Step()->FLayers.GetItem(i));
      // A paste file cut short makes a stencil short of openings: the user hears it before the
      // stencil is made, let alone published.
      TQelOpened opened = TQelOpenFile::OpenStream(Board, name, Stream, false, QString(),
                                                   fpNonGraphic, QString(), 0);
      opened.ReadReport = named(opened.ReadReport);
      opened.LinkReport = named(opened.LinkReport);
      ShowOpenWarnings(opened, shown);
      // The new layers take the requested ID, unless the opener gave it to one of them itself: an
      // outline file opened as the contour brings the contour and the board outline (260) it was
      // made from, and two contour layers would both be moved, copied and published as one.
      if (TQelStepItem* step = Board ? Board->Step() : nullptr) {
        std::vector<TQelLayerItem*> added;
        bool named = false;
        for (qsizetype i = 0; i < step->FLayers.Count(); ++i)
          if (TQelLayerItem* l = step->FLayers.GetItem(i); !before.contains(l)) {
            added.push_back(l);
            named = named || l->LayerID() == LayerID;
          }
        if (!named)
          for (TQelLayerItem* l : added) l->FLayerID = TQelLayerID(LayerID);
      }
    } catch (const EUndefinedDCodeException& e) {
      ShowMsg(StencilOpenErrorText(named(e.Message()), true), MsgKind::Error);
      return false;
    } catch (const EGerberException& e) {
      ShowMsg(StencilOpenErrorText(named(e.Message()), false), MsgKind::Error);
      return false;
    }
  } else {
    ShowMsg(QStringLiteral("The selected file does not appear to be a valid Gerber or DXF file. Please check."),
            MsgKind::Warning);
    return false;
  }
  checkFrameLayer(*Board, Frame, ErrorCode);
  if (LayerID == StLayerPasteTop || LayerID == StLayerPasteBottom) checkPasteLayer(*Board, LayerID);
  return true;
}
