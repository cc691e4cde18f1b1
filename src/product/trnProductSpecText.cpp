/*
 * Writes a product as Name=Value text and reads it back. GetNVPs refreshes the weight, writes the
 * general keys, then one key group chosen by kind, and appends the carried lines from fNVPs.
 * SetNVPs accepts an empty text, a default keyword, a quote text or a specification text. For the
 * last, readSpecText reads the general keys first because the product type selects the group
 * reader; the option codes, the older keys and the collection of leftover lines follow in that
 * order. Each writer and its reader form a pair that has to agree on names and defaults.
 */
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "product/trnProduct.h"
#include "product/trnSpecLines.h"

#include <cmath>
#include <cstdlib>

// The Name=Value specification text: one writer and one reader with a key group per kind. The
// writer leaves out every value the reader assumes for a missing key; the reader accepts older
// spellings and an older key set, and carries every line it does not take back into the next
// write, so keys written by other programs survive a load and save.

namespace {

const QString kCRLF = QStringLiteral("\r\n");
// Stands for a line break inside a value, because each key has just one line.
const QString kNL = QStringLiteral("<NL>");
// Taken for a board without a SurfaceFinish key. The writer treats any name that begins with
// "Lead-free HASL" as this default.
const QString kHaslName = QStringLiteral("Lead-free HASL [2-40um]");
// The tariff code of kind 35 when the text has none; the writer leaves such a code out again.
const QString kConnectorTariff = QStringLiteral("85 36 69 30 00");

QString key(const char* name) {
  return QString::fromLatin1(name);
}

// The emitted lines, in order.
class SpecWriter {
public:
  // The value goes out as it is. Text that may hold line breaks must pass through escapeBreaks
  // first.
  void text(const QString& name, const QString& v) { fLines << name + u'=' + v; }
  void text(const char* name, const QString& v) { text(key(name), v); }
  // An empty text needs no line, as a missing key reads as empty.
  void textIf(const char* name, const QString& v) {
    if (!v.isEmpty()) text(name, v);
  }
  void integer(const char* name, int64_t v) { text(name, IntToStr(v)); }
  void decimal(const char* name, float v, int32_t decimals = 2) {
    text(name, TtrnProduct::FloatStr(decimals, v));
  }
  // Writes no NO: a missing flag reads as false. Fields whose default is true, such as a board's
  // Eltest, therefore need their own line.
  void flag(const char* name, bool v) {
    if (v) text(name, QStringLiteral("YES"));
  }
  const QStringList& lines() const { return fLines; }

private:
  QStringList fLines;
};

// Replaces CR LF pairs; a lone CR or LF stays in the value. The text "<NL>" typed by a user would
// come back as a line break.
QString escapeBreaks(const QString& s) {
  QString t = s;
  return t.replace(kCRLF, kNL);
}
QString unescapeBreaks(const QString& s) {
  QString t = s;
  return t.replace(kNL, kCRLF);
}

bool startsWithHasl(const QString& s) {
  return s.startsWith(u"Lead-free HASL", Qt::CaseInsensitive);
}

// Control characters and blanks, as the run-time library's Trim takes them off.
bool isBlankLine(const QString& line) {
  for (QChar c : line)
    if (c.unicode() > u' ') return false;
  return true;
}

// --- writer ---------------------------------------------------------------------------------

void writeGeneral(const TtrnProduct& p, SpecWriter& w) {
  // Written even when 0, and read first, because it decides which key group follows.
  w.integer("ProductTypeID", p.ProdTypeID());
  // Tests for anything but 0, so the -1 of a default specification is written, whereas the quote
  // text leaves it out.
  if (p.fProdID != 0) w.integer("ProductID", p.fProdID);
  w.textIf("ProductNumber", p.fProdNr);
  w.textIf("ProductName", p.fName);
  w.textIf("Article", p.fArticle);
  w.textIf("Description", p.fDescription);
  if (p.fSizeX > 0) w.decimal("SizeX", p.fSizeX);
  if (p.fSizeY > 0) w.decimal("SizeY", p.fSizeY);
  if (p.fSizeTolM > 0) w.decimal("SizeTol-", p.fSizeTolM);
  if (p.fSizeTolP > 0) w.decimal("SizeTol+", p.fSizeTolP);
  if (p.fStyleID != 0) w.integer("StyleID", p.fStyleID);
  w.textIf("StyleName", p.fStyleName);
  if (p.fPublisherID != 0) w.integer("PublisherID", p.fPublisherID);
  w.textIf("PublisherName", p.fPublisherName);
  w.textIf("BasedOnProd", p.fBasedOn);
  w.textIf("ProductPrice", escapeBreaks(p.fProdPrice));
  w.flag("ProhibitPrice", p.fProhibitPrice);
  w.textIf("RFQ", escapeBreaks(p.fRFQ));
  w.textIf("ImportSrc", p.fImportSrc);
  const int32_t kind = p.ProdTypeID();
  // These kinds end here without a tariff line: kind 24 returns, kind 18 goes on. A new general
  // key has to be added above this line, or these kinds would lose it.
  if ((kind >= 0 && kind <= 16) || (kind >= 19 && kind <= 29) || kind == 31 || kind == 32) return;
  const QString tariff = p.TariffCode();
  // Compares just the beginning, because the reader's default has " (connector)" after the digits.
  if (kind == 35 && tariff.startsWith(kConnectorTariff, Qt::CaseInsensitive)) return;
  w.textIf("TariffCode", tariff);
}

// Values up to 2 mean no cover layer, which is what readCover assumes without keys. For anything
// higher both the flag and the id are written; readCover prefers the id and uses the flag when
// there is none.
void writeCover(const TtrnProduct& p, SpecWriter& w, bool top) {
  const int32_t cover = top ? p.fCoverLayerTop : p.fCoverLayerBot;
  if (cover <= 2) return;
  w.text(top ? "CoverLayerTop" : "CoverLayerBot", QStringLiteral("YES"));
  w.integer(top ? "CoverLayerTopID" : "CoverLayerBotID", cover);
  const QString name = top ? p.CoverLayerTopName() : p.CoverLayerBotName();
  // Value 3 is the plain cover layer that a bare YES stands for, so a colour name is added from 4
  // upwards.
  if (cover > 3 && !name.isEmpty()) w.text(top ? "CoverLayerTopColor" : "CoverLayerBotColor", name);
}

// Each condition mirrors a default in readBoardKeys, for example plating 20, bevel angle 45,
// backoff 700, class 2 and finish 6. Changing a default on one side alone would alter boards on
// their next load.
void writeBoard(const TtrnProduct& p, SpecWriter& w) {
  const auto positive = [&w](const char* name, int32_t v) {
    if (v > 0) w.integer(name, v);
  };
  const auto colour = [&w](const char* idKey, const char* nameKey, int32_t id, int32_t standardId,
                           const QString& name, const char* standardName) {
    // Id and name are judged separately: an id of 5 with a legend name other than White writes
    // just the name line.
    if (id != 0 && id != standardId) w.integer(idKey, id);
    if (!name.isEmpty() && name != QLatin1String(standardName)) w.text(nameKey, name);
  };
  positive("BrdsOnPanel", p.fBrdsOnPanel);
  // A count of 1 is left out and reads back as 0.
  if (p.fProdsOnPanel > 1) w.integer("ProdsOnPanel", p.fProdsOnPanel);
  positive("Layers", p.fLayers);
  // The getter puts a metal-base board's thermal note into every build-up, also into regions
  // the board does not have; writing those would give the board four regions on the next read.
  const QString* stored[] = {&p.fBuildup, &p.fBuildup1, &p.fBuildup2, &p.fBuildup3, &p.fBuildup4};
  for (int32_t i = 0; i <= 4; ++i) {
    if (stored[i]->isEmpty()) continue;
    // The main build-up has no number in its key; the others are Buildup1 to Buildup4, matching
    // the loop in readBoardKeys.
    w.text(i == 0 ? QStringLiteral("Buildup") : QStringLiteral("Buildup%1").arg(i), p.Buildups(i));
  }
  colour("LegendTopID", "LegendTopColor", p.fLegendTopID, 5, p.LegendTopName(), "White");
  colour("LegendBotID", "LegendBotColor", p.fLegendBotID, 5, p.LegendBotName(), "White");
  colour("SolderTopID", "SolderTopColor", p.fSolderTopID, 6, p.SolderTopName(), "Green");
  colour("SolderBotID", "SolderBotColor", p.fSolderBotID, 6, p.SolderBotName(), "Green");
  if (p.fFinishID != 0 && p.fFinishID != 6) w.integer("SurfaceFinishID", p.fFinishID);
  const QString finish = p.FinishName();
  if (!finish.isEmpty() && !startsWithHasl(finish)) w.text("SurfaceFinish", finish);
  w.flag("PeelOffTop", p.fPeelOffTop);
  w.flag("PeelOffBot", p.fPeelOffBot);
  if (p.fGoldAreaTop > 0) w.decimal("GoldAreaTop", p.fGoldAreaTop);
  if (p.fGoldAreaBot > 0) w.decimal("GoldAreaBot", p.fGoldAreaBot);
  // Compared with the default instead of zero, so a plating of 0 is written and survives.
  if (p.fHolePlating != 20) w.integer("HolePlating", p.fHolePlating);
  positive("PTHoles", p.fHolesPT);
  positive("NPHoles", p.fHolesNP);
  positive("BTHoles", p.fHolesBT);
  positive("BBHoles", p.fHolesBB);
  positive("PTTools", p.fToolsPT);
  positive("NPTools", p.fToolsNP);
  positive("BTTools", p.fToolsBT);
  positive("BBTools", p.fToolsBB);
  positive("BuriedDepths", p.fBuriedDepths);
  w.flag("Scoring", p.fScoring);
  positive("ClearOuter", p.fClearO);
  positive("ClearInner", p.fClearI);
  positive("TrackOuter", p.fTrackO);
  positive("TrackInner", p.fTrackI);
  positive("RingOuter", p.fRingO);
  positive("RingInner", p.fRingI);
  positive("MinThruHole", p.fMinThru);
  positive("MinBlindHole", p.fMinBlind);
  positive("MinBuriedHole", p.fMinBuried);
  positive("MinHoleClear", p.fMinHoleClear);
  positive("MinRoutDia", p.fMinRout);
  positive("EstWeight", p.fWeight);
  if (p.fBoardArea > 0) w.decimal("BoardArea", p.fBoardArea);
  positive("RoutQty", p.fRoutQty);
  // Rout length gets three decimals where the other measures use two, so 0.125 keeps its last
  // digit.
  if (p.fRoutLength > 0) w.decimal("RoutLength", p.fRoutLength, 3);
  positive("TestPtsTop", p.fTestPtTop);
  positive("TestPtsBot", p.fTestPtBot);
  positive("CmpPTH", p.fCmpPTH);
  positive("CmpSMB", p.fCmpSMB);
  positive("CmpSMT", p.fCmpSMT);
  positive("CmpVar", p.fCmpVar);
  w.flag("HasBOM", p.fHasBOM);
  w.flag("HasPNP", p.fHasPNP);
  if (p.fIPCClass != 0 && p.fIPCClass != 2) w.integer("IPCClass", p.fIPCClass);
  w.flag("ImpCtl", p.fImpCtl);
  // A board counts as tested unless the text says NO. writeAssy does the opposite and writes YES
  // when the test is wanted.
  if (!p.fEltest) w.text("Eltest", QStringLiteral("NO"));
  positive("ViaFilling", p.fViaFilling);
  w.flag("Microvias", p.fMicrovias);
  w.flag("PlatedSlots", p.fPlatedSlots);
  w.flag("PressFit", p.fPressFit);
  w.flag("EdgeConn", p.fEdgeConn);
  w.flag("Carbon", p.fCarbon);
  w.flag("Kapton", p.fKapton);
  w.flag("Bevel", p.fBevel);
  // Written whenever it differs from the default, even if Bevel itself is off, so the angle is
  // kept for later.
  if (p.fBevelAngle != 45) w.integer("BevelAngle", p.fBevelAngle);
  if (p.fBevelBackoff != 700) w.integer("BevelBackoff", p.fBevelBackoff);
  w.flag("Countersink", p.fCountersink);
  w.flag("HalfMoonHoles", p.fHalfMoon);
  w.flag("DepthRoutTop", p.fDepthRoutT);
  w.flag("DepthRoutBot", p.fDepthRoutB);
  w.flag("ProhibitMarking", p.fProhibitMark);
  w.flag("NoCuShaving", p.fNoShave);
  w.textIf("DesRules", p.fDesRules);
  w.textIf("DrillDepths", p.fDrillDepths);
  if (p.HasMatlCmt()) w.textIf("MatlCmt", p.fMatlCmt);
  // These keys are written for flexible boards alone, but readBoardKeys takes them for every
  // board, so a line found on a rigid board is not carried along.
  if (p.IsFlex()) {
    w.flag("StiffenerTop", p.fStiffenerTop);
    w.flag("StiffenerBot", p.fStiffenerBot);
    writeCover(p, w, true);
    writeCover(p, w, false);
  }
  if (p.IsRigidFlex()) positive("FlexLayers", p.fFlexLayers);
  if (p.IsMBB() && p.fMinTCond > 0) w.decimal("MinTCond", p.fMinTCond);
}

void writeStencil(const TtrnProduct& p, SpecWriter& w) {
  if (p.fHoles > 0) w.integer("Holes", p.fHoles);
  if (p.fSteps > 0) w.integer("Steps", p.fSteps);
  // Tests for not zero, so a negative reduction is kept.
  if (p.fReduction != 0) w.integer("Reduction", p.fReduction);
  if (!p.fLayer.isEmpty() && p.fLayer != u"Top") w.text("Layer", p.fLayer);
  w.textIf("Fiducials", p.fFiducials);
  w.flag("FidSide", p.fFidSide);
  w.flag("Coated", p.fCoated);
  w.flag("Polish", p.fPolish);
  w.flag("ProtectFrame", p.fProtectFrame);
}

void writeFixture(const TtrnProduct& p, SpecWriter& w) {
  if (p.JigActiveSizeX() > 0) w.decimal("ActiveSizeX", p.JigActiveSizeX());
  if (p.JigActiveSizeY() > 0) w.decimal("ActiveSizeY", p.JigActiveSizeY());
  // A centre may be negative, so it is tested against zero and not for being positive.
  if (p.JigBoardCtrX() != 0) w.integer("CenterX", p.JigBoardCtrX());
  if (p.JigBoardCtrY() != 0) w.integer("CenterY", p.JigBoardCtrY());
  if (p.BoardRot() != 0) w.integer("Rotation", p.BoardRot());
  if (p.JigHoleDia() != 0) w.integer("HoleDia", p.JigHoleDia());
  if (p.JigHoleSizeX() > 0) w.decimal("HoleSizeX", p.JigHoleSizeX());
  if (p.JigHoleSizeY() != 0) w.decimal("HoleSizeY", p.JigHoleSizeY());
  if (p.JigPressPt() != 0) w.decimal("PressPoint", p.JigPressPt());
  if (p.JigGuides() > 0) w.integer("Guides", p.JigGuides());
  if (p.JigPins() > 0) w.integer("Pins", p.JigPins());
  if (p.JigThickness() != 0) w.integer("Thickness", p.JigThickness());
  w.flag("TopSide", p.JigTopSide());
  w.flag("Flipped", p.Flipped());
  w.flag("Cover", p.JigCover());
  if (p.JigConnCnt() != 0) w.integer("ConnCnt", p.JigConnCnt());
  w.textIf("Conn", p.JigConn());
  // Written without a condition: at scale 1000 the reader leaves the centre as it is. Without this
  // line it would assume 10 and multiply the centre by 100.
  w.text("QEL", QStringLiteral("1000"));
}

// Serves plain mechanical parts, depaneling fixtures and pallets. The last two store several of
// their properties in fields that other kinds use differently, so the kind must be known before
// those fields are read.
void writeMech(const TtrnProduct& p, SpecWriter& w) {
  if (p.fFinishID > 0) w.integer("SurfaceFinishID", p.fFinishID);
  const QString finish = p.FinishName();
  if (!finish.isEmpty() && finish != u"None") w.text("SurfaceFinish", finish);
  // 0 is a valid colour and -1 means none, hence the test from 0 upwards.
  if (p.MechColor() >= 0) {
    w.integer("Color", p.MechColor());
    w.text("ColorName", p.MechColorName());
  }
  if (p.MechSfcArea() > 0) w.decimal("SfcArea", p.MechSfcArea());
  if (p.MechSizeZ() > 0) w.decimal("SizeZ", p.MechSizeZ());
  if (p.MechVolume() > 0) w.decimal("Volume", p.MechVolume());
  if (p.fWeight > 0) w.integer("Weight", p.fWeight);
  if (p.HasMatlCmt()) w.textIf("MatlCmt", p.fMatlCmt);
  const bool depanel = p.IsDepanel();
  const bool pallet = p.IsPallet();
  if (depanel) {
    if (p.DepanelDepth() > 0) w.integer("Depth", p.DepanelDepth());
    if (p.DepanelDust() > 0) w.integer("Dust", p.DepanelDust());
    if (p.DepanelHose() > 0) w.integer("Hose", p.DepanelHose());
    // For a depaneling fixture the coated field holds ESD and the polish field holds DustInner.
    w.flag("ESD", p.Coated());
    w.flag("DustInner", p.Polish());
  }
  if (pallet) {
    // A pallet keeps its thickness in the reduction field.
    if (p.Reduction() > 0) w.integer("Thickness", p.Reduction());
    for (int32_t i = 0; i < 4; ++i) {
      // Depths are stored in units a thousand times larger than in the text: 1.5 is written as
      // 1500, and the reader divides by 1000 again.
      if (p.Depth(i) > 0)
        w.text(QStringLiteral("Depth%1").arg(i),
               FormatFloat(QStringLiteral("0"), p.Depth(i) * 1000));
    }
    // The polish field means lead-free for a pallet. Yes is the default, so only NO is written.
    if (!p.Polish()) w.text("PbFree", QStringLiteral("NO"));
  }
  if (depanel || pallet) {
    if (p.BoardRot() != 0) w.integer("Rotation", p.BoardRot());
    w.flag("Flipped", p.Flipped());
  }
}

void writeOTS(const TtrnProduct& p, SpecWriter& w) {
  // Entry i - 1 belongs to price index i. readOTSKeys has the same table, and both must keep the
  // same order. Index -1 is the factory price and has its own key.
  static const char* const kPrices[] = {"PriceNOK", "PriceDKK", "PriceSEK",
                                        "PriceGBP", "PriceEUR", "PriceUSD"};
  if (p.OTSPrice(-1) > 0) w.decimal("PriceFactory", float(p.OTSPrice(-1)));
  for (int32_t i = 1; i <= 6; ++i)
    if (p.OTSPrice(i) > 0) w.decimal(kPrices[i - 1], float(p.OTSPrice(i)));
  if (p.fPkgQty > 0) w.integer("PkgQty", p.fPkgQty);
  if (p.fWeight > 0) w.integer("Weight", p.fWeight);
  w.textIf("SubCat", p.OTSCategory());
  // The product text may run over several lines.
  w.textIf("ProdText", escapeBreaks(p.OTSText()));
}

void writeAssy(const TtrnProduct& p, SpecWriter& w) {
  const auto positive = [&w](const char* name, int32_t v) {
    if (v > 0) w.integer(name, v);
  };
  positive("CmpPTH", p.fCmpPTH);
  positive("CmpSMB", p.fCmpSMB);
  positive("CmpSMT", p.fCmpSMT);
  positive("CmpVar", p.fCmpVar);
  w.flag("HasBOM", p.fHasBOM);
  w.flag("HasPNP", p.fHasPNP);
  if (p.fIPCClass != 0 && p.fIPCClass != 2) w.integer("IPCClass", p.fIPCClass);
  w.flag("ImpCtl", p.fImpCtl);
  w.flag("Eltest", p.fEltest);
  // An assembly uses the key Weight where a board uses EstWeight.
  positive("Weight", p.fWeight);
  w.flag("ProhibitMarking", p.fProhibitMark);
  w.flag("NoCuShaving", p.fNoShave);
  w.textIf("AssyPanel", p.fAssyPanel);
  w.textIf("AssyStencil", p.fAssyStencil);
  w.textIf("AssyFixture", p.fAssyFixture);
  w.textIf("AssyDePnl", p.fAssyDePnl);
  w.textIf("AssyPallet", p.fAssyPallet);
  w.textIf("AssyCoating", p.AssyCoating());
  positive("AssyStatus", p.fAssyStatus);
}

// --- reader ---------------------------------------------------------------------------------

void readGeneralKeys(TtrnProduct& p, SpecLines& l) {
  // The other readers and the tariff default below depend on the type, so it is read before them.
  // A missing type gives 0, which readOldKeys may later replace.
  p.fProdTypeID = l.Integer(QStringLiteral("ProductTypeID"), 0);
  p.fProdID = l.Integer(QStringLiteral("ProductID"), 0);
  p.fProdNr = l.Text(QStringLiteral("ProductNumber"));
  // The older key is read first so that ProductName wins when both are there. Both are taken, so
  // neither is carried into the next write.
  p.fName = l.Text(QStringLiteral("CustomerProductName"));
  if (auto v = l.Take(QStringLiteral("ProductName"))) p.fName = *v;
  p.fArticle = l.Text(QStringLiteral("Article"));
  p.fDescription = l.Text(QStringLiteral("Description"));
  p.fSizeX = l.Decimal(QStringLiteral("SizeX"));
  p.fSizeY = l.Decimal(QStringLiteral("SizeY"));
  p.fSizeTolM = l.Decimal(QStringLiteral("SizeTol-"));
  p.fSizeTolP = l.Decimal(QStringLiteral("SizeTol+"));
  p.fStyleID = l.Integer(QStringLiteral("StyleID"), 0);
  p.fStyleName = l.Text(QStringLiteral("StyleName"));
  p.fPublisherID = l.Integer(QStringLiteral("PublisherID"), 0);
  p.fPublisherName = l.Text(QStringLiteral("PublisherName"));
  p.fBasedOn = l.Text(QStringLiteral("BasedOnProd"));
  // Restores the line breaks that writeGeneral packed into a single line; RFQ below is treated
  // alike.
  p.fProdPrice = unescapeBreaks(l.Text(QStringLiteral("ProductPrice")));
  p.fProhibitPrice = l.Flag(QStringLiteral("ProhibitPrice"));
  p.fRFQ = unescapeBreaks(l.Text(QStringLiteral("RFQ")));
  p.fImportSrc = l.Text(QStringLiteral("ImportSrc"));
  if (auto v = l.Take(QStringLiteral("TariffCode")))
    p.SetTariffCode(*v);
  else
    p.SetTariffCode(p.ProdTypeID() == 35 ? kConnectorTariff + QStringLiteral(" (connector)")
                                         : QString());
  p.fDrillDepths = l.Text(QStringLiteral("DrillDepths"));
}

// Older spellings, rewritten by name before the board keys are read.
void applyBoardAliases(SpecLines& l) {
  // With PRICEASK, fabricators without UL certification are accepted unless ULCert is named:
  // IMPCTL becomes NOUL,IMPCTL. The line is changed in place, because readSpecText evaluates
  // OPTIONS after the board keys.
  if (l.Has(QStringLiteral("PRICEASK"))) {
    const QString options = l.Peek(QStringLiteral("OPTIONS"));
    if (!options.contains(u"ULCert", Qt::CaseInsensitive))
      l.SetValue(QStringLiteral("OPTIONS"), QStringLiteral("NOUL,") + options);
  }
  // In texts with CARDNAME these keys hold colour names, otherwise id numbers. The suffix sends
  // them to the matching new key.
  const QString suffix =
      l.Has(QStringLiteral("CARDNAME")) ? QStringLiteral("Color") : QStringLiteral("ID");
  l.RenameKey(QStringLiteral("NotationTopColor"), QStringLiteral("LegendTop") + suffix);
  l.RenameKey(QStringLiteral("NotationBottomColor"), QStringLiteral("LegendBot") + suffix);
  l.RenameKey(QStringLiteral("SolderMaskTopColor"), QStringLiteral("SolderTop") + suffix);
  l.RenameKey(QStringLiteral("SolderMaskBottomColor"), QStringLiteral("SolderBot") + suffix);
  // clang-format off
  static const char* const kAliases[][2] = {
      {"PeelOffBottom", "PeelOffBot"}, {"GoldAreaBottom", "GoldAreaBot"},
      {"NumOfHoles", "PTHoles"}, {"NumOfNpHoles", "NPHoles"},
      {"NumOfBlindTopHoles", "BTHoles"}, {"NumOfBlindBotHoles", "BBHoles"},
      {"NumOfTools", "PTTools"}, {"NumOfNpTools", "NPTools"},
      {"NumOfBlindTopTools", "BTTools"}, {"NumOfBlindBotTools", "BBTools"},
      {"IsoOuter", "ClearOuter"}, {"IsoInner", "ClearInner"},
      {"AnnuOuter", "RingOuter"}, {"AnnuInner", "RingInner"},
      {"BoardsOnPanel", "BrdsOnPanel"},
  };
  // clang-format on
  for (const auto& alias : kAliases) l.RenameKey(key(alias[0]), key(alias[1]));
}

// An id outranks the flag; without an id, YES gives 3 and anything else 2. An unreadable id also
// gives 2, even next to a YES. The flag is taken first in every case, so its line is not carried
// along.
void readCover(TtrnProduct& p, SpecLines& l, bool top) {
  const QString side = top ? QStringLiteral("Top") : QStringLiteral("Bot");
  const std::optional<QString> flag = l.Take(QStringLiteral("CoverLayer") + side);
  int32_t cover = 2;
  if (auto id = l.Take(QStringLiteral("CoverLayer") + side + QStringLiteral("ID")))
    cover = StrToIntDef(*id, 2);
  else if (flag)
    cover = *flag == u"YES" ? 3 : 2;
  const QString name = l.Text(QStringLiteral("CoverLayer") + side + QStringLiteral("Color"));
  if (top) {
    p.fCoverLayerTop = cover;
    p.SetCoverLayerTopName(name);
  } else {
    p.fCoverLayerBot = cover;
    p.SetCoverLayerBotName(name);
  }
}

// Reads a whole board and is also called for assemblies in older texts. Keys are looked up by
// name, so the order of the lines in the text does not matter.
void readBoardKeys(TtrnProduct& p, SpecLines& l) {
  // Both counts are cleared because the keys below assign them only when present.
  p.fBrdsOnPanel = 0;
  p.fProdsOnPanel = 0;
  // Has to run before any board key is taken; later, the renamed lines would be missed and carried
  // along as unknown.
  applyBoardAliases(l);
  if (auto v = l.Take(QStringLiteral("StackupID"))) p.SetStackupID(StrToIntDef(*v, 0));
  if (auto v = l.Take(QStringLiteral("StackupName"))) p.SetStackupName(*v);
  const auto integer = [&l](const char* name, int32_t missing = 0, int32_t bad = 0) {
    return l.Integer(key(name), missing, bad);
  };
  const auto flag = [&l](const char* name) { return l.Flag(key(name)); };
  const auto decimal = [&l](const char* name) { return l.Decimal(key(name)); };

  if (auto v = l.Take(QStringLiteral("BrdsOnPanel"))) {
    // One number can hold both counts: 30012 means 12 boards and 3 products on the panel. A plain
    // 12 leaves the products at 0.
    const int32_t n = StrToIntDef(*v, 0);
    p.fBrdsOnPanel = n % 10000;
    p.fProdsOnPanel = n / 10000;
  }
  // A separate key overrides the count from the combined number.
  if (auto v = l.Take(QStringLiteral("ProdsOnPanel"))) p.fProdsOnPanel = StrToIntDef(*v, 0);
  p.fLayers = integer("Layers");
  p.SetBuildups(0, l.Text(QStringLiteral("Buildup")));
  for (int32_t i = 1; i <= 4; ++i) p.SetBuildups(i, l.Text(QStringLiteral("Buildup%1").arg(i)));
  p.fLegendTopID = integer("LegendTopID", 5);
  p.SetLegendTopName(l.Text(QStringLiteral("LegendTopColor"), QStringLiteral("White")));
  p.fLegendBotID = integer("LegendBotID", 5);
  p.SetLegendBotName(l.Text(QStringLiteral("LegendBotColor"), QStringLiteral("White")));
  p.fSolderTopID = integer("SolderTopID", 6);
  p.SetSolderTopName(l.Text(QStringLiteral("SolderTopColor"), QStringLiteral("Green")));
  p.fSolderBotID = integer("SolderBotID", 6);
  p.SetSolderBotName(l.Text(QStringLiteral("SolderBotColor"), QStringLiteral("Green")));
  p.fFinishID = integer("SurfaceFinishID", 6);
  p.SetFinishName(l.Text(QStringLiteral("SurfaceFinish"), kHaslName));
  p.fPeelOffTop = flag("PeelOffTop");
  p.fPeelOffBot = flag("PeelOffBot");
  p.fGoldAreaTop = decimal("GoldAreaTop");
  p.fGoldAreaBot = decimal("GoldAreaBot");
  p.fHolePlating = integer("HolePlating", 20);
  p.fHolesPT = integer("PTHoles");
  p.fHolesNP = integer("NPHoles");
  p.fHolesBT = integer("BTHoles");
  p.fHolesBB = integer("BBHoles");
  p.fToolsPT = integer("PTTools");
  p.fToolsNP = integer("NPTools");
  p.fToolsBT = integer("BTTools");
  p.fToolsBB = integer("BBTools");
  p.fBuriedDepths = integer("BuriedDepths");
  p.fScoring = flag("Scoring");
  p.fClearO = integer("ClearOuter");
  p.fClearI = integer("ClearInner");
  p.fTrackO = integer("TrackOuter");
  p.fTrackI = integer("TrackInner");
  p.fRingO = integer("RingOuter");
  p.fRingI = integer("RingInner");
  // The older MinimumHole is read first, so MinThruHole replaces it when both are there.
  p.fMinThru = integer("MinimumHole");
  if (auto v = l.Take(QStringLiteral("MinThruHole"))) p.fMinThru = StrToIntDef(*v, 0);
  p.fMinBlind = integer("MinBlindHole");
  p.fMinBuried = integer("MinBuriedHole");
  p.fMinHoleClear = integer("MinHoleClear");
  p.fMinRout = integer("MinRoutDia");
  p.fWeight = integer("EstWeight");
  p.fBoardArea = decimal("BoardArea");
  p.fRoutQty = integer("RoutQty");
  p.fRoutLength = decimal("RoutLength");
  p.fTestPtTop = integer("TestPtsTop");
  p.fTestPtBot = integer("TestPtsBot");
  p.fCmpPTH = integer("CmpPTH");
  p.fCmpSMB = integer("CmpSMB");
  p.fCmpSMT = integer("CmpSMT");
  p.fCmpVar = integer("CmpVar");
  p.fHasBOM = flag("HasBOM");
  p.fHasPNP = flag("HasPNP");
  p.fIPCClass = integer("IPCClass", 2);
  p.fImpCtl = flag("ImpCtl");
  // A missing key means tested; with the key, anything but YES means not tested.
  if (auto v = l.Take(QStringLiteral("Eltest")))
    p.fEltest = *v == u"YES";
  else
    p.fEltest = true;
  p.fViaFilling = integer("ViaFilling");
  p.fMicrovias = flag("Microvias");
  p.fPlatedSlots = flag("PlatedSlots");
  p.fPressFit = flag("PressFit");
  p.fEdgeConn = flag("EdgeConn");
  p.fCarbon = flag("Carbon");
  p.fKapton = flag("Kapton");
  p.fBevel = flag("Bevel");
  // The standard angle is given for both fallbacks, so a bad value does not end up as 0; the
  // backoff below does the same.
  p.fBevelAngle = integer("BevelAngle", 45, 45);
  p.fBevelBackoff = integer("BevelBackoff", 700, 700);
  p.fCountersink = flag("Countersink");
  p.fHalfMoon = flag("HalfMoonHoles");
  p.fDepthRoutT = flag("DepthRoutTop");
  p.fDepthRoutB = flag("DepthRoutBot");
  p.fProhibitMark = flag("ProhibitMarking");
  p.fNoShave = flag("NoCuShaving");
  p.fDesRules = l.Text(QStringLiteral("DesRules")).trimmed();
  // Unlike the other texts here, a missing comment leaves the present one in place.
  if (auto v = l.Take(QStringLiteral("MatlCmt"))) p.fMatlCmt = *v;
  p.fStiffenerTop = flag("StiffenerTop");
  p.fStiffenerBot = flag("StiffenerBot");
  readCover(p, l, true);
  readCover(p, l, false);
  p.fFlexLayers = integer("FlexLayers");
  p.fMinTCond = decimal("MinTCond");
}

// Accepts the separate Holes and Steps keys as well as an older form that packs both numbers into
// Thickness.
void readStencilKeys(TtrnProduct& p, SpecLines& l) {
  // Cleared first, since without any of the keys below nothing would assign them.
  p.fHoles = 0;
  p.fSteps = 0;
  if (auto v = l.Take(QStringLiteral("StencilTypeID"))) p.SetStencilTypeID(StrToIntDef(*v, 0));
  if (auto v = l.Take(QStringLiteral("StencilDescr"))) p.SetStencilTypeName(*v);
  if (auto v = l.Take(QStringLiteral("Thickness"))) {
    // The last six digits are the holes and the rest the steps: 2000500 gives 500 holes and 2
    // steps. The separate keys are read afterwards and win.
    const int32_t n = StrToIntDef(*v, 0);
    p.fHoles = n % 1000000;
    p.fSteps = n / 1000000;
  }
  if (auto v = l.Take(QStringLiteral("Holes"))) p.fHoles = StrToIntDef(*v, 0);
  if (auto v = l.Take(QStringLiteral("Steps"))) p.fSteps = StrToIntDef(*v, 0);
  p.fReduction = l.Integer(QStringLiteral("Reduction"), 0);
  // The writer leaves out Top, so that is the value of a missing key.
  p.fLayer = l.Text(QStringLiteral("Layer"), QStringLiteral("Top"));
  p.fFiducials = l.Text(QStringLiteral("Fiducials"));
  p.fFidSide = l.Flag(QStringLiteral("FidSide"));
  p.fCoated = l.Flag(QStringLiteral("Coated"));
  p.fPolish = l.Flag(QStringLiteral("Polish"));
  p.fProtectFrame = l.Flag(QStringLiteral("ProtectFrame"));
}

// Older texts give the board centre in hundredths of a micrometre; "QEL" names the scale. The
// centre is scaled by 1000 / QEL exactly, in 64 bits: an integer 1000 div QEL divided by zero
// for QEL=0 and wiped the centre for any scale above 1000.
int32_t scaleCentre(int32_t centre, int32_t scale) {
  // Widened before multiplying, as the product of an int32_t and 1000 fits easily in 64 bits. The
  // scale must be above 0; readFixtureKeys makes sure of that.
  const int64_t scaled = static_cast<int64_t>(centre) * 1000;
  const int64_t q = scaled / scale;
  const int64_t r = scaled % scale;
  int64_t result = q;
  // Half way goes to the even neighbour, as Round does.
  const int64_t twice = 2 * std::llabs(r);
  // A centre of 3 at scale 2000 is 1.5: the quotient 1 is odd, so the result is 2. A centre of 1
  // is 0.5 and goes to 0. The sign comes from the scaled value because the quotient may be 0: -1
  // at scale 1500 has to become -1.
  if (twice > scale || (twice == scale && (q % 2) != 0)) result += scaled < 0 ? -1 : 1;
  // Scaling up can leave the 32-bit range: 30000000 at scale 10 would be 3000000000. This throws
  // instead of storing a wrapped number, and the exception goes up through readSpecText.
  if (result < INT32_MIN || result > INT32_MAX) throw EIntOverflow();
  return static_cast<int32_t>(result);
}

void readFixtureKeys(TtrnProduct& p, SpecLines& l) {
  // The whole numbers keep the product's present value when their key is missing.
  const auto keep = [&l](const char* name, int32_t current) {
    return l.Integer(key(name), current, 0);
  };
  p.SetJigActiveSizeX(l.Decimal(QStringLiteral("ActiveSizeX")));
  p.SetJigActiveSizeY(l.Decimal(QStringLiteral("ActiveSizeY")));
  p.SetJigBoardCtrX(keep("CenterX", p.JigBoardCtrX()));
  p.SetJigBoardCtrY(keep("CenterY", p.JigBoardCtrY()));
  p.SetBoardRot(keep("Rotation", p.BoardRot()));
  p.SetJigHoleDia(keep("HoleDia", p.JigHoleDia()));
  p.SetJigHoleSizeX(l.Decimal(QStringLiteral("HoleSizeX")));
  p.SetJigHoleSizeY(l.Decimal(QStringLiteral("HoleSizeY")));
  p.SetJigPressPt(l.Decimal(QStringLiteral("PressPoint")));
  p.SetJigGuides(keep("Guides", p.JigGuides()));
  p.SetJigPins(keep("Pins", p.JigPins()));
  p.SetJigThickness(keep("Thickness", p.JigThickness()));
  p.SetJigTopSide(l.Flag(QStringLiteral("TopSide")));
  p.SetFlipped(l.Flag(QStringLiteral("Flipped")));
  p.SetJigCover(l.Flag(QStringLiteral("Cover")));
  p.SetJigConnCnt(keep("ConnCnt", p.JigConnCnt()));
  if (auto v = l.Take(QStringLiteral("Conn"))) p.SetJigConn(*v);
  int32_t scale = l.Integer(QStringLiteral("QEL"), 10, 10);
  if (scale <= 0) scale = 10;  // no scale at all: the one of texts without the key
  // 1000 is the scale that writeFixture states, so current texts skip the conversion. At scale 10
  // a centre of 1500 becomes 150000.
  if (scale != 1000) {
    p.SetJigBoardCtrX(scaleCentre(p.JigBoardCtrX(), scale));
    p.SetJigBoardCtrY(scaleCentre(p.JigBoardCtrY(), scale));
  }
}

void readMechKeys(TtrnProduct& p, SpecLines& l) {
  p.SetMechSfcArea(l.Decimal(QStringLiteral("SfcArea")));
  p.SetMechSizeZ(l.Decimal(QStringLiteral("SizeZ")));
  p.SetMechVolume(l.Decimal(QStringLiteral("Volume")));
  p.fWeight = l.Integer(QStringLiteral("Weight"), 0);
  // -1 means no colour and is given for both fallbacks, because 0 would be a real colour.
  p.SetMechColor(l.Integer(QStringLiteral("Color"), -1, -1));
  p.SetMechColorName(l.Text(QStringLiteral("ColorName"), QStringLiteral("None")));
  p.fFinishID = l.Integer(QStringLiteral("SurfaceFinishID"), 0);
  p.SetFinishName(l.Text(QStringLiteral("SurfaceFinish"), QStringLiteral("None")));
  if (auto v = l.Take(QStringLiteral("MatlCmt"))) p.fMatlCmt = *v;
  const bool depanel = p.IsDepanel();
  const bool pallet = p.IsPallet();
  if (depanel) {
    p.SetDepanelDepth(l.Integer(QStringLiteral("Depth"), 0));
    p.SetDepanelDust(l.Integer(QStringLiteral("Dust"), 0));
    p.SetDepanelHose(l.Integer(QStringLiteral("Hose"), 0));
    // Uses the same borrowed fields as writeMech: ESD goes to coated and DustInner to polish.
    p.SetCoated(l.Flag(QStringLiteral("ESD")));
    p.SetPolish(l.Flag(QStringLiteral("DustInner")));
  }
  if (pallet) {
    // Absent depths read as 0, so a shorter list clears the remaining entries.
    for (int32_t i = 0; i < 4; ++i)
      p.SetDepth(i, l.Integer(QStringLiteral("Depth%1").arg(i), 0) / 1000.0);
    p.SetReduction(l.Integer(QStringLiteral("Thickness"), 0));
    // A pallet without the key is lead-free, and any value but NO counts as yes as well.
    if (auto v = l.Take(QStringLiteral("PbFree")))
      p.SetPolish(*v != u"NO");
    else
      p.SetPolish(true);
  }
  if (depanel || pallet) {
    p.SetBoardRot(l.Integer(QStringLiteral("Rotation"), p.BoardRot(), 0));
    p.SetFlipped(l.Flag(QStringLiteral("Flipped")));
  }
}

void readOTSKeys(TtrnProduct& p, SpecLines& l) {
  static const char* const kPrices[] = {"PriceNOK", "PriceDKK", "PriceSEK",
                                        "PriceGBP", "PriceEUR", "PriceUSD"};
  const auto price = [&l](const QString& name) {
    // The limit keeps the value within range: 20000000 in hundredths is 2000000000, just below the
    // largest int32_t. The comparison is false for NaN too, so NaN becomes 0, as do infinities.
    const float v = l.Decimal(name);
    // Prices are held in hundredths of an int32_t; beyond that they are no prices.
    return std::fabs(v) < 2.0e7f ? double(v) : 0.0;
  };
  p.SetOTSPrice(-1, price(QStringLiteral("PriceFactory")));
  // Currencies without a line are set to 0 as well, so no price of an earlier text remains.
  for (int32_t i = 1; i <= 6; ++i) p.SetOTSPrice(i, price(key(kPrices[i - 1])));
  p.fPkgQty = l.Integer(QStringLiteral("PkgQty"), 0);
  p.fWeight = l.Integer(QStringLiteral("Weight"), 0);
  p.SetOTSCategory(l.Text(QStringLiteral("SubCat")));
  p.SetOTSText(unescapeBreaks(l.Text(QStringLiteral("ProdText"))));
}

void readAssyKeys(TtrnProduct& p, SpecLines& l) {
  // Both keys have to be there; one alone does not mark the older form.
  if (l.Has(QStringLiteral("BVNUM")) && l.Has(QStringLiteral("DELDATE1"))) {
    // Texts of the older order system describe the assembly with the board's keys.
    const bool eltest =
        l.Has(QStringLiteral("Eltest")) && l.Peek(QStringLiteral("Eltest")) == u"YES";
    // readBoardKeys takes Eltest away and assumes true when it is missing, while an assembly
    // without the key is not tested. That is why the value is looked up before this call and put
    // back after it.
    readBoardKeys(p, l);
    p.fEltest = eltest;
  } else {
    p.fCmpPTH = l.Integer(QStringLiteral("CmpPTH"), 0);
    p.fCmpSMB = l.Integer(QStringLiteral("CmpSMB"), 0);
    p.fCmpSMT = l.Integer(QStringLiteral("CmpSMT"), 0);
    p.fCmpVar = l.Integer(QStringLiteral("CmpVar"), 0);
    p.fHasBOM = l.Flag(QStringLiteral("HasBOM"));
    p.fHasPNP = l.Flag(QStringLiteral("HasPNP"));
    p.fIPCClass = l.Integer(QStringLiteral("IPCClass"), 4, 4);
    p.fImpCtl = l.Flag(QStringLiteral("ImpCtl"));
    p.fEltest = l.Flag(QStringLiteral("Eltest"));
    p.fWeight = l.Integer(QStringLiteral("Weight"), 0);
    p.fProhibitMark = l.Flag(QStringLiteral("ProhibitMarking"));
    p.fNoShave = l.Flag(QStringLiteral("NoCuShaving"));
  }
  // The references to related items are read in both forms, so they stand outside the branch.
  p.fAssyPanel = l.Text(QStringLiteral("AssyPanel")).trimmed();
  p.fAssyStencil = l.Text(QStringLiteral("AssyStencil")).trimmed();
  p.fAssyFixture = l.Text(QStringLiteral("AssyFixture")).trimmed();
  p.fAssyDePnl = l.Text(QStringLiteral("AssyDePnl")).trimmed();
  p.fAssyPallet = l.Text(QStringLiteral("AssyPallet")).trimmed();
  p.SetAssyCoating(l.Text(QStringLiteral("AssyCoating")).trimmed());
  p.fAssyStatus = l.Integer(QStringLiteral("AssyStatus"), 0);
}

// Millimetres of the older key set, stored as micrometres.
int32_t oldMillimetres(const QString& text) {
  // 0.15 gives 150, and unreadable text gives 0.
  const double um = StrToFloatDef(text, 0) * 1000;
  // The test is phrased with a negation so that NaN fails it too. The conversion below is
  // undefined for values outside the int32_t range, so those throw first.
  if (!(std::fabs(um) < 2147483648.0)) throw ERangeError();
  return static_cast<int32_t>(Round(um));
}

void readOldKeys(TtrnProduct& p, SpecLines& l) {
  // Runs just for texts that have CARDNAME and gave no name through the newer keys. From there on,
  // the older values fill gaps and mostly leave fields alone that already have a value.
  if (!l.Has(QStringLiteral("CARDNAME")) || !p.fName.isEmpty()) return;
  // Guesses the type when the text has none. The tests go from the most specific down: with
  // BRDPROD=3 and PNLCNT=10 the result is 4, since BRDPROD is tested first. LAYER together with
  // RED gives 2, or 6 when FRAME has a value.
  if (p.ProdTypeID() == 0) {
    if (l.Has(QStringLiteral("LAYER")) && l.Has(QStringLiteral("RED")))
      p.fProdTypeID = l.Peek(QStringLiteral("FRAME")).isEmpty() ? 2 : 6;
    else if (StrToIntDef(l.Peek(QStringLiteral("BRDPROD")), 0) >= 2)
      p.fProdTypeID = 4;
    else if (StrToIntDef(l.Peek(QStringLiteral("PNLCNT")), 0) >= 2)
      p.fProdTypeID = 3;
    else
      p.fProdTypeID = 1;
  }
  const auto take = [&l](const char* name) { return l.Take(key(name)); };
  // The key is taken before the field is tested, so the older line disappears from the carried
  // lines even when its value is not used. The two helpers below do the same.
  const auto intIfZero = [&take](const char* name, int32_t& field) {
    if (auto v = take(name))
      if (field == 0) field = StrToIntDef(*v, 0);
  };
  const auto decimalIfZero = [&take](const char* name, float& field) {
    if (auto v = take(name)) {
      if (field != 0) return;
      const float f = static_cast<float>(StrToFloatDef(*v, 0));
      // A number too large for a float would become infinite and is stored as 0 instead.
      field = std::isfinite(f) ? f : 0;
    }
  };
  const auto mmIfZero = [&take](const char* name, int32_t& field) {
    if (auto v = take(name))
      if (field == 0) field = oldMillimetres(*v);
  };

  if (auto v = take("CARDNAME")) p.fName = *v;
  if (auto v = take("PRODDESCR"))
    if (p.fDescription.isEmpty()) p.fDescription = *v;
  decimalIfZero("XX", p.fSizeX);
  decimalIfZero("YY", p.fSizeY);
  // Evaluated after the type has been guessed above; earlier it would answer for the old type.
  const bool board = p.IsBoard();
  if (auto v = take("StackUpNo"))
    if (board && p.fStyleID == 0) p.fStyleID = StrToIntDef(*v, 0);
  if (auto v = take("LAM"))
    if (board && p.fStyleName.isEmpty()) p.fStyleName = *v;
  if (p.IsStencil() && l.Has(QStringLiteral("THICK"))) {
    // Only looked up, not taken: without FRAME the THICK line is carried into the next write. With
    // FRAME both are joined, so THICK=100 and FRAME=A give the style name "100 A", and both lines
    // are taken.
    const QString thick = l.Peek(QStringLiteral("THICK"));
    if (p.fStyleName.isEmpty()) p.fStyleName = thick;
    if (l.Has(QStringLiteral("FRAME"))) {
      p.fStyleName = thick.trimmed() + u' ' + l.Peek(QStringLiteral("FRAME"));
      take("THICK");
      take("FRAME");
    }
  }
  intIfZero("PNLCNT", p.fBrdsOnPanel);
  intIfZero("BRDPROD", p.fProdsOnPanel);
  intIfZero("LAY", p.fLayers);
  if (auto v = take("CBD"))
    if (p.Buildups(0).isEmpty()) p.SetBuildup(*v);
  // A name that begins like the default is treated as one that no newer key set, so the older
  // value may replace it.
  if (auto v = take("SURFACE"))
    if (startsWithHasl(p.FinishName())) p.SetFinishName(*v);
  decimalIfZero("GOLD", p.fGoldAreaTop);
  intIfZero("DRILLP", p.fHolesPT);
  intIfZero("DRILLN", p.fHolesNP);
  mmIfZero("CLEARO", p.fClearO);
  mmIfZero("CLEARI", p.fClearI);
  mmIfZero("TRACKO", p.fTrackO);
  mmIfZero("TRACKI", p.fTrackI);
  mmIfZero("ANNO", p.fRingO);
  mmIfZero("ANNI", p.fRingI);
  mmIfZero("MINP", p.fMinThru);
  intIfZero("RED", p.fReduction);
  // Top is the reader's default, so it counts as not set.
  if (auto v = take("LAYER"))
    if (p.fLayer == u"Top") p.fLayer = *v;
  intIfZero("OPENINGS", p.fHoles);
  intIfZero("STEPS", p.fSteps);
}

void readSpecText(TtrnProduct& p, const QString& text) {
  SpecLines l(text);
  // Runs before any key is taken, because the readers below compare flag values with exact
  // spellings such as YES and NO.
  l.NormaliseFlags();
  readGeneralKeys(p, l);
  if (p.IsBoard())
    readBoardKeys(p, l);
  else if (p.IsStencil())
    readStencilKeys(p, l);
  else if (p.IsTestFixture())
    readFixtureKeys(p, l);
  else if (p.IsMechPart() || p.IsPallet() || p.IsDepanel())
    readMechKeys(p, l);
  else if (p.IsOTS())
    readOTSKeys(p, l);
  else if (p.IsAssy())
    readAssyKeys(p, l);
  // The codes are merged into flags that the group reader has just assigned. Called earlier, their
  // effect would be overwritten.
  p.SetOptionStr(l.Peek(QStringLiteral("OPTIONS")));  // the line stays: it is carried
  readOldKeys(p, l);
  // Has to come last, when each reader has taken its keys. GetNVPs appends these lines to its own.
  p.fNVPs = l.Remaining();
}

// Quote keys are recognised by keys that only they have, at the start of a line where needed.
bool isQuoteText(const QString& s) {
  // "SizeX=" in a specification text also contains "X=", so that test alone proves nothing. Y and
  // L must follow a line break, which "SizeY=" does not satisfy.
  return (s.contains(u"X=") && s.contains(u"\nY=") && s.contains(u"\nL=")) ||
         (s.contains(u"TTO=") && s.contains(u"TCO=") && s.contains(u"TAO=")) ||
         (s.contains(u"QHOL=") && s.contains(u"LAY="));
}

struct DefaultKeyword {
  // Compared with the entire text, so DEFAULT does not match DEFAULTPCBA and the order of the
  // table is free.
  const char* word;
  // Passed to SetDefaultSpec. Kind 23 has defaults there but no keyword in this table.
  int32_t kind;
};
constexpr DefaultKeyword kDefaultKeywords[] = {
    {"DEFAULT", 1},          {"DEFAULTSTENCIL", 2},  {"DEFAULTTESTJIG", 24},
    {"DEFAULTMECHPART", 25}, {"DEFAULTDEPANEL", 26}, {"DEFAULTPCBA", 18},
};

}  // namespace

