// The company's frame set from the server's template "FrameSet", remembered for the company it
// was loaded for. Lives in the panelframes target: the panel engine itself does not reach the
// server.

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "panel/QelFrameSet.h"

#include <optional>

namespace {

// The last load from the server: the company, the template text, the set read from it.
struct RememberedLoad {
  std::optional<int32_t> company;
  std::optional<QString> text;
  TQelFrameSet set;
};

RememberedLoad& remembered() {
  static RememberedLoad load;
  return load;
}

}  // namespace

void resetRememberedFrameSet() {
  remembered() = RememberedLoad();
}

TQelFrameSet::TQelFrameSet(bool /*b*/) {
  RememberedLoad& memory = remembered();
  const int32_t company = dmAccessZIV ? dmAccessZIV->UserTrnCoID() : 0;
  if (memory.company == company) {
    *this = memory.set;
    return;
  }
  MemTable* table = dmBrowserZIV().GetTemplate(QStringLiteral("FrameSet"));
  if (!table || table->IsEmpty()) return;  // no template: an empty set, nothing remembered
  // The first record is the default; a later record of the company's variant replaces it (the
  // last such wins).
  table->First();
  QString content = table->FieldByName(QStringLiteral("content")).AsString();
  for (table->Next(); !table->Eof(); table->Next())
    if (table->FieldByName(QStringLiteral("variant")).AsInteger() == company)
      content = table->FieldByName(QStringLiteral("content")).AsString();
  if (memory.text == content) {
    memory.company = company;
    *this = memory.set;
    return;
  }
  // Read before remembering: a document that fails leaves the memory as it was.
  TQelFrameSet read = FromText(content);
  memory.text = content;
  memory.company = company;
  memory.set = read;
  *this = std::move(read);
}
