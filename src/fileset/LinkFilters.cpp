/*
 * Builds the list of file-naming filters and picks the one that suits a set of file names. Create
 * turns the built-in tables and the shared filter file into the same "key=value" text, which the
 * TLinkFilter constructor parses into drill settings and layer lines. AutoSelectFilter then counts
 * for each filter how many names it gives a layer and stores the winner's index in fCurrentFilter.
 * Matching is done in upper case on both sides, so content and names are converted before they are
 * compared.
 */
#include "fileset/LinkFilters.h"

#include "backend/dmAccessZIV.h"
#include "fileset/FileNames.h"
#include "fileset/LinkFilterTables.h"
#include "platform/AppPaths.h"
#include "platform/Codec1252.h"
#include "platform/IniFile.h"
#include "platform/TextLines.h"
#include "platform/ZipHelpers.h"

#include <QFile>
#include <QScopeGuard>

#include <cmath>

namespace {

const QString kImportFilters = QStringLiteral("ImportFilters");

// A line without "=" is all key.
QString keyOf(const QString& ALine) {
  const qsizetype eq = ALine.indexOf(QLatin1Char('='));
  return (eq < 0 ? ALine : ALine.left(eq)).trimmed();
}

// Only the first "=" divides the line, so "5=A=B" has the value "A=B". The value is not trimmed
// here: spaces in a layer line's suffix take part in the match.
QString valueOf(const QString& ALine) {
  const qsizetype eq = ALine.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : ALine.mid(eq + 1);
}

// Removes the first line with that key and hands its value over; false when there is none.
bool takeSetting(QStringList& ALines, const QString& AKey, QString& AValue) {
  // Keys are compared exactly, so the caller upper-cases the lines first. Removing the line keeps
  // the setting out of the layer lines.
  for (qsizetype i = 0; i < ALines.size(); ++i) {
    if (keyOf(ALines[i]) != AKey) continue;
    AValue = valueOf(ALines[i]).trimmed();
    ALines.removeAt(i);
    return true;
  }
  return false;
}

// Writes the table as text, such as "12=.ABC" for layer 12, so that built-in and user filters go
// through the same constructor.
QString builtInContent(const TBuiltInLinkFilter& AFilter) {
  QString text;
  for (size_t i = 0; i < AFilter.Count; ++i)
    text += QString::number(AFilter.Lines[i].LayerID) + QLatin1Char('=') +
            QString::fromLatin1(AFilter.Lines[i].Suffix) + QStringLiteral("\r\n");
  return text;
}

}  // namespace

bool IsLinkFilterIgnoredName(const QString& AName) {
  const QString ext = filenames::ExtPart(AName);
  return ext.compare(QLatin1String(".REP"), Qt::CaseInsensitive) == 0 ||
         IsVersionedFileName(filenames::NamePart(AName).toLower());
}

TLinkFilter::TLinkFilter(const QString& AName, const QString& AContent, bool AGlobal)
    : fName(AName), fGlobal(AGlobal) {
  QStringList lines = textLines(AContent.toUpper());
  QString value;
  if (takeSetting(lines, QStringLiteral("DRILLSCALE"), value)) {
    // The filter file is shared between users of every locale: either decimal mark is read.
    bool ok = false;
    const double scale = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // A value that is no finite number leaves the scale at 1.0 instead of failing the whole
    // filter.
    fScale = ok && std::isfinite(scale) ? static_cast<float>(scale) : 1.0f;
  }
  if (takeSetting(lines, QStringLiteral("DRILLROT"), value)) {
    bool ok = false;
    const int rot = value.toInt(&ok);
    fRot = ok ? rot : 0;
  }
  if (takeSetting(lines, QStringLiteral("DRILLMIRROR"), value))
    fMirror = value == QLatin1String("1");
  // Both values are discarded; the calls are made only to take the lines out before the list is
  // stored.
  takeSetting(lines, QStringLiteral("VER"), value);
  takeSetting(lines, QStringLiteral("ACTIVE"), value);
  // Keeps the lines that the loop below leaves out of fLines too, so the two lists can differ in
  // length.
  fLinkList = lines;
  for (const QString& line : lines) {
    if (!line.contains(QLatin1Char('='))) continue;
    bool ok = false;
    const int32_t id = keyOf(line).toInt(&ok);
    // An empty suffix would be part of every name and take each file no earlier line names; a
    // hand-edited shared file can hold one, so such a line names nothing.
    if (ok && !valueOf(line).isEmpty()) fLines.push_back({id, valueOf(line)});
  }
  const qsizetype prefix = fName.indexOf(QLatin1String("TARNIS_"), 0, Qt::CaseInsensitive);
  if (prefix >= 0) fName.remove(prefix, 7);
}

