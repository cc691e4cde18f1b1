#include "readers/ModelBudget.h"

#include "readers/QelInParser.h"

namespace {
thread_local ModelBudget* gOpen = nullptr;  // the innermost open budget of the thread
int64_t gDefaultLimit = 0;                  // 0: kMaxObjects
}  // namespace

int64_t ModelBudget::DefaultLimit() {
  return gDefaultLimit > 0 ? gDefaultLimit : kMaxObjects;
}

void ModelBudget::SetDefaultLimitForTesting(int64_t maxObjects) {
  gDefaultLimit = maxObjects;
}

ModelBudget::ModelBudget(int64_t maxObjects)
    : fOuter(gOpen), fRoot(gOpen ? gOpen->fRoot : this), fMax(maxObjects) {
  gOpen = this;
}

ModelBudget::~ModelBudget() {
  gOpen = fOuter;
}

void ModelBudget::exceeded() const {
  throw EParserException(
      QStringLiteral("Reading stopped: the data read makes more than %1 features and outline "
                     "points, the most one board may hold")
          .arg(fRoot->fMax));
}
