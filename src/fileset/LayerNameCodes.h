#pragma once

// Layer codes that CAD programs put into file names and that the general side and style words do
// not read: Protel's and Altium's letter extensions (".GTL", ".G2", ".GP1", ".GKO"), KiCad's
// layer names ("F_Cu", "B.Mask", "In2_Cu") and gEDA's inner groups ("group1"). The mapper's name analysis and the file list's
// automatic linking both read them here.

#include "geometry/QelLayers.h"  // TLayerStyle, TLayerSide

#include <QString>

#include <cstdint>

struct ProtelExtReading {
  TLayerStyle Style = lyNone;
  TLayerSide Side = lsNone;
  int32_t LayerNumber = -1;  // as written: ".G2" is 2, ".G2L" gives 1 (its inner layer number)
  int32_t Rules = 0;         // how many style rules matched
  bool SpanWanted = false;   // a drill file read to the end: its drill span is in Rest
  QString Rest;              // the text without the codes that were read
};

// Reads an extension (with or without its dot, upper-case) as Protel's letter code. AStart gives
// the layer number already known (-1 when none); ADrillProgram: the file is a drill program.
ProtelExtReading ReadProtelExt(QString s, int32_t AStart, bool ADrillProgram);

// KiCad names its layers with "F" (front) or "B" (back), a "_" or "." and the layer: "F_Cu",
// "B.SilkS". Finds such a name in s (any case), removes its side letter with the separator and
// answers the side; lsNone and s unchanged when there is none. The general side words know no
// "F": a KiCad archive's front layers got no side while the back ones did, and stayed unused.
TLayerSide TakeKicadSide(QString& s);

// The inner copper layer a name gives: KiCad's "In<n>_Cu" or "In<n>.Cu" and gEDA's "group<n>" (its
// inner layer groups, numbered from the top; any case): n, or -1 when s holds none. Read by the
// general words, "In1_Cu" was copper numbered 1, that is the top layer, and the real archives'
// "group1"/"group2" named no layer at all and stayed unused.
int32_t NamedInnerLayer(const QString& s);

// A lone drawing stands for the board outline only when its name speaks of the board's dimension
// (Eagle's "Dimension" layer, a "DIM" code) or its cut-out; a fabrication or drill drawing ("FAB",
// "DRAWING", "GUIDE", ...) shows the board with notes and tables around it and is no outline.
bool DrawingIsOutline(const QString& s);
