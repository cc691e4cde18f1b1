#pragma once

#include <cstdint>
#include <optional>

// What the specification editors need of the user's session: the connection, the rights that
// unlock the free-price mode (6) and the office-only choices (10), and the user's currency.
struct ProdSpecSession {
  bool connected = false;
  bool loggedIn = false;
  bool allowFreePrice = false;
  bool allowOffice = false;
  int32_t currencyID = 1;
};
// The backend connection's answers, or what a test set.
ProdSpecSession CurrentProdSpecSession();
void SetProdSpecSessionForTesting(std::optional<ProdSpecSession> session);
