#include "units/trnProduct.h"

// The Name=Value specification text. Until its reader and writer land, every line counts as
// one the reader does not recognise: it is kept in fNVPs and written back unchanged, which is
// what the full reader does with lines it does not know.
QString TtrnProduct::GetNVPs() const { return fNVPs; }

void TtrnProduct::SetNVPs(const QString& s) { fNVPs = s; }
