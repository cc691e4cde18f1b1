/*
 * Converts a product to the quote text and back. GetQuoteNVPs appends the general keys and then
 * the group for a board, stencil or test fixture. SetQuoteNVPs takes keys out of a SpecLines
 * object, fills gaps with fixed defaults and stores the lines left over in fNVPs. Reading depends
 * on order: the product type comes first, the option codes are merged next, and single keys are
 * assigned after them. Where a colour or finish has no id yet, the two name functions work one out
 * from its name.
 */
#include "platform/NumberFormat.h"
#include "product/trnProduct.h"
#include "product/trnQuoteKeys.h"
#include "product/trnSpecLines.h"

// The quote keys: a short text form with terse keys that the pricing server reads. The keys,
// their order and their conventions (flags as "1" or "Y", the annular ring halved on reading)
// are the server's and stay exactly as they are.

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Looks for a part of the name, so a name can satisfy several tests and the order of the tests in
// the callers decides.
bool has(const QString& s, const char* word) {
  return s.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// Collects Name=Value lines in call order. The helpers differ in when they leave a line out, and
// the reader's value for a missing key has to fit that.
class QuoteWriter {
public:
  // Nothing is escaped, so a value must not contain a line break.
  void text(const char* name, const QString& v) {
    fText += QLatin1String(name);
    fText += u'=';
    fText += v;
    fText += kCRLF;
  }
  void integer(const char* name, int64_t v) { text(name, IntToStr(v)); }
  // Zero and negative values write no line; SetQuoteNVPs reads most missing numbers as 0.
  void positive(const char* name, int32_t v) {
    if (v > 0) integer(name, v);
  }
  void decimal(const char* name, float v, int32_t decimals = 2) {
    text(name, TtrnProduct::FloatStr(decimals, v));
  }
  void flag(const char* name, bool v, const char* yes) {
    if (v) text(name, QString::fromLatin1(yes));
  }
  // Refers to the writer's own string, so it is valid only as long as the writer; GetQuoteNVPs
  // returns a copy.
  const QString& result() const { return fText; }

private:
  QString fText;
};

}  // namespace

// "Standard" is tested first and depends on the use: white (5) for legend, green (6) for solder
// mask. A name without a known word, or an empty one, gives 10.
int32_t ColorNameToID(const QString& name, bool legend) {
  int32_t id = 10;
  if (has(name, "Standard"))
    id = legend ? 5 : 6;
  else if (has(name, "None"))
    id = 2;
  else if (has(name, "Black"))
    id = 3;
  else if (has(name, "Blue"))
    id = 4;
  else if (has(name, "White"))
    id = 5;
  else if (has(name, "Green"))
    id = 6;
  else if (has(name, "Yellow"))
    id = 7;
  else if (has(name, "Red"))
    id = 8;
  // High resolution shifts a real colour by 10: "White Hi-res" gives 15. None (2) and unknown (10)
  // are outside the range and stay as they are.
  if (id >= 3 && id <= 8 && has(name, "Hi-res")) id += 10;
  return id;
}

// The first hit decides, so "Silver, lead-free" gives 4 and not 6. A new word must be placed with
// the tests above it in mind. An empty or unknown name ends at 11.
int32_t FinishNameToID(const QString& name) {
  if (has(name, "None")) return 2;
  if (has(name, "ENIG")) return 3;
  if (has(name, "Silver")) return 4;
  if (has(name, "Tin")) return 5;
  if (has(name, "Lead-free") || has(name, "Standard")) return 6;
  if (has(name, "Soft")) return 7;
  if (has(name, "OSP")) return 8;
  if (has(name, "Plated")) return 9;
  if (has(name, "non-")) return 10;
  if (has(name, "ENEPIG")) return 12;
  return 11;
}

