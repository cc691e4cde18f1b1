// Every test of this program sees its own configuration file and temporary folder.
#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class ScratchRoot : public testing::Environment {
public:
  void SetUp() override { setAppPathsRootForTesting(fDir.path()); }
  void TearDown() override { setAppPathsRootForTesting(QString()); }

private:
  QTemporaryDir fDir;
};

const testing::Environment* const kScratch = testing::AddGlobalTestEnvironment(new ScratchRoot);

}  // namespace
