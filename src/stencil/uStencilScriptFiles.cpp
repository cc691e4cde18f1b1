#include "stencil/uStencilScriptFiles.h"

#include "stencil/uStencilScript.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QString scriptPath(const QString& Folder, const QString& Name) { return QDir(Folder).filePath(Name + QStringLiteral(".tss")); }

}  // namespace

QList<StencilScriptEntry> StencilScriptEntries(const QString& Folder) {
  QList<StencilScriptEntry> entries;
  for (const QFileInfo& f : QDir(Folder).entryInfoList({QStringLiteral("*.tss")}, QDir::Files))
    entries.append({f.completeBaseName(), f.absoluteFilePath()});
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.caption.compare(b.caption, Qt::CaseInsensitive) < 0; });
  return entries;
}

void KeepStencilScriptEntry(QList<StencilScriptEntry>& Entries, const QString& Folder, const QString& Name) {
  for (const StencilScriptEntry& e : Entries)
    if (e.caption.compare(Name, Qt::CaseInsensitive) == 0) return;
  Entries.append({Name, QFileInfo(scriptPath(Folder, Name)).absoluteFilePath()});
}

QString FreeStencilScriptName(const QString& Folder, const QString& BaseName) {
  QString base = BaseName;
  const QString bad = StencilScriptForbiddenChars();
  for (QChar& c : base)
    if (bad.contains(c)) c = QLatin1Char('_');
  if (base.isEmpty()) base = QStringLiteral("Script");
  if (!StencilScriptExists(base, Folder)) return base;
  for (int n = 1;; ++n)
    if (!StencilScriptExists(base + QString::number(n), Folder)) return base + QString::number(n);
}

QString ImportStencilScript(const QString& Folder, const QString& Source, QString& Error) {
  QFile in(Source);
  if (!in.open(QIODevice::ReadOnly)) {
    Error = Source + QStringLiteral(" appears to be empty");
    return {};
  }
  if (in.size() > StencilScriptMaxBytes) {
    Error = Source + QStringLiteral(" is not a valid stencil script file");
    return {};
  }
  const QByteArray bytes = in.readAll();
  if (bytes.trimmed().isEmpty()) {
    Error = Source + QStringLiteral(" appears to be empty");
    return {};
  }
  if (!IsStencilScript(bytes)) {
    Error = Source + QStringLiteral(" is not a valid stencil script file");
    return {};
  }
  const QString name = FreeStencilScriptName(Folder, QFileInfo(Source).completeBaseName());
  QFile out(scriptPath(Folder, name));
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
    Error = out.errorString();
    return {};
  }
  return name;
}

bool RenameStencilScript(const QString& Folder, const QString& Old, const QString& New, QString& Error) {
  if (!StencilScriptNameValid(New)) {
    Error = QStringLiteral("The script name may not contain any of the following characters: ") + StencilScriptForbiddenChars();
    return false;
  }
  // QFile::rename refuses an existing target, so a rename never replaces another script.
  return QFile::rename(scriptPath(Folder, Old), scriptPath(Folder, New));
}

QString StencilScriptExportName(const QString& Chosen) {
  return QFileInfo(Chosen).fileName().contains(QLatin1Char('.')) ? Chosen : Chosen + QStringLiteral(".tss");
}

bool ExportStencilScript(const QString& Folder, const QString& Name, const QString& Chosen) {
  const QString target = StencilScriptExportName(Chosen);
  if (!QFileInfo(target).absoluteDir().exists()) return false;
  QFile in(scriptPath(Folder, Name));
  if (!in.open(QIODevice::ReadOnly)) return false;
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = in.readAll();
  return out.write(bytes) == bytes.size();
}

bool DeleteStencilScript(const QString& Folder, const QString& Name) { return QFile::remove(scriptPath(Folder, Name)); }

TMirrorMode ToggleStencilMirror(TMirrorMode Current, bool Horizontal, bool On) {
  bool h = Current == mirXaxis || Current == mirBoth;
  bool v = Current == mirYaxis || Current == mirBoth;
  (Horizontal ? h : v) = On;
  return h && v ? mirBoth : h ? mirXaxis : v ? mirYaxis : mirNone;
}

QString StencilScriptDownloadPage(const TIniFile& Ini) {
  return Ini.ReadString(QStringLiteral("Stencil"), QStringLiteral("ScriptDownloadPage"),
                        QStringLiteral("https://example.com/stencil-scripts.html"));
}