// Runs in three steps: refresh the weight, collect the keys of the product's kind, then append the
// carried lines and drop blank ones. The kinds are tested in the same order as in readSpecText, so
// a product is read by the counterpart of its writer.
QString TtrnProduct::GetNVPs() const {
  // Writing re-estimates the weight into the record, as every caller of the text expects; the
  // record is logically unchanged otherwise.
  auto& self = const_cast<TtrnProduct&>(*this);
  try {
    // When one of the exceptions below is thrown, the text is still written; an estimate that
    // fails must not prevent a save.
    self.EstimateWeight();
  } catch (const EIntOverflow&) {  // sizes beyond any board: keep the weight as it is
  } catch (const ERangeError&) {
  } catch (const EInvalidOp&) {
  }

  SpecWriter w;
  writeGeneral(*this, w);
  if (IsBoard())
    writeBoard(*this, w);
  else if (IsStencil())
    writeStencil(*this, w);
  else if (IsTestFixture())
    writeFixture(*this, w);
  else if (IsMechPart() || IsDepanel() || IsPallet())
    writeMech(*this, w);
  else if (IsOTS())
    writeOTS(*this, w);
  else if (IsAssy())
    writeAssy(*this, w);

  // The breaks in between guarantee that the first carried line starts on its own line. The blank
  // lines this creates are filtered out below.
  QString all = w.lines().join(kCRLF) + kCRLF + kCRLF + fNVPs;
  QString result;
  for (const QString& line : SpecLines::splitLines(all)) {
    if (isBlankLine(line)) continue;
    result += line;
    result += kCRLF;
  }
  return result;
}

