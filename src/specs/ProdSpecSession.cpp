/*
 * Takes a snapshot of the user's session for the specification editors. A session set for testing
 * wins over the backend, and passing nullopt brings the backend back.
 */
#include "specs/ProdSpecSession.h"

#include "backend/dmAccessZIV.h"

namespace {
std::optional<ProdSpecSession>& testSession() {
  static std::optional<ProdSpecSession> s;
  return s;
}
}  // namespace

ProdSpecSession CurrentProdSpecSession() {
  if (testSession()) return *testSession();
  ProdSpecSession s;
  // Without a backend the defaults stand: not connected, no rights, currency 1.
  if (!dmAccessZIV) return s;
  s.connected = true;
  s.loggedIn = dmAccessZIV->LoggedIn();
  s.allowFreePrice = dmAccessZIV->AllowFreePrice();
  s.allowOffice = dmAccessZIV->AllowOffice();
  if (s.loggedIn && dmAccessZIV->UserCurrencyID() > 0) s.currencyID = dmAccessZIV->UserCurrencyID();
  return s;
}

void SetProdSpecSessionForTesting(std::optional<ProdSpecSession> session) { testSession() = std::move(session); }
