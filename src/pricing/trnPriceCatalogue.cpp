// The value of every defined parameter number. Price lists store these numbers, so each keeps
// exactly its meaning; the names live with the kinds in trnPriceParam.cpp.
#include "pricing/trnPriceParam.h"

#include "platform/Checked.h"
#include "pricing/trnPriceRecords.h"
#include "product/trnCompactBuild.h"
#include "product/trnProduct.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Grid pricing asks for the same build-ups thousands of times: parsed builds are kept per text
// (a build depends on its text alone, so results cannot change). A small ring of recent texts.
const TCompactBuild& buildOf(const TtrnProduct& prod, int32_t region) {
  // Shared ownership keeps the build at a fixed address when the vector grows and moves its
  // entries, so a reference handed out earlier survives a push_back.
  struct Entry {
    QString text;
    std::shared_ptr<const TCompactBuild> build;
  };
  // One cache per thread, so no lock is needed. The returned reference lasts until its slot is
  // reused, which takes at least one later miss on this thread; callers read what they need at
  // once and do not store it.
  thread_local std::vector<Entry> cache;
  thread_local size_t next = 0;
  const QString text = prod.Buildups(region);
  for (const Entry& e : cache)
    if (e.text == text) return *e.build;
  // Parsed before the cache is touched: if the constructor throws, the entries and the ring
  // position stay as they were.
  auto build = std::make_shared<const TCompactBuild>(text);
  constexpr size_t kSize = 16;
  if (cache.size() < kSize) {
    cache.push_back({text, build});
    return *cache.back().build;
  }
  // Once 16 texts are held, a miss overwrites the oldest entry. A hit does not renew an entry, so
  // the order is that of insertion and not of last use.
  cache[next] = {text, build};
  const TCompactBuild& result = *cache[next].build;
  next = (next + 1) % kSize;
  return result;
}

// Floats are computed in long double and stored as 32-bit floats; a value a float cannot hold
// would become infinity, which no price can use.
float storeFloat(long double v) {
  // Narrowing comes last, after the whole formula, so intermediate steps are not rounded to float.
  // The finiteness test also stops a NaN.
  const float f = static_cast<float>(v);
  if (!std::isfinite(f)) throw EMathError(QStringLiteral("Floating point overflow"));
  return f;
}

// Quantities multiply counts quickly: 50,000 holes on 50,000 boards make 2.5 billion, more than an
// int32 holds, and plain signed overflow is undefined in C++. That is why the integer formulas
// below use mul and add instead of the operators.
int32_t mul(int32_t a, int32_t b) {
  return checkedMul(a, b);
}
int32_t add(int32_t a, int32_t b) {
  return checkedAdd(a, b);
}

// Looks at the build-up of region 0 alone; the other regions do not enter the copper layer counts.
int32_t cuCount(const TtrnProduct& prod, int32_t cls) {
  return buildOf(prod, 0).CountCuWeightLayers(cls);
}
int32_t cuCountAbove5oz(const TtrnProduct& prod) {
  int32_t n = 0;
  // Sums classes 6 to 14, both included. Class 5 has numbers of its own (113 and 588) and must
  // stay out here. The build is looked up nine times, but after the first lookup it comes from the
  // cache.
  for (int32_t cls = 6; cls <= 14; ++cls) n = add(n, cuCount(prod, cls));
  return n;
}

// Shipping weight in steps: 0.1 kg up to 1 kg, 0.5 kg up to 5 kg, whole kilograms above.
float shippingWeight(int32_t weight, int32_t qty) {
  // The product weight is in grams, as the division by 1000 shows; it is multiplied by the
  // quantity first, so the rounding applies to the whole shipment and not to one piece.
  const int32_t w = mul(weight, qty);
  const float kg = static_cast<float>(static_cast<long double>(w) / 1000.0L);
  const auto step = [&](long double perKg) {
    // Rounds up to the next step. 125 g times 10 pieces is 1.25 kg; with two steps per kilogram
    // that is 2.5, raised to 3, so the result is 1.5 kg.
    const long double scaled = static_cast<long double>(kg) * perKg;
    long double n = std::trunc(scaled);
    if (n < scaled) n += 1;
    return storeFloat(n / perKg);
  };
  // The limits belong to the finer step: exactly 1 kg is still rounded in tenths and exactly 5 kg
  // in halves.
  if (kg <= 1) return step(10);
  if (kg <= 5) return step(2);
  return step(1);
}

