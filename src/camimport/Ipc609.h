#pragma once

// The J-STD-609A marking text of a board: base material slash sheet (optionally halogen-free),
// surface finish, reflow and wave solder alloys and conformal coating, joined by a separator.

#include <QString>

struct TIpc609Choice {
  bool includeBase = true;
  QString slashSheet = QStringLiteral("/21");
  bool halogenFree = false;
  QString finish = QStringLiteral("b1");  // "b0" ... "b6"
  QString reflow;                         // "e0" ... "e8", empty when excluded
  QString wave;                           // the same
  QString coating;                        // "ER", "UR", "AR", "SR", "XY", empty when excluded
  QChar separator = u' ';                 // '/', ' ' or '-'
};

// The marking in square brackets; empty with the error text when the slash sheet has characters
// other than digits and "/".
QString ComposeIpc609(const TIpc609Choice& c, QString& error);
// The slash sheet named in a material text ("IPC-4101/126" gives "/126", "IPC-4202/1" gives
// "4202/1"); "/21" when it names none.
QString Ipc609SlashSheet(const QString& matl);
// The finish code for a product's finish option ID.
QString Ipc609Finish(int surfaceid);