int32_t TLinkFilter::LayerOf(const QString& AFileName) const {
  return LayerOfUpper(AFileName.toUpper());
}

int32_t TLinkFilter::LayerOfUpper(const QString& AUpperName) const {
  for (const Line& l : fLines)
    if (l.Value == AUpperName) return l.LayerID;
  for (const Line& l : fLines)
    if (AUpperName.contains(l.Value)) return l.LayerID;
  return 0;
}

// ---------------------------------------------------------------------------------------------

void TLinkFilters::Create(TdmAccessZIV* AAccess) {
  Clear();
  fCurrentFilter = -1;
  const std::vector<TBuiltInLinkFilter>& builtIns = BuiltInLinkFilters();
  Add(std::make_unique<TLinkFilter>(QString::fromLatin1(builtIns.front().Name),
                                    builtInContent(builtIns.front()), true));

  TdmAccessZIV* access = AAccess ? AAccess : dmAccessZIV;
  const bool online = access && !access->OfflineMode();
  const QString workingCopy = FiltersIniPath();
  // Online the working copy only lives while the list is built, also when the fetch fails.
  const auto dropCopy = qScopeGuard([&] {
    if (online) QFile::remove(workingCopy);
  });
  if (online) {
    // A copy left from earlier must go before the fetch: when the server sends no text, none is
    // written, and the old file would otherwise be read below as the current one.
    QFile::remove(workingCopy);
    QString text = access->SharedImportFilters();
    // The shared text carries its line breaks as "#NL#"; without this the INI reader would see no
    // separate sections.
    text.replace(QLatin1String("#NL#"), QLatin1String("\r\n"));
    if (!text.trimmed().isEmpty()) {
      QFile f(workingCopy);
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
          f.write(Codec1252::encode(text)) < 0)
        throw EFileError(QStringLiteral("Cannot write %1").arg(workingCopy));
    }
  }

  const TIniFile config(ConfigIniPath());
  // Starts at 1 because the first built-in filter was added above without asking the
  // configuration.
  for (size_t i = 1; i < builtIns.size(); ++i)
    if (config.ReadBool(kImportFilters, QString::fromLatin1(builtIns[i].ConfigKey), false))
      Add(std::make_unique<TLinkFilter>(QString::fromLatin1(builtIns[i].Name),
                                        builtInContent(builtIns[i]), true));

  if (QFile::exists(workingCopy)) {
    const TIniFile filters(workingCopy);
    for (const QString& section : filters.ReadSections())
      if (config.ReadBool(kImportFilters, section, false))
        AddFilter(section, filters.ReadSectionValues(section).join(QLatin1String("\r\n")).toUpper(),
                  false);
  }
  fCurrentFilter = -1;
}

// A repeat number lets one layer have several lines under distinct keys. In "766.1=.ABC" the dot
// is at 3 and the "=" at 5, so two characters go and "766=.ABC" remains; the constructor would
// skip "766.1" as no integer. A dot behind the "=" belongs to the value and stays.
void TLinkFilters::AddFilter(const QString& AName, const QString& AContent, bool AGlobal) {
  if (AName.isEmpty() || !AContent.contains(QLatin1Char('='))) return;
  QStringList lines = textLines(AContent);
  for (QString& line : lines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const qsizetype dot = line.indexOf(QLatin1Char('.'));
    if (eq >= 0 && dot >= 0 && dot < eq) line.remove(dot, eq - dot);
  }
  Add(std::make_unique<TLinkFilter>(AName, lines.join(QLatin1String("\r\n")), AGlobal));
}