// Sorting the sides first makes the class independent of orientation. Classes run from 5 for the
// smallest format to 1 for whatever exceeds the others, and 0 means that a side is missing or not
// positive.
int32_t stencilSizeClass(float sizeX, float sizeY) {
  const float s = std::min(sizeX, sizeY);
  const float l = std::max(sizeX, sizeY);
  if (s <= 0) return 0;
  // Both sides have to fit, limits included. A stencil of 140 by 250 passes the short limit here
  // but not the long one, so it drops to the next test and gets class 4.
  if (s <= 150 && l <= 210) return 5;
  if (s <= 210 && l <= 300) return 4;
  if (s <= 300 && l <= 420) return 3;
  if (s <= 420 && l <= 600) return 2;
  return 1;
}

// Compares the beginning of the text without regard to case, so what follows the prefix does not
// matter. Other sources, the empty text included, give 0.
int32_t importSourceMode(const QString& src) {
  if (src.startsWith(QLatin1String("OrcadXfr"), Qt::CaseInsensitive)) return 1;
  if (src.startsWith(QLatin1String("GbrJob"), Qt::CaseInsensitive)) return 2;
  return 0;
}

}  // namespace

// Sets the one value member that belongs to FID. Numbers come in blocks of 256, and the offset in
// the block fixes the member: FInt from 0, FFloat from 96, FBool from 160, FStr from 208. So 608
// is 512 + 96 and a float, 672 is 512 + 160 and a bool. A new number has to keep to this pattern
// and write the matching member.
void TtrnPriceParam::compute(const TtrnProduct& p, const TtrnPriceOrderPt& o) {
  const int32_t q = o.Qty;
  // Widened here so that the products below are computed in long double from the first factor on.
  const long double lq = q;
  const long double area = p.Area();
  const auto areaTimes = [&](int32_t count) { return storeFloat(area * count * lq); };
  switch (FID) {
    // --- the order
    case 1: FInt = o.CountryID; break;
    case 2: FInt = o.Days; break;
    case 3: FInt = q; break;
    case 4:
      // Whole packs plus one, even when the division leaves no rest: 100 pieces at 25 per pack
      // give 5. Without a pack size, 10 per pack is assumed up to 100 pieces and 25 above, so 100
      // pieces give 11 and 101 give 5. The test for a positive size also keeps a zero out of the
      // division.
      if (p.PkgQty() > 0) FInt = add(checkedDiv(q, p.PkgQty()), 1);
      else FInt = add(q / (q <= 100 ? 10 : 25), 1);
      break;
    // Order numbers scale a product's own figure by the quantity: this is number 540 times the
    // quantity. A change to one formula usually concerns its counterpart too.
    case 5: FInt = mul(add(p.HolesBB(), p.HolesBT()), q); break;
    case 6: FInt = mul(p.HolesBB(), q); break;
    case 7: FInt = mul(p.HolesBT(), q); break;
    case 8: FInt = mul(p.HolesNP(), q); break;
    case 9: FInt = mul(p.HolesPT(), q); break;
    case 10: FInt = mul(add(p.HolesNP(), p.HolesPT()), q); break;
    case 11: FInt = mul(p.RoutQty(), q); break;
    case 12: FInt = mul(p.TestPt(), q); break;
    case 13: FInt = mul(p.TestPtBot(), q); break;
    case 14: FInt = mul(p.TestPtTop(), q); break;
    case 15: FInt = mul(p.Holes(), q); break;
    case 16: FInt = mul(p.Steps(), q); break;
    case 17: FInt = mul(p.JigGuides(), q); break;
    case 18: FInt = mul(add(p.JigGuides(), p.JigPins()), q); break;
    case 19: FInt = mul(p.JigPins(), q); break;
    case 20: FInt = o.OfficeID; break;
    case 96: FFloat = storeFloat(area * lq); break;
    // Days is 0 for the 12-hour service, which would divide by zero. It is left undivided and so
    // gives the same value as one day; number 109 does the same for the plain quantity.
    case 97: FFloat = storeFloat(o.Days == 0 ? area * lq : area * lq / o.Days); break;
    // The stepped weight of the shipment; number 107 gives the same kilograms without rounding to
    // steps.
    case 98: FFloat = shippingWeight(p.Weight(), q); break;
    case 99: FFloat = storeFloat(static_cast<long double>(p.BoardArea()) * lq); break;
    case 100: FFloat = storeFloat(static_cast<long double>(p.GoldArea()) * lq); break;
    case 101: FFloat = areaTimes(cuCount(p, 0)); break;
    case 102: FFloat = areaTimes(cuCount(p, 1)); break;
    case 103: FFloat = areaTimes(cuCount(p, 2)); break;
    case 104: FFloat = areaTimes(cuCount(p, 3)); break;
    case 105: FFloat = areaTimes(cuCountAbove5oz(p)); break;
    case 106: FFloat = storeFloat(static_cast<long double>(p.RoutLength()) * lq); break;
    case 107: FFloat = storeFloat(static_cast<long double>(p.Weight()) * lq / 1000.0L); break;
    case 108: FFloat = areaTimes(cuCount(p, 15)); break;
    case 109: FFloat = storeFloat(o.Days == 0 ? lq : lq / o.Days); break;
    // Rounds the total area up to a multiple of 100: an area of 2.5 for 50 pieces is 125 and
    // becomes 200, while exactly 200 stays 200.
    case 110: FFloat = storeFloat(std::ceil(area * lq / 100.0L) * 100.0L); break;
    case 111: FFloat = areaTimes(cuCount(p, 25)); break;
    case 112: FFloat = areaTimes(cuCount(p, 4)); break;
    case 113: FFloat = areaTimes(cuCount(p, 5)); break;
    // Adds the layer counts before multiplying, so the area is applied once and rounded once,
    // unlike adding numbers 102 and 108.
    case 114: FFloat = areaTimes(add(cuCount(p, 1), cuCount(p, 15))); break;
    case 115: FFloat = areaTimes(add(cuCount(p, 2), cuCount(p, 25))); break;
    case 208: FStr = o.Shipper.trimmed(); break;

    // --- every product kind
    case 256: FInt = p.PkgQty(); break;
    case 257: FInt = p.ProdID(); break;
    case 258: FInt = p.ProdTypeID(); break;
    case 259: FInt = p.StyleID(); break;
    case 260: FInt = p.Weight(); break;
    case 261: FInt = importSourceMode(p.ImportSrc()); break;
    case 262: FInt = p.PublisherID(); break;
    case 263: FInt = p.BasedOnPublisherID(); break;
    case 352: FFloat = p.Area(); break;
    // The longer side, whichever of X and Y it is, and the shorter one next; numbers 355 and 356
    // keep the sides as the product gives them.
    case 353: FFloat = std::max(p.SizeX(), p.SizeY()); break;
    case 354: FFloat = std::min(p.SizeX(), p.SizeY()); break;
    case 355: FFloat = p.SizeX(); break;
    case 356: FFloat = p.SizeY(); break;
    case 416: FBool = p.AllowOrder(); break;
    case 417: FBool = p.IsBoard(); break;
    // Rigid-flex is excluded here and has number 422, so a product does not match both conditions.
    case 418: FBool = p.IsFlex() && !p.IsRigidFlex(); break;
    case 419: FBool = p.IsMBB(); break;
    case 420: FBool = p.ProdTypeID() == 14; break;
    case 421: FBool = p.ProdTypeID() == 1 || p.ProdTypeID() == 3 || p.ProdTypeID() == 4; break;
    case 422: FBool = p.IsRigidFlex(); break;
    case 423: FBool = p.IsStencil(); break;
    case 424: FBool = p.ProdTypeID() == 6; break;
    case 425: FBool = p.NoShipCost(); break;
    case 426: FBool = p.Pkg1601(); break;
    case 427: FBool = p.ProhibitPrice(); break;
    case 464: FStr = p.Article(); break;
    case 465: FStr = p.Description(); break;
    case 466: FStr = p.Name(); break;
    case 467: FStr = p.OTSText(); break;
    case 468: FStr = p.ProdNr(); break;
    case 480: FStr = p.BasedOn(); break;
    case 481: FStr = p.PrevOrders(); break;
    case 482: FStr = p.ProdPrice(); break;

    // --- boards
    case 512: FInt = p.BevelAngle(); break;
    case 513: FInt = p.BevelBackoff(); break;
    case 514: FInt = p.BrdsOnPanel(); break;
    // Three numbers per build-up region, in the order MaxCu, Tg, thickness: 515 + 3 * region.
    // Region 3 therefore starts at 524 and region 4 ends at 529.
    case 515: FInt = buildOf(p, 0).MaxCu(); break;
    case 516: FInt = buildOf(p, 0).GetTg(); break;
    case 517: FInt = buildOf(p, 0).fThk; break;
    case 518: FInt = buildOf(p, 1).MaxCu(); break;
    case 519: FInt = buildOf(p, 1).GetTg(); break;
    case 520: FInt = buildOf(p, 1).fThk; break;
    case 521: FInt = buildOf(p, 2).MaxCu(); break;
    case 522: FInt = buildOf(p, 2).GetTg(); break;
    case 523: FInt = buildOf(p, 2).fThk; break;
    case 524: FInt = buildOf(p, 3).MaxCu(); break;
    case 525: FInt = buildOf(p, 3).GetTg(); break;
    case 526: FInt = buildOf(p, 3).fThk; break;
    case 527: FInt = buildOf(p, 4).MaxCu(); break;
    case 528: FInt = buildOf(p, 4).GetTg(); break;
    case 529: FInt = buildOf(p, 4).fThk; break;
    case 530: FInt = p.BuildupRegions(); break;
    case 531: FInt = p.BuriedDepths(); break;
    case 532: FInt = p.GetClear(); break;
    case 533: FInt = p.ClearI(); break;
    case 534: FInt = p.ClearO(); break;
    case 535: FInt = p.SideCount(2); break;
    // Counts the sides with depth routing: 2 for both, 1 for either, 0 for none.
    case 536: FInt = (p.DepthRoutB() && p.DepthRoutT()) ? 2 : (p.DepthRoutB() || p.DepthRoutT()) ? 1 : 0; break;
    case 537: FInt = p.FinishID(); break;
    case 538: FInt = p.FlexLayers(); break;
    case 539: FInt = p.HoleDensity(); break;
    case 540: FInt = add(p.HolesBB(), p.HolesBT()); break;
    case 541: FInt = p.HolesBB(); break;
    case 542: FInt = p.HolesBT(); break;
    case 543: FInt = p.HolesNP(); break;
    case 544: FInt = p.HolesPT(); break;
    case 545: FInt = add(p.HolesNP(), p.HolesPT()); break;
    case 547: FInt = p.Layers(); break;
    case 548: FInt = p.LegendBotID(); break;
    case 549: FInt = p.LegendTopID(); break;
    case 550: FInt = p.MinBlind(); break;
    case 551: FInt = p.MinBuried(); break;
    case 552: FInt = p.MinHoleClear(); break;
    // A minimum of 0 is replaced by 1500, so a condition looking for small values, such as at most
    // 1000, does not match a product that states none.
    case 553: FInt = p.MinRout() == 0 ? 1500 : p.MinRout(); break;
    case 554: FInt = p.MinThru(); break;
    case 555: FInt = p.PanelState(); break;
    case 556: FInt = p.SideCount(1); break;
    case 557: FInt = p.ProdsOnPanel(); break;
    case 558: FInt = checkedSub(p.ProdsOnPanel(), 1); break;
    case 559: FInt = p.Ring(); break;
    case 560: FInt = p.RingI(); break;
    case 561: FInt = p.RingO(); break;
    case 562: FInt = p.RoutQty(); break;
    case 563: FInt = p.SolderBotID(); break;
    case 564: FInt = p.SolderTopID(); break;
    case 565: FInt = p.SideCount(3); break;
    case 566: FInt = p.TestPt(); break;
    case 567: FInt = p.TestPtBot(); break;
    case 568: FInt = p.TestPtTop(); break;
    case 569: FInt = p.Tol(); break;
    case 570: FInt = add(p.ToolsBB(), p.ToolsBT()); break;
    case 571: FInt = p.ToolsBB(); break;
    case 572: FInt = p.ToolsBT(); break;
    case 573: FInt = p.ToolsNP(); break;
    case 574: FInt = p.ToolsPT(); break;
    case 575: FInt = add(p.ToolsNP(), p.ToolsPT()); break;
    case 576: FInt = p.Track(); break;
    case 577: FInt = p.TrackI(); break;
    case 578: FInt = p.TrackO(); break;
    case 579: FInt = p.ViaFilling(); break;
    // The same layer counts as in numbers 101 to 105, per product and without area or quantity.
    case 580: FInt = cuCount(p, 0); break;
    case 581: FInt = cuCount(p, 1); break;
    case 582: FInt = cuCount(p, 2); break;
    case 583: FInt = cuCount(p, 3); break;
    case 584: FInt = cuCountAbove5oz(p); break;
    case 585: FInt = cuCount(p, 15); break;
    case 586: FInt = cuCount(p, 25); break;
    case 587: FInt = cuCount(p, 4); break;
    case 588: FInt = cuCount(p, 5); break;
    case 589: FInt = add(cuCount(p, 1), cuCount(p, 15)); break;
    case 590: FInt = add(cuCount(p, 2), cuCount(p, 25)); break;
    case 591: FInt = buildOf(p, 0).GetCTI(); break;
    case 592: FInt = buildOf(p, 0).fCuI; break;
    case 593: FInt = buildOf(p, 0).fCuO; break;
    case 608: FFloat = p.BoardArea(); break;
    case 609: FFloat = p.GoldArea(); break;
    // Class 4 is ranked between 2 and 3, which is why this number is a float: a condition "at
    // least 2.5" takes in classes 3 and 4 but not 2.
    case 610: FFloat = p.IPCClass() == 4 ? 2.5f : static_cast<float>(p.IPCClass()); break;
    case 611: FFloat = p.MinTCond(); break;
    case 612: FFloat = p.RoutLength(); break;
    // A product without an outline has no rout density; 0 rather than an infinity.
    case 613: FFloat = area > 0 ? storeFloat(static_cast<long double>(p.RoutLength()) / area) : 0.0f; break;
    case 672: FBool = p.Bevel(); break;
    // Two flags per region, 673 + 2 * region for fFree and the number after it for special
    // material; region 2 has 677 and 678.
    case 673: FBool = buildOf(p, 0).fFree; break;
    case 674: FBool = buildOf(p, 0).HasSpecialMaterial(); break;
    case 675: FBool = buildOf(p, 1).fFree; break;
    case 676: FBool = buildOf(p, 1).HasSpecialMaterial(); break;
    case 677: FBool = buildOf(p, 2).fFree; break;
    case 678: FBool = buildOf(p, 2).HasSpecialMaterial(); break;
    case 679: FBool = buildOf(p, 3).fFree; break;
    case 680: FBool = buildOf(p, 3).HasSpecialMaterial(); break;
    case 681: FBool = buildOf(p, 4).fFree; break;
    case 682: FBool = buildOf(p, 4).HasSpecialMaterial(); break;
    case 683: FBool = p.Carbon(); break;
    case 684: FBool = p.Countersink(); break;
    case 685: FBool = p.CoverLayerBot() > 2; break;
    case 686: FBool = p.CoverLayerTop() > 2; break;
    case 687: FBool = p.DepthRoutB(); break;
    case 688: FBool = p.DepthRoutT(); break;
    case 689: FBool = p.Eltest(); break;
    case 690: FBool = p.HalfMoon(); break;
    case 691: FBool = p.ImpCtl(); break;
    case 692: FBool = p.Kapton(); break;
    case 693: FBool = p.MeasureHoleCu(); break;
    case 694: FBool = p.MeasureSolder(); break;
    case 695: FBool = p.Microvias(); break;
    case 696: FBool = p.NoMasks(); break;
    case 697: FBool = p.NoShave(); break;
    case 698: FBool = p.NoXOut(); break;
    case 699: FBool = p.PeelOffBot(); break;
    case 700: FBool = p.PeelOffTop(); break;
    case 701: FBool = p.PlatedSlots(); break;
    case 702: FBool = p.Scoring(); break;
    case 703: FBool = p.StiffenerBot(); break;
    case 704: FBool = p.StiffenerTop(); break;
    case 705: FBool = p.ULCert(); break;
    // True when both sides carry an id of 3 or more and the two differ: 3 and 5 match, 3 and 3 do
    // not, nor do 3 and 1. The solder sides below follow the same rule.
    case 706:
      FBool = p.LegendTopID() >= 3 && p.LegendBotID() >= 3 && p.LegendTopID() != p.LegendBotID();
      break;
    case 707:
      FBool = p.SolderTopID() >= 3 && p.SolderBotID() >= 3 && p.SolderTopID() != p.SolderBotID();
      break;
    // Tests the raw class, not the 2.5 of number 610, so class 4 counts here just as class 3 does.
    case 708: FBool = p.IPCClass() > 2; break;
    case 709: FBool = buildOf(p, 0).IsHalogenFree(); break;
    // The even numbers from 720 to 728 return the build-up text as stored, without parsing it; the
    // odd ones take the material from the parsed build of the same region.
    case 720: FStr = p.Buildups(0); break;
    case 721: FStr = buildOf(p, 0).fMatl; break;
    case 722: FStr = p.Buildups(1); break;
    case 723: FStr = buildOf(p, 1).fMatl; break;
    case 724: FStr = p.Buildups(2); break;
    case 725: FStr = buildOf(p, 2).fMatl; break;
    case 726: FStr = p.Buildups(3); break;
    case 727: FStr = buildOf(p, 3).fMatl; break;
    case 728: FStr = p.Buildups(4); break;
    case 729: FStr = buildOf(p, 4).fMatl; break;

    // --- stencils
    case 768: FInt = stencilSizeClass(p.SizeX(), p.SizeY()); break;
    case 769: FInt = p.Holes(); break;
    case 770: FInt = p.Reduction(); break;
    case 771: FInt = p.Steps(); break;
    case 772: FInt = p.StencilThickness(); break;
    case 773: FInt = p.StencilFrameID(); break;
    case 928: FBool = p.Coated(); break;
    case 929: FBool = p.Polish(); break;
    case 976: FStr = p.Fiducials(); break;
    case 977: FStr = p.Layer(); break;

    // --- test fixtures
    case 1024: FInt = p.JigConnCnt(); break;
    case 1025: FInt = p.JigGuides(); break;
    case 1026: FInt = add(p.JigGuides(), p.JigPins()); break;
    case 1027: FInt = p.JigPins(); break;
    case 1028: FInt = p.JigThickness(); break;
    case 1184: FBool = p.JigCover(); break;
    case 1185: FBool = p.JigTopSide(); break;
    case 1232: FStr = p.JigConn(); break;

    // --- mechanical parts
    case 1280: FInt = p.MechColor(); break;
    // The same source as number 537, with a number of its own in the block for mechanical parts.
    case 1281: FInt = p.FinishID(); break;
    // An unknown number leaves the four value members as they were.
    default: break;
  }
}