// An empty text and the keywords go through Clear. The two readers do not; they write over the
// product as it is, so a field that the reader of its kind does not touch keeps its earlier value.
void TtrnProduct::SetNVPs(const QString& s) {
  if (s.isEmpty()) {
    Clear();
    return;
  }
  bool keyword = false;
  for (const DefaultKeyword& k : kDefaultKeywords) {
    if (s.compare(QLatin1String(k.word), Qt::CaseInsensitive) == 0) {
      // Replaces the whole product, so the readers below must be skipped.
      SetDefaultSpec(k.kind);
      keyword = true;
      break;
    }
  }
  if (!keyword) {
    // Tested before the specification reader, which accepts any text and would carry the quote
    // keys along as unknown lines.
    if (isQuoteText(s))
      SetQuoteNVPs(s);
    else
      readSpecText(*this, s);
  }
  // Fills in a layer count that the text did not give: style 4012 means 4 layers. It stands after
  // the branches so that it covers both text forms.
  if (IsBoard() && fLayers == 0 && fStyleID > 0) fLayers = fStyleID / 1000;
}

// Clears everything and then fills in what the kind needs, so the order of these first lines
// matters: the id and type would be lost if Clear came later.
void TtrnProduct::SetDefaultSpec(int32_t AKind) {
  Clear();
  // Marks a product that is not stored under a real id; the quote writer sends ids above 0 only.
  fProdID = -1;
  fProdTypeID = AKind;
  // Shared by the mechanical kinds. Colour -1 with the name None and finish 0 with None are also
  // what readMechKeys assumes for missing keys.
  const auto mechanical = [this](const char* name, int32_t weight, int32_t styleId,
                                 const char* style) {
    fName = QString::fromLatin1(name);
    fWeight = weight;
    fStyleID = styleId;
    fStyleName = QString::fromLatin1(style);
    SetMechColor(-1);
    SetMechColorName(QStringLiteral("None"));
    fFinishID = 0;
    fFinishName = QStringLiteral("None");
  };
  switch (AKind) {
    case 1:
      fName = QStringLiteral("Default board specification");
      fSizeX = 100;
      fSizeY = 100;
      fStyleID = 2001;
      fStyleName = QStringLiteral("2001: Standard 1.6mm 43um");
      // Agrees with the thousands of style 2001; the two should be changed together.
      fLayers = 2;
      SetBuildup(QStringLiteral("1550=P 18 x 18 P"));
      // The colours and the finish equal the defaults of readBoardKeys, so writeBoard leaves them
      // out of the text.
      fLegendTopID = 5;
      fLegendTopName = QStringLiteral("White");
      fLegendBotID = 5;
      fLegendBotName = QStringLiteral("White");
      fSolderTopID = 6;
      fSolderTopName = QStringLiteral("Green");
      fSolderBotID = 6;
      fSolderBotName = QStringLiteral("Green");
      fFinishID = 6;
      fFinishName = kHaslName;
      fHolesPT = 500;
      fToolsPT = 5;
      fClearO = 150;
      fTrackO = 150;
      fRingO = 250;
      fMinThru = 500;
      fMinRout = 1600;
      fWeight = 38;
      fBoardArea = 1.0f;
      fRoutQty = 1;
      fRoutLength = 0.4f;
      break;
    case 2:
      fName = QStringLiteral("Default stencil specification");
      fSizeX = 297;
      fSizeY = 210;
      fStyleID = 1;
      fStyleName = QStringLiteral("100");
      fHoles = 500;
      fPolish = true;
      break;
    case 24:
      fName = QStringLiteral("Default test fixture specification");
      fSizeX = 240;
      fSizeY = 140;
      // The active area and hole sizes go through setters, as the fixture's values have no plain
      // fields in this code.
      SetJigActiveSizeX(200);
      SetJigActiveSizeY(120);
      SetJigHoleDia(4500);
      SetJigHoleSizeX(220);
      SetJigHoleSizeY(120);
      SetJigThickness(8000);
      fStyleID = 2102;
      fStyleName = QStringLiteral("Brown bakelite");
      break;
    case 25:
      mechanical("Default mechanical part specification", 1, 1, "White photopolymer plastic");
      break;
    case 26:
      mechanical("Default depanelization fixture specification", 500, 1,
                 "White photopolymer plastic");
      SetDepanelDust(22);
      SetDepanelHose(7);
      break;
    case 23:
      mechanical("Default pallet specification", 1000, 102, "Antistatic");
      // For a pallet this is the thickness, written under the key Thickness.
      SetReduction(1600);
      SetMechSizeZ(5);
      break;
    case 18:
      fName = QStringLiteral("Default PCBA specification");
      // An assembly has no function test unless asked for, so a default one does not list FTEST.
      fEltest = false;
      fWeight = 250;
      break;
    // Any other kind stays cleared apart from its type and the id of -1.
    default:
      break;
  }
}
