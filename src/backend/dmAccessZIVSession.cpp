#include "backend/dmAccessZIV.h"

// Alone in its object file (cmake/unity-exclude.txt): model code that only asks whether there is a
// session links this pointer without the network client.
TdmAccessZIV* dmAccessZIV = nullptr;
