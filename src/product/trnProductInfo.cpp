/*
 * Writes a product as plain text for one of two audiences. GetProductInfo puts the identifying
 * lines first and then passes the product and one InfoText to the writer for its kind. InfoText
 * knows the audience and does the layout, while the writers decide which lines appear, in which
 * order and in which unit. The fixture writer takes the product as non-const because reading the
 * description of a jig also updates its style name.
 */
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <cmath>

// The readable specification, one labelled line per property. Index 0 is for customers and
// engineers; index 1 goes to the factory: values aligned in one column, "-" for what is absent,
// manufacturing notes added and commercial lines left out.

namespace {

const QString kCRLF = QStringLiteral("\r\n");
// Column at which factory values begin. Longer labels are cut to this width, so a new label has to
// fit in 45 characters plus its colon to be shown whole.
constexpr int32_t kManufLabelWidth = 46;

// The pallet lines are written in the user's own number format.
QString regional(const char* pattern, double v) {
  return FormatFloat(QString::fromLatin1(pattern), v, userFormat());
}

// Collects the text and settles how a line looks, so that the writers need not repeat the layout
// for both audiences. The audience is fixed at construction, and lines can only be appended.
class InfoText {
public:
  // Index 1 alone selects the factory text; any other value gives the customer text.
  explicit InfoText(int32_t index) : fManuf(index == 1) {}

  bool manuf() const { return fManuf; }
  QString absent() const { return fManuf ? QStringLiteral("-") : QStringLiteral("NO"); }
  QString yesNo(bool v) const { return v ? QStringLiteral("YES") : absent(); }
  // Zero and negative counts both read as absent, so the factory sees "-" and a customer "NO"
  // rather than a number.
  QString countOrAbsent(int32_t v) const { return v <= 0 ? absent() : IntToStr(v); }

