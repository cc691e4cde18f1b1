#include "backend/ZivProductBackend.h"

#include "BackendFixture.h"
#include "FakeAnswer.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

namespace {
// Installs a backend for the product model for one test and uninstalls it after.
class InstalledBackend {
public:
  explicit InstalledBackend(TdmAccessZIV& access)
      : fBrowser(access), fOffice(access), fBackend(fBrowser, fOffice) {
    fPrevious = setProductBackend(&fBackend);
  }
  ~InstalledBackend() { setProductBackend(fPrevious); }

private:
  TdmBrowserZIV fBrowser;
  TdmOfficeZIV fOffice;
  ZivProductBackend fBackend;
  ProductBackend* fPrevious = nullptr;
};
}  // namespace

using ProductBackendTest = BackendTest;

// The product model reads a product from the real server through the session's modules.
TEST_F(ProductBackendTest, ProductFromServerId) {
  const auto demo = loggedIn(QStringLiteral("demo"));
  InstalledBackend installed(*demo);

  EXPECT_EQ(requireProductBackend().GetProductId(QStringLiteral("100001")), 1);
  TtrnProduct product(1);
  EXPECT_FALSE(product.OwnerName().isEmpty());
  EXPECT_TRUE(product.NVPs().contains(QStringLiteral("100001")));

  TtrnProduct none(999);  // no such product: cleared
  EXPECT_EQ(none.ProdTypeID(), 0);
  EXPECT_EQ(error([] { TtrnProduct notOurs(6); }),
            QStringLiteral("Your company has no access to product 100006\nError during call to browser/product"));
}

// A refused update raises instead of passing for success.
TEST_F(ProductBackendTest, RefusedUpdateRaises) {
  const auto viewer = loggedIn(QStringLiteral("viewer"));
  InstalledBackend installed(*viewer);
  TtrnProduct product(1);
  EXPECT_THROW(product.UpdateToDb(), Exception);
}

// The product model asks for a mix by its integer number; the server answers its record.
TEST_F(ProductBackendTest, MixDataByNumber) {
  const auto demo = loggedIn(QStringLiteral("demo"));
  InstalledBackend installed(*demo);

  MemTable mix = requireProductBackend().GetMixData(1001);
  ASSERT_EQ(mix.RecordCount(), 1);
  mix.First();
  EXPECT_EQ(mix.FieldByName(QStringLiteral("NVPs")).AsString(), QStringLiteral("MixNo=1001\r\nProducts=100001"));
  EXPECT_EQ(mix.FieldByName(QStringLiteral("Frame")).AsString(), QStringLiteral("Standard"));

  const MemTable none = requireProductBackend().GetMixData(9);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_TRUE(none.HasField(QStringLiteral("NVPs")));  // an empty table, not a missing one
}

// A server or proxy that answers a JSON object without a table: no rows for the product model,
// never a crash, whatever the call.
TEST_F(ProductBackendTest, AnswerWithoutATableReadsAsNoRows) {
  const QByteArray body = "{}";
  FakeAnswer stub("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n",
                  body);
  access->SetServerUrl(stub.Url());
  InstalledBackend installed(*access);

  const MemTable mix = requireProductBackend().GetMixData(1001);
  EXPECT_TRUE(mix.IsEmpty());
  EXPECT_FALSE(mix.HasField(QStringLiteral("NVPs")));
  EXPECT_TRUE(requireProductBackend().GetProductSpecs(1).IsEmpty());

  const TtrnProduct fromMix(QStringLiteral("1001"), true);  // a cleared record, as for a missing mix
  EXPECT_EQ(fromMix.ProdTypeID(), 0);
  EXPECT_TRUE(fromMix.ProdNr().isEmpty());
}
