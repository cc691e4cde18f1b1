#pragma once

// Pads drawn as strokes. Some CAD systems export a rectangular pad as a few parallel strokes of one
// round aperture that together fill it. A stencil opening is a pad, not a stroke: left as they
// are, each stroke would become an opening of its own (a sliver), be selected, reduced and judged
// alone, and a reduction would open gaps between the slivers of one pad.

class TQelLayerItem;
class TQelStepItem;

// Every run of two or more strokes of one set that share a round aperture, lie parallel, span the
// same stretch along their direction and each touch or overlap the next becomes one flashed pad:
// a rounded rectangle over the run (corners the aperture's radius), carrying the first stroke's
// designator, pin and net. Runs wider or higher than 25.4 mm are fills, not pads, and stay.
// Returns the number of pads made.
int JoinStrokedPads(TQelLayerItem& Layer);
// The paste and copper layers of the step (the copper is the openings' reference), and those of
// a panel's boards.
int JoinStrokedPads(TQelStepItem& Step);
