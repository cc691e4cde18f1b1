#pragma once

#include <QString>

#include <memory>

class QBuffer;
class TQelBoard;

// The files the CAM import reads beside Gerber, drill, XYR and product files, read as the import
// reads them: an ODB++ job (its step named stepName, else its first), a DXF drawing or an HP-GL
// plot into one layer, an IPC-D-356 netlist into its test-pad layers, a pick-and-place file into
// the component layers (the program's own export as it was written; one of no other known layout
// by the names of its columns, as the import dialog would be told them). Null when the file is none
// of these kinds; readers' warnings go to warnings. A reader's failure raises, so does a placement
// file that names not all the columns needed.
std::unique_ptr<TQelBoard> OpenCadKind(const QString& fileName,
                                       const QString& stepName,
                                       QString& warnings);

// Whether the file is placement text that OpenCadKind reads: a known layout, the program's own
// export, or a file that names the columns needed.
bool IsPlacementFile(const QString& fileName);

// Whether any layer of the board's step holds a feature: an empty or unreadable file gives a
// board, but nothing to show or export.
bool BoardHasFeatures(const TQelBoard* board);

// Any file as "qeltool open" opens it into board: OpenCadKind, a board's native stream, else as
// the program's Open does (a product file, a CAM archive, one Gerber, drill or XYR file). Every reader's warnings go to
// warnings; archive, when given, receives what stays of a product file or archive, linking how an
// archive's members were linked. A reader's failure raises, with board holding what was read.
void OpenAnyFile(std::unique_ptr<TQelBoard>& board,
                 const QString& fileName,
                 const QString& stepName,
                 QString& warnings,
                 std::unique_ptr<QBuffer>* archive = nullptr,
                 QString* linking = nullptr);
