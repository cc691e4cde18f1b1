#pragma once

#include <QString>

#include <array>
#include <cstdint>

// What a wave-solder pallet's frame derives from its choices. Style 1 carries the board on a
// plain material plate, style 2 also has pockets milled into the floor; other styles have only a
// size. Lengths in millimetres.
struct PalletChoice {
  int32_t style = 0;
  int32_t material = -1;           // material ID; -1 none chosen
  double thick = 5;                // material thickness
  double pcb = 1.6;                // board thickness
  std::array<double, 4> depths{};  // floor depths; index 0 is the fixed 0.5 mm floor
};

int32_t PalletMinThick(const PalletChoice& c);
double PalletSfcL(const PalletChoice& c);    // pallet surface to the board's bottom
double PalletSfcU(const PalletChoice& c);    // pallet surface to the board's top
double PalletTravel(const PalletChoice& c);  // board's bottom to the pallet's bottom

// The three depth fields as the frame settles them: shallow ones dropped or raised to 1 mm, near
// ones merged, gaps closed, the rest in ascending order.
void NormalisePalletDepths(double& d1, double& d2, double& d3);

// "Stiffeners: vert: " (or "horizontal: ") with the stiffener length and hole count for a side
// of that length, less the margin; nothing after the caption when no hole fits.
QString PalletStiffenerText(const QString& caption, double side, double margin);

// The first rule the choice breaks, as the message box shows it (lines joined by CR LF); "" when
// it breaks none.
QString PalletProblem(const PalletChoice& c);

// Pallet materials by list position: text (vendor grades indented by four blanks) and ID.
struct PalletMaterial {
  QString text;
  int32_t id;
};
const std::array<PalletMaterial, 12>& PalletMaterials();
