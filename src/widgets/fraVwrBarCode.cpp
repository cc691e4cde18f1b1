/*
 * Renders a text record as plain text or a bar code and shows it to scale between two dimension
 * panels. SetTextRec normalises the rotation and runs Draw, which picks a renderer by style and
 * passes its image and millimetre size to show. That builds the bitmap upright; Draw then turns it
 * in quarter steps and swaps the edits along. The paint box refers to this bitmap and layoutPanels
 * measures it, so both follow every new one. SetRegion merely stores the region, so it belongs
 * before SetTextRec, or Draw has to run again. Size reads back whatever the edits hold.
 */
#include "widgets/fraVwrBarCode.h"

#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "widgets/ShellUtils.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "writers/Datamatrix.h"
#include "writers/QelBarCode.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

// ---- renderers ----

TBarCodeRender renderCode128(const QString& text, float size) {
  TBarCodeRender r;
  for (QChar c : text)
    if (c.unicode() < 32 || c.unicode() > 127) {
      r.invalid = true;
      return r;
    }
  // In double from the single value: float arithmetic makes 1 / 0.2f exactly 5 and the margin a
  // module too wide.
  const double s = size;
  // The side margin is ten modules but at least 6.35 mm: at size 0.2 the quotient 31.7 becomes 32
  // modules, or 6.4 mm.
  const int q = s >= 0.635 ? 10 : int(std::trunc(6.35 / s)) + 1;
  const int m = int(std::trunc(1 / s)) + 1;
  // 11 modules per character, plus 35 for the start and check symbols (11 each) and the stop
  // pattern (13). Ten characters give W = 145 and a height of 22 modules, which a side margin of
  // 32 raises to 32.
  const int W = 11 * int(text.size()) + 35;
  const int H = std::max(q, int(std::trunc(0.15 * W)) + 1);
  QImage img(W + 2 * q, H + 2 * m, QImage::Format_RGB32);
  img.fill(Qt::white);
  int x = q;
  bool bar = true;
  // Bars and spaces alternate, beginning with a bar, so x advances through the spaces as well. The
  // element widths have to add up to W for the right margin to equal the left.
  for (int modules : code128Elements(text)) {
    for (int k = 0; k < modules; ++k, ++x)
      if (bar)
        for (int y = m; y < m + H; ++y) img.setPixel(x, y, qRgb(0, 0, 0));
    bar = !bar;
  }
  r.image = img;
  r.w = img.width() * s;
  r.h = img.height() * s;
  return r;
}

TBarCodeRender renderDatamatrix(const QString& text, float size) {
  TBarCodeRender r;
  TDatamatrix dm;
  dm.SetCode(text);
  dm.SetEncoding(E_AUTO);
  dm.SetPixelsDot(1);
  dm.SetMargin(1);
  dm.doCode();
  QImage img(dm.XSize() + 2, dm.YSize() + 2, QImage::Format_RGB32);
  {
    // The inner scope ends the painter before the loops below write pixels into the image
    // directly.
    QPainter p(&img);
    dm.paintBarcode(&p);
  }
  // The last module's outline spills one pixel over the right and bottom margin; the top and
  // left margin are the background the painting starts with.
  for (int x = 0; x < img.width(); ++x) img.setPixel(x, img.height() - 1, qRgb(255, 255, 255));
  for (int y = 0; y < img.height(); ++y) img.setPixel(img.width() - 1, y, qRgb(255, 255, 255));
  r.image = img;
  r.w = img.width() * double(size);
  r.h = img.height() * double(size);
  return r;
}

TBarCodeRender renderQr(const QString& text, float size) {
  TBarCodeRender r;
  // Asked for 0 by 0, the writer returns its smallest matrix, one cell per module with the
  // four-module margin included, so the cell count times size is the width in millimetres.
  const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                    .setEncoding(ZXing::CharacterSet::UTF8)
                                    .setEccLevel(0)  // level L
                                    .setMargin(4)
                                    .encode(text.toStdWString(), 0, 0);
  const int n = bits.width();
  QImage img(n, bits.height(), QImage::Format_RGB32);
  for (int y = 0; y < bits.height(); ++y)
    for (int x = 0; x < n; ++x) img.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  r.image = img;
  r.w = n * double(size);
  r.h = bits.height() * double(size);
  return r;
}

QFont previewTextFont(const QString& longest) {
  // Where "Courier New" is not installed the monospace hint picks the nearest fixed-pitch face.
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  // The cap of 400 points ends the loop even for a line whose characters have little or no advance
  // width.
  int pt = 6;
  font.setPointSize(pt);
  while (QFontMetrics(font).horizontalAdvance(longest) < 200 && pt < 400) font.setPointSize(++pt);
  return font;
}

