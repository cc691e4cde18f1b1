#pragma once

// Gives assembly packages their placement list (tab text) and item list (spreadsheet), built by
// the component list from the package's step. The program and the command-line driver call it
// once at start.
void installManufAssemblyLists();
