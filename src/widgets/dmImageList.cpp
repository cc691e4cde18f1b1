/*
 * Supplies the small pictures used in lists, namely product types, flags, logos, sites and
 * specification marks, and paints the specification strip. Most are drawn in code as a tinted tile
 * with a short text; flags are loaded from a system folder and cached. The fifteen specification
 * icons are made once in the constructor and indexed by slot, and SpecsSlots decides which slots
 * apply and where they stand for DrawSpecsCanvas. The country, company and hint methods at the end
 * only pass their arguments to global functions of the same name.
 */
#include "widgets/dmImageList.h"

#include "utils/Iso3166.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kIconSize = 16;
// An icon's width plus one pixel of gap.
constexpr int kPitch = 17;

// Our own specification icons: a tinted tile with a short mark. Slot 0 (colours) is drawn as
// the four layers it stands for.
struct SpecGlyph {
  // Read as UTF-8, which the micro sign needs. The mark of slot 0 is not used, since colourIcon
  // draws that slot.
  const char* mark;
  // Written without an alpha byte; QColor built from a QRgb ignores alpha, so the tiles are still
  // opaque.
  QRgb tint;
};
// clang-format off
const SpecGlyph kSpecGlyphs[15] = {
    {"",    0x2e7d32},  // 0 colours: legend and mask, top and bottom
    {"F",   0xb0bec5},  // 1 surface finish
    {"Au",  0xd4a017},  // 2 hard gold
    {"P",   0x8d6e63},  // 3 peel-off
    {"V",   0x5c6bc0},  // 4 scoring
    {"C",   0xf9a825},  // 5 comment or depth routing
    {"B",   0x00897b},  // 6 blind and buried vias
    {"/",   0x6d4c41},  // 7 bevelled edge
    {"Cs",  0x546e7a},  // 8 countersink
    {"VF",  0x7b1fa2},  // 9 via protection
    {"Cb",  0x212121},  // 10 carbon print
    {"K",   0xef6c00},  // 11 kapton tape
    {"\u00b5", 0xc62828},  // 12 fine features
    {"2+",  0x1565c0},  // 13 IPC class
    {"Z",   0x00838f},  // 14 impedance control
};
// clang-format on

QPixmap drawGlyph(const QString& mark, QColor tint, int size = kIconSize) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(tint.darker(150));
  p.setBrush(tint);
  // The half-pixel offset centres the one-pixel outline on the pixel grid, which keeps it sharp
  // under antialiasing.
  p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 3, 3);
  QFont font;
  // At 16 pixels a single character gets a 10 pixel font and anything longer gets 8, so that two
  // characters fit on the tile.
  font.setPixelSize(mark.size() > 1 ? size / 2 : size * 2 / 3);
  font.setBold(true);
  p.setFont(font);
  // Chooses the text colour that contrasts with the tile: 0xb0bec5 has a lightness of about 186
  // and gets black, 0x212121 has 33 and gets white.
  p.setPen(tint.lightness() > 140 ? Qt::black : Qt::white);
  p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, mark);
  return pixmap;
}

QPixmap colourIcon() {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  // Legend top, mask top, mask bottom, legend bottom, as the hint lists them.
  p.fillRect(0, 0, 8, 8, Qt::white);
  p.fillRect(8, 0, 8, 8, QColor(0x2e7d32));
  p.fillRect(0, 8, 8, 8, QColor(0x1b5e20));
  p.fillRect(8, 8, 8, 8, QColor(0xeeeeee));
  p.setPen(QColor(0x263238));
  // A one-pixel outline covers one pixel more than the given width, so 15 reaches exactly the last
  // pixel of the 16.
  p.drawRect(0, 0, kIconSize - 1, kIconSize - 1);
  return pixmap;
}

}  // namespace

// Created on the first call, which must come after the application object exists because the
// constructor paints pixmaps.
TdmImageList& TdmImageList::Instance() {
  static TdmImageList list;
  return list;
}

TdmImageList::TdmImageList() {
  // Pushed in slot order, so an icon's position in the vector is its slot number. Both drawing and
  // specIcon depend on that.
  fSpecIcons.push_back(colourIcon());
  for (int slot = 1; slot < 15; ++slot)
    fSpecIcons.push_back(
        drawGlyph(QString::fromUtf8(kSpecGlyphs[slot].mark), QColor(kSpecGlyphs[slot].tint)));
}