QString TtrnProduct::GetQuoteNVPs() const {
  QuoteWriter w;
  // A default specification has id -1 and so sends neither id nor number.
  if (fProdID > 0) {
    w.integer("PID", fProdID);
    w.text("PNR", fProdNr);
  }
  if (!fName.isEmpty()) w.text("PNAME", fName.left(30));
  // X, Y and L are written for every kind and in this order; isQuoteText recognises a quote by
  // them, with Y and L at the start of a line.
  w.decimal("X", fSizeX);
  w.decimal("Y", fSizeY);
  w.integer("L", fStyleID);
  w.integer("PRODTYPE", ProdTypeID());
  if (!fStyleName.isEmpty()) w.text("STACKNAM", fStyleName);
  w.flag("NOPRICE", fProhibitPrice, "Y");
  if (!fImportSrc.isEmpty()) w.text("IMPORTSRC", fImportSrc);
  if (IsBoard()) {
    w.integer("P", fHolesPT);
    w.integer("NP", fHolesNP);
    w.positive("BT", fHolesBT);
    w.positive("BB", fHolesBB);
    w.integer("PT", fToolsPT);
    w.integer("NPT", fToolsNP);
    w.positive("BTT", fToolsBT);
    w.positive("BBT", fToolsBB);
    w.integer("TTO", fTrackO);
    w.integer("TCO", fClearO);
    w.integer("TAO", fRingO);
    // A board with one layer has no inner copper, so the inner values are left out.
    if (fLayers > 1) {
      w.integer("TTI", fTrackI);
      w.integer("TCI", fClearI);
      w.integer("TAI", fRingI);
    }
    w.integer("MHO", fMinThru);
    w.positive("MBL", fMinBlind);
    w.positive("MBU", fMinBuried);
    w.positive("MHCU", fMinHoleClear);
    // 20 is what the reader assumes without the key.
    if (fHolePlating > 20) w.integer("PLAT", fHolePlating);
    w.positive("MRO", fMinRout);
    w.positive("WT", fWeight);
    w.positive("QRO", fRoutQty);
    if (fRoutLength > 0) w.decimal("LRO", fRoutLength, 3);
    if (GoldArea() > 0) w.decimal("HARDGOLD", GoldArea());
    w.text("SURFACE", FinishName());
    w.text("SIT", LegendTopName());
    w.text("SIB", LegendBotName());
    w.text("SOT", SolderTopName());
    w.text("SOB", SolderBotName());
    w.positive("PNLQTY", fBrdsOnPanel);
    if (fProdsOnPanel > 1) w.integer("BRDQTY", fProdsOnPanel);
    w.flag("VCUT", fScoring, "1");
    w.positive("BURIED", fBuriedDepths);
    // Class 2 is the reader's default; 0 means no class and is left out too, so it reads back as
    // 2.
    if (fIPCClass != 0 && fIPCClass != 2) w.integer("IPC", fIPCClass);
    w.positive("VIA", fViaFilling);
    w.flag("UVIA", fMicrovias, "1");
    w.flag("PSLOT", fPlatedSlots, "1");
    w.flag("CARBON", fCarbon, "1");
    w.flag("PFIT", fPressFit, "1");
    w.flag("KAPTON", fKapton, "1");
    w.flag("EDGE", fEdgeConn, "1");
    w.flag("BEVEL", fBevel, "1");
    w.flag("SINK", fCountersink, "1");
    w.flag("HALF", fHalfMoon, "1");
    // The value counts the sides with depth routing and does not tell which one; the reader takes
    // "1" as the top. BLUE below works the same way.
    if (fDepthRoutT || fDepthRoutB)
      w.text("DROUT", fDepthRoutT && fDepthRoutB ? QStringLiteral("2") : QStringLiteral("1"));
    w.flag("EL", fEltest, "1");
    w.flag("IMP", fImpCtl, "1");
    w.flag("NOSHIP", fNoShipCost, "1");
    if (fPeelOffTop || fPeelOffBot)
      w.text("BLUE", fPeelOffTop && fPeelOffBot ? QStringLiteral("2") : QStringLiteral("1"));
    // Written for every board. State 2 is sent as Y and read back as 2; any other state is sent as
    // N and comes back as 0.
    w.text("PANELBUILD", fPanelState == 2 ? QStringLiteral("Y") : QStringLiteral("N"));
  } else if (IsStencil()) {
    // LAY and QHOL are written without a condition, and isQuoteText accepts this pair as the mark
    // of a stencil quote.
    w.text("LAY", fLayer);
    w.integer("QHOL", fHoles);
    w.positive("STP", fSteps);
    w.positive("RED", fReduction);
    w.flag("COATED", fCoated, "Y");
    w.flag("POL", fPolish, "Y");
  } else if (IsTestFixture()) {
    if (JigActiveSizeX() > 0) w.decimal("ACTX", JigActiveSizeX());
    if (JigActiveSizeY() > 0) w.decimal("ACTY", JigActiveSizeY());
    w.positive("HDIA", JigHoleDia());
    if (JigHoleSizeX() > 0) w.decimal("HOLEX", JigHoleSizeX());
    if (JigHoleSizeY() > 0) w.decimal("HOLEY", JigHoleSizeY());
    if (JigPressPt() > 0) w.decimal("PRESSPT", JigPressPt());
    w.positive("GUIDES", JigGuides());
    w.positive("PINS", JigPins());
    w.positive("CONNCNT", JigConnCnt());
    w.positive("THK", JigThickness());
    w.flag("TOP", JigTopSide(), "Y");
    w.flag("FLIP", Flipped(), "Y");
    w.flag("COVER", JigCover(), "Y");
    if (!JigConn().isEmpty()) w.text("CONN", JigConn());
  }
  return w.result();
}