  void line(const QString& label, const QString& value) {
    if (fManuf) {
      // The label is cut first because leftJustified pads a short text but does not shorten a long
      // one. An overlong label would otherwise push its value out of the column.
      QString head = (label + u':').left(kManufLabelWidth);
      fText += head.leftJustified(kManufLabelWidth, u' ') + value + kCRLF;
    } else {
      fText += label + QStringLiteral(": ") + value + kCRLF;
    }
  }
  // A line whose trailing blanks (an empty tolerance) must not stay.
  void trimmedLine(const QString& label, const QString& value) {
    QString s;
    if (fManuf)
      s = (label + u':').left(kManufLabelWidth).leftJustified(kManufLabelWidth, u' ') + value;
    else
      s = label + QStringLiteral(": ") + value;
    // Trimming works on the finished line, so with an empty value the padding of the factory
    // column goes too. The labels start with a letter, which leaves the beginning unchanged.
    fText += s.trimmed() + kCRLF;
  }
  // A line whose label is written as it stands ("Stiffener top: ").
  void fixed(const QString& label, const QString& value) {
    // No colon, blank or padding is added, not even for the factory, so the label must bring its
    // own separator and the value follows directly.
    fText += label + value + kCRLF;
  }
  // An empty text gives a blank line, which the board section uses as a separator for the factory.
  void raw(const QString& text) { fText += text + kCRLF; }
  const QString& text() const { return fText; }

private:
  bool fManuf;
  QString fText;
};

QString dec(double v, int32_t decimals = 2) {
  return TtrnProduct::FloatStr(decimals, static_cast<float>(v));
}
// Turns micrometres into millimetres, 250 into 0.25. The unit is not part of the result; callers
// append it.
QString mm(int32_t um, int32_t decimals = 2) {
  return dec(um / 1000.0, decimals);
}

// Takes the same codes 1 to 7 as ViaProt, which gives just the type numerals. Any other code
// yields the word passed in, so the caller decides how absence reads.
QString viaText(int32_t v, const QString& absent) {
  switch (v) {
    case 1:
      return QStringLiteral("Tented vias (IPC-4761 Type I)");
    case 2:
      return QStringLiteral("Tented and covered vias (IPC-4761 Type II)");
    case 3:
      return QStringLiteral("Plugged vias (IPC-4761 Type III)");
    case 4:
      return QStringLiteral("Plugged and covered vias (IPC-4761 Type IV)");
    case 5:
      return QStringLiteral("Filled vias (IPC-4761 Type V)");
    case 6:
      return QStringLiteral("Filled and covered vias (IPC-4761 Type VI)");
    case 7:
      return QStringLiteral("Filled and capped vias (IPC-4761 Type VII)");
    default:
      return absent;
  }
}

// Codes 0 to 2 mean no cover layer. Code 3, the natural yellow one, is the plain case and reads
// "YES"; the rest show their name, so 4 reads "Black".
QString coverText(int32_t cover, const QString& name, const QString& absent) {
  if (cover < 3) return absent;
  return cover == 3 ? QStringLiteral("YES") : name;
}

void boardLines(TtrnProduct& p, InfoText& t) {
  const bool manuf = t.manuf();
  const QString M = t.absent();
  if (manuf) {
    // The first matching test names the board, and a board that matches none of the three is
    // rigid.
    const char* kind = p.IsMBB()         ? "Metal-based board (MBB)"
                       : p.IsRigidFlex() ? "Rigid-flex"
                       : p.IsFlex()      ? "Flex"
                                         : "Rigid";
    t.line(QStringLiteral("Board type"), QString::fromLatin1(kind));
  }
  t.trimmedLine(
      QStringLiteral("Board size"),
      dec(p.fSizeX) + QStringLiteral(" x ") + dec(p.fSizeY) + QStringLiteral(" mm ") + p.SizeTol());
  if (!manuf && p.fBoardArea > 0)
    t.line(QStringLiteral("Board area"), dec(p.fBoardArea) + QStringLiteral(" dm²"));
  t.line(QStringLiteral("Conductive layers"), IntToStr(p.fLayers));
  if (p.IsRigidFlex() && p.fFlexLayers > 0)
    t.line(QStringLiteral("Flexible layers"), IntToStr(p.fFlexLayers));
  if (!p.fStyleName.isEmpty()) t.line(QStringLiteral("Stackup"), p.fStyleName);
  if (manuf) {
    // Parsed once here and used for all the stackup lines below. The factory gets the layers
    // apart, with copper and tolerance separate, where a customer gets one combined line.
    const TCompactBuild b = p.Builds(0);
    // The remark explains the number: StackupThick adds outer copper to a fixed build-up, while a
    // free one is described by its nominal thickness.
    t.line(QStringLiteral("Total thickness"),
           p.StackupThick(true) + (b.fFree ? QStringLiteral(" (nominal thickness)")
                                           : QStringLiteral(" (including outer copper)")));
    // The second test is the rule of CustomStackup, a style ending in 021; a change to one has to
    // be made in the other.
    if (b.HasSpecialMaterial() || p.fStyleID % 1000 == 21)
      t.line(QStringLiteral("Special Build up"),
             QStringLiteral("See details in \"StackupDrawing.pdf\""));
    t.line(QStringLiteral("Construction"),
           b.fFree ? QStringLiteral("Free construction (manuf. determines buildup)")
                   : QStringLiteral("See \"StackupDrawing.pdf\""));
    t.line(QStringLiteral("Inner copper thickness"),
           b.fCuI >= 1 ? IntToStr(b.fCuI) + QStringLiteral(" um") : M);
    // Outer copper is tied to the layer count and not to its own value, as a board without
    // conductive layers has none, whatever the build-up text says.
    t.line(QStringLiteral("Outer copper thickness"),
           p.fLayers >= 1 ? IntToStr(b.fCuO) + QStringLiteral(" um") : M);
    t.line(QStringLiteral("Thickness tolerance"), QStringLiteral("+/- ") + b.fTol);
  } else {
    const QString thick = p.StackupThick(false);
    const QString copper = p.CopperThick();
    // Both texts come from the same build-up and are empty when there is none. The line is written
    // only if both are known, so that neither half stands without a value.
    if (!thick.isEmpty() && !copper.isEmpty())
      t.line(QStringLiteral("Total thickness"),
             thick + QStringLiteral("   Copper thickness: ") + copper);
    const QString matl = p.StackupMatl();
    if (!matl.isEmpty()) t.line(QStringLiteral("Stackup material"), matl);
  }
  // fMinTCond is a conductivity on metal-base boards only; SetJigType stores a hole position in
  // the same field. That is why the line hangs on the board kind and not on the value.
  if (p.IsMBB())
    t.line(QStringLiteral("Minimum thermal conductivity"),
           p.fMinTCond <= 0
               ? QStringLiteral("Not specified")
               : FormatFloat(QStringLiteral("0.0"), p.fMinTCond) + QStringLiteral(" W/m-K"));
  QString finish = p.FinishName();
  // Adds the factory's gold thickness by matching the name from the finish table. It works on a
  // copy, so the name cached in the product stays as customers see it.
  if (manuf)
    finish.replace(QStringLiteral("ENIG gold (Ni/Au)"),
                   QStringLiteral("ENIG gold (Ni/Au) min 1.97u\" Au"), Qt::CaseInsensitive);
  t.line(QStringLiteral("Surface finish"), finish);
  t.line(QStringLiteral("Solder mask top color"), p.SolderTopName());
  t.line(QStringLiteral("Solder mask bottom color"), p.SolderBotName());
  t.line(QStringLiteral("Legend top color"), p.LegendTopName());
  t.line(QStringLiteral("Legend bottom color"), p.LegendBotName());
  // A minimum the record does not give is no "0.0 mm" and no " mm": the factory reads it as
  // absent ("-"), customers do not read it at all, as no other absent feature is shown to them.
  const auto rule = [&](const QString& label, const QString& v) {
    if (!v.isEmpty())
      t.line(label, v + QStringLiteral(" mm"));
    else if (manuf)
      t.line(label, M);
  };
  // Turns a missing minimum into an empty text, so that holes follow the same path through rule as
  // the track and ring texts, which are already empty when not given.
  const auto holeRule = [&](int32_t um) { return um > 0 ? mm(um) : QString(); };
  // Widened to 64 bits before adding, so that two large counts cannot overflow. The blind hole
  // test below does the same.
  const int64_t thru = int64_t{p.fHolesPT} + p.fHolesNP;
  // Without through holes a leftover minimum in the record is ignored: the factory reads "-" and
  // the customer gets no line.
  if (thru > 0 || manuf)
    rule(QStringLiteral("Minimum through hole"), thru == 0 ? QString() : holeRule(p.fMinThru));
  if (int64_t{p.fHolesBT} + p.fHolesBB > 0)
    rule(QStringLiteral("Minimum blind hole"), holeRule(p.fMinBlind));
  if (p.fBuriedDepths > 0) rule(QStringLiteral("Minimum buried hole"), p.MinBuriedStr());
  if (p.fLayers > 0) {
    // The suffix appears from three layers on, when the inner lines follow below. On one or two
    // layers there is nothing to distinguish.
    const QString s = p.fLayers >= 3 ? QStringLiteral(", outer") : QString();
    rule(QStringLiteral("Minimum track width") + s, p.TrackOStr());
    rule(QStringLiteral("Minimum clearance") + s, p.ClearOStr());
    rule(QStringLiteral("Minimum annular ring") + s, p.RingOStr());
  }
  if (p.fLayers > 2) {
    rule(QStringLiteral("Minimum track width, inner"), p.TrackIStr());
    rule(QStringLiteral("Minimum clearance, inner"), p.ClearIStr());
    rule(QStringLiteral("Minimum annular ring, inner"), p.RingIStr());
  }
  // Customers see this line only with a positive value; the factory always gets it, with "-" for
  // zero.
  if (p.fMinHoleClear > 0 || manuf)
    t.line(QStringLiteral("Minimum hole-to-Cu clearance"),
           p.fMinHoleClear == 0 ? M : mm(p.fMinHoleClear) + QStringLiteral(" mm"));
  t.line(QStringLiteral("Scoring"), t.yesNo(p.fScoring));
  t.line(QStringLiteral("Peel-off mask top"), t.yesNo(p.fPeelOffTop));
  t.line(QStringLiteral("Peel-off mask bottom"), t.yesNo(p.fPeelOffBot));
  if (p.IsFlex()) {
    t.fixed(QStringLiteral("Stiffener top: "), t.yesNo(p.fStiffenerTop));
    t.fixed(QStringLiteral("Stiffener bottom: "), t.yesNo(p.fStiffenerBot));
    t.fixed(QStringLiteral("Cover layer top: "),
            coverText(p.fCoverLayerTop, p.CoverLayerTopName(), M));
    t.fixed(QStringLiteral("Cover layer bottom: "),
            coverText(p.fCoverLayerBot, p.CoverLayerBotName(), M));
  }
  if (manuf) t.raw(QString());
  // A board without conductive layers cannot have plated holes, so customers do not see these two
  // lines. The factory gets them in any case, to keep its list complete.
  if (p.fLayers > 0 || manuf) {
    t.line(QStringLiteral("Plated thru holes"), t.countOrAbsent(p.fHolesPT));
    t.line(QStringLiteral("Plated thru tools"), t.countOrAbsent(p.fToolsPT));
  }
  t.line(QStringLiteral("Unplated thru holes"), t.countOrAbsent(p.fHolesNP));
  t.line(QStringLiteral("Unplated thru tools"), t.countOrAbsent(p.fToolsNP));
  // The hole count decides about both lines. A customer with blind holes but no tool count
  // therefore reads "NO" for the tools.
  if (p.fHolesBT > 0 || manuf) {
    t.line(QStringLiteral("Blind top holes"), t.countOrAbsent(p.fHolesBT));
    t.line(QStringLiteral("Blind top tools"), t.countOrAbsent(p.fToolsBT));
  }
  if (p.fHolesBB > 0 || manuf) {
    t.line(QStringLiteral("Blind bottom holes"), t.countOrAbsent(p.fHolesBB));
    t.line(QStringLiteral("Blind bottom tools"), t.countOrAbsent(p.fToolsBB));
  }
  if (p.fBuriedDepths > 0)
    t.line(QStringLiteral("Number of buried via depths"), IntToStr(p.fBuriedDepths));
  // Plating is mentioned from 21 um up; a value of 20 um or less is left out for both audiences.
  if (p.fHolePlating > 20)
    t.line(QStringLiteral("Minimum hole wall Cu plating"),
           mm(p.fHolePlating) + QStringLiteral(" mm"));
  // The factory reads the two sides apart, with the plating requirement behind the area, and "-"
  // for a side without gold. Customers get the sum of both sides, and no line if that is zero.
  if (manuf) {
    const QString spec =
        QStringLiteral(" cm2; min 2.5um (98u\") Ni, min 0.8um (31u\") Au, per IPC class 2");
    t.line(QStringLiteral("Hard gold top side (area)"),
           p.fGoldAreaTop <= 0 ? QStringLiteral("-") : p.GoldAreaTopStr() + spec);
    t.line(QStringLiteral("Hard gold bottom side (area)"),
           p.fGoldAreaBot <= 0 ? QStringLiteral("-") : p.GoldAreaBotStr() + spec);
  } else if (p.GoldArea() > 0) {
    t.line(QStringLiteral("Gold finger contact area"), dec(p.GoldArea()) + QStringLiteral(" cm²"));
  }
  if (p.fBrdsOnPanel > 0)
    t.line(QStringLiteral("Number of boards in panel"), IntToStr(p.fBrdsOnPanel));
  if (p.fProdsOnPanel > 1)
    t.line(QStringLiteral("Number of different products in panel"), IntToStr(p.fProdsOnPanel));
  // Needs both count and length, since either alone says little. The length is in metres here,
  // hence the third decimal, which shows millimetres.
  if (!manuf && p.fRoutQty > 0 && p.fRoutLength > 0)
    t.line(QStringLiteral("Number of routs"), IntToStr(p.fRoutQty) +
                                                  QStringLiteral("   total length: ") +
                                                  dec(p.fRoutLength, 3) + QStringLiteral(" m"));
  if (p.fViaFilling > 0 || manuf)
    t.line(QStringLiteral("Via protection"), viaText(p.fViaFilling, M));
  t.line(QStringLiteral("Carbon print"), t.yesNo(p.fCarbon));
  t.line(QStringLiteral("Kapton tape"), t.yesNo(p.fKapton));
  t.line(QStringLiteral("Plated slots"), t.yesNo(p.fPlatedSlots));
  t.line(QStringLiteral("Microvias"), t.yesNo(p.fMicrovias));
  t.line(QStringLiteral("Press-Fit holes"), t.yesNo(p.fPressFit));
  // Angle and back-off share one value. The back-off is stored in micrometres, so 45 and 500 mean
  // 45 degrees and 0.5 mm.
  t.line(QStringLiteral("Beveled edge"), p.fBevel
                                             ? IntToStr(p.fBevelAngle) + QStringLiteral("°/") +
                                                   mm(p.fBevelBackoff, 3) + QStringLiteral("mm")
                                             : M);
  t.line(QStringLiteral("Countersink holes"), t.yesNo(p.fCountersink));
  t.line(QStringLiteral("Half-moon holes"), t.yesNo(p.fHalfMoon));
  t.line(QStringLiteral("Depth routing from top"), t.yesNo(p.fDepthRoutT));
  t.line(QStringLiteral("Depth routing from bottom"), t.yesNo(p.fDepthRoutB));
  if (!manuf && p.fWeight > 0)
    t.line(QStringLiteral("Estimated ") +
               (p.IsPanel() ? QStringLiteral("panel") : QStringLiteral("board")) +
               QStringLiteral(" weight"),
           IntToStr(p.fWeight) + QStringLiteral(" g"));
}

void stencilLines(const TtrnProduct& p, InfoText& t) {
  const bool manuf = t.manuf();
  t.trimmedLine(
      QStringLiteral("Stencil size"),
      dec(p.fSizeX) + QStringLiteral(" x ") + dec(p.fSizeY) + QStringLiteral(" mm ") + p.SizeTol());
  t.line(QStringLiteral("Side of board for which stencil applies"), p.fLayer);
  if (!p.fStyleName.isEmpty()) t.line(QStringLiteral("Stencil type"), p.fStyleName);
  // Customers find the thickness, if at all, in the stencil type above. The factory gets it as a
  // number worked out from the style.
  if (manuf) t.line(QStringLiteral("Nominal steel thickness"), p.StencilThick());
  if (p.fHoles > 0) t.line(QStringLiteral("Qty openings"), IntToStr(p.fHoles));
  if (p.fSteps > 0) t.line(QStringLiteral("Steps (reduced thickness regions)"), IntToStr(p.fSteps));
  // The factory is told to follow the file one to one, whatever fReduction holds. A customer sees
  // the stored percentage, and only if it is not zero.
  if (manuf)
    t.line(QStringLiteral("Reduction"), QStringLiteral("1:1 (according to gerber file)"));
  else if (p.fReduction != 0)
    t.line(QStringLiteral("Global reduction %"), IntToStr(p.fReduction));
  // For stencils this field holds D-codes, while for fixtures it holds remarks. The side on which
  // they are etched has no meaning without codes, so the two lines appear together.
  if (!p.fFiducials.isEmpty()) {
    t.line(QStringLiteral("Fiducial D-codes"),
           p.fFiducials + (manuf ? QStringLiteral(" (See -fid.gbr file)") : QString()));
    t.line(QStringLiteral("Fiducials etched on"), p.FidSideStr());
  }
  // Stencil extras are listed when wanted and otherwise passed over, without the "-" or "NO" used
  // for board features.
  if (p.fCoated) t.line(QStringLiteral("Stencil to be coated"), QStringLiteral("YES"));
  if (p.fPolish) t.line(QStringLiteral("Stencil openings to be polished"), QStringLiteral("YES"));
  if (p.fProtectFrame) t.line(QStringLiteral("Add protective frame"), QStringLiteral("YES"));
}

// The factory's word for each fixture material.
QString materialNote(const QString& style) {
  const auto has = [&style](const char* w) {
    return style.contains(QLatin1String(w), Qt::CaseInsensitive);
  };
  // Works on the written style name, not on its number, so names typed by hand match too.
  // Searching for parts of the name also finds it with a construction behind it, as in "Brown
  // bakelite Flat 8/12". Other materials get no note.
  if (has("brown") && has("bakelite")) return QStringLiteral(" (红色电木)");
  if (has("black") && has("bakelite")) return QStringLiteral(" (黑色电木)");
  if (has("plexiglass") || has("transparent")) return QStringLiteral(" (有机玻璃)");
  return {};
}

void fixtureLines(TtrnProduct& p, InfoText& t) {
  const bool manuf = t.manuf();
  t.line(QStringLiteral("Active area"), dec(p.JigActiveSizeX()) + QStringLiteral(" x ") +
                                            dec(p.JigActiveSizeY()) + QStringLiteral(" mm"));
  t.trimmedLine(
      p.fStyleID >= 5000 ? QStringLiteral("Test circuitry PCB size")
                         : QStringLiteral("Fixture size"),
      dec(p.fSizeX) + QStringLiteral(" x ") + dec(p.fSizeY) + QStringLiteral(" mm ") + p.SizeTol());
  // Every style of the current fixture designer (5000 from the specification, 6000 from the
  // designer) is a test circuitry PCB: no jig style, placement, mounting holes or cover.
  const bool circuitry = p.fStyleID >= 5000;
  if (!circuitry) {
    // The call does more than test for a text: JigDescr rebuilds fStyleName from the style number,
    // and the next statement prints that field. Without the call an outdated name could be shown.
    if (!p.JigDescr().isEmpty())
      t.line(QStringLiteral("Fixture style"),
             p.fStyleName + (manuf ? materialNote(p.fStyleName) : QString()));
    const bool upper = p.JigTopSide();
    t.line(
        QStringLiteral("Fixture placement in jig"),
        (upper ? QStringLiteral("Upper") : QStringLiteral("Lower")) + QStringLiteral(" fixture"));
    // At least one decimal and at most three, so 4500 um reads 4.5 and 16550 um reads 16.55.
    const QString dia = FormatFloat(QStringLiteral("0.0##"), p.JigHoleDia() / 1000.0);
    // The same two values are read in two ways. On an upper fixture they are the spacing of the
    // slide holes and their offset, which may be negative; on a lower one they are the width and
    // height of the mounting pattern.
    if (upper) {
      t.line(QStringLiteral("Slide hole spacing"), dec(p.JigHoleSizeX()) + QStringLiteral(" mm"));
      t.line(QStringLiteral("Slide hole offset from edge of active area"),
             dec(p.JigHoleSizeY()) + QStringLiteral(" mm"));
      if (p.JigHoleDia() > 0) t.line(QStringLiteral("Slide hole diameter"), dia);
    } else {
      t.line(QStringLiteral("Mounting hole pattern"),
             dec(p.JigHoleSizeX()) + QStringLiteral(" x ") + dec(p.JigHoleSizeY()) +
                 QStringLiteral(" mm"));
      if (p.JigHoleDia() > 0) t.line(QStringLiteral("Mounting hole diameter"), dia);
    }
    t.line(QStringLiteral("Test fixture protective cover"), t.yesNo(p.JigCover()));
    if (p.JigThickness() != 0)
      t.line(QStringLiteral("Fixture thickness"), p.JigThicknessStr() + QStringLiteral(" mm"));
  } else if (manuf) {
    t.line(QStringLiteral("PLEASE NOTE"), QStringLiteral("Use .stp/.step file if available."));
  }
  // Tested against zero and not for "greater than zero", so that a negative offset is printed too.
  // Zero counts as not given.
  if (p.JigPressPt() != 0)
    t.line(QStringLiteral("Press point offset from back edge"),
           dec(p.JigPressPt()) + QStringLiteral(" mm"));
  // The pins press the board down from an upper fixture and align it on a lower one, so the side
  // picks the word for the same count.
  if (p.JigGuides() > 0)
    t.line(QStringLiteral("Qty ") +
               (p.JigTopSide() ? QStringLiteral("pressure") : QStringLiteral("alignment")) +
               QStringLiteral(" pins"),
           IntToStr(p.JigGuides()));
  if (p.JigPins() > 0) t.line(QStringLiteral("Qty test pins"), IntToStr(p.JigPins()));
  if (p.JigConnCnt() > 0) t.line(QStringLiteral("Qty connectors"), IntToStr(p.JigConnCnt()));
  if (!p.JigConn().isEmpty()) t.line(QStringLiteral("Remarks"), p.JigConn());
  if (!manuf) {
    // Coordinates are stored in millionths of a millimetre, 12500000 being 12.5 mm. This line has
    // no test for zero, because zero is a valid centre. Rotation and flipping are mentioned only
    // when they differ from the normal placement.
    t.line(QStringLiteral("Center of board at"),
           QStringLiteral("X=") + dec(p.JigBoardCtrX() / 1000000.0, 4) + QStringLiteral(" Y=") +
               dec(p.JigBoardCtrY() / 1000000.0, 4) + QStringLiteral(" mm"));
    if (p.BoardRot() != 0)
      t.line(QStringLiteral("Board rotation"),
             IntToStr(p.BoardRot()) + QStringLiteral(" degrees clockwise"));
    if (p.Flipped())
      t.line(QStringLiteral("Board placement"),
             QStringLiteral("PCB is flipped (top side down) in jig"));
  }
}

void mechLines(const TtrnProduct& p, InfoText& t) {
  const bool manuf = t.manuf();
  t.trimmedLine(QStringLiteral("Part size"), dec(p.fSizeX) + QStringLiteral(" x ") + dec(p.fSizeY) +
                                                 QStringLiteral(" x ") + dec(p.MechSizeZ()) +
                                                 QStringLiteral(" mm ") + p.SizeTol());
  // Volume, surface area and weight count as unknown at zero and are then left out, for the
  // factory as well.
  if (p.MechVolume() > 0)
    t.line(QStringLiteral("Volume"), dec(p.MechVolume()) + QStringLiteral(" cm³"));
  if (p.MechSfcArea() > 0)
    t.line(QStringLiteral("Surface area"), dec(p.MechSfcArea()) + QStringLiteral(" cm²"));
  if (!manuf && p.fWeight > 0)
    t.line(QStringLiteral("Estimated weight"), IntToStr(p.fWeight) + QStringLiteral(" g"));
  t.line(QStringLiteral("Material"), p.fStyleName);
  if (!p.fMatlCmt.isEmpty()) t.line(QStringLiteral("Material specification"), p.fMatlCmt);
  // Color numbers start at 0, so a negative one means no paint. On a painted part the finish name
  // is the finish of the paint.
  if (p.MechColor() >= 0) {
    t.line(QStringLiteral("Paint color"), p.MechColorName());
    t.line(QStringLiteral("Paint finish"), p.FinishName());
  } else if (p.fMatlCmt.isEmpty()) {
    // Reached without a paint color and without a material specification. With a specification,
    // which has its own line above, nothing is said about paint.
    t.line(QStringLiteral("Paint color"), QStringLiteral("None (not painted)"));
  }
  if (p.IsDepanel()) {
    // One flag with two meanings: on a depanel fixture it says which diameter of the dust nozzle
    // was measured, and on a pallet, further down, that the process is lead-free.
    const QString where = p.Polish() ? QStringLiteral("inner") : QStringLiteral("outer");
    if (p.DepanelDepth() > 0)
      t.line(QStringLiteral("Component clearance below panel"),
             IntToStr(p.DepanelDepth()) + QStringLiteral(" mm"));
    if (p.DepanelDust() > 0)
      t.line(QStringLiteral("Dust removal nozzle ") + where + QStringLiteral(" diameter"),
             IntToStr(p.DepanelDust()) + QStringLiteral(" mm"));
    if (p.DepanelHose() > 0)
      t.line(QStringLiteral("Vacuum hose inner diameter"),
             IntToStr(p.DepanelHose()) + QStringLiteral(" mm"));
    // Customers read about the paint when it is ordered; the factory gets the line in both cases,
    // with "-" when there is none.
    if (p.Coated() || manuf)
      t.line(QStringLiteral("With ESD (anti-static) paint"), t.yesNo(p.Coated()));
  }
  if (p.IsPallet()) {
    const QString ending = QStringLiteral(" holes, centered with 6 cm spacing");
    const double y = p.fSizeY;
    const double x = p.fSizeX;
    // The stiffener is 20 mm shorter than the part, with a hole every 60 mm over the length less
    // 60 mm, plus one for the start. A height of 300 mm gives 280 mm and 240 / 60 + 1 = 5 holes.
    t.line(QStringLiteral("Vertical stiffeners"),
           regional("0.0", y - 20) + QStringLiteral(" mm, ") +
               IntToStr(int64_t(std::trunc((y - 60) / 60)) + 1) + ending);
    // Same calculation with other allowances: a width of 400 mm gives 358 mm and 318 / 60, cut to
    // 5, plus 1 = 6 holes.
    t.line(QStringLiteral("Horizontal stiffeners"),
           regional("0.0", x - 42) + QStringLiteral(" mm, ") +
               IntToStr(int64_t(std::trunc((x - 82) / 60)) + 1) + ending);
    if (p.Reduction() > 0)
      t.line(QStringLiteral("Board thickness"), regional("0.0#", p.Reduction() / 1000.0));
    // Pockets keep their own number from 0 to 3 when others are unused, so the listing agrees with
    // the index taken by Depth.
    for (int32_t i = 0; i < 4; ++i)
      if (p.Depth(i) > 0)
        t.line(QStringLiteral("Component pocket depth ") + IntToStr(i),
               regional("0.0#", p.Depth(i)));
    if (p.Polish()) t.line(QStringLiteral("Lead-free solder process"), QStringLiteral("YES"));
  }
  if (!manuf && (p.IsDepanel() || p.IsPallet())) {
    if (p.BoardRot() != 0) t.line(QStringLiteral("PCB rotation"), IntToStr(p.BoardRot()));
    if (p.Flipped())
      t.line(QStringLiteral("Board placement"), QStringLiteral("PCB is flipped (top side down)"));
  }
}

// The audience changes the layout here but not the content: both get the weight, the package
// quantity and the free text, which is written without a label.
void otsLines(const TtrnProduct& p, InfoText& t) {
  if (p.fWeight > 0)
    t.line(QStringLiteral("Shipping weight"), IntToStr(p.fWeight) + QStringLiteral(" g"));
  if (p.fPkgQty > 0) t.line(QStringLiteral("Items per package"), IntToStr(p.fPkgQty));
  if (!p.OTSText().isEmpty()) t.raw(p.OTSText());
}

void assyLines(const TtrnProduct& p, InfoText& t) {
  const bool manuf = t.manuf();
  const auto count = [&](const char* label, int32_t v) {
    // Customers see the counts that are above zero, while the factory gets all four lines, with
    // "-" for a missing one.
    if (v > 0 || manuf) t.line(QString::fromLatin1(label), v < 1 ? t.absent() : IntToStr(v));
  };
  count("PnP top side components", p.fCmpSMT);
  count("PnP bottom side components", p.fCmpSMB);
  count("Non-PNP components", p.fCmpPTH);
  count("Number of different components", p.fCmpVar);
  t.line(QStringLiteral("Conformal coating"),
         p.AssyCoating().isEmpty() ? QStringLiteral("None") : p.AssyCoating());
  const auto number = [&t](const char* label, const QString& v) {
    if (!v.isEmpty()) t.line(QString::fromLatin1(label), v);
  };
  // Product numbers of the items that belong to the assembly. An empty one is skipped for the
  // factory too, unlike the counts above.
  number("Assembly panel product number", p.fAssyPanel);
  number("Solder paste stencil product number", p.fAssyStencil);
  number("Test fixture product number", p.fAssyFixture);
  number("Depanel fixture product number", p.fAssyDePnl);
  number("Solder pallet product number", p.fAssyPallet);
  if (!manuf) {
    // Status 0 means unrestricted editing, which is the normal state and is not worth a line.
    if (p.fAssyStatus > 0)
      t.line(QStringLiteral("Product modification status"), p.AssyStatusDescr());
    if (p.fWeight > 0)
      t.line(QStringLiteral("Weight (per board)"), IntToStr(p.fWeight) + QStringLiteral(" g"));
  }
}

}  // namespace