QString TdmImageList::flagFolder() {
  return QStringLiteral("/usr/share/flags/countries/16x11");
}

QIcon TdmImageList::imgProduct(int32_t ProdTypeID) const {
  // A type outside the known range is drawn as type 0, in grey. For the others the hue steps by 47
  // degrees: type 1 gets 47, and type 8 gets 376 - 360 = 16, so neighbouring types look clearly
  // different.
  const int type = ProdTypeID < 0 || ProdTypeID >= kProductTypeCount ? 0 : ProdTypeID;
  // One hue per type around the colour wheel; the type number on it tells them apart.
  const QColor tint = type == 0 ? QColor(0x78909c) : QColor::fromHsv((type * 47) % 360, 150, 170);
  return QIcon(drawGlyph(QString::number(type), tint));
}

// Returns an empty pixmap when there is no flag to show, whether the index is 0 or less, the
// country is unknown or the file is missing.
QPixmap TdmImageList::imgFlag(int32_t index) const {
  if (index <= 0) return {};
  const auto cached = fFlags.find(index);
  if (cached != fFlags.end()) return cached->second;
  QPixmap flag;
  const int32_t country = BackendCountryFromImageIndex(index);
  if (country != 0) {
    // The files are named by lower-case two-letter code, so "NL" leads to nl.png in the flag
    // folder.
    const QString code = Iso3166ToAlpha2(BackendCountryToIso3166(country)).toLower();
    const QString path = flagFolder() + QLatin1Char('/') + code + QStringLiteral(".png");
    if (!code.isEmpty() && QFile::exists(path)) flag.load(path);
  }
  // Failures are cached as empty pixmaps too, so a missing file is looked for only once; a flag
  // installed later appears after a restart.
  fFlags[index] = flag;
  return flag;
}

QPixmap TdmImageList::imgLogo(int32_t index) const {
  if (index <= 0) return {};
  // Neutral logos: the company's number on a grey tile; the real ones are the business's.
  return drawGlyph(QString::number(index), QColor(0x607d8b));
}

QPixmap TdmImageList::imgSite(int32_t index) const {
  if (index <= 0) return {};
  return drawGlyph(QStringLiteral("S%1").arg(index), QColor(0x455a64));
}

// A slot out of range gives an empty pixmap instead of reading past the vector.
QPixmap TdmImageList::specIcon(int slot) const {
  return slot >= 0 && slot < int(fSpecIcons.size()) ? fSpecIcons[size_t(slot)] : QPixmap();
}

// Returns pairs of slot and x offset within the strip. The conditions stand in the order of
// kSpecGlyphs, so a new slot has to be added at the same position in both. The limits are exact: a
// MinTol of 124 shows the fine features mark and 125 does not, and any IPC class other than 2
// shows its mark.
std::vector<std::pair<int, int>> TdmImageList::SpecsSlots(const TIconSpecs& s, bool LeftAllign) {
  // Which slots apply, in slot order; colours and finish always.
  const bool applies[15] = {true,
                            true,
                            s.Gold,
                            s.PeelOff,
                            s.Scoring,
                            s.Comment || s.ShowCmt || s.DepthRout,
                            s.HoleType != 0,
                            s.Bevel,
                            s.Sink,
                            s.ViaFill,
                            s.Carbon,
                            s.Kapton,
                            s.MinTol <= 124,
                            s.IPCClass != 2,
                            s.ImpCtrl};
  std::vector<std::pair<int, int>> result;
  // With only scoring and carbon besides the two fixed icons, slots 0, 1, 4 and 10 stand at 1, 17,
  // 32 and 49 in the compact strip. In the fixed layout they stand at 1, 17, 68 and 170, so equal
  // marks line up from row to row.
  int next = 32;  // the compact strip's next free pixel
  for (int slot = 0; slot < 15; ++slot) {
    if (!applies[slot]) continue;
    int x = slot == 0 ? 1 : kPitch * slot;
    if (LeftAllign && slot >= 2) {
      x = next;
      next += kPitch;
    }
    result.emplace_back(slot, x);
  }
  return result;
}

