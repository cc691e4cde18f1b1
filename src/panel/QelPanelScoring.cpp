// V-scoring of a panel.
#include "board/QelData.h"
