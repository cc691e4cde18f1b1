#pragma once

#include <cstdint>

// What the readers may build into the model while one file, or every file of one archive, is
// opened. Counted in model objects: features and the points of region outlines and rout paths,
// about a hundred bytes each. A board holds a few million; a file or an archive that would build
// more (thousands of copies of one layer packed into an archive, a small file that repeats a block
// without end) is refused before it fills the memory, and the message names the limit.
class ModelBudget {
public:
  static constexpr int64_t kMaxObjects = 10'000'000;

  // Opens a budget on the calling thread. Budgets opened while one is open (every reader opens
  // one) count against the outermost, so the files of one archive share its limit.
  explicit ModelBudget(int64_t maxObjects = DefaultLimit());
  ~ModelBudget();
  ModelBudget(const ModelBudget&) = delete;
  ModelBudget& operator=(const ModelBudget&) = delete;

  // Inline: called for every feature and point a reader makes. Raises EParserException once the
  // outermost budget's count passes its limit.
  void Count(int64_t objects) {
    if ((fRoot->fUsed += objects) > fRoot->fMax) exceeded();
  }
  int64_t Used() const { return fRoot->fUsed; }

  // kMaxObjects, unless a test lowered it (0 returns to kMaxObjects).
  static int64_t DefaultLimit();
  static void SetDefaultLimitForTesting(int64_t maxObjects);

private:
  [[noreturn]] void exceeded() const;

  ModelBudget* fOuter;  // the budget that was open on this thread before; not owned
  ModelBudget* fRoot;   // the outermost open budget (this one when there was none); not owned
  int64_t fMax;
  int64_t fUsed = 0;
};
