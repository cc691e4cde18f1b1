#pragma once

#include <QHash>
#include <QString>

class DocumentRegistry;
class TfraCart;
class TfraQuoteTQ;

// The main window's cart, null until its pane was made.
TfraCart* mainCart();
// The quotation wrapper's cart button adds the selected cell to the main window's cart.
void ConnectQuoteToCart(TfraQuoteTQ& wrapper);
// The terms-of-sale pages by sales office from section "Order" of the configuration: "TermsURL1",
// "TermsURL3", "TermsURL7" and "TermsURL" (every other office, key 0); web addresses only.
QHash<int, QString> CartTermsPages();
// The main window may close: the cart is empty or the user lets its positions go.
bool CartMayClose(const TfraCart* cart);
// The "Cart" pane (set up again after each login), the "Show Cart" command and the close
// question while the cart holds positions.
void RegisterCartCommands(DocumentRegistry& registry);
// The main window's cart set up for the current session (null until its pane was made).
TfraCart* mainCartForSession();