QString TtrnProduct::GetProductInfo(int32_t Index) {
  InfoText t(Index);
  const bool manuf = t.manuf();
  const int32_t type = ProdTypeID();
  if (!fProdNr.isEmpty())
    t.line(manuf ? QStringLiteral("Product number (Part designation)")
                 : QStringLiteral("Product number"),
           fProdNr);
  if (!manuf) {
    if (type > 0) t.line(QStringLiteral("Product type"), ProdTypeDescr());
    const auto optional = [&t](const char* label, const QString& v) {
      if (!v.isEmpty()) t.line(QString::fromLatin1(label), v);
    };
    optional("Product based on", fBasedOn);
    optional("Product name", fName);
    optional("Article", fArticle);
    optional("Description", fDescription);
  } else if (!IsBoard() && type > 0) {
    t.line(QStringLiteral("Product type"), ProdTypeDescr());
  }
  // The first test that holds picks the one section to be written. A product of none of these
  // kinds ends with the identifying lines alone, and an empty record may give an empty text.
  if (IsBoard())
    boardLines(*this, t);
  else if (IsStencil())
    stencilLines(*this, t);
  else if (IsTestFixture())
    fixtureLines(*this, t);
  else if (IsMechPart() || IsDepanel() || IsPallet())
    mechLines(*this, t);
  else if (IsOTS())
    otsLines(*this, t);
  else if (IsAssy())
    assyLines(*this, t);
  return t.text();
}
