#pragma once

#include <QString>

#include <memory>

class TQelBoard;

// The files the CAM import reads beside Gerber, drill, XYR and product files, read as the import
// reads them: an ODB++ job (its step named stepName, else its first), a DXF drawing or an HP-GL
// plot into one layer, an IPC-D-356 netlist into its test-pad layers, a pick-and-place file into
// the component layers. Null when the file is none of these kinds; readers' warnings go to
// warnings. A reader's failure raises.
std::unique_ptr<TQelBoard> OpenCadKind(const QString& fileName,
                                       const QString& stepName,
                                       QString& warnings);
