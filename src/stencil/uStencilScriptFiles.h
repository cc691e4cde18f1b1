#pragma once

// The script manager's file work on the scripts folder: import under a free name, rename that
// never overwrites, export with the ".tss" extension, delete, and the entry list that Save as keeps
// free of duplicates. Also the preview's mirroring states and the "Downloadable scripts" address.

#include "stencil/uStencilTypes.h"

#include <QString>
#include <QStringList>

class TIniFile;

// One entry of the manager's script list.
struct StencilScriptEntry {
  QString caption;  // the script's name
  QString path;     // its file
  friend bool operator==(const StencilScriptEntry&, const StencilScriptEntry&) = default;
};

// The "*.tss" files of Folder, sorted by name ignoring case.
QList<StencilScriptEntry> StencilScriptEntries(const QString& Folder);
// After a save under Name: the list keeps one entry for it (adding one when it has none).
void KeepStencilScriptEntry(QList<StencilScriptEntry>& Entries, const QString& Folder, const QString& Name);

// A name made of the file's base name with each forbidden character replaced by "_", then "1",
// "2", ... appended until no script of that name is in Folder.
QString FreeStencilScriptName(const QString& Folder, const QString& BaseName);
// Imports Source into Folder. Empty or not a script: Error holds the message and "" is returned;
// otherwise the new script's name.
QString ImportStencilScript(const QString& Folder, const QString& Source, QString& Error);
// Moves Folder/Old.tss to Folder/New.tss. A bad name sets Error; an existing target fails and
// changes nothing.
bool RenameStencilScript(const QString& Folder, const QString& Old, const QString& New, QString& Error);
// The file an export writes: the chosen name with ".tss" added when it has no full stop.
QString StencilScriptExportName(const QString& Chosen);
bool ExportStencilScript(const QString& Folder, const QString& Name, const QString& Chosen);
bool DeleteStencilScript(const QString& Folder, const QString& Name);

// The preview's bottom mirroring after one direction is switched on or off.
TMirrorMode ToggleStencilMirror(TMirrorMode Current, bool Horizontal, bool On);

// The page "Downloadable scripts" opens: [Stencil] ScriptDownloadPage, with a default.
QString StencilScriptDownloadPage(const TIniFile& Ini);