void TdmImageList::DrawSpecsCanvas(QPainter& canvas,
                                   const QRect& rect,
                                   bool LeftAllign,
                                   const QColor& border,
                                   const QColor& background,
                                   const TIconSpecs& specs) const {
  // The pen and brush set here are not restored, so a caller that goes on painting must set its
  // own.
  canvas.fillRect(rect, background);
  canvas.setPen(border);
  canvas.setBrush(Qt::NoBrush);
  canvas.drawRect(rect.adjusted(0, 0, -1, -1));  // a pen of one pixel draws inside the rectangle
  // Centres the icons vertically: a row 20 pixels high puts them 2 pixels down. In a row lower
  // than an icon they start at the top edge.
  const int top = rect.top() + std::max(0, (rect.height() - kIconSize) / 2);
  for (const auto& [slot, x] : SpecsSlots(specs, LeftAllign)) {
    // Offsets grow with the slot, so once one icon does not fit, no later one would either. In a
    // column of 60 pixels the icon at 32 ends at 48 and is drawn, while the one at 49 would end at
    // 65 and stops the loop.
    if (x + kIconSize > rect.width()) break;  // the column is narrower than the strip
    canvas.drawPixmap(rect.left() + x, top, fSpecIcons[size_t(slot)]);
  }
}

QString TdmImageList::SpecsHint(int32_t offset,
                                const QString& SpecText,
                                const QString& Cmt,
                                bool Convert) const {
  // The leading :: is essential in this and the following methods: without it the name would find
  // the member itself, which would call itself without end.
  return ::SpecsHint(offset, SpecText, Cmt, Convert);
}
QString TdmImageList::SpecsHint(int32_t offset,
                                const TIconSpecs& Specs,
                                const QString& Cmt,
                                bool Convert) const {
  return ::SpecsHint(offset, Specs, Cmt, Convert);
}
// From here on, arguments and results pass through unchanged; a conversion rule has to be altered
// in the global function, which also serves code that calls it directly.
QString TdmImageList::TarnisCountryToCountryName(int32_t n) const {
  return ::TarnisCountryToCountryName(n);
}
int32_t TdmImageList::TarnisCountryToImageIndex(int32_t n) const {
  return ::TarnisCountryToImageIndex(n);
}
int32_t TdmImageList::ImageIndexToTarnisCountry(int32_t i) const {
  return ::ImageIndexToTarnisCountry(i);
}
int32_t TdmImageList::BrenvikCountryToTarnisCountry(int32_t n) const {
  return ::BrenvikCountryToTarnisCountry(n);
}
QString TdmImageList::BrenvikCountryToCountryName(int32_t n) const {
  return ::BrenvikCountryToCountryName(n);
}
int32_t TdmImageList::BrenvikCountryToImageIndex(int32_t n) const {
  return ::BrenvikCountryToImageIndex(n);
}
int32_t TdmImageList::BrenvikCountryNameShortToTarnisCountry(const QString& s) const {
  return ::BrenvikCountryNameShortToTarnisCountry(s);
}
int32_t TdmImageList::BrenvikCountryNameShortToImageIndex(const QString& s) const {
  return ::BrenvikCountryNameShortToImageIndex(s);
}
int32_t TdmImageList::ImageIndexFromCountry(const QString& s) const {
  return ::ImageIndexFromCountry(s);
}
int32_t TdmImageList::ImageIndexFromBrvCountry(const QString& s) const {
  return ::ImageIndexFromBrvCountry(s);
}
int32_t TdmImageList::BrenvikCompanyToTarnisCompany(int32_t n) const {
  return ::BrenvikCompanyToTarnisCompany(n);
}
int32_t TdmImageList::TarnisCompanyToImageIndex(int32_t n) const {
  return ::TarnisCompanyToImageIndex(n);
}
int32_t TdmImageList::BrenvikCompanyToImageIndex(int32_t n) const {
  return ::BrenvikCompanyToImageIndex(n);
}
int32_t TdmImageList::ListIDToImageIndex(int32_t id) const {
  return ::ListIDToImageIndex(id);
}
int32_t TdmImageList::ListNoToImageIndex(int32_t n) const {
  return ::ListNoToImageIndex(n);
}
int32_t TdmImageList::ListNoToSiteID(int32_t n) const {
  return ::ListNoToSiteID(n);
}
QString TdmImageList::OfficeHint(int32_t n) const {
  return ::OfficeHint(n);
}