TLinkFilter* TLinkFilters::GetFilter(qsizetype i) const {
  return i >= 0 && i < Count() ? Items(i) : nullptr;
}

void TLinkFilters::SelectFilter(const QString& AName) {
  fCurrentFilter = -1;
  // Runs on after a match, so a user filter, which Create adds after the built-in ones, wins over
  // a built-in filter of the same name.
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->Name().compare(AName, Qt::CaseInsensitive) == 0) fCurrentFilter = i;
}

// Resets the hit counts and the choice; the filters themselves stay in the list.
void TLinkFilters::_Clear() {
  for (qsizetype i = 0; i < Count(); ++i) Items(i)->SetHits(0);
  fCurrentFilter = -1;
}

void TLinkFilters::AutoSelectFilter(const QString& AFilenames) {
  _Clear();
  QStringList names;
  for (const QString& name : textLines(AFilenames))
    if (!name.isEmpty() && !IsLinkFilterIgnoredName(name)) names << name.toUpper();

  for (qsizetype i = 0; i < Count(); ++i) {
    TLinkFilter* f = Items(i);
    int32_t hits = 0;
    for (const QString& name : names)
      if (f->LayerOfUpper(name) > 0) ++hits;
    f->SetHits(hits);
  }

  // The trading firm's naming only counts when its outline file is there.
  qsizetype brenvik = -1;
  int32_t brenvikHits = 0;
  for (qsizetype i = 0; i < Count() && brenvik < 0; ++i)
    if (Items(i)->Global() && Items(i)->Name() == QLatin1String("Brenvik")) brenvik = i;
  // Without the outline file the hits are set aside and zeroed, so this filter cannot win on its
  // count in the main loop; the saved count serves the last step. With it, brenvik goes back to -1
  // and that step is skipped.
  if (brenvik >= 0 && !AFilenames.contains(QLatin1String("---.GBR"), Qt::CaseInsensitive)) {
    brenvikHits = Items(brenvik)->Hits();
    Items(brenvik)->SetHits(0);
  } else {
    brenvik = -1;
  }
  // Proteus text exports end in ".TXT", which the Protel scheme takes for its drill file.
  if (AFilenames.contains(QLatin1String(".TXT"), Qt::CaseInsensitive) &&
      AFilenames.contains(QLatin1String("- CADCAM"), Qt::CaseInsensitive))
    for (qsizetype i = 0; i < Count(); ++i)
      if (Items(i)->Name() == QLatin1String("Protel")) Items(i)->SetHits(0);

  // Half the counted names, rounded down: 2 for 5 names. The threshold rises to each new winner's
  // hits and equality is enough, so of hits 3, 1 and 3 the third filter is chosen: ties go to the
  // later one.
  int32_t threshold = static_cast<int32_t>(names.size() / 2);
  for (qsizetype i = 0; i < Count(); ++i)
    if (Items(i)->Hits() >= threshold) {
      fCurrentFilter = i;
      threshold = Items(i)->Hits();
    }
  // The threshold is still the initial half here, since no filter has raised it. A filter chosen
  // this way keeps Hits() at 0.
  if (fCurrentFilter < 0 && brenvik >= 0 && brenvikHits >= threshold) fCurrentFilter = brenvik;
}

std::unique_ptr<TLinkFilter> TLinkFilters::BestFilter(const QString& AFilenames,
                                                      TdmAccessZIV* AAccess) {
  TLinkFilters list;
  list.Create(AAccess);
  list.AutoSelectFilter(AFilenames);
  if (list.fCurrentFilter < 0) return nullptr;
  // Ownership passes to the caller; the remaining filters are destroyed with the local list.
  return list.ExtractAt(list.fCurrentFilter);
}