// Most fields are assigned even when their key is missing, so a quote replaces the earlier values
// of the product instead of adding to them.
void TtrnProduct::SetQuoteNVPs(const QString& s) {
  SpecLines l(s);
  const auto integer = [&l](const char* name, int32_t missing = 0) {
    return l.Integer(QString::fromLatin1(name), missing, 0);
  };
  const auto decimal = [&l](const char* name) { return l.Decimal(QString::fromLatin1(name)); };
  const auto text = [&l](const char* name, const QString& missing = QString()) {
    return l.Text(QString::fromLatin1(name), missing);
  };
  const auto one = [&l](const char* name) {
    return l.Flag(QString::fromLatin1(name), QStringLiteral("1"));
  };
  const auto yes = [&l](const char* name) {
    return l.Flag(QString::fromLatin1(name), QStringLiteral("Y"));
  };
  // Calls the setter just when the key is there; otherwise the field keeps its present value,
  // unlike with the helpers above, which fall back to a default.
  const auto ifPresent = [&l](const char* name, auto set) {
    if (auto v = l.Take(QString::fromLatin1(name))) set(StrToIntDef(*v, 0));
  };

  // Comes first because the kind tests, in SetOptionStr and before the fixture keys, need the new
  // type.
  fProdTypeID = integer("PRODTYPE", 1);
  fProdID = integer("PID");
  fProdNr = text("PNR");
  fName = text("PNAME");
  fArticle.clear();
  fDescription.clear();
  fSizeX = decimal("X");
  fSizeY = decimal("Y");
  const std::optional<QString> style = l.Take(QStringLiteral("L"));
  fStyleID = style ? StrToIntDef(*style, 0) : 0;
  fStyleName = text("STACKNAM");
  fPublisherID = 0;
  fPublisherName.clear();

  // Without an explicit "ULCert" a quote accepts fabricators without UL certification.
  if (auto options = l.Take(QStringLiteral("OPTIONS")))
    SetOptionStr(options->contains(u"ULCert", Qt::CaseInsensitive)
                     ? *options
                     : QStringLiteral("NOUL,") + *options);
  else
    SetOptionStr(QStringLiteral("NOUL"));

  // SetOptionStr merges, but the keys from here on assign. NOSHIP, IPC, IMP and EL therefore have
  // the last word over the option codes, and moving them above that call would change the result.
  fNoShipCost = one("NOSHIP");
  fBrdsOnPanel = integer("PNLQTY");
  fProdsOnPanel = integer("BRDQTY");
  // The thousands of the style number are the layer count: 2001 gives 2. A missing or unreadable L
  // gives 0.
  fLayers = fStyleID / 1000;
  fBuildup.clear();

  SetLegendTopName(text("SIT", QStringLiteral("White")));
  // The name has to be set first, as the id is worked out from it; an id other than 0 is kept. The
  // default White leads to 5.
  if (fLegendTopID == 0) fLegendTopID = ColorNameToID(LegendTopName(), true);
  SetLegendBotName(text("SIB", QStringLiteral("White")));
  if (fLegendBotID == 0) fLegendBotID = ColorNameToID(LegendBotName(), true);
  SetSolderTopName(text("SOT", QStringLiteral("Green")));
  if (fSolderTopID == 0) fSolderTopID = ColorNameToID(SolderTopName(), false);
  SetSolderBotName(text("SOB", QStringLiteral("Green")));
  if (fSolderBotID == 0) fSolderBotID = ColorNameToID(SolderBotName(), false);
  SetFinishName(text("SURFACE", QStringLiteral("Lead-free HASL [2-40um]")));
  // The default name contains "Lead-free" and so leads to 6.
  if (fFinishID == 0) fFinishID = FinishNameToID(FinishName());

  const QString blue = text("BLUE");
  if (blue == u"1") {
    fPeelOffTop = true;
  } else if (blue == u"2") {
    fPeelOffTop = true;
    fPeelOffBot = true;
  } else {
    fPeelOffTop = false;
    fPeelOffBot = false;
  }

  // The text has a single gold area. It goes to the top side, and the bottom is zeroed so that no
  // earlier value remains.
  fGoldAreaTop = decimal("HARDGOLD");
  fGoldAreaBot = 0;
  fHolePlating = integer("PLAT", 20);
  fHolesPT = integer("P");
  fHolesNP = integer("NP");
  fHolesBT = integer("BT");
  fHolesBB = integer("BB");
  fToolsPT = integer("PT");
  fToolsNP = integer("NPT");
  fToolsBT = integer("BTT");
  fToolsBB = integer("BBT");
  fBuriedDepths = integer("BURIED");
  fScoring = one("VCUT");

  fClearO = integer("TCO");
  fClearI = integer("TCI");
  fTrackO = integer("TTO");
  fTrackI = integer("TTI");
  // Whole-number division drops the half: 251 becomes 125.
  fRingO = integer("TAO") / 2;
  fRingI = integer("TAI") / 2;

  fMinThru = integer("MHO");
  fMinBlind = integer("MBL");
  fMinBuried = integer("MBU");
  fMinHoleClear = integer("MHCU");
  fMinRout = integer("MRO");
  fWeight = integer("WT");
  fBoardArea = 0;
  fRoutQty = integer("QRO");
  fRoutLength = decimal("LRO");
  fTestPtTop = 0;
  fTestPtBot = 0;

  fIPCClass = integer("IPC", 2);
  fImpCtl = one("IMP");
  if (auto el = l.Take(QStringLiteral("EL")))
    fEltest = *el == u"1";
  else
    fEltest = true;
  fViaFilling = integer("VIA");
  fMicrovias = one("UVIA");
  fPlatedSlots = one("PSLOT");
  fPressFit = one("PFIT");
  fCarbon = one("CARBON");
  fKapton = one("KAPTON");
  fEdgeConn = one("EDGE");
  fBevel = one("BEVEL");
  fCountersink = one("SINK");
  fHalfMoon = one("HALF");

  const QString drout = text("DROUT");
  if (drout == u"1") {
    fDepthRoutT = true;
  } else if (drout == u"2") {
    fDepthRoutT = true;
    fDepthRoutB = true;
  } else {
    fDepthRoutT = false;
    fDepthRoutB = false;
  }
  fPanelState = text("PANELBUILD") == u"Y" ? 2 : 0;
  fProhibitMark = false;

  ifPresent("QHOL", [this](int32_t v) { fHoles = v; });
  fSteps = integer("STP");
  fReduction = integer("RED");
  fLayer = text("LAY", QStringLiteral("Top"));
  fFiducials.clear();
  fFidSide = false;
  fCoated = yes("COATED");
  fPolish = yes("POL");
  fProtectFrame = false;

  // For other kinds these keys are not taken, so such lines stay among the carried ones.
  if (IsTestFixture()) {
    SetJigActiveSizeX(decimal("ACTX"));
    SetJigActiveSizeY(decimal("ACTY"));
    SetJigConn(text("CONN"));
    ifPresent("HDIA", [this](int32_t v) { SetJigHoleDia(v); });
    SetJigHoleSizeX(decimal("HOLEX"));
    SetJigHoleSizeY(decimal("HOLEY"));
    SetJigPressPt(decimal("PRESSPT"));
    ifPresent("GUIDES", [this](int32_t v) { SetJigGuides(v); });
    ifPresent("PINS", [this](int32_t v) { SetJigPins(v); });
    ifPresent("CONNCNT", [this](int32_t v) { SetJigConnCnt(v); });
    ifPresent("THK", [this](int32_t v) { SetJigThickness(v); });
    SetJigTopSide(yes("TOP"));
    SetFlipped(yes("FLIP"));
    SetJigCover(yes("COVER"));
  }
  // Must stay last: a key read after this point would also be carried along as an unknown line.
  fNVPs = l.Remaining();
}