TBarCodeRender renderText(const QString& text, float size) {
  TBarCodeRender r;
  // The pair \r\n stands first in the pattern so that it counts as one line end, not two. Empty
  // lines at the end are dropped, those before or between text keep their height, and a text of
  // nothing but line ends returns a null image.
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) return r;
  qsizetype longest = 0;
  for (qsizetype i = 1; i < lines.size(); ++i)
    if (lines[i].size() > lines[longest].size()) longest = i;
  const QFont font = previewTextFont(lines[longest]);
  const QFontMetrics fm(font);
  const int lh = fm.height();
  QImage img(std::max(1, fm.horizontalAdvance(lines[longest])), lh * int(lines.size()), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(font);
  p.setPen(Qt::black);
  for (qsizetype i = 0; i < lines.size(); ++i) p.drawText(0, int(i) * lh + fm.ascent(), lines[i]);
  p.end();
  r.image = img;
  // The millimetre size comes from character counts, not from the pixels: size 2 with three lines,
  // the longest of 10 characters, gives 14 by 6 mm. The image is stretched into that area when
  // show draws it.
  r.w = 0.7 * double(size) * double(lines[longest].size());
  r.h = double(size) * double(lines.size());
  return r;
}

// The result can be 360, since rounding comes after the reduction: 330 leaves 60 and becomes 330 -
// 60 + 90. A remainder of exactly 45 rounds down, so 135 gives 90 and 136 gives 180.
int normalizedRotation(int rot) {
  while (rot < 0) rot += 360;
  while (rot >= 360) rot -= 360;
  const int rest = rot % 90;
  return rot - rest + (rest > 45 ? 90 : 0);
}

QImage quarterTurn(const QImage& img) {
  QImage out(img.height(), img.width(), img.format());
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) out.setPixel(y, img.width() - 1 - x, img.pixel(x, y));
  return out;
}

// ---- the dimension panels: an edit with its unit between two arrows ----

