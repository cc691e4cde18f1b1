#pragma once

#include <QString>

// Where tests and benchmarks find their inputs and the programs they run. The build generates
// these per program into one small source (qel_generate_test_paths), so that no other source
// carries an absolute path and the compiler cache shares objects between clones of the tree.
QString testDataDir();   // tests/data
QString corpusDir();     // the shared corpus of real CAM files
QString qeltoolPath();   // the command-line driver
QString qelserverPath(); // the local application server; empty without the GUI build
QString testOutputDir(); // the program's build folder, for pictures left for a look
