#pragma once

// What the import window decides without widgets: the quick-help addresses and info texts, the
// "Delete" command per graphic mode, the caption, the link-mode text, the start folders and the
// question about unsaved work.

#include "camimport/MainGraphic.h"

#include <QString>

#include <cstdint>

// The six pages of the left pane, in the order of their actions.
enum class ImportPage { Files, Drills, Outline, Specs, Stats, Options };

// "/modules/import" and the suffix of the mode (of the page when the editor is idle).
QString QuickHelpPath(TGraphicMode mode, ImportPage page);

// The "Delete" command for a mode: whether it is enabled and its hint.
struct DeleteCommand {
  bool enabled = false;
  QString hint;
};
// hasIdMarks: the contour is valid and the board carries product/batch-number marks.
DeleteCommand DeleteCommandFor(TGraphicMode mode, bool hasIdMarks);

// The info panel's title and HTML text for a help context; a keyword replaces the text.
struct QuickHelpText {
  QString title;
  QString html;
};
QuickHelpText QuickHelpFor(int helpContext, const QString& keyword);
QString ViewerHelpHtml();  // the "Graphic viewer" text: the mouse, wheel and keyboard gestures

// The caption's base: the application title, " Product Import", a pre-release mark, the licence
// and the user's name when logged in.
QString ImportCaptionBase(const QString& appTitle,
                          bool preRelease,
                          bool loggedIn,
                          int32_t licenseId,
                          const QString& userName);
QString ImportCaption(const QString& base, const QString& productName);

// The "Autolink:" panel's text.
QString LinkModeText(bool odb,
                     const QString& commonName,
                     bool nameLinking,
                     const QString& nameLinkText,
                     bool filterLinking,
                     const QString& filterName);

// The folder a file dialog starts in (with a trailing '/'): mode 2 documents, 3 the start folder,
// 4 the fixed folder, anything else the last folder; a folder that does not exist falls back to
// the last folder.
QString DefaultFolderFor(int32_t mode,
                         const QString& fixedFolder,
                         const QString& mruPath,
                         const QString& startFolder,
                         const QString& documents);

// The imported files as they were received, zipped for a problem report: member names made safe
// and unique; the archive's base name is the set's common name made safe, or "problem".
class TFileGrid;
QByteArray ProblemReportZip(const TFileGrid& files, QString& baseName);

// "You have unsaved work in the import module" with its two command buttons; true keeps the work
// (the second button, 101), false discards it.
bool AskKeepUnsavedWork(bool unsaved, bool closing);

// The route that a tool of a route layer read back stands for: its D-code gives the kind
// (80..89 inner, 90..94 outer, 95 scoring, else track; 60..69 plated); the tool's own size is the
// cutter from D95 up or above 0.5 mm, else the default cutter.
struct ReadBackRoute {
  int mode = 2;
  int32_t dia = 0;
  bool plated = false;
};
ReadBackRoute RouteOfRouteTool(int dCode, int32_t size, int32_t defaultRout);