class TDimensionPanel : public QWidget {
public:
  TDimensionPanel(Qt::Orientation o, QWidget* parent) : QWidget(parent), fOrient(o) {
    edt = new QLineEdit(this);
    edt->setObjectName(o == Qt::Horizontal ? QStringLiteral("edtX") : QStringLiteral("edtY"));
    edt->setFixedWidth(60);
    edt->setAlignment(Qt::AlignRight);
    edt->setText(FormatFloat(QStringLiteral("0.000"), 0.0, userFormat()));
    unit = new QLabel(QStringLiteral("mm"), this);
    unit->adjustSize();
  }
  QLineEdit* edt;
  QLabel* unit;

protected:
  void resizeEvent(QResizeEvent*) override {
    if (fOrient == Qt::Horizontal) {
      // Edit, gap of 3 and unit are centred as one block: in a width of 160 with a unit 20 wide,
      // the edit starts at 38 and the unit at 101.
      const int left = (width() - edt->width() - unit->width() - 3) / 2;
      edt->move(left, (height() - edt->height()) / 2);
      unit->move(left + edt->width() + 3, (height() - unit->height()) / 2);
    } else {
      edt->move((width() - edt->width()) / 2, (height() - edt->height()) / 2);
      unit->move(edt->x() + edt->width() - unit->width(), edt->y() + edt->height() + 3);
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    // dir must have length 1 and point outwards; n is perpendicular to it, which makes a triangle
    // 8 long and 8 wide at its base. The lines stop 2 pixels short of the edit and unit, so they
    // rely on the positions set in resizeEvent.
    const auto head = [&](QPointF tip, QPointF dir) {
      const QPointF n(-dir.y(), dir.x());
      p.drawPolygon(QPolygonF{tip, tip - dir * 8 + n * 4, tip - dir * 8 - n * 4});
    };
    if (fOrient == Qt::Horizontal) {
      const double y = height() / 2.0;
      p.drawLine(QPointF(0, y), QPointF(edt->x() - 2, y));
      p.drawLine(QPointF(unit->x() + unit->width() + 2, y), QPointF(width(), y));
      head(QPointF(0, y), QPointF(-1, 0));
      head(QPointF(width() - 1, y), QPointF(1, 0));
    } else {
      const double x = width() / 2.0;
      p.drawLine(QPointF(x, 0), QPointF(x, edt->y() - 2));
      p.drawLine(QPointF(x, unit->y() + unit->height() + 2), QPointF(x, height()));
      head(QPointF(x, 0), QPointF(0, -1));
      head(QPointF(x, height() - 1), QPointF(0, 1));
    }
  }

private:
  Qt::Orientation fOrient;
};

// ---- the frame ----

namespace {
// Keeps a reference to the frame's bitmap, not a copy: after the frame assigns a new one, an
// update is enough to show it.
class TPreviewBox : public QWidget {
public:
  TPreviewBox(const QImage& bmp, QWidget* parent) : QWidget(parent), fBmp(bmp) { setObjectName(QStringLiteral("pbx")); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (fBmp.isNull() || fBmp.width() == 0 || fBmp.height() == 0) return;
    // The longer side of the bitmap fills the box and the other is centred: 190 by 250 in a box of
    // 250 is drawn unscaled, 30 pixels from the left.
    double s = fBmp.height() > fBmp.width() ? double(height()) / fBmp.height() : double(width()) / fBmp.width();
    const int w = int(fBmp.width() * s), h = int(fBmp.height() * s);
    p.drawImage(QRect((width() - w) / 2, (height() - h) / 2, w, h), fBmp);
  }

private:
  const QImage& fBmp;
};
}  // namespace

TfraVwrBarCode::TfraVwrBarCode(QWidget* parent) : QWidget(parent) {
  pbx = new TPreviewBox(bmp, this);
  // Created after the paint box, the label stacks above it and stays readable where the two
  // overlap.
  lblWarning = new QLabel(QStringLiteral("Text is not valid for Code128"), this);
  lblWarning->setObjectName(QStringLiteral("lblWarning"));
  lblWarning->setStyleSheet(warningStyleSheet(palette()));
  lblWarning->adjustSize();
  lblWarning->hide();
  pnlHeight = new TDimensionPanel(Qt::Vertical, this);
  pnlWidth = new TDimensionPanel(Qt::Horizontal, this);
  resize(420, 300);
  ClearBox();
  layoutPanels();
}

QLineEdit* TfraVwrBarCode::edtX() const { return pnlWidth->edt; }
QLineEdit* TfraVwrBarCode::edtY() const { return pnlHeight->edt; }

TQelPoint TfraVwrBarCode::Size() const {
  // Text that is no number, or a size beyond 2147.483647 mm, counts as 0, because the result has
  // to fit 32 bits of nanometres; 12.5 mm gives 12500000.
  const auto nm = [](const QLineEdit* e) {
    double mm = 0;
    if (!TryUserStrToFloat(LocalizeDecimalSeparator(e->text()), mm, userFormat()) ||
        std::fabs(mm * 1e6) >
            std::numeric_limits<int32_t>::max())  // no size beyond the coordinates
      mm = 0;
    return int32_t(Round(mm * 1000000));
  };
  return TQelPoint(nm(edtX()), nm(edtY()));
}

void TfraVwrBarCode::SetTextRec(const TTxtVwrRec& r) {
  rec = r;
  rec.Rot = normalizedRotation(r.Rot);
  Draw();
}

void TfraVwrBarCode::setEdit(QLineEdit* e, double mm, bool red) {
  e->setText(FormatFloat(QStringLiteral("0.000"), mm, userFormat()));
  QFont f = e->font();
  f.setBold(red);
  e->setFont(f);
  QPalette pal = e->palette();
  // Both colours come from the frame's palette, not the edit's own, so an edit that was red before
  // gets its normal colour back.
  pal.setColor(QPalette::Text, red ? warningTextColour(palette()) : palette().color(QPalette::Text));  // not black: the style is dark
  e->setPalette(pal);
}

// Leaves the record and the region as they are, so a later Draw can show them again.
void TfraVwrBarCode::Clear() {
  setEdit(edtX(), 0, false);
  setEdit(edtY(), 0, false);
  bmp = QImage();
  pbx->update();
}

void TfraVwrBarCode::Draw() {
  lblWarning->hide();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Override cursors stack, so each one set needs one restore; the destructor does it on every
  // return below and when a renderer throws.
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  if (rec.Text.isEmpty()) {
    Clear();
    return;
  }
  TBarCodeRender r;
  switch (rec.Style) {
    case 1: r = renderCode128(rec.Text, rec.Size); break;
    case 2: r = renderQr(rec.Text, rec.Size); break;
    case 3: r = renderDatamatrix(rec.Text, rec.Size); break;
    default: r = renderText(rec.Text, rec.Size); break;
  }
  // Tested before the null image, because an invalid result has a null image too and would
  // otherwise clear the preview without the warning.
  if (r.invalid) {
    Clear();
    lblWarning->show();
    return;
  }
  if (r.image.isNull()) {
    Clear();
    return;
  }
  show(r.image, r.w, r.h);
  // Text, font and palette move together, so a red mark stays with its dimension. A rotation of
  // 360 makes no turn, and 270 makes three, which leaves the edits swapped once.
  for (int i = 0; i < (rec.Rot % 360) / 90; ++i) {
    bmp = quarterTurn(bmp);
    const QString x = edtX()->text();
    const QFont fx = edtX()->font();
    const QPalette px = edtX()->palette();
    edtX()->setText(edtY()->text());
    edtX()->setFont(edtY()->font());
    edtX()->setPalette(edtY()->palette());
    edtY()->setText(x);
    edtY()->setFont(fx);
    edtY()->setPalette(px);
    layoutPanels();
  }
  pbx->update();
}

void TfraVwrBarCode::show(const QImage& content, double w, double h) {
  const bool quarter = rec.Rot == 90 || rec.Rot == 270;
  double fw = w, fh = h;
  bool redX = false, redY = false;
  // The subtraction is done in 64 bits, as the difference of two 32-bit coordinates can overflow.
  // The zero box of ClearBox fails the test and means no region.
  const bool region = int64_t(box.E) - box.W >= 1 && int64_t(box.N) - box.S >= 1;
  double rw = 0, rh = 0;
  if (region) {
    rw = (int64_t(box.E) - box.W) / 1e6;
    rh = (int64_t(box.N) - box.S) / 1e6;
    // The content is still upright here, so for a quarter turn the region is turned instead.
    // Content of 30 by 5 mm at 90 degrees in a region 40 wide and 20 high is compared with 20 by
    // 40: the width is red, the field becomes 32 by 42, and after the turn edtX shows 42.
    if (quarter) std::swap(rw, rh);
    // Content exactly as large as the region is marked as well.
    redX = w >= rw;
    redY = h >= rh;
    fw = std::max(w, rw);
    fh = std::max(h, rh);
  }
  fw += 2;
  fh += 2;
  setEdit(edtX(), fw, redX);
  setEdit(edtY(), fh, redY);
  const int pw = std::max(1, pbx->width()), ph = std::max(1, pbx->height());
  // The longer side takes the full box and the other follows in proportion: 32 by 42 mm in a box
  // of 250 gives 190 by 250 pixels, a scale of 190 / 32 = 5.94 pixels per millimetre. The lower
  // limit of 1 keeps a very narrow field from yielding a null image.
  if (fw == fh)
    bmp = QImage(pw, ph, QImage::Format_RGB32);
  else if (fh > fw)
    bmp = QImage(std::max(1, int(std::lround(fw / fh * pw))), ph, QImage::Format_RGB32);
  else
    bmp = QImage(pw, std::max(1, int(std::lround(fh / fw * ph))), QImage::Format_RGB32);
  layoutPanels();
  bmp.fill(QColor(0xA6, 0xCA, 0xF0));  // sky blue
  const double scale = double(bmp.width()) / fw;
  QPainter p(&bmp);
  // The region goes first so that the content covers its outline where they overlap. Both are
  // centred, which spreads the 2 mm allowance evenly over opposite sides.
  if (region) {
    p.setPen(Qt::red);
    const double ew = rw * scale, eh = rh * scale;
    p.drawRect(QRectF((bmp.width() - ew) / 2, (bmp.height() - eh) / 2, ew, eh));
  }
  const double cw = w * scale, ch = h * scale;
  p.drawImage(QRectF((bmp.width() - cw) / 2, (bmp.height() - ch) / 2, cw, ch), content);
}

void TfraVwrBarCode::layoutPanels() {
  const int side = 90, bottom = 50;
  // A square paint box: the field's bitmap is sized from its sides on the assumption that both
  // stand for the same number of pixels per millimetre.
  const int edge = std::max(1, std::min(width() - side, height() - bottom));
  pbx->setGeometry(0, 0, edge, edge);
  // The arrows span the bitmap, but each panel keeps a minimum length so its edit, unit and arrow
  // heads have room; with a null bitmap, whose height and width are 0, that minimum applies.
  const int ph = std::max(bmp.height(), 4 * edtY()->height());
  pnlHeight->setGeometry(pbx->width(), (pbx->height() - ph) / 2, side, ph);
  const int pw = std::max(bmp.width(), 2 * edtX()->width() + pnlWidth->unit->width());
  pnlWidth->setGeometry((pbx->width() - pw) / 2, pbx->height(), pw, bottom);
  lblWarning->move(4, 4);
}

#include "moc_fraVwrBarCode.cpp"
