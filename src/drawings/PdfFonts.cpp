/*
 * Maps the font names that callers pass to a family Qt can draw with, and builds QFont objects set
 * up for measuring at design widths. PdfFont registers the font files first and only then asks
 * PdfFontFamily, because that lookup searches the families Qt knows at that moment.
 */
#include "drawings/PdfFonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QMutex>
#include <QStringList>

namespace {

// Debian's fonts-liberation2 and fonts-dejavu-core; the families are added once per process.
void loadFaces() {
  // The lock is held until loading ends, so a second thread cannot go on with the faces half
  // registered.
  static QMutex mutex;
  static bool loaded = false;
  QMutexLocker lock(&mutex);
  if (loaded) return;
  loaded = true;
  const QStringList dirs{QStringLiteral("/usr/share/fonts/truetype/liberation2"),
                         QStringLiteral("/usr/share/fonts/truetype/dejavu")};
  const QStringList files{
      QStringLiteral("LiberationSerif-Regular.ttf"), QStringLiteral("LiberationSerif-Bold.ttf"),
      QStringLiteral("LiberationSerif-Italic.ttf"),  QStringLiteral("LiberationSerif-BoldItalic.ttf"),
      QStringLiteral("LiberationSans-Regular.ttf"),  QStringLiteral("LiberationSans-Bold.ttf"),
      QStringLiteral("LiberationSans-Italic.ttf"),   QStringLiteral("LiberationSans-BoldItalic.ttf"),
      QStringLiteral("LiberationMono-Regular.ttf"),  QStringLiteral("LiberationMono-Bold.ttf"),
      QStringLiteral("DejaVuSans.ttf"),              QStringLiteral("DejaVuSans-Bold.ttf")};
  for (const QString& dir : dirs) {
    for (const QString& file : files) {
      const QString path = QDir(dir).filePath(file);
      // A file that is not installed is skipped without an error; Qt then picks a substitute when
      // the family is asked for.
      if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
    }
  }
}

}  // namespace

QString PdfFontFamily(const QString& name) {
  const QString n = name.trimmed().toLower();
  if (n == QLatin1String("times") || n == QLatin1String("times new roman"))
    return QStringLiteral("Liberation Serif");
  if (n == QLatin1String("courier") || n == QLatin1String("courier new"))
    return QStringLiteral("Liberation Mono");
  // Any other family that is installed is used as it is (a language set's own font for its
  // script); the Helvetica family and unknown names get the metric-compatible sans.
  const bool helvetica = n == QLatin1String("helvetica") || n == QLatin1String("helvitica") ||
                         n == QLatin1String("arial") || n.isEmpty();
  // The match ignores case, but the installed spelling is returned: "dejavu sans" gives "DejaVu
  // Sans".
  if (!helvetica)
    for (const QString& family : QFontDatabase::families())
      if (family.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return family;
  return QStringLiteral("Liberation Sans");
}

QFont PdfFont(const QString& name, double points, bool bold, bool italic) {
  loadFaces();
  QFont font;
  font.setFamilies({PdfFontFamily(name), QStringLiteral("DejaVu Sans")});
  // Qt refuses a point size of 0 or below, so such sizes become 1.
  font.setPointSizeF(points > 0 ? points : 1);
  font.setBold(bold);
  font.setItalic(italic);
  // Without kerning, no pair of letters shifts the width of a text.
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferOutline);
  return font;
}
